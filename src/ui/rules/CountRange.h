#pragma once

// The period the Rules page adds link counts up over: today, the last 7 or
// 30 days, or a custom range of whole days. Its title names it in the range
// menu, its caption follows a number of links in the inspector ("in the
// last 7 days").

#include "core/Calendar.h"
#include "core/Date.h"
#include "core/LinkCounts.h"

#include <string>

namespace quarn {

struct CountRange {
    enum class Kind { today, week, month, custom };

    Kind kind = Kind::week;
    // Custom ranges only: the instants as picked. Counting and the title
    // look at their calendar days alone, but two ranges over the same days
    // picked at other times of day are different values.
    Date start{};
    Date end{};

    static CountRange today() { return {Kind::today}; }
    static CountRange week() { return {Kind::week}; }
    static CountRange month() { return {Kind::month}; }
    static CountRange custom(Date start, Date end) { return {Kind::custom, start, end}; }

    bool isCustom() const { return kind == Kind::custom; }

    // "Today", "Last 7 days", "Last 30 days", or a custom range's dates:
    // the start day, and " – " and the end day when they differ, each as
    // the locale writes an abbreviated month with its day ("Mar 4").
    // `locale` is an ICU locale name; empty means the user's.
    std::string title(const Calendar& calendar, const std::string& locale = {}) const;
    // "today", "in the last 7 days", "in the last 30 days", or the title.
    std::string caption(const Calendar& calendar, const std::string& locale = {}) const;

    // How many calendar days are counted, and up to which moment: the
    // presets end now, a custom range at its end instant.
    int days(const Calendar& calendar) const;
    Date until(Date now) const { return kind == Kind::custom ? end : now; }

    // Links per rule key in the range.
    LinkCounts::Table totals(const LinkCounts& counts, Date now, const Calendar& calendar) const;

    bool operator==(const CountRange& other) const
    {
        return kind == other.kind && (kind != Kind::custom || (start == other.start && end == other.end));
    }
};

// A calendar day as the locale writes an abbreviated month and the day of
// the month, with no year or weekday.
std::string shortDayText(const CalendarDay& day, const std::string& locale = {});

// Whole calendar days from the day of `from` to the day of `to` (negative
// when `to` comes first).
int daysBetween(Date from, Date to, const Calendar& calendar);
int daysBetween(const CalendarDay& from, const CalendarDay& to);

} // namespace quarn
