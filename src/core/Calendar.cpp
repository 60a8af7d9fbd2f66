#include "core/Calendar.h"

#include <chrono>
#include <cstdint>
#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

namespace quarn {

namespace {

using std::int64_t;

constexpr int64_t secondsPerDay = 86400;
constexpr int64_t nanosPerSecond = 1'000'000'000;

int64_t floorDivide(int64_t value, int64_t by)
{
    const int64_t quotient = value / by;
    return (value % by != 0 && (value < 0) != (by < 0)) ? quotient - 1 : quotient;
}

// A moment as whole seconds and the nanoseconds after them, so that adding a
// zone offset or a number of days can never overflow.
struct Split {
    int64_t seconds;
    int64_t nanos; // 0 to 999 999 999
};

Split split(Date date)
{
    const int64_t count = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
    int64_t seconds = count / nanosPerSecond;
    int64_t nanos = count % nanosPerSecond;
    if (nanos < 0) {
        nanos += nanosPerSecond;
        --seconds;
    }
    return {seconds, nanos};
}

std::optional<Date> join(int64_t seconds, int64_t nanos)
{
    // Counted from the second nearer to zero, so that the earliest moments
    // do not overflow on the way.
    if (seconds < 0 && nanos > 0) {
        ++seconds;
        nanos -= nanosPerSecond;
    }
    int64_t count = 0;
    if (__builtin_mul_overflow(seconds, nanosPerSecond, &count) || __builtin_add_overflow(count, nanos, &count))
        return std::nullopt;
    const auto since = std::chrono::nanoseconds(count);
    if (since < std::chrono::duration_cast<std::chrono::nanoseconds>(Date::duration::min())
        || since > std::chrono::duration_cast<std::chrono::nanoseconds>(Date::duration::max()))
        return std::nullopt;
    return Date(std::chrono::duration_cast<Date::duration>(since));
}

CalendarDay civilDay(int64_t localSeconds)
{
    const std::chrono::sys_days days{std::chrono::days{floorDivide(localSeconds, secondsPerDay)}};
    const std::chrono::year_month_day ymd{days};
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

} // namespace

struct Calendar::Zone {
    std::unique_ptr<icu::TimeZone> timeZone;
    std::string name;

    // Offset from UTC, in seconds, at a moment given in UTC seconds.
    int64_t offsetAt(int64_t utcSeconds) const
    {
        int32_t raw = 0;
        int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        timeZone->getOffset(double(utcSeconds) * 1000.0, false, raw, dst, status);
        return U_SUCCESS(status) ? floorDivide(int64_t(raw) + dst, 1000) : 0;
    }

    // The UTC seconds of a wall-clock time: a skipped time counts with the
    // offset before the change (so it lands after the skip), a repeated
    // time with the offset before the change too (its first occurrence).
    int64_t utcSeconds(int64_t localSeconds) const
    {
        int32_t raw = 0;
        int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        if (const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(timeZone.get())) {
            basic->getOffsetFromLocal(
                double(localSeconds) * 1000.0, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
        } else {
            timeZone->getOffset(double(localSeconds) * 1000.0, true, raw, dst, status);
        }
        const int64_t offset = U_SUCCESS(status) ? floorDivide(int64_t(raw) + dst, 1000) : 0;
        return localSeconds - offset;
    }
};

Calendar::Calendar(std::shared_ptr<const Zone> zone)
    : m_zone(std::move(zone))
{
}

namespace {

std::string nameOf(const icu::TimeZone& timeZone)
{
    icu::UnicodeString id;
    timeZone.getID(id);
    std::string name;
    id.toUTF8String(name);
    return name;
}

} // namespace

Calendar Calendar::current()
{
    auto zone = std::make_shared<Zone>();
    zone->timeZone.reset(icu::TimeZone::detectHostTimeZone());
    if (!zone->timeZone)
        zone->timeZone.reset(icu::TimeZone::getGMT()->clone());
    zone->name = nameOf(*zone->timeZone);
    return Calendar(std::move(zone));
}

std::optional<Calendar> Calendar::named(std::string_view name)
{
    auto zone = std::make_shared<Zone>();
    zone->timeZone.reset(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())))));
    if (!zone->timeZone || *zone->timeZone == icu::TimeZone::getUnknown())
        return std::nullopt;
    zone->name = nameOf(*zone->timeZone);
    return Calendar(std::move(zone));
}

const std::string& Calendar::zone() const
{
    return m_zone->name;
}

CalendarDay Calendar::day(Date date) const
{
    const auto [seconds, nanos] = split(date);
    return civilDay(seconds + m_zone->offsetAt(seconds));
}

std::optional<Date> Calendar::startOfDay(Date date) const
{
    const auto [seconds, nanos] = split(date);
    const int64_t local = seconds + m_zone->offsetAt(seconds);
    const int64_t midnight = floorDivide(local, secondsPerDay) * secondsPerDay;
    return join(m_zone->utcSeconds(midnight), 0);
}

std::optional<Date> Calendar::addingDays(int days, Date date) const
{
    if (days == 0)
        return date;
    const auto [seconds, nanos] = split(date);
    // Within the range of Date a local time is a few hundred years from 1970:
    // no day count that keeps the result in range can overflow here, and
    // larger ones are refused by `join`.
    constexpr int64_t limit = int64_t(1) << 40;
    const int64_t local = seconds + m_zone->offsetAt(seconds);
    const int64_t shift = int64_t(days) * secondsPerDay;
    if (shift > limit || shift < -limit)
        return std::nullopt;
    return join(m_zone->utcSeconds(local + shift), nanos);
}

} // namespace quarn
