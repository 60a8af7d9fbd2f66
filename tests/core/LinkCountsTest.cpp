#include "core/LinkCounts.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono;

Date utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0)
{
    return Date(sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi));
}

Calendar zone(const char* name)
{
    return Calendar::named(name).value_or(Calendar::current());
}

std::vector<std::string> dayTexts(const LinkCounts& counts)
{
    std::vector<std::string> names;
    for (const auto& [name, table] : counts.days)
        names.push_back(name);
    return names;
}

TEST(LinkCountsTest, WritesTheDayOfTheCalendarsZone)
{
    const struct {
        const char* zone;
        Date date;
        const char* text;
    } cases[] = {
        {"Europe/Berlin", utc(2024, 3, 4, 23, 30), "2024-03-05"},
        {"America/New_York", utc(2024, 3, 4, 23, 30), "2024-03-04"},
        {"UTC", utc(1700, 1, 9), "1700-01-09"},
        {"UTC", utc(2024, 12, 31, 23, 59), "2024-12-31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkCounts::day(c.date, zone(c.zone)), c.text) << c.zone;
}

// The window is counted in calendar days, so a day of 23 hours inside it
// neither stretches nor shrinks it.
TEST(LinkCountsTest, KeepsThirtyCalendarDaysAcrossClockChanges)
{
    const struct {
        const char* zone;
        Date link; // just after midnight, local time
        const char* today;
        const char* oldestKept;
        const char* firstDropped;
    } cases[] = {
        {"Europe/Berlin", utc(2024, 4, 19, 22, 30), "2024-04-20", "2024-03-22", "2024-03-21"},
        {"Europe/Berlin", utc(2024, 11, 19, 23, 30), "2024-11-20", "2024-10-22", "2024-10-21"},
        {"America/New_York", utc(2024, 4, 1, 4, 30), "2024-04-01", "2024-03-03", "2024-03-02"},
        {"America/New_York", utc(2024, 11, 20, 5, 30), "2024-11-20", "2024-10-22", "2024-10-21"},
    };
    for (const auto& c : cases) {
        LinkCounts counts;
        counts.days[c.firstDropped]["r"] = 1;
        counts.days[c.oldestKept]["r"] = 2;
        counts.days["2099-01-01"]["r"] = 3; // after the link: stays
        counts.add("r", c.link, zone(c.zone));
        EXPECT_EQ(dayTexts(counts), (std::vector<std::string>{c.oldestKept, c.today, "2099-01-01"})) << c.zone;
        EXPECT_EQ(counts.days[c.today]["r"], 1);
    }
}

TEST(LinkCountsTest, PrunesFromTheDayOfEachLink)
{
    const auto berlin = zone("Europe/Berlin");
    LinkCounts counts;
    counts.days["2024-03-22"]["r"] = 5;
    counts.add("r", utc(2024, 4, 20, 21, 59), berlin); // 23:59 on 20 April
    EXPECT_TRUE(counts.days.contains("2024-03-22"));
    counts.add(std::string(LinkCounts::fallbackKey), utc(2024, 4, 20, 22, 1), berlin); // 00:01 on 21 April
    EXPECT_FALSE(counts.days.contains("2024-03-22"));
    EXPECT_EQ(counts.days["2024-04-20"], (LinkCounts::Table{{"r", 1}}));
    EXPECT_EQ(counts.days["2024-04-21"], (LinkCounts::Table{{"fallback", 1}}));

    // A link dated before the newest day keeps the newer days.
    counts.add("r", utc(2024, 4, 10, 12, 0), berlin);
    counts.add("r", utc(2024, 4, 10, 13, 0), berlin);
    EXPECT_EQ(dayTexts(counts), (std::vector<std::string>{"2024-04-10", "2024-04-20", "2024-04-21"}));
    EXPECT_EQ(counts.days["2024-04-10"]["r"], 2);
    EXPECT_EQ(counts.total(), 4);
}

TEST(LinkCountsTest, TotalsTheLastDaysByCalendarDay)
{
    LinkCounts counts;
    counts.days["2024-03-04"] = {{"a", 1}};
    counts.days["2024-03-05"] = {{"a", 2}};
    counts.days["2024-03-10"] = {{"a", 4}, {"b", 8}}; // clocks go forward that night
    counts.days["2024-03-11"] = {{"a", 16}};
    counts.days["2024-03-12"] = {{"a", 32}}; // after the given date
    const auto newYork = zone("America/New_York");
    const Date until = utc(2024, 3, 11, 4, 30); // 00:30 on 11 March
    const struct {
        int days;
        LinkCounts::Table sums;
    } cases[] = {
        {0, {}},
        {1, {{"a", 16}}},
        {2, {{"a", 20}, {"b", 8}}},
        {7, {{"a", 22}, {"b", 8}}},
        {8, {{"a", 23}, {"b", 8}}},
        {30, {{"a", 23}, {"b", 8}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(counts.totals(c.days, until, newYork), c.sums) << c.days;
    EXPECT_EQ(counts.totals(1, utc(2024, 3, 11, 3, 59), newYork), (LinkCounts::Table{{"a", 4}, {"b", 8}}));
    EXPECT_EQ(counts.total(), 63);
    EXPECT_EQ(LinkCounts().total(), 0);
}

// A link counted for one key and then taken back leaves what was there
// before; taking back what was never counted changes nothing.
TEST(LinkCountsTest, TakesBackALinkItCounted)
{
    const Calendar utcZone = zone("UTC");
    const Date monday = utc(2024, 3, 4, 10);
    LinkCounts counts;
    counts.add("R1", monday, utcZone);
    counts.add("R2", monday, utcZone, "org.chromium.Chromium");
    counts.add("R2", monday, utcZone, "org.chromium.Chromium");
    const LinkCounts before = counts;

    counts.remove("R2", utc(2024, 3, 3, 10), utcZone, "org.chromium.Chromium"); // another day
    counts.remove("R3", monday, utcZone);
    counts.remove("R1", monday, utcZone, "org.mozilla.firefox"); // R1's went to no browser
    EXPECT_EQ(counts.days, (std::map<std::string, LinkCounts::Table>{{"2024-03-04", {{"R2", 2}}}}));
    EXPECT_EQ(counts.opened, before.opened);

    counts.remove("R2", monday, utcZone, "org.chromium.Chromium");
    EXPECT_EQ(counts.days.at("2024-03-04").at("R2"), 1);
    counts.remove("R2", monday, utcZone, "org.chromium.Chromium");
    counts.remove("R2", monday, utcZone, "org.chromium.Chromium");
    EXPECT_TRUE(counts.days.empty());
    EXPECT_TRUE(counts.opened.empty());
    EXPECT_EQ(counts.total(), 0);
}

TEST(LinkCountsTest, ReadsAndWritesCountsJson)
{
    const auto counts = LinkCounts::decode(R"({"days":{"2024-03-05":{"r1":1,"fallback":2}},"version":3})");
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->days.at("2024-03-05"), (LinkCounts::Table{{"fallback", 2}, {"r1", 1}}));
    EXPECT_EQ(counts->encode(), R"({"days":{"2024-03-05":{"fallback":2,"r1":1}}})");
    EXPECT_EQ(LinkCounts::decode(counts->encode()), counts);
    EXPECT_EQ(LinkCounts().encode(), R"({"days":{}})");
}

// Links for the system browser keep the browser it stood for: with their
// day, in the file, in the totals, and where they are drawn once it stands
// for another. A file without the record, or one an older version wrote,
// reads as before.
TEST(LinkCountsTest, KeepsWhichBrowserTheSystemBrowsersLinksWentTo)
{
    const Calendar utcZone = zone("UTC");
    const std::string chromium = "org.chromium.Chromium";
    const std::string firefox = "org.mozilla.firefox";
    LinkCounts counts;
    for (int i = 0; i < 11; ++i)
        counts.add("fallback", utc(2024, 3, 4, 10), utcZone, chromium);
    counts.add("fallback", utc(2024, 3, 5, 10), utcZone, firefox);
    counts.add("r1", utc(2024, 3, 5, 10), utcZone);
    EXPECT_EQ(counts.total(), 13) << "each link once";
    EXPECT_EQ(counts.encode(),
        R"({"days":{"2024-03-04":{"fallback":11},"2024-03-05":{"fallback":1,"r1":1}},)"
        R"("opened":{"2024-03-04":{"fallback":{"org.chromium.Chromium":11}},)"
        R"("2024-03-05":{"fallback":{"org.mozilla.firefox":1}}}})");
    EXPECT_EQ(LinkCounts::decode(counts.encode()), counts);
    // What a version that knows only the days kept of it.
    const auto older = LinkCounts::decode(R"({"days":{"2024-03-04":{"fallback":11}}})");
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->opened.empty());
    // A record that cannot be read whole is none; the days still count.
    for (const char* document : {R"({"days":{},"opened":{"d":{"fallback":{"x":"1"}}}})",
             R"({"days":{},"opened":{"d":{"fallback":3}}})", R"({"days":{},"opened":[]})"}) {
        const auto read = LinkCounts::decode(document);
        ASSERT_TRUE(read) << document;
        EXPECT_TRUE(read->opened.empty()) << document;
    }

    // Three earlier links counted before the browser was kept.
    counts.days["2024-03-05"]["fallback"] += 3;
    const LinkCounts::Table week = counts.totals(7, utc(2024, 3, 6), utcZone);
    EXPECT_EQ(week.at(LinkCounts::openedKey("fallback", chromium)), 11);
    EXPECT_EQ(LinkCounts::openedApp(LinkCounts::openedKey("fallback", chromium), "fallback"), chromium);
    EXPECT_EQ(LinkCounts::openedApp("fallback", "fallback"), std::nullopt);
    EXPECT_EQ(LinkCounts::openedApp(LinkCounts::openedKey("r1", chromium), "fallback"), std::nullopt);

    const Target system = Target::safari();
    const struct {
        std::optional<std::string> standIn;
        Target to;
        std::int64_t links;
    } cases[] = {
        // Firefox now: Chromium keeps its 11, Firefox has its own and the unknown 3.
        {firefox, {chromium, std::nullopt}, 11},
        {firefox, {firefox, std::nullopt}, 4},
        {firefox, {chromium, "Work"}, 0},
        // Chromium again: all but Firefox's one.
        {chromium, {chromium, std::nullopt}, 14},
        {chromium, {firefox, std::nullopt}, 1},
        // No browser now: the ones that went somewhere stay there.
        {std::nullopt, system, 3},
        {std::nullopt, {chromium, std::nullopt}, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkCounts::linksTo(week, "fallback", system, c.to, c.standIn), c.links)
            << c.to.app << " with the system browser " << c.standIn.value_or("none");
    // Any other target's links all go where it opens.
    EXPECT_EQ(LinkCounts::linksTo(week, "r1", {firefox, std::nullopt}, {firefox, std::nullopt}, chromium), 1);
    EXPECT_EQ(LinkCounts::linksTo(week, "r1", {firefox, std::nullopt}, {chromium, std::nullopt}, chromium), 0);
    using Elsewhere = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(LinkCounts::openedElsewhere(week, "fallback", firefox), (Elsewhere{{chromium, 11}}));
    EXPECT_EQ(LinkCounts::openedElsewhere(week, "fallback", std::nullopt), (Elsewhere{{chromium, 11}, {firefox, 1}}));

    // The record ages out with its days.
    counts.add("r1", utc(2024, 4, 20, 10), utcZone);
    EXPECT_TRUE(counts.opened.empty());
}

TEST(LinkCountsTest, RefusesDocumentsOfAnotherShape)
{
    const char* documents[] = {
        "",
        "not json",
        "[]",
        "{}",
        R"({"Days":{}})",
        R"({"days":[]})",
        R"({"days":{"2024-03-05":[1]}})",
        R"({"days":{"2024-03-05":{"r":"1"}}})",
        R"({"days":{"2024-03-05":{"r":1.5}}})",
        R"({"days":{"2024-03-05":{"r":null}}})",
    };
    for (const char* document : documents)
        EXPECT_FALSE(LinkCounts::decode(document)) << document;
}

TEST(LinkCountsTest, HoldsCountsFromTheFileToASaneRange)
{
    const auto counts = LinkCounts::decode(
        R"({"days":{"d":{"negative":-5,"huge":9223372036854775807,"beyond":1e30,"whole":3.0,"top":18446744073709551615}}})");
    ASSERT_TRUE(counts);
    const LinkCounts::Table expected = {{"beyond", LinkCounts::maximumCount}, {"huge", LinkCounts::maximumCount},
        {"negative", 0}, {"top", LinkCounts::maximumCount}, {"whole", 3}};
    EXPECT_EQ(counts->days.at("d"), expected);
    EXPECT_EQ(counts->total(), 3 * LinkCounts::maximumCount + 3);
}

} // namespace
} // namespace quarn
