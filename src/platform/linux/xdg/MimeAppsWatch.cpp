#include "platform/linux/xdg/MimeAppsWatch.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace quarn {
namespace {

constexpr FileEvents::Events folderEvents = FileEvents::written | FileEvents::deleted | FileEvents::renamed;

bool isFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

MimeAppsWatch::MimeAppsWatch(
    FileEvents& fileEvents, Scheduler& scheduler, const std::vector<fs::path>& lists, std::function<void()> onChange)
    : m_fileEvents(fileEvents)
    , m_scheduler(scheduler)
    , m_onChange(std::move(onChange))
{
    for (const auto& list : lists)
        m_lists[list.parent_path()].insert(list.filename().string());
    arm();
}

MimeAppsWatch::~MimeAppsWatch()
{
    m_pending.cancel();
}

void MimeAppsWatch::arm()
{
    // The new watches are in place before the old ones go, so that nothing
    // happens unseen in between.
    std::vector<std::unique_ptr<FileEvents::Watch>> watches;
    const auto keep = [&](std::unique_ptr<FileEvents::Watch> watch) {
        if (watch)
            watches.push_back(std::move(watch));
    };
    for (const auto& [folder, names] : m_lists) {
        if (!isFolder(folder)) {
            // Only the entry on the way to the folder matters in the one above.
            fs::path above = folder;
            std::string next;
            while (!isFolder(above) && above.has_relative_path()) {
                next = above.filename().string();
                above = above.parent_path();
            }
            keep(m_fileEvents.watchFolder(
                above, folderEvents, [this, next](FileEvents::Events events, const FileEvents::Entries& entries) {
                    if ((events & (FileEvents::deleted | FileEvents::renamed)) || entries.empty()
                        || std::find(entries.begin(), entries.end(), next) != entries.end())
                        changed();
                }));
            continue;
        }
        // A list made, replaced or removed; the folder itself moved or removed.
        keep(m_fileEvents.watchFolder(
            folder, folderEvents, [this, &names](FileEvents::Events events, const FileEvents::Entries& entries) {
                if ((events & (FileEvents::deleted | FileEvents::renamed)) || entries.empty()
                    || std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return names.contains(e); }))
                    changed();
            }));
        // A list written in place.
        for (const auto& name : names) {
            if (isFile(folder / name))
                keep(m_fileEvents.watch(folder / name, FileEvents::written, [this](FileEvents::Events) { changed(); }));
        }
    }
    m_watches = std::move(watches);
}

void MimeAppsWatch::changed()
{
    if (m_pending.isActive())
        return;
    m_pending = m_scheduler.after(settleDelay, [this] {
        // Watched again first: what changes while the lists are read is told.
        arm();
        m_onChange();
    });
}

} // namespace quarn
