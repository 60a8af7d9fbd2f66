#pragma once

// How many links each rule took on each calendar day, for the last 30 days:
// the numbers behind the flow chart and the General page, kept in
// counts.json in the program's state folder.

#include "core/Calendar.h"
#include "core/Date.h"
#include "core/RulesFile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

struct LinkCounts {
    // Rule key (a rule's id, or `fallbackKey`) to the number of its links.
    using Table = std::map<std::string, std::int64_t>;

    // Day text to the counts of that day; a day or key without links is absent.
    std::map<std::string, Table> days;
    // Of the links counted under a key whose target was the system
    // browser's stand-in: how many went to each browser it stood for, by
    // day, under openedKey(key, browser). Links counted before this was
    // kept have none.
    std::map<std::string, Table> opened{};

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

    // The key under which the links of `key` that went to `app` through the
    // system browser are counted. A control character parts the two, so no
    // rule id of a rules file comes out as one.
    static std::string openedKey(std::string_view key, std::string_view app);
    // The app a key of openedKey(`key`, app) names; none for any other key.
    static std::optional<std::string> openedApp(std::string_view openedKey, std::string_view key);

    // Counts one link for `key` on the day of `on`, then drops the days that
    // fall out of the kept window ending on that day. `openedIn`: the
    // browser the system browser stood for, where the link went there.
    void add(const std::string& key, Date on, const Calendar& calendar,
        const std::optional<std::string>& openedIn = std::nullopt);

    // Takes back one link that add() counted with the same arguments, when
    // it was still kept; a key or day left without links goes.
    void remove(const std::string& key, Date on, const Calendar& calendar,
        const std::optional<std::string>& openedIn = std::nullopt);

    // Drops every day before the 30-day window ending on the day of
    // `before`; later days stay.
    void prune(Date before, const Calendar& calendar);

    // Each key's sum over the `lastDays` days ending on the day of `until`,
    // the opened keys' among them; keys without links in that range are
    // absent. `lastDays` is 0 or more.
    Table totals(int lastDays, Date until, const Calendar& calendar) const;

    // Of the links counted in `counts` (totals) under `key`, for a rule or
    // the fallback that opens `open`: how many went to `to`. All of them,
    // when `to` is `open` and that is no system browser's stand-in. For
    // the stand-in, the links that went to a browser it stood for then go
    // to that browser (with the profile `open` names); the rest, those
    // counted before that was kept among them, to the browser it stands for
    // now (`standIn`; the stand-in itself while it stands for none).
    static std::int64_t linksTo(const Table& counts, const std::string& key, const Target& open, const Target& to,
        const std::optional<std::string>& standIn);
    // The browsers other than `standIn` that links counted under `key` went
    // to through the system browser, each with how many (above 0), in the
    // order of their identifiers.
    static std::vector<std::pair<std::string, std::int64_t>> openedElsewhere(
        const Table& counts, const std::string& key, const std::optional<std::string>& standIn);

    // The sum of every count kept (each link once).
    std::int64_t total() const;

    // counts.json: {"days": {day: {key: count}}, "opened": {day: {key:
    // {app: count}}}}. Decoding needs "days" and whole-number counts; a
    // missing or unreadable "opened" is none, and other keys are ignored, so
    // versions that know only "days" read the file as ever. None when the
    // document cannot be read, which callers take as no counts.
    static std::optional<LinkCounts> decode(std::string_view bytes);
    // The compact form, without line feed.
    std::string encode() const;
};

} // namespace quarn
