#pragma once

// How many links each rule took on each calendar day, for the last 30 days:
// the numbers behind the flow chart and the General page, kept in
// counts.json in the program's state folder.

#include "core/Calendar.h"
#include "core/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

struct LinkCounts {
    // Rule key (a rule's id, or `fallbackKey`) to the number of its links.
    using Table = std::map<std::string, std::int64_t>;

    // Day text to the counts of that day; a day or key without links is absent.
    std::map<std::string, Table> days;

    bool operator==(const LinkCounts&) const = default;

    // The key of links that went to the fallback.
    static constexpr std::string_view fallbackKey = "fallback";
    // Calendar days kept: the day of the newest link and the 29 before it.
    static constexpr int keptDays = 30;
    // Counts read from a file are held to 0 ... maximumCount, so that adding
    // to them and summing them stays far from overflow.
    static constexpr std::int64_t maximumCount = 1'000'000'000;

    // "YYYY-MM-DD" of the day `date` falls on in `calendar`. Text order of
    // these is date order.
    static std::string day(Date date, const Calendar& calendar);

    // Counts one link for `key` on the day of `on`, then drops the days that
    // fall out of the kept window ending on that day.
    void add(const std::string& key, Date on, const Calendar& calendar);

    // Drops every day before the 30-day window ending on the day of
    // `before`; later days stay.
    void prune(Date before, const Calendar& calendar);

    // Each key's sum over the `lastDays` days ending on the day of `until`;
    // keys without links in that range are absent. `lastDays` is 0 or more.
    Table totals(int lastDays, Date until, const Calendar& calendar) const;

    // The sum of every count kept.
    std::int64_t total() const;

    // counts.json: {"days": {day: {key: count}}}. Decoding needs "days" and
    // whole-number counts (other keys are ignored); none when the document
    // cannot be read, which callers take as no counts.
    static std::optional<LinkCounts> decode(std::string_view bytes);
    // The compact form, without line feed.
    std::string encode() const;
};

} // namespace quarn
