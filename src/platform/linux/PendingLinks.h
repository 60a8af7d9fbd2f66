#pragma once

// The links the instance has answered for and not yet handed on, kept in a
// small file of the program's own folder: a process that dies before it
// opens them (killed, crashed) leaves them there for its next start. A line
// is appended for each link before its sender is answered and another once
// it is handled; the file goes as soon as no link waits. Owner-only, as
// every file that holds the user's links. Not synced to disk: it is there
// for the program dying, not the machine. Main thread only.

#include "core/Date.h"
#include "platform/IncomingLinks.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quarn {

class PendingLinks {
public:
    static constexpr const char* fileName = "pending-links.jsonl";

    struct Entry {
        std::uint64_t id = 0;
        Date at{}; // when its sender was answered
        IncomingLinks::Link link;

        bool operator==(const Entry&) const = default;
    };

    // The file in the program's folder `folder`, which is made (owner-only)
    // when a link must be kept and it is missing. Touches nothing yet.
    explicit PendingLinks(const std::filesystem::path& folder);

    const std::filesystem::path& file() const { return m_file; }

    // What an earlier run left unhandled, oldest first. The entries stay in
    // the file under their ids until handled() says otherwise. Called once,
    // before anything is added.
    std::vector<Entry> takeOver();

    // Keeps `links`, answered for at `at`; their entries, in order. False
    // in `kept` when the file could not be written (the links are still
    // handled, only not kept for a next start).
    std::vector<Entry> add(const std::vector<IncomingLinks::Link>& links, Date at, bool* kept = nullptr);

    // These entries were handled; once none waits the file goes.
    void handled(const std::vector<std::uint64_t>& ids);

    // How many entries wait.
    std::size_t size() const { return m_waiting.size(); }

private:
    bool append(const std::string& lines);

    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    std::uint64_t m_nextID = 1;
    std::set<std::uint64_t> m_waiting;
};

} // namespace quarn
