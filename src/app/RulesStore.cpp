#include "app/RulesStore.h"

#include "platform/FileIO.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

namespace quarn {

namespace fs = std::filesystem;

namespace {

// The folder holds the user's rules and settings: owner only, also when an
// earlier run left it open to others.
void makeFolderOf(const fs::path& file)
{
    FileIO::makePrivateFolder(file.parent_path());
}

} // namespace

// The saves on their way to the file. Encoding a large rule set and writing
// it take longer than a frame, so they happen off the main thread: the
// main thread leaves the newest rules here and whoever writes takes them.
struct RulesStore::Writes {
    explicit Writes(fs::path file)
        : url(std::move(file))
    {
    }

    // Takes the rules waiting, if any, and writes them; false when none were
    // waiting. Taking and writing happen under one lock, so that what is
    // taken later lands later.
    bool writeNext()
    {
        const std::lock_guard writingLock(writing);
        std::optional<std::pair<std::uint64_t, RulesFile>> taken;
        {
            const std::lock_guard lock(mutex);
            taken = std::exchange(next, std::nullopt);
        }
        if (!taken)
            return false;
        auto bytes = RulesCoding::encode(taken->second);
        if (bytes) {
            makeFolderOf(url);
            // Through a link the new file takes the place of the one the
            // link leads to, and the link stays.
            FileIO::writeAtomically(url, *bytes);
        }
        const std::lock_guard lock(mutex);
        landed = taken->first;
        if (bytes)
            written = {taken->first, std::make_shared<const std::string>(std::move(*bytes))};
        return true;
    }

    // Writes until nothing waits. One runs at a time.
    static void drain(const std::shared_ptr<Writes>& writes)
    {
        for (;;) {
            writes->writeNext();
            const std::lock_guard lock(writes->mutex);
            if (!writes->next) {
                writes->draining = false;
                return;
            }
        }
    }

    const fs::path url;
    std::mutex writing;
    // Guards what follows.
    mutable std::mutex mutex;
    // The newest save not taken yet, with its number; older ones it replaced
    // need no writing.
    std::optional<std::pair<std::uint64_t, RulesFile>> next;
    // Whether a drain() was handed to the executor and has not ended.
    bool draining = false;
    // The number of the latest save written (or that failed).
    std::uint64_t landed = 0;
    // The number and bytes of the latest save that could be encoded.
    std::optional<std::pair<std::uint64_t, Bytes>> written;
};

RulesStore::RulesStore(
    const fs::path& folder, FileEvents& fileEvents, Scheduler& scheduler, Executor* executor, Log* log)
    : m_url(folder / "rules.json")
    , m_fileEvents(fileEvents)
    , m_scheduler(scheduler)
    , m_executor(executor)
    , m_log(log)
    , m_writes(std::make_shared<Writes>(m_url))
    , m_self(std::make_shared<RulesStore*>(this))
{
}

RulesStore::~RulesStore()
{
    m_self.reset();
    if (m_pending)
        m_pending->cancel();
    // The program is quitting: the latest rules must be on disk before it
    // ends, whether or not the executor still runs what it was handed.
    flush();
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

    std::optional<std::string> bytes;
    if (m_readAhead) {
        bytes = *std::exchange(m_readAhead, std::nullopt);
    } else {
        flush(); // what was saved is what is read
        bytes = FileIO::readAll(m_url, m_log);
    }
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
    // Counted at once: until this save has landed, no reload judges the
    // file, so the events of this write are recognised as our own even
    // when they arrive first.
    const std::uint64_t number = ++m_saves;
    bool start = false;
    {
        const std::lock_guard lock(m_writes->mutex);
        m_writes->next.emplace(number, file);
        start = !std::exchange(m_writes->draining, true);
    }
    if (!start)
        return; // the drain running takes it
    const std::weak_ptr<RulesStore*> weak = m_self;
    const auto landed = [weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        (*self)->tookWrites();
        // The old file's watch ends with it. Where rules.json is a link, the
        // replacement happens in another folder, which the folder watch of
        // rules.json never hears of: the file watch moves on here.
        if ((*self)->m_watching)
            (*self)->watchFile();
    };
    auto drain = [writes = m_writes] { Writes::drain(writes); };
    if (!m_executor) {
        drain();
        landed();
        return;
    }
    m_executor->run(std::move(drain), landed);
}

void RulesStore::flush()
{
    // Each round first waits for a write a drain may have under way.
    while (m_writes->writeNext()) { }
    tookWrites();
}

bool RulesStore::writesPending() const
{
    const std::lock_guard lock(m_writes->mutex);
    return m_writes->landed < m_saves;
}

void RulesStore::tookWrites()
{
    const std::lock_guard lock(m_writes->mutex);
    const auto& written = m_writes->written;
    if (!written || written->first <= m_taken)
        return;
    m_taken = written->first;
    m_lastWritten = written->second;
    m_known = written->second;
}

void RulesStore::watch()
{
    makeFolderOf(m_url); // at every start, not only when the rules are saved
    m_watching = true;
    // Creating, replacing or deleting the file shows in its folder, among
    // the changes of the folder's other files.
    m_dirSource = makeEntrySource(m_url.parent_path(), m_url.filename().string());
    watchFile();
}

void RulesStore::watchFile()
{
    if (m_fileSource)
        m_fileSource->cancel();
    const std::weak_ptr<RulesStore*> weak = m_self;
    m_fileSource
        = makeSource(m_url, FileEvents::written | FileEvents::extended | FileEvents::deleted | FileEvents::renamed,
            [weak](FileEvents::Events events) {
                const auto self = weak.lock();
                if (!self)
                    return;
                // Replaced or deleted: this watch has ended; follow whatever
                // stands at the path now.
                if (events & FileEvents::deleted)
                    (*self)->watchFile();
                (*self)->scheduleReload();
            });
    watchLinkTarget();
}

namespace {

// Where the link at `path` leads in the end; none when `path` is no link.
std::optional<fs::path> linkTarget(const fs::path& path)
{
    // As many links in a row as the system follows.
    constexpr int maxLinks = 40;
    fs::path current = path;
    bool followed = false;
    std::error_code error;
    for (int links = 0; links < maxLinks && fs::is_symlink(current, error); ++links) {
        const fs::path target = fs::read_symlink(current, error);
        if (error || target.empty())
            break;
        current = target.is_absolute() ? target : current.parent_path() / target;
        followed = true;
    }
    if (!followed)
        return std::nullopt;
    return current;
}

} // namespace

void RulesStore::watchLinkTarget()
{
    // The file behind a link is replaced in its own folder (by our saves and
    // by editors), and comes back there after a deletion.
    auto target = linkTarget(m_url);
    if (target == m_linkTarget && (!target || (m_linkSource && m_linkSource->isActive())))
        return;
    m_linkSource.reset();
    m_linkTarget = std::move(target);
    if (m_linkTarget)
        m_linkSource = makeEntrySource(m_linkTarget->parent_path(), m_linkTarget->filename().string());
}

std::unique_ptr<FileEvents::Watch> RulesStore::makeSource(
    const fs::path& path, FileEvents::Events events, FileEvents::Handler handler)
{
    return m_fileEvents.watch(path, events, std::move(handler));
}

std::unique_ptr<FileEvents::Watch> RulesStore::makeEntrySource(const fs::path& folder, std::string name)
{
    const std::weak_ptr<RulesStore*> weak = m_self;
    // Edits in place and a change of the file's mode are heard through the
    // folder too: a file the user may not read cannot be watched itself,
    // and once it may be, nothing else would tell.
    return m_fileEvents.watchFolder(folder, FileEvents::written | FileEvents::entryChanged,
        [weak, name = std::move(name)](FileEvents::Events events, const FileEvents::Entries& entries) {
            // The preferences live in the same folder: their saves are no
            // change of the rules.
            if (!entries.empty() && std::find(entries.begin(), entries.end(), name) == entries.end())
                return;
            const auto self = weak.lock();
            if (!self)
                return;
            RulesStore& store = **self;
            // Replaced, or readable now: the file watch follows what is there.
            if ((events & FileEvents::written) || !store.m_fileSource || !store.m_fileSource->isActive())
                store.watchFile();
            store.scheduleReload();
        });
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
    // The file is between an old save and a new one: judged once the new
    // one has landed.
    if (writesPending()) {
        scheduleReload();
        return;
    }
    tookWrites();
    auto bytes = FileIO::readAll(m_url, m_log);
    if (bytes && m_known && *m_known && **m_known == *bytes)
        return; // our own write, or a write of the same bytes
    if (!onChange)
        return;
    if (m_known)
        *m_known = bytes ? std::make_shared<const std::string>(*bytes) : nullptr;
    const auto action = onChange; // the action may replace itself
    const std::weak_ptr<RulesStore*> weak = m_self;
    m_readAhead = std::move(bytes);
    action();
    if (weak.lock())
        m_readAhead.reset(); // the action loaded nothing
}

} // namespace quarn
