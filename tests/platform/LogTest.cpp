#include "platform/linux/StderrLog.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarn {
namespace {

TEST(LogTest, FormatsWithEachArgumentsPrivacy)
{
    struct Case {
        std::string format;
        std::vector<LogArgument> arguments;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"Link from %{public}s: %{public}s%{private}s → %{public}s → %{public}s (batch %{public}ld)",
            {"Mail", "example.com", "/secret?q=1", "rule 1", "Firefox", 3},
            "Link from Mail: example.com<private> → rule 1 → Firefox (batch 3)"},
        {"Installed at %{private}s; ejecting a disk image: %{bool}d", {"/Applications/Quarn.app", true},
            "Installed at <private>; ejecting a disk image: true"},
        {"%s and %d", {"text", 42}, "<private> and 42"}, // texts hide unless public, numbers show unless private
        {"%{private}ld", {7}, "<private>"},
        {"%04d-%02d-%02d", {2026, 1, 5}, "2026-01-05"},
        {"Up to date at build %ld; the feed has %ld", {12, 11}, "Up to date at build 12; the feed has 11"},
        {"%{public}x %{public, bool}d", {255, 0}, "ff false"},
        {"100%% %{public}s", {7}, "100% 7"},
        {"missing %{public}s.", {}, "missing ."},
        {"trailing %", {}, "trailing %"},
        {"%{public}.2f", {0.125}, "0.12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Log::format(c.format, c.arguments), c.expected) << c.format;
}

TEST(LogTest, LoggerWritesItsCategoryAndLevel)
{
    test::RecordingLog log;
    const Logger logger(&log, "routing");
    logger.notice("Link from %{public}s: %s", {"Mail", "https://example.com/"});
    logger.error("Not saved: rules.json has an error to fix first");
    EXPECT_EQ(log.lines(),
        (std::vector<test::RecordingLog::Line>{
            {LogLevel::notice, "routing", "Link from Mail: <private>"},
            {LogLevel::error, "routing", "Not saved: rules.json has an error to fix first"},
        }));
}

TEST(LogTest, StandardErrorLinesNameSubsystemCategoryAndLevel)
{
    StderrLog log;
    const Logger logger(&log, "updater");
    testing::internal::CaptureStderr();
    logger.fault("Install failed: %{public}s", {"disk full"});
    logger.debug("at %s", {"/home/someone"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "[app.quarn.Quarn:updater] fault: Install failed: disk full\n"
        "[app.quarn.Quarn:updater] debug: at <private>\n");
}

} // namespace
} // namespace quarn
