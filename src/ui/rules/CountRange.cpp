#include "ui/rules/CountRange.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace quarn {

namespace {

std::chrono::sys_days daysOf(const CalendarDay& day)
{
    return std::chrono::sys_days{std::chrono::year_month_day{
        std::chrono::year{day.year}, std::chrono::month{unsigned(day.month)}, std::chrono::day{unsigned(day.day)}}};
}

} // namespace

std::string shortDayText(const CalendarDay& day, const std::string& locale)
{
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    icu::UnicodeString pattern = U_SUCCESS(status)
        ? generator->getBestPattern(icu::UnicodeString::fromUTF8("MMMd"), status)
        : icu::UnicodeString::fromUTF8("MMM d");
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        pattern = icu::UnicodeString::fromUTF8("MMM d");
    }
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status))
        return std::to_string(day.month) + "/" + std::to_string(day.day);
    // The day is already the user's; noon of it in UTC names it in any
    // calendar without a zone shifting it.
    format.setTimeZone(*icu::TimeZone::getGMT());
    const double millis = (double(daysOf(day).time_since_epoch().count()) * 86400.0 + 12.0 * 3600.0) * 1000.0;
    icu::UnicodeString text;
    format.format(millis, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

int daysBetween(const CalendarDay& from, const CalendarDay& to)
{
    return int((daysOf(to) - daysOf(from)).count());
}

int daysBetween(Date from, Date to, const Calendar& calendar)
{
    return daysBetween(calendar.day(from), calendar.day(to));
}

std::string CountRange::title(const Calendar& calendar, const std::string& locale) const
{
    switch (kind) {
    case Kind::today:
        return "Today";
    case Kind::week:
        return "Last 7 days";
    case Kind::month:
        return "Last 30 days";
    case Kind::custom:
        break;
    }
    const CalendarDay first = calendar.day(start);
    const CalendarDay last = calendar.day(end);
    if (first == last)
        return shortDayText(first, locale);
    return shortDayText(first, locale) + " – " + shortDayText(last, locale);
}

std::string CountRange::caption(const Calendar& calendar, const std::string& locale) const
{
    switch (kind) {
    case Kind::today:
        return "today";
    case Kind::week:
        return "in the last 7 days";
    case Kind::month:
        return "in the last 30 days";
    case Kind::custom:
        break;
    }
    return title(calendar, locale);
}

int CountRange::days(const Calendar& calendar) const
{
    switch (kind) {
    case Kind::today:
        return 1;
    case Kind::week:
        return 7;
    case Kind::month:
        return 30;
    case Kind::custom:
        break;
    }
    // A start after the end counts its end day alone.
    return std::max(daysBetween(start, end, calendar) + 1, 1);
}

LinkCounts::Table CountRange::totals(const LinkCounts& counts, Date now, const Calendar& calendar) const
{
    return counts.totals(days(calendar), until(now), calendar);
}

} // namespace quarn
