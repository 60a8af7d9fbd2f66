#include "app/RulesStore.h"

#include "platform/FileIO.h"

#include <QDir>
#include <QFileDevice>

#include <system_error>
#include <utility>

namespace quarn {

namespace fs = std::filesystem;

RulesStore::RulesStore(
    std::string_view bundleID, const fs::path& appSupport, FileEvents& fileEvents, Scheduler& scheduler)
    : m_url(appSupport / folderName(bundleID) / "rules.json")
    , m_fileEvents(fileEvents)
    , m_scheduler(scheduler)
    , m_self(std::make_shared<RulesStore*>(this))
{
}

RulesStore::~RulesStore()
{
    m_self.reset();
    if (m_pending)
        m_pending->cancel();
}

std::string RulesStore::folderName(std::string_view bundleID)
{
    return MainBundle::isDebugIdentifier(bundleID) ? "Quarn Debug" : "Quarn";
}

Expected<RulesFile, RulesFileError> RulesStore::load()
{
    std::error_code error;
    if (!m_loadedOnce && !fs::exists(m_url, error)) {
        m_loadedOnce = true;
        const RulesFile file;
        save(file);
        return file;
    }
    m_loadedOnce = true;

    const auto bytes = FileIO::readAll(m_url);
    if (!bytes)
        return unexpected(RulesFileError{std::nullopt, std::string(readFailureMessage)});
    auto decoded = RulesCoding::decode(*bytes);
    if (!decoded)
        return decoded;
    RulesFile file = std::move(decoded).value();
    // Saved at once so that the new ids stay the same from now on.
    if (file.fillMissingIDs())
        save(file);
    return file;
}

void RulesStore::save(const RulesFile& file)
{
    const auto bytes = RulesCoding::encode(file);
    if (!bytes)
        return;
    makeFolder();
    // Recorded before writing, so the events of this write are recognised
    // as our own even when they arrive first.
    m_lastWritten = *bytes;

    FileIO::writeAtomically(m_url, *bytes);
}

void RulesStore::makeFolder() const
{
    const fs::path folder = m_url.parent_path();
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    // The folder holds the user's links (journal, counts): owner only. A
    // folder that is already there is the user's business.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (QDir().mkdir(FileIO::qPath(folder), ownerOnly))
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
}

void RulesStore::watch()
{
    const std::weak_ptr<RulesStore*> weak = m_self;
    // Replacing or deleting the file shows in its folder; the file's own
    // watch keeps following the old object, so it is opened again here.
    m_dirSource = makeSource(m_url.parent_path(), FileEvents::written, [weak] {
        if (const auto self = weak.lock()) {
            (*self)->watchFile();
            (*self)->scheduleReload();
        }
    });
    watchFile();
}

void RulesStore::watchFile()
{
    if (m_fileSource)
        m_fileSource->cancel();
    const std::weak_ptr<RulesStore*> weak = m_self;
    m_fileSource = makeSource(
        m_url, FileEvents::written | FileEvents::extended | FileEvents::deleted | FileEvents::renamed, [weak] {
            if (const auto self = weak.lock())
                (*self)->scheduleReload();
        });
}

std::unique_ptr<FileEvents::Watch> RulesStore::makeSource(
    const fs::path& path, FileEvents::Events events, std::function<void()> handler)
{
    return m_fileEvents.watch(path, events, [handler = std::move(handler)](FileEvents::Events) { handler(); });
}

void RulesStore::scheduleReload()
{
    if (m_pending)
        m_pending->cancel();
    const std::weak_ptr<RulesStore*> weak = m_self;
    m_pending = m_scheduler.after(reloadDelay, [weak] {
        if (const auto self = weak.lock())
            (*self)->reloadIfChanged();
    });
}

void RulesStore::reloadIfChanged()
{
    m_pending.reset();
    const auto bytes = FileIO::readAll(m_url);
    if (bytes && m_lastWritten && *bytes == *m_lastWritten)
        return; // our own write, or a write of the same bytes
    if (onChange) {
        const auto action = onChange; // the action may replace itself
        action();
    }
}

} // namespace quarn
