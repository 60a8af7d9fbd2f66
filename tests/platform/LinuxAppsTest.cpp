#include "platform/linux/LinuxApps.h"
#include "platform/linux/BundleFiles.h"
#include "platform/linux/LinuxFileEvents.h"
#include "platform/linux/LinuxLaunchServices.h"
#include "platform/linux/LinuxMainBundle.h"
#include "support/FakeFileEvents.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::TestApp;

class LinuxAppsTest : public ::testing::Test {
protected:
    test::ThrowawayMachine machine;
    LinuxApps apps;
};

TEST_F(LinuxAppsTest, ReadsXmlAndBinaryInfoPlists)
{
    for (const bool binary : {false, true}) {
        TestApp app{.name = binary ? "Binary" : "Xml",
            .identifier = "com.example.browser",
            .displayName = "Example Browser",
            .bundleName = "Example",
            .shortVersion = "2.1",
            .build = "2104",
            .executable = "browser",
            .schemes = {"http", "https"},
            .iconFile = "Browser.png",
            .binaryPlist = binary};
        const auto location = machine.makeApp(app);
        const BundleInfo expected{.location = location.string(),
            .identifier = "com.example.browser",
            .displayName = "Example Browser",
            .shortVersion = "2.1",
            .build = "2104",
            .executable = "browser",
            .urlSchemes = {"http", "https"},
            .iconFile = "Browser.png"};
        EXPECT_EQ(apps.bundleAt(location.string()), expected) << app.name;
        EXPECT_EQ(expected.executablePath(), (location / "Contents/MacOS/browser").string());
    }
}

TEST_F(LinuxAppsTest, DisplayNameFallsBackToBundleNameThenFolder)
{
    const struct {
        std::optional<std::string> displayName, bundleName;
        std::string shown;
    } cases[] = {
        {"Shown", "Bundle", "Shown"},
        {std::nullopt, "Bundle", "Bundle"},
        {"", "Bundle", "Bundle"},
        {std::nullopt, std::nullopt, "Folder Name"},
    };
    for (const auto& c : cases) {
        const auto location = machine.makeApp({.name = "Folder Name",
            .identifier = "com.example.x",
            .displayName = c.displayName,
            .bundleName = c.bundleName});
        EXPECT_EQ(apps.bundleAt(location.string())->displayName, c.shown);
        fs::remove_all(location);
    }
}

TEST_F(LinuxAppsTest, RefusesWhatIsNoBundle)
{
    const auto root = machine.scratch();
    fs::create_directories(root / "Empty.app");
    fs::create_directories(root / "Array.app/Contents");
    std::ofstream(root / "Array.app/Contents/Info.plist") << "<plist><array/></plist>";
    fs::create_directories(root / "Junk.app/Contents");
    std::ofstream(root / "Junk.app/Contents/Info.plist") << "not a property list";
    for (const auto* name : {"Empty.app", "Array.app", "Junk.app", "Missing.app"})
        EXPECT_EQ(apps.bundleAt((root / name).string()), std::nullopt) << name;

    // An executable or icon name that would lead out of the bundle is none.
    const auto escaping = machine.makeApp(
        {.name = "Escape", .identifier = "com.example.escape", .executable = "../../x", .iconFile = "../../icon.png"});
    EXPECT_EQ(apps.bundleAt(escaping.string())->executable, std::nullopt);
    EXPECT_EQ(apps.bundleAt(escaping.string())->iconFile, std::nullopt);
}

TEST_F(LinuxAppsTest, FindsAppsInTheApplicationFoldersThenRegisteredOnes)
{
    const auto first = machine.makeApp({.name = "Mail", .identifier = "com.example.mail", .schemes = {"mailto"}});
    machine.makeApp({.name = "Mail Copy", .identifier = "com.example.mail"}, machine.homeApplications());
    const auto system
        = machine.makeApp({.name = "Notes", .identifier = "com.example.notes"}, machine.systemApplications());
    const auto home = machine.makeApp(
        {.name = "Browser", .identifier = "com.example.browser", .schemes = {"HTTP"}}, machine.homeApplications());
    const auto utility
        = machine.makeApp({.name = "Terminal", .identifier = "com.example.terminal", .schemes = {"http"}},
            machine.applications() / "Utilities");
    const auto elsewhere
        = machine.makeApp({.name = "Portable", .identifier = "com.example.portable"}, machine.scratch());

    EXPECT_EQ(apps.appWithBundleID("com.example.mail")->location, first.string());
    EXPECT_EQ(apps.appWithBundleID("com.example.notes")->location, system.string());
    EXPECT_EQ(apps.appWithBundleID("com.example.browser")->location, home.string());
    EXPECT_EQ(apps.appWithBundleID("com.example.terminal")->location, utility.string());
    EXPECT_EQ(apps.appWithBundleID("com.example.portable"), std::nullopt);
    EXPECT_EQ(apps.appWithBundleID(""), std::nullopt);

    LinuxLaunchServices services;
    ASSERT_TRUE(services.registerBundle(elsewhere.string()));
    EXPECT_EQ(apps.appWithBundleID("com.example.portable")->location, elsewhere.string());

    std::vector<std::string> handlers;
    for (const auto& app : apps.appsForScheme("http"))
        handlers.push_back(*app.identifier);
    EXPECT_EQ(handlers, (std::vector<std::string>{"com.example.terminal", "com.example.browser"}));
}

TEST_F(LinuxAppsTest, KeepsItsIndexUntilTheFoldersChange)
{
    machine.makeApp({.name = "Mail", .identifier = "com.example.mail"});
    test::FakeFileEvents events;
    LinuxApps kept(&events);
    int notices = 0;
    QObject::connect(&kept, &Apps::installedAppsChanged, [&] { ++notices; });
    ASSERT_TRUE(kept.appWithBundleID("com.example.mail"));

    // Nothing is read again until the folder tells of a change.
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    EXPECT_EQ(kept.appWithBundleID("com.example.browser"), std::nullopt);
    EXPECT_EQ(events.fire(machine.applications(), FileEvents::written), 1);
    EXPECT_EQ(kept.appWithBundleID("com.example.browser")->location, browser.string());
    EXPECT_EQ(notices, 1);

    // A change that changes no app is no news.
    fs::create_directories(machine.scratch() / "unrelated");
    events.fire(machine.applications(), FileEvents::written);
    EXPECT_EQ(notices, 1);
}

TEST_F(LinuxAppsTest, SeesAppsInstalledAndRemovedWhileRunning)
{
    test::coreApplication();
    LinuxFileEvents events;
    LinuxApps kept(&events);
    int notices = 0;
    QObject::connect(&kept, &Apps::installedAppsChanged, [&] { ++notices; });
    const auto installed = [&](const std::string& id) {
        return test::processEventsUntil([&] { return kept.appWithBundleID(id).has_value(); }, std::chrono::seconds(5));
    };
    // Lets the notices of what was done so far arrive, so the next step is seen apart.
    const auto settle = [] { test::processEventsUntil([] { return false; }, std::chrono::milliseconds(100)); };

    // Moved into place whole, as an installer does.
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"}, machine.scratch());
    fs::rename(browser, machine.applications() / "Browser.app");
    EXPECT_TRUE(installed("com.example.browser"));
    EXPECT_EQ(notices, 1);

    // Made in place: the folder shows before its Info.plist does.
    fs::create_directories(machine.applications() / "Utilities" / "Notes.app");
    settle();
    machine.makeApp({.name = "Notes", .identifier = "com.example.notes"}, machine.applications() / "Utilities");
    EXPECT_TRUE(installed("com.example.notes"));

    // In a folder that did not exist when the index was made.
    fs::remove_all(machine.homeApplications());
    settle();
    machine.makeApp({.name = "Chat", .identifier = "com.example.chat"}, machine.homeApplications());
    EXPECT_TRUE(installed("com.example.chat"));

    fs::remove_all(machine.applications() / "Browser.app");
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return !kept.appWithBundleID("com.example.browser"); }, std::chrono::seconds(5)));
    EXPECT_EQ(kept.appWithBundleID("com.example.notes")->displayName, "Notes");
}

TEST_F(LinuxAppsTest, ApplicationFoldersFollowTheEnvironment)
{
    machine.setEnv("QUARN_SYSTEM_ROOT", std::nullopt);
    machine.setEnv("HOME", "/home/someone");
    EXPECT_EQ(BundleFiles::applicationFolders(),
        (std::vector<fs::path>{"/Applications", "/System/Applications", "/home/someone/Applications"}));
}

TEST_F(LinuxAppsTest, MainBundleIsTheBundleAroundTheExecutable)
{
    const auto location = machine.makeApp(
        {.name = "Quarn", .identifier = "app.quarn.Quarn.debug", .shortVersion = "1.4", .build = "140"});
    const auto main = LinuxMainBundle::read(location / "Contents/MacOS/Quarn");
    EXPECT_EQ(main,
        (MainBundle{.identifier = "app.quarn.Quarn.debug",
            .location = location.string(),
            .shortVersion = "1.4",
            .build = "140"}));
    EXPECT_TRUE(main.isDebug());
    EXPECT_FALSE((MainBundle{.identifier = "app.quarn.Quarn"}).isDebug());

    // The test program lies in no bundle.
    EXPECT_EQ(LinuxMainBundle::read(), MainBundle{});
}

} // namespace
} // namespace quarn
