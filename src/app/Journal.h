#pragma once

// The user-visible history of what happened to each link: quarn-log.jsonl,
// one compact JSON record a line, oldest first, kept under a size cap by
// cutting off its oldest lines. Housekeeping only: no failure stops the
// handling of a link. A journal that cannot be written (a full disk) is
// logged once, when that begins, and its owner is told, so that it can show
// the trouble if it lasts; its lines are always whole. The file is kept
// open between appends. Main thread only.

#include "core/Date.h"
#include "core/LogEntry.h"
#include "platform/Log.h"
#include "platform/StreamFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class Journal {
public:
    // Past this size an append trims the file...
    static constexpr std::uintmax_t sizeLimit = 524'288;
    // ...to at most its last this many bytes, from a line start.
    static constexpr std::uintmax_t keptSize = 262'144;
    // Where a symbolic link in the journal's place goes, beside it.
    static constexpr const char* setAsideName = "quarn-log.set-aside";

    // The journal of the program's folder `directory`. Touches no file. A
    // journal that is not a regular file (a named pipe, a device) is neither
    // read nor written, never waited on, and said in `log`.
    explicit Journal(const std::filesystem::path& directory, Log* log = nullptr);

    const std::filesystem::path& url() const { return m_url; }

    // Adds one line. A new file is readable by its owner only. When the
    // existing file cannot be written the entry is dropped, and the history
    // in it stays as it is. A file with another name besides this one (a
    // hard link) is never written to: the name goes, a new journal takes its
    // place, and the log says so. Nor is a file behind a symbolic link in
    // its place: the link is set aside (setAsideName), and a new journal
    // begins as for a file with another name.
    void append(const LogEntry& entry);

    // Why the latest entry could not be written (the system's words, "No
    // space left on device"); none while entries are written.
    const std::optional<std::string>& failure() const { return m_failure; }
    // Told when entries can no longer be written, with why, and with none
    // when one is written again.
    std::function<void(const std::optional<std::string>& failure)> onFailure;

    // Removes the file.
    void clear();

    // The entries at or after `since`, in file order. Lines that are not
    // entries are skipped; a missing file, or one that is not valid UTF-8
    // anywhere, gives none.
    std::vector<LogEntry> entries(Date since) const;

    // Cuts the file down to the lines that begin within its last `keptSize`
    // bytes (all of those bytes when they hold no line feed). The newest
    // entry stays even when it alone is longer: then it is all that is kept.
    // append() runs it when the file has outgrown `sizeLimit`.
    void trim();

private:
    void failed(int error);
    void written();

    std::filesystem::path m_url;
    Log* m_log;
    FileIO::Appender m_file;
    std::optional<std::string> m_failure;
    std::int64_t m_lost = 0; // entries not written since the failure began
};

} // namespace quarn
