/*
 * Checks that AppBundle::outermost returns the leading part of a path up to the first component
 * ending in .app, matched case-sensitively, and nothing when no component does.
 */
#include "core/AppBundle.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(AppBundleTest, FindsTheOutermostBundle)
{
    const struct {
        const char* path;
        std::optional<std::string> bundle;
    } cases[] = {
        {"/Applications/Chat.app/Contents/Frameworks/Helper.app/Contents/MacOS/Helper", "/Applications/Chat.app"},
        {"/usr/bin/open", std::nullopt},
        {"X.app/Contents", "X.app"},
        {"/Applications/X.APP/Contents", std::nullopt}, // the suffix is case-sensitive
        {"/opt/Tool.app", "/opt/Tool.app"},
        {"", std::nullopt},
    };
    // Streaming the path names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(AppBundle::outermost(c.path), c.bundle) << c.path;
}

} // namespace
} // namespace quarn
