#include "core/LogEntry.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(LogEntryTest, WritesOnlyTheFieldsItHas)
{
    const struct {
        LogEntry entry;
        const char* json;
    } cases[] = {
        {{dateFromSeconds2001(0), "Opened"}, R"({"t":0,"text":"Opened"})"},
        {{dateFromSeconds2001(12.75), "Opened", "example.com", "/a?b=1"},
            R"({"host":"example.com","path":"/a?b=1","t":12.75,"text":"Opened"})"},
        {{dateFromSeconds2001(-3), "Problem: notDefault", std::nullopt, "/x"},
            R"({"path":"/x","t":-3,"text":"Problem: notDefault"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entry.encode(), c.json);
        EXPECT_EQ(LogEntry::decode(c.json), c.entry) << c.json;
    }
}

TEST(LogEntryTest, KeepsFractionsOfSeconds)
{
    const LogEntry entry{dateFromSeconds2001(766'000'000.5), "Opened", "example.com"};
    const auto back = LogEntry::decode(entry.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, entry);
    EXPECT_EQ(back->line(false), "2025-04-10T17:46:40Z Opened example.com");
}

TEST(LogEntryTest, ReadsRecordsTolerantly)
{
    const auto entry = LogEntry::decode(R"({"text":"Opened","t":1.5,"host":null,"path":null,"batch":4})");
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, (LogEntry{dateFromSeconds2001(1.5), "Opened"}));
}

TEST(LogEntryTest, RefusesLinesThatAreNoRecord)
{
    const char* lines[] = {
        "",
        "{",
        "[]",
        R"({"text":"Opened"})",
        R"({"t":0})",
        R"({"t":"0","text":"Opened"})",
        R"({"t":0,"text":7})",
        R"({"t":0,"text":"Opened","host":1})",
        R"({"t":0,"text":"Opened","path":["/a"]})",
        R"({"t":1e300,"text":"Opened"})",
    };
    for (const char* line : lines)
        EXPECT_FALSE(LogEntry::decode(line)) << line;
}

TEST(LogEntryTest, MakesReportLinesInUtc)
{
    const LogEntry full{dateFromSeconds2001(0), "Opened in Browser", "example.com", "/a"};
    const LogEntry noPath{dateFromSeconds2001(59.9), "Opened", "example.com"};
    const LogEntry noHost{dateFromSeconds2001(-0.25), "Opened", std::nullopt, "/secret"};
    const struct {
        const LogEntry& entry;
        bool fullLinks;
        const char* line;
    } cases[] = {
        {full, false, "2001-01-01T00:00:00Z Opened in Browser example.com"},
        {full, true, "2001-01-01T00:00:00Z Opened in Browser example.com/a"},
        {noPath, true, "2001-01-01T00:00:59Z Opened example.com"},
        {noHost, true, "2000-12-31T23:59:59Z Opened"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.entry.line(c.fullLinks), c.line);
}

} // namespace
} // namespace quarn
