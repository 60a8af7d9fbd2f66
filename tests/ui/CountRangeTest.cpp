#include "ui/rules/CountRange.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quarn {
namespace {

using namespace std::chrono;

Calendar berlin()
{
    return Calendar::named("Europe/Berlin").value();
}

// A wall-clock time in Berlin (winter time before the last Sunday of March).
Date local(int y, unsigned mo, unsigned d, int h = 12, int mi = 0)
{
    const Date utcMidnight(sys_days(year(y) / month(mo) / day(d)));
    const Date start = berlin().startOfDay(utcMidnight + hours(12)).value();
    return start + hours(h) + minutes(mi);
}

// One link a day for the rule "r" on each of the 40 days up to 2026-04-02,
// counted 1 on the 1st of those days, 2 on the 2nd, and so on; and 100 for
// "fallback" on 2026-04-02 alone.
LinkCounts countsUpTo()
{
    LinkCounts counts;
    const Calendar calendar = berlin();
    for (int back = 0; back < 40; ++back) {
        const Date on = calendar.addingDays(-back, local(2026, 4, 2)).value();
        counts.days[LinkCounts::day(on, calendar)]["r"] = 40 - back;
    }
    counts.days["2026-04-02"]["fallback"] = 100;
    return counts;
}

// The sum of 40 - back for back in [first, last].
std::int64_t daysSum(int first, int last)
{
    std::int64_t sum = 0;
    for (int back = first; back <= last; ++back)
        sum += 40 - back;
    return sum;
}

TEST(CountRangeTest, PresetsHaveTheirTitlesCaptionsAndDays)
{
    const struct {
        CountRange range;
        const char* title;
        const char* caption;
        int days;
    } cases[] = {
        {CountRange::today(), "Today", "today", 1},
        {CountRange::week(), "Last 7 days", "in the last 7 days", 7},
        {CountRange::month(), "Last 30 days", "in the last 30 days", 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.range.title(berlin()), c.title);
        EXPECT_EQ(c.range.caption(berlin()), c.caption);
        EXPECT_EQ(c.range.days(berlin()), c.days);
    }
    EXPECT_EQ(CountRange(), CountRange::week());
}

TEST(CountRangeTest, CustomTitlesNameTheirDaysAsTheLocaleWritesThem)
{
    const CountRange oneDay = CountRange::custom(local(2026, 3, 4, 9), local(2026, 3, 4, 18));
    EXPECT_EQ(oneDay.title(berlin(), "en_US"), "Mar 4");
    EXPECT_EQ(oneDay.caption(berlin(), "en_US"), "Mar 4");

    const CountRange span = CountRange::custom(local(2026, 2, 26), local(2026, 3, 4));
    EXPECT_EQ(span.title(berlin(), "en_US"), "Feb 26 – Mar 4");
    EXPECT_EQ(span.caption(berlin(), "en_US"), span.title(berlin(), "en_US"));
    // The locale orders the day and the month.
    EXPECT_EQ(span.title(berlin(), "en_GB"), "26 Feb – 4 Mar");

    // The days are the calendar's: 23:30 UTC on 3 March is already the 4th in Berlin.
    const Date lateUtc(sys_days(year(2026) / month(3) / day(3)) + hours(23) + minutes(30));
    EXPECT_EQ(CountRange::custom(lateUtc, lateUtc).title(berlin(), "en_US"), "Mar 4");
}

TEST(CountRangeTest, TotalsCountTheDaysOfTheRange)
{
    const LinkCounts counts = countsUpTo();
    const Date now = local(2026, 4, 2, 15);
    const Calendar calendar = berlin();

    EXPECT_EQ(CountRange::today().totals(counts, now, calendar),
        (LinkCounts::Table{{"r", daysSum(0, 0)}, {"fallback", 100}}));
    EXPECT_EQ(CountRange::week().totals(counts, now, calendar).at("r"), daysSum(0, 6));
    EXPECT_EQ(CountRange::month().totals(counts, now, calendar).at("r"), daysSum(0, 29));

    const Date yesterday = calendar.addingDays(-1, now).value();
    const Date sixAgo = calendar.addingDays(-6, now).value();
    const struct {
        const char* name;
        CountRange range;
        int days;
        LinkCounts::Table totals;
    } cases[] = {
        {"one day", CountRange::custom(yesterday, yesterday), 1, {{"r", daysSum(1, 1)}}},
        {"ending yesterday", CountRange::custom(sixAgo, yesterday), 6, {{"r", daysSum(1, 6)}}},
        {"six days ago to now", CountRange::custom(sixAgo, now), 7, {{"r", daysSum(0, 6)}, {"fallback", 100}}},
        // Times of day play no part in the span.
        {"late start, early end", CountRange::custom(local(2026, 3, 30, 23, 50), local(2026, 4, 1, 0, 10)), 3,
            {{"r", daysSum(1, 3)}}},
        {"start after end counts the end day", CountRange::custom(now, yesterday), 1, {{"r", daysSum(1, 1)}}},
        {"before any count", CountRange::custom(local(2025, 1, 1), local(2025, 1, 3)), 3, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.range.days(calendar), c.days) << c.name;
        EXPECT_EQ(c.range.totals(counts, now, calendar), c.totals) << c.name;
    }
}

TEST(CountRangeTest, CustomSpansCountCalendarDaysAcrossADaylightSavingChange)
{
    // Berlin's clocks go forward on 29 March 2026: that day has 23 hours.
    const Calendar calendar = berlin();
    const CountRange range = CountRange::custom(local(2026, 3, 27, 23, 30), local(2026, 3, 31, 0, 30));
    EXPECT_EQ(range.days(calendar), 5);
    EXPECT_EQ(range.totals(countsUpTo(), local(2026, 4, 2), calendar).at("r"), daysSum(2, 6));
    // And back on 25 October: a 25-hour day is one day too.
    EXPECT_EQ(CountRange::custom(local(2026, 10, 24, 0, 10), local(2026, 10, 26, 23, 50)).days(calendar), 3);
}

TEST(CountRangeTest, CustomRangesAreEqualOnlyAtTheSameInstants)
{
    const Date now = local(2026, 4, 2, 15);
    const Date sixAgo = berlin().addingDays(-6, now).value();
    EXPECT_NE(CountRange::custom(sixAgo, now), CountRange::week());
    EXPECT_EQ(CountRange::custom(sixAgo, now), CountRange::custom(sixAgo, now));
    EXPECT_NE(CountRange::custom(sixAgo, now), CountRange::custom(sixAgo + hours(1), now));
    EXPECT_NE(CountRange::custom(sixAgo, now), CountRange::custom(sixAgo, now - minutes(1)));
}

} // namespace
} // namespace quarn
