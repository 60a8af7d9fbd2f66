#include "support/FakeFileEvents.h"

#include <algorithm>

namespace quarn::test {

struct FakeFileEvents::Entry {
    std::filesystem::path path;
    Events events;
    FolderHandler handler;
    bool active = true;
};

class FakeFileEvents::FakeWatch : public FileEvents::Watch {
public:
    explicit FakeWatch(std::shared_ptr<Entry> entry)
        : m_entry(std::move(entry))
    {
    }
    ~FakeWatch() override { cancel(); }
    void cancel() override { m_entry->active = false; }
    bool isActive() const override { return m_entry->active; }

private:
    std::shared_ptr<Entry> m_entry;
};

std::unique_ptr<FileEvents::Watch> FakeFileEvents::watch(
    const std::filesystem::path& path, Events events, Handler handler)
{
    return open(
        path, events, false, [handler = std::move(handler)](Events happened, const Entries&) { handler(happened); });
}

std::unique_ptr<FileEvents::Watch> FakeFileEvents::watchFolder(
    const std::filesystem::path& path, Events events, FolderHandler handler)
{
    return open(path, events, true, std::move(handler));
}

std::unique_ptr<FileEvents::Watch> FakeFileEvents::open(
    const std::filesystem::path& path, Events events, bool foldersOnly, FolderHandler handler)
{
    const auto normal = path.lexically_normal();
    std::error_code error;
    if (m_refused.contains(normal) || !std::filesystem::exists(normal, error)
        || (foldersOnly && !std::filesystem::is_directory(normal, error)))
        return nullptr;
    auto entry = std::make_shared<Entry>(Entry{normal, events, std::move(handler)});
    m_entries.push_back(entry);
    return std::make_unique<FakeWatch>(entry);
}

int FakeFileEvents::fire(const std::filesystem::path& path, Events events, const Entries& entries)
{
    const auto normal = path.lexically_normal();
    // Handlers may open and cancel watches: work on the watches live now.
    std::vector<std::shared_ptr<Entry>> targets;
    for (const auto& entry : m_entries) {
        if (entry->active && entry->path == normal && (entry->events & events))
            targets.push_back(entry);
    }
    int ran = 0;
    for (const auto& entry : targets) {
        if (!entry->active)
            continue; // cancelled by an earlier handler
        if (events & deleted)
            entry->active = false;
        const Events reported = entry->events & events;
        const FolderHandler handler = entry->handler;
        handler(reported, (reported & (written | entryChanged)) ? entries : Entries{});
        ++ran;
    }
    return ran;
}

int FakeFileEvents::watchCount(const std::filesystem::path& path) const
{
    const auto normal = path.lexically_normal();
    return static_cast<int>(std::count_if(
        m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry->active && entry->path == normal; }));
}

int FakeFileEvents::openedCount(const std::filesystem::path& path) const
{
    const auto normal = path.lexically_normal();
    return static_cast<int>(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry->path == normal; }));
}

} // namespace quarn::test
