#pragma once

// The one owner of rules.json: finds it in the program's configuration
// folder, reads it (writing a default file on the very first start), saves
// it atomically, and watches it and its folder so that a change made by
// another program leads to one reload shortly after the last change, while
// the store's own saves and the other files of the folder lead to none. A
// rules.json that is a link stays one: saves write through it, and the
// folder of the file it leads to is watched as well. Main thread only.
//
// Saves are encoded and written off the main thread, one after the other:
// a save made while another is being written waits for it, and of several
// waiting only the newest is written. Until they have landed, the watch
// does not judge the file, and a load waits for them.

#include "core/Expected.h"
#include "core/RulesCoding.h"
#include "core/RulesFile.h"
#include "platform/Executor.h"
#include "platform/FileEvents.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

class RulesStore {
public:
    // How long after the last file event the file is read again.
    static constexpr Scheduler::Duration reloadDelay = std::chrono::milliseconds(200);
    // What a load gives when the file cannot be read at all.
    static constexpr std::string_view readFailureMessage = "Can’t read the file; keeping the last rules";

    // Keeps rules.json in `folder`, the program's configuration folder
    // (ProgramFolders::config). Touches no file. Saves are written through
    // `executor`; without one, before save() returns. A rules.json that is
    // not a regular file (a named pipe, a device; a link to a regular file
    // is one) cannot be read: it is never waited on, and said in `log`.
    RulesStore(const std::filesystem::path& folder, FileEvents& fileEvents, Scheduler& scheduler,
        Executor* executor = nullptr, Log* log = nullptr);
    // Waits for the saves that have not landed yet.
    ~RulesStore();
    RulesStore(const RulesStore&) = delete;
    RulesStore& operator=(const RulesStore&) = delete;

    // rules.json in the program's configuration folder.
    const std::filesystem::path& url() const { return m_url; }

    // Called on the main thread when the file changed from outside. The store
    // loads nothing itself: whoever is told calls load().
    std::function<void()> onChange;

    // The rules, or why they cannot be had. On the first load of a run a
    // missing file becomes the default file; later a missing file is an
    // unreadable one. Rules without an id get one and the file is saved again.
    // Saves that have not landed yet are waited for first.
    Expected<RulesFile, RulesFileError> load();

    // Writes `file` atomically, making the program's folder when needed.
    // Failures are dropped; nothing is written when `file` cannot be encoded.
    // Once watching, the file watch moves on to the new file.
    void save(const RulesFile& file);

    // Waits until every save made so far has landed (or failed).
    void flush();

    // Starts watching the folder and the file. Called once, after the first
    // load.
    void watch();

    // The bytes of the latest save of this run that has landed; none before
    // the first.
    std::optional<std::string> lastWritten() const
    {
        return m_lastWritten ? std::optional<std::string>(*m_lastWritten) : std::nullopt;
    }
    bool loadedOnce() const { return m_loadedOnce; }

private:
    struct Writes;
    // A whole rules file is large: its bytes are shared, not copied, between
    // the writing and the watch.
    using Bytes = std::shared_ptr<const std::string>;

    // Takes in what the saves that landed wrote.
    void tookWrites();
    bool writesPending() const;
    void watchFile();
    void watchLinkTarget();
    std::unique_ptr<FileEvents::Watch> makeSource(
        const std::filesystem::path& path, FileEvents::Events events, FileEvents::Handler handler);
    // Watches `folder` for changes of its entry `name`.
    std::unique_ptr<FileEvents::Watch> makeEntrySource(const std::filesystem::path& folder, std::string name);
    void scheduleReload();
    void reloadIfChanged();

    std::filesystem::path m_url;
    FileEvents& m_fileEvents;
    Scheduler& m_scheduler;
    Executor* m_executor;
    Log* m_log;
    // Shared with the work that writes, which may outlive the store.
    std::shared_ptr<Writes> m_writes;
    // The number of saves so far, and that of the latest save written whose
    // bytes the watch has taken in.
    std::uint64_t m_saves = 0;
    std::uint64_t m_taken = 0;
    std::unique_ptr<FileEvents::Watch> m_dirSource;
    std::unique_ptr<FileEvents::Watch> m_fileSource;
    // Where rules.json leads when it is a link, and the watch of that
    // file's folder.
    std::optional<std::filesystem::path> m_linkTarget;
    std::unique_ptr<FileEvents::Watch> m_linkSource;
    Bytes m_lastWritten;
    // What the file holds as far as the store knows: the bytes of its latest
    // save, then those of each change it reported since (none when the file
    // could not be read). A reload that reads the same bytes is the echo of
    // a save or no change at all; putting back earlier bytes is a change.
    // Unknown before the first save, when every event is reported. A save
    // counts once it has landed: no reload reads the file before that.
    std::optional<Bytes> m_known;
    // What the delayed reload read, for the load that the change leads to:
    // the file is read once per reload (none inside: it could not be read).
    std::optional<std::optional<std::string>> m_readAhead;
    std::optional<Scheduler::Handle> m_pending;
    bool m_loadedOnce = false;
    bool m_watching = false;
    // Handlers and the delayed reload hold this weakly: once the store is
    // gone they do nothing.
    std::shared_ptr<RulesStore*> m_self;
};

} // namespace quarn
