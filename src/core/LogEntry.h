#pragma once

// One record of the link journal (quarn-log.jsonl): what happened to a link,
// or a problem met, and when.

#include "core/Date.h"

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

struct LogEntry {
    Date t; // when it happened
    std::string text; // what happened, in the writer's words
    std::optional<std::string> host = {}; // the link's host, for a record about a link that has one
    std::optional<std::string> path = {}; // the link's path as the writer chose to record it

    bool operator==(const LogEntry&) const = default;

    // A line for reports: the time in UTC to the second, the text, and the
    // host when there is one, with the path right after it only when
    // `fullLinks` is set. No line feed.
    std::string line(bool fullLinks) const;

    // One compact JSON object, without line feed: "t" (seconds since
    // 1 January 2001 UTC, with fraction) and "text" always, "host" and
    // "path" only when present.
    std::string encode() const;
    // None when `json` is not such an object: "t" or "text" missing or of the
    // wrong type, a "host" or "path" that is neither text nor null, or a time
    // outside the range of `Date`.
    static std::optional<LogEntry> decode(std::string_view json);
};

} // namespace quarn
