/*
 * Tests that LinuxPlatform, built from a bundle identifier and three folders under a throwaway
 * home, hands out a Platform whose services are filled in. They check three things: defaults read
 * the preferences in the configuration folder, a didWake signal reaches the scheduler, and
 * destroying the services waits for executor work still running. Each test first calls
 * test::coreApplication().
 */
#include "platform/linux/LinuxPlatform.h"
#include "platform/Scheduler.h"
#include "platform/SystemEvents.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <atomic>
#include <chrono>
#include <thread>

namespace quarn {
namespace {

// The program's folders in a throwaway home.
ProgramFolders foldersIn(const test::TempDir& home)
{
    // The first folder is the configuration one, which the first test expects the defaults to read
    // preferences.plist from.
    return {home.path() / ".config/quarn", home.path() / ".local/state/quarn", home.path() / ".cache/quarn"};
}

TEST(LinuxPlatformTest, FillsEveryServiceAndKeepsSettingsInTheConfigurationFolder)
{
    test::coreApplication();
    test::TempDir home;
    // Written before LinuxPlatform is built, with a single pickerTrigger key whose string the
    // defaults must hand back.
    home.write(".config/quarn/preferences.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>pickerTrigger</key><string>always</string></dict></plist>");
    LinuxPlatform services(MainBundle{.identifier = "app.quarn.Quarn"}, foldersIn(home));
    const Platform platform = services.platform();
    EXPECT_TRUE(platform.clock && platform.scheduler && platform.executor && platform.defaults && platform.log
        && platform.keyboard && platform.fileEvents && platform.notifications && platform.apps && platform.processes
        && platform.launchServices && platform.workspace && platform.mainBundle && platform.loginItem
        && platform.systemEvents && platform.urlSession && platform.systemInfo && platform.mail
        && platform.diskImageVolumes && platform.runningCopies && platform.trash && platform.extendedAttributes
        && platform.trayHost);
    // The views bring the file panels.
    EXPECT_EQ(platform.filePanels, nullptr);
    EXPECT_EQ(platform.defaults->text("pickerTrigger"), "always");
    // A command-line application has no keyboard of its own.
    EXPECT_TRUE(platform.keyboard->modifierFlags().isEmpty());
}

TEST(LinuxPlatformTest, WakingFromSleepReachesTheScheduler)
{
    test::coreApplication();
    test::TempDir home;
    LinuxPlatform services(MainBundle{.identifier = "app.quarn.Quarn"}, foldersIn(home));
    const Platform platform = services.platform();
    // Due at once by the wall clock, so overdue by the time the wake notice comes.
    bool fired = false;
    platform.scheduler->after(std::chrono::milliseconds(0), [&] { fired = true; });
    // The check comes right after the emit, so the overdue work has to run before emit returns,
    // without an event loop turning.
    emit platform.systemEvents->didWake();
    EXPECT_TRUE(fired);
}

TEST(LinuxPlatformTest, GoingAwayWaitsForRunningWorkBeforeTheServicesItUses)
{
    test::coreApplication();
    test::TempDir home;
    std::atomic<bool> started = false;
    std::atomic<bool> servicesGoneWhileWorking = false;
    {
        LinuxPlatform services(MainBundle{.identifier = "app.quarn.Quarn"}, foldersIn(home));
        const Platform platform = services.platform();
        // QPointer turns null once the apps object is destroyed. Captured by value, it lets the
        // worker see whether the apps went away under it.
        const QPointer<QObject> apps(platform.apps);
        platform.executor->run(
            [&, apps] {
                started = true;
                // Work that takes a while, using the apps all along, as opening a link does.
                for (int i = 0; i < 30; ++i) {
                    if (apps.isNull())
                        servicesGoneWhileWorking = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            },
            [] {});
        // Spin until the work has begun, so the scope ends while it runs. Otherwise the destructor
        // could finish before the work ever started.
        while (!started) { }
    }
    // The work loops 30 times at 10 ms, about 300 ms. The flag stays false only if destruction
    // waited that long.
    EXPECT_FALSE(servicesGoneWhileWorking);
}

} // namespace
} // namespace quarn
