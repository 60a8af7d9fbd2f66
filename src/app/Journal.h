#pragma once

// The user-visible history of what happened to each link: quarn-log.jsonl,
// one compact JSON record a line, oldest first, kept under a size cap by
// cutting off its oldest lines. Housekeeping only: no failure is reported
// and none stops the handling of a link. The file is kept open between
// appends. Main thread only.

#include "core/Date.h"
#include "core/LogEntry.h"
#include "platform/Log.h"
#include "platform/StreamFile.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quarn {

class Journal {
public:
    // Past this size an append trims the file...
    static constexpr std::uintmax_t sizeLimit = 524'288;
    // ...to at most its last this many bytes, from a line start.
    static constexpr std::uintmax_t keptSize = 262'144;

    // The journal of the program's folder `directory`. Touches no file. A
    // journal that is not a regular file (a named pipe, a device) is neither
    // read nor written, never waited on, and said in `log`.
    explicit Journal(const std::filesystem::path& directory, Log* log = nullptr);

    const std::filesystem::path& url() const { return m_url; }

    // Adds one line. A new file is readable by its owner only. When the
    // existing file cannot be written the entry is dropped, and the history
    // in it stays as it is.
    void append(const LogEntry& entry);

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
    std::filesystem::path m_url;
    Log* m_log;
    FileIO::Appender m_file;
};

} // namespace quarn
