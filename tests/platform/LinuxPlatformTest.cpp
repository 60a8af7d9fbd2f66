#include "platform/linux/LinuxPlatform.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(LinuxPlatformTest, FillsEveryServiceAndKeepsSettingsInTheHomeFolder)
{
    test::coreApplication();
    test::TempDir home;
    home.write("Library/Preferences/app.quarn.Quarn.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>pickerTrigger</key><string>always</string></dict></plist>");
    LinuxPlatform services(MainBundle{.identifier = "app.quarn.Quarn"}, home.path());
    const Platform platform = services.platform();
    EXPECT_TRUE(platform.clock && platform.scheduler && platform.executor && platform.defaults && platform.log
        && platform.keyboard && platform.fileEvents && platform.notifications && platform.apps && platform.processes
        && platform.launchServices && platform.workspace && platform.mainBundle && platform.loginItem
        && platform.systemEvents && platform.urlSession && platform.systemInfo && platform.mail);
    // The views bring the file panels.
    EXPECT_EQ(platform.filePanels, nullptr);
    EXPECT_EQ(platform.defaults->text("pickerTrigger"), "always");
    // A command-line application has no keyboard of its own.
    EXPECT_TRUE(platform.keyboard->modifierFlags().isEmpty());
}

} // namespace
} // namespace quarn
