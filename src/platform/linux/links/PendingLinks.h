#pragma once

// The links the instance has answered for and not yet seen through, kept in
// a small file of the program's own folder: a process that dies before it
// opens them (killed, crashed) leaves them there for its next start. A line
// is appended for each link before its sender is answered, one when its
// picker asks where to open it, and one once it is settled; the file goes
// as soon as no link waits. Owner-only, as every file that holds the user's
// links. Not synced to disk: it is there for the program dying, not the
// machine. Any thread: the work that opens a link marks it from its own.
//
// What an earlier run left is taken over in three steps, so that its
// reading keeps no new link waiting: opened (quick: only a regular file of
// at most maxFileSize and of no other name is taken, never through a link;
// anything else is set aside, or left to its other name), read (on any
// thread), and adopted (its waiting entries and what this run added
// meanwhile make the new file). Each run's ids start at a random place, far
// from any earlier run's.

#include "core/Date.h"
#include "platform/IncomingLinks.h"
#include "platform/Log.h"
#include "platform/StreamFile.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarn {

class PendingLinks {
public:
    static constexpr const char* fileName = "pending-links.jsonl";
    // Where a file that is not taken over goes, beside it.
    static constexpr const char* setAsideName = "pending-links.set-aside";
    // No run leaves more: four of the largest requests the intake takes,
    // not one of their links settled. Links older than a minute are not
    // opened anyway.
    static constexpr off_t maxFileSize = off_t(16) << 20;
    // A file with no link waiting is emptied once it is larger: emptying it
    // after every link would cost each link what its lines cost.
    static constexpr off_t emptiedPast = off_t(64) << 10;

    struct Entry {
        std::uint64_t id = 0;
        Date at{}; // when its sender was answered
        IncomingLinks::Link link;
        bool asking = false; // its picker was asking where to open it

        // Whether it was answered for within `span` of `now`, either way.
        // Dates are compared, never subtracted: the difference of a far-off
        // one and now may be more than a duration holds.
        bool answeredWithin(Date now, std::chrono::seconds span) const { return at > now - span && at < now + span; }

        bool operator==(const Entry&) const = default;
    };

    // An earlier run's file, opened for reading.
    class Left {
    public:
        Left(int fd, off_t size, dev_t device, ino_t inode);
        ~Left();
        Left(Left&& other) noexcept;
        Left& operator=(Left&&) = delete;
        Left(const Left&) = delete;

        off_t size() const { return m_size; }

    private:
        friend class PendingLinks;
        int m_fd;
        off_t m_size; // read up to here: later lines are this run's
        dev_t m_device;
        ino_t m_inode;
    };

    // The file in the program's folder `folder`, which is made (owner-only)
    // when a link must be kept and it is missing. Touches nothing yet.
    // What it cannot take over is said in `log`.
    explicit PendingLinks(const std::filesystem::path& folder, Logger log = Logger(nullptr, "links"));
    // The file goes when no link waits in it.
    ~PendingLinks();
    PendingLinks(const PendingLinks&) = delete;
    PendingLinks& operator=(const PendingLinks&) = delete;

    const std::filesystem::path& file() const { return m_file; }

    // What an earlier run left, opened: none when it left nothing, or what
    // it left is no regular file, is a link, cannot be opened by this user
    // or is larger than maxFileSize (then it is set aside, and logged), or
    // has another name too (a hard link: then this name goes, and is
    // logged). Called once; until adopt(), the file stays even when none of
    // this run's links waits.
    std::optional<Left> openLeft();
    // The entries not settled in `left`, in the order they were kept; lines
    // a dying process cut off or mangled are skipped. An entry whose time no
    // Date can hold, or with no time (none, no number, NaN), is read as
    // answered at the start of 1970: long ago. Any thread.
    static std::vector<Entry> read(Left& left);
    // Keeps `entries` (what read() found in `left`) under their ids until
    // handled() says otherwise, with what this run kept meanwhile.
    void adopt(const Left& left, const std::vector<Entry>& entries);
    // All three at once: what an earlier run left waiting, oldest first.
    std::vector<Entry> takeOver();

    // Keeps `links`, answered for at `at`; their entries, in order. False
    // in `kept` when the file could not be written (the links are still
    // handled, only not kept for a next start).
    std::vector<Entry> add(const std::vector<IncomingLinks::Link>& links, Date at, bool* kept = nullptr);

    // This entry's picker asks where to open it.
    void asking(std::uint64_t id);
    // These entries were settled.
    void handled(const std::vector<std::uint64_t>& ids);

    // How many entries wait.
    std::size_t size() const
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting.size();
    }

private:
    bool append(const std::string& lines);
    void setAside(const std::string& why);

    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    Logger m_log;
    // Held for each change, the file's included.
    mutable std::mutex m_mutex;
    std::uint64_t m_nextID;
    std::set<std::uint64_t> m_waiting;
    FileIO::Appender m_appender; // the file, kept open for appending
    off_t m_size = 0; // its size, as the last append left it
    bool m_takingOver = false; // an earlier run's entries are not adopted yet
};

} // namespace quarn
