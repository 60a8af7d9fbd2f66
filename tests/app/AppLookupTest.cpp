/*
 * Checks how installed apps are looked up by identifier: appURL returns a location only for an
 * installed, non-empty identifier, and appName turns an identifier into a readable name.
 */
#include "app/AppLookup.h"
#include "platform/Platform.h"
#include "support/FakeSystem.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(AppLookupTest, NamesAndFindsApps)
{
    // Four fake installed apps: an ordinary one, one whose display name holds ".app" twice, one
    // with an empty identifier, and one whose identifier also has a known name but a different
    // display name.
    test::FakeApps apps;
    apps.installed = {
        {.location = "/Applications/Browser.app", .identifier = "com.example.browser", .displayName = "Browser"},
        {.location = "/Applications/Odd.app", .identifier = "com.example.odd", .displayName = "My.app Tool.app"},
        {.location = "/Applications/Blank.app", .identifier = "", .displayName = "Blank"},
        {.location = "/opt/Slack.app", .identifier = "com.tinyspeck.slackmacgap", .displayName = "Slack Beta"},
    };
    const Platform platform{.apps = &apps};

    EXPECT_EQ(appURL(platform, "com.example.browser"), "/Applications/Browser.app");
    EXPECT_EQ(appURL(platform, "com.example.none"), std::nullopt);
    // An empty query must not match the Blank app, even though that app's identifier is also
    // empty.
    EXPECT_EQ(appURL(platform, ""), std::nullopt);

    // "*" is written as any app. Each ".app" inside the odd app's display name is dropped ("My.app
    // Tool.app" becomes "My Tool"). An identifier nothing knows is returned unchanged, and an
    // empty one stays empty.
    const struct {
        const char* id;
        const char* name;
    } names[] = {
        {"*", "Any app"},
        {"com.example.browser", "Browser"},
        {"com.example.odd", "My Tool"},
        {"com.example.none", "com.example.none"},
        // A known app that is not installed goes by its known name; an
        // installed one by its own.
        {"us.zoom.xos", "Zoom"},
        {"org.mozilla.firefoxdeveloperedition", "Firefox Developer Edition"},
        {"com.tinyspeck.slackmacgap", "Slack Beta"},
        {"", ""},
    };
    // The identifier is streamed into the failure message so a failing row can be found.
    for (const auto& n : names)
        EXPECT_EQ(appName(platform, n.id), n.name) << n.id;
}

} // namespace
} // namespace quarn
