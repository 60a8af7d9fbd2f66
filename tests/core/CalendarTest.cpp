/*
 * Checks Calendar, which turns a Date instant into a calendar day, the start of that day, or a
 * date some days away, by the wall clock of one time zone. Cases cross daylight-saving changes,
 * dates before 1970 and the limits of Date. Expected instants are written in UTC through utc(), so
 * each case applies the zone's offset by hand.
 */
#include "core/Calendar.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono;

// Hours, minutes and seconds are added as durations to midnight, so they may be left out.
Date utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0)
{
    return Date(sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s));
}

// An unknown name fails the test yet still gives the machine's calendar, so the case can run on.
Calendar zone(const char* name)
{
    const auto calendar = Calendar::named(name);
    EXPECT_TRUE(calendar) << name;
    return calendar.value_or(Calendar::current());
}

TEST(CalendarTest, KnowsZonesByName)
{
    EXPECT_EQ(zone("Europe/Berlin").zone(), "Europe/Berlin");
    EXPECT_FALSE(Calendar::named("Mars/Olympus_Mons"));
    EXPECT_FALSE(Calendar::named(""));
    EXPECT_EQ(zone("Europe/Berlin"), zone("Europe/Berlin"));
    EXPECT_NE(zone("Europe/Berlin"), zone("America/New_York"));
}

// The calendar is taken while TZ is set, and TZ is put back or removed before the check, so later
// tests see the machine's own zone.
TEST(CalendarTest, CurrentFollowsTheMachinesZone)
{
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "America/New_York", 1);
    const auto calendar = Calendar::current();
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    EXPECT_EQ(calendar.zone(), "America/New_York");
}

TEST(CalendarTest, GivesTheDayInItsZone)
{
    const struct {
        const char* zone;
        Date date;
        CalendarDay day;
    } cases[] = {
        {"Europe/Berlin", utc(2024, 3, 4, 23, 30), {2024, 3, 5}}, // CET, +1
        {"America/New_York", utc(2024, 3, 4, 23, 30), {2024, 3, 4}},
        {"Europe/Berlin", utc(2024, 3, 30, 22, 59, 59), {2024, 3, 30}},
        {"Europe/Berlin", utc(2024, 3, 30, 23, 0), {2024, 3, 31}},
        {"Europe/Berlin", utc(2024, 10, 26, 21, 59, 59), {2024, 10, 26}}, // CEST, +2
        {"Europe/Berlin", utc(2024, 10, 26, 22, 0), {2024, 10, 27}},
        {"America/New_York", utc(2024, 3, 10, 4, 59, 59), {2024, 3, 9}}, // EST, -5
        {"America/New_York", utc(2024, 11, 3, 4, 0), {2024, 11, 3}}, // EDT, -4
        {"UTC", utc(1970, 1, 1), {1970, 1, 1}},
        {"UTC", utc(1969, 12, 31, 23, 59, 59), {1969, 12, 31}},
        {"UTC", utc(1700, 2, 3, 4, 5), {1700, 2, 3}},
    };
    // Example: 23:30 UTC is 00:30 the next day in Berlin at +1, but 18:30 the same day in New York
    // at -5. An instant just before a change of offset and one at it fall on different days.
    for (const auto& c : cases)
        EXPECT_EQ(zone(c.zone).day(c.date), c.day) << c.zone << " " << secondsSince1970(c.date);
}

TEST(CalendarTest, StartsDaysAtTheirFirstMoment)
{
    const struct {
        const char* zone;
        Date date;
        Date start;
    } cases[] = {
        {"Europe/Berlin", utc(2024, 3, 31, 12, 0), utc(2024, 3, 30, 23, 0)}, // a 23-hour day
        {"Europe/Berlin", utc(2024, 10, 27, 12, 0), utc(2024, 10, 26, 22, 0)}, // a 25-hour day
        {"Europe/Berlin", utc(2024, 10, 26, 22, 0), utc(2024, 10, 26, 22, 0)},
        {"America/New_York", utc(2024, 3, 10, 12, 0), utc(2024, 3, 10, 5, 0)},
        {"America/New_York", utc(2024, 11, 3, 12, 0), utc(2024, 11, 3, 4, 0)},
        // Clocks that skip midnight: the day starts at 01:00.
        {"America/Sao_Paulo", utc(2018, 11, 4, 12, 0), utc(2018, 11, 4, 3, 0)},
        {"America/Havana", utc(2024, 3, 10, 12, 0), utc(2024, 3, 10, 5, 0)},
        // Clocks that go back to midnight: the first of the two.
        {"America/Havana", utc(2024, 11, 3, 12, 0), utc(2024, 11, 3, 4, 0)},
    };
    for (const auto& c : cases) {
        const auto calendar = zone(c.zone);
        EXPECT_EQ(calendar.startOfDay(c.date), c.start) << c.zone << " " << secondsSince1970(c.date);
        // These two checks define the start: the first instant on the day, since one second
        // earlier belongs to another day. They hold where midnight is skipped or repeated too.
        EXPECT_EQ(calendar.day(c.start), calendar.day(c.date)) << c.zone;
        EXPECT_NE(calendar.day(c.start - seconds(1)), calendar.day(c.date)) << c.zone;
    }
}

TEST(CalendarTest, AddsDaysByTheWallClock)
{
    const struct {
        const char* zone;
        int days;
        Date date;
        Date result;
    } cases[] = {
        {"Europe/Berlin", 1, utc(2024, 3, 30, 11, 0), utc(2024, 3, 31, 10, 0)}, // 12:00 to 12:00, 23 h
        {"Europe/Berlin", -1, utc(2024, 3, 31, 10, 0), utc(2024, 3, 30, 11, 0)},
        {"Europe/Berlin", -29, utc(2024, 4, 19, 22, 0), utc(2024, 3, 21, 23, 0)}, // midnight to midnight
        {"Europe/Berlin", 1, utc(2024, 10, 26, 10, 0), utc(2024, 10, 27, 11, 0)}, // 25 h
        // 02:30 does not exist on 10 March in New York: it moves on to 03:30.
        {"America/New_York", 1, utc(2024, 3, 9, 7, 30), utc(2024, 3, 10, 7, 30)},
        // 01:30 comes twice on 3 November: the first, still in summer time.
        {"America/New_York", 1, utc(2024, 11, 2, 5, 30), utc(2024, 11, 3, 5, 30)},
        {"America/New_York", 0, utc(2024, 11, 3, 6, 30), utc(2024, 11, 3, 6, 30)},
        {"UTC", -365, utc(2024, 12, 31), utc(2024, 1, 1)}, // a leap year
    };
    // Days are added by wall-clock time, so in Berlin 12:00 plus one day over the spring change
    // lands 23 real hours later, 11:00 UTC becoming 10:00 UTC. A skipped time moves forward by the
    // gap, and a repeated one takes its earlier occurrence.
    for (const auto& c : cases)
        EXPECT_EQ(zone(c.zone).addingDays(c.days, c.date), c.result) << c.zone << " " << c.days;
}

TEST(CalendarTest, KeepsFractionsOfSeconds)
{
    const Date date = utc(2024, 3, 30, 11, 0) + milliseconds(250);
    // The 250 ms carry over unchanged.
    EXPECT_EQ(zone("Europe/Berlin").addingDays(1, date), utc(2024, 3, 31, 10, 0) + milliseconds(250));
}

TEST(CalendarTest, RefusesResultsBeyondTheRangeOfDates)
{
    const auto calendar = zone("UTC");
    // Results outside Date's range give an empty result rather than overflowing, even for int's
    // largest count.
    EXPECT_FALSE(calendar.addingDays(200'000, utc(2024, 1, 1)));
    EXPECT_FALSE(calendar.addingDays(-200'000, utc(2024, 1, 1)));
    EXPECT_FALSE(calendar.addingDays(std::numeric_limits<int>::max(), utc(2024, 1, 1)));
    // The earliest Date lies after midnight of its own day.
    EXPECT_FALSE(calendar.startOfDay(Date::min()));
    // The latest Date's day began within range, so its start exists.
    EXPECT_TRUE(calendar.startOfDay(Date::max()));
}

} // namespace
} // namespace quarn
