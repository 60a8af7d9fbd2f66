/*
 * Tests the Launcher against a throwaway machine of fake app bundles, with real Linux services or
 * fakes, a fake clock and a scheduler driven by hand. The fixture wires its members into one
 * Platform of pointers; a test swaps single pointers (workspace, executor, launch services) before
 * it builds its Launcher, then hands links to apps with openURLs, runs the open command with
 * launch, or asks about and requests the default browser. Answers come back through callbacks;
 * where work runs in a child process or on another thread, the tests pump events with
 * processEventsUntil, step a held executor or advance the scheduler so they can check what
 * happened before and after each step.
 */
#include "app/Launcher.h"
#include "platform/MainBundle.h"
#include "platform/linux/LinuxApps.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "support/ChildProcess.h"
#include "support/FakeSystem.h"
#include "support/FakeTime.h"
#include "support/HeldExecutor.h"
#include "support/QtApp.h"
#include "support/RecordedFate.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::ThrowawayMachine;

// The real register, with every request to it written down.
class RecordingLaunchServices : public LinuxLaunchServices {
public:
    // Only the scheme of each request is kept, in the order asked; the bundle location is passed
    // on unrecorded.
    std::vector<std::string> asked;
    // Records the scheme and then defers to the real register, so the mimeapps.list it writes is
    // what isDefaultBrowser reads afterwards.
    bool setDefaultApplication(const std::string& location, const std::string& scheme) override
    {
        asked.push_back(scheme);
        return LinuxLaunchServices::setDefaultApplication(location, scheme);
    }
};

class LauncherTest : public ::testing::Test {
protected:
    LauncherTest()
    {
        test::coreApplication();
        // The bundle claims http and https, and main gives the Launcher the same identifier and
        // location, which is how it knows this app as itself and refuses to hand links to it.
        quarn = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
        main = {.identifier = "app.quarn.Quarn", .location = quarn.string()};
        // Platform holds raw pointers to the fixture's members, so every Launcher built from it
        // must not outlive the fixture.
        platform = {.clock = &clock,
            .scheduler = &scheduler,
            .executor = &executor,
            .apps = &apps,
            .launchServices = &services,
            .workspace = &workspace,
            .mainBundle = &main};
    }

    // The parse result is dereferenced unchecked, so this is only given texts that parse.
    Url link(const char* text) { return *Url::parse(text); }

    ThrowawayMachine machine;
    fs::path quarn;
    MainBundle main;
    test::FakeClock clock;
    // Declared after clock so that the clock it is built on already exists; advancing the
    // scheduler is how tests reach time-outs without waiting.
    test::FakeScheduler scheduler{&clock};
    // Runs work at once, so callbacks have fired by the time openURLs returns, as the first test
    // checks straight after the call.
    test::InlineExecutor executor;
    LinuxApps apps;
    RecordingLaunchServices services;
    LinuxWorkspace workspace;
    Platform platform;
};

TEST_F(LauncherTest, HandsTheLinkToTheAppWithThatIdentifier)
{
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    const Launcher launcher(platform);
    std::optional<bool> handed;
    launcher.openURLs(
        link("https://example.com/x?y=%20z#f"), "com.example.browser", true, [&](bool ok) { handed = ok; });
    EXPECT_EQ(handed, true);
    // What the fake browser wrote on starting: the link arrives as one argument, percent escape
    // and fragment unchanged.
    const auto record = ThrowawayMachine::waitForRecord(browser);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, std::vector<std::string>{"https://example.com/x?y=%20z#f"});
}

TEST_F(LauncherTest, NeverHandsALinkToItselfOrToAnUnknownApp)
{
    // A recording workspace shows that its own identifier, an unknown one and the empty one are
    // all answered false before the workspace is asked at all.
    test::FakeWorkspace fakeWorkspace;
    platform.workspace = &fakeWorkspace;
    const Launcher launcher(platform);
    for (const char* id : {"app.quarn.Quarn", "com.example.unknown", ""}) {
        std::optional<bool> handed;
        launcher.openURLs(link("https://example.com/"), id, false, [&](bool ok) { handed = ok; });
        EXPECT_EQ(handed, false) << id;
    }
    EXPECT_TRUE(fakeWorkspace.opens.empty());

    // An installed app that does not take the link.
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    // Refused by bundle path: the workspace is asked once (the open is recorded, in the
    // background) yet the answer is still false.
    fakeWorkspace.refusing.insert(browser.string());
    std::optional<bool> handed;
    launcher.openURLs(link("https://example.com/"), "com.example.browser", false, [&](bool ok) { handed = ok; });
    EXPECT_EQ(handed, false);
    EXPECT_EQ(fakeWorkspace.opens,
        (std::vector<test::FakeWorkspace::Open>{{"https://example.com/", browser.string(), false}}));
}

TEST_F(LauncherTest, ToldOnlyOfRefusalsAHandedLinkIsSettledWithoutAnAnswer)
{
    test::FakeWorkspace fakeWorkspace;
    platform.workspace = &fakeWorkspace;
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    const Launcher launcher(platform);
    // With Told::refusals an accepted link gets no answer, only its fate settled; a refusal or an
    // unknown app gets false and leaves the fate untouched.
    const auto open = [&](const char* id, bool refuses) {
        if (refuses)
            fakeWorkspace.refusing.insert(browser.string());
        else
            fakeWorkspace.refusing.clear();
        test::RecordedFate opened;
        std::optional<bool> handed;
        launcher.openURLs(
            link("https://example.com/"), id, false, [&](bool ok) { handed = ok; }, opened.fate(), {},
            Launcher::Told::refusals);
        return std::pair{handed, opened.events};
    };
    EXPECT_EQ(
        open("com.example.browser", false), std::pair(std::optional<bool>(), std::vector{test::RecordedFate::settled}));
    EXPECT_EQ(open("com.example.browser", true),
        std::pair(std::optional<bool>(false), std::vector<test::RecordedFate::Event>{}));
    EXPECT_EQ(open("com.example.unknown", false),
        std::pair(std::optional<bool>(false), std::vector<test::RecordedFate::Event>{}));
}

TEST_F(LauncherTest, ALinkIsSettledTheMomentItsAppHasItAndNoneOpensOnceStopped)
{
    test::FakeWorkspace fakeWorkspace;
    // Each held job is a pair: first is the work on its own thread, second delivers the answer on
    // the main thread, so the test can look between the two.
    test::HeldExecutor held;
    platform.workspace = &fakeWorkspace;
    platform.executor = &held;
    machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    Launcher launcher(platform);
    test::RecordedFate opened;
    std::optional<bool> handed;
    launcher.openURLs(
        link("https://example.com/a"), "com.example.browser", false, [&](bool ok) { handed = ok; }, opened.fate());
    ASSERT_EQ(held.held.size(), 1u);
    // The work, on its thread: settled before the main thread hears of it.
    held.held[0].first();
    EXPECT_EQ(opened.events, std::vector{test::RecordedFate::settled});
    EXPECT_FALSE(handed);
    held.held[0].second();
    EXPECT_EQ(handed, true);
    held.held.clear();

    // Stopped before its turn came: not opened, not answered, not settled.
    test::RecordedFate stopped;
    std::optional<bool> answered;
    launcher.openURLs(
        link("https://example.com/b"), "com.example.browser", false, [&](bool ok) { answered = ok; }, stopped.fate());
    // Stopping before the held job runs means it opens nothing, so the workspace still holds only
    // the first open.
    launcher.stopOpening();
    held.runHeld();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(stopped.events.empty());
    EXPECT_EQ(fakeWorkspace.opens.size(), 1u);
}

TEST_F(LauncherTest, LaunchGivesTheOpenCommandsExitStatus)
{
    // Build directory given by the build, so the helper built into the test bundle is compared
    // with the Launcher's own command.
    const std::string build = QUARN_TEST_BUILD_DIR;
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    Launcher launcher(platform);
    EXPECT_EQ(launcher.openCommand(), quarn.string() + "/Contents/Helpers/open");
    ASSERT_FALSE(fs::exists(launcher.openCommand())) << "the bundle's own command runs inside the program";

    // Expected statuses: 0 when the browser starts, 1 for a bundle that is not there, 2 for an
    // unknown option.
    const struct {
        std::vector<std::string> arguments;
        std::int32_t status;
    } cases[] = {
        {{"-na", browser.string(), "--args", "--new-window", "https://example.com/"}, 0},
        {{"-gna", (machine.scratch() / "Gone.app").string(), "--args", "https://example.com/"}, 1},
        {{"-x"}, 2},
    };
    const std::string own = launcher.openCommand();
    for (const std::string& command : {own, build + "/Quarn.app/Contents/Helpers/open"}) {
        SCOPED_TRACE(command);
        launcher.setOpenCommand(command);
        // Removed before each command so the record checked after the cases can only come from
        // that command's first case.
        fs::remove(ThrowawayMachine::recordPath(browser));
        for (const auto& c : cases) {
            std::vector<std::optional<std::int32_t>> statuses;
            launcher.launch(c.arguments, 10s, [&](std::optional<std::int32_t> status) { statuses.push_back(status); });
            ASSERT_TRUE(test::processEventsUntil([&] { return !statuses.empty(); }));
            ASSERT_EQ(statuses.size(), 1u);
            EXPECT_EQ(statuses.front(), c.status);
        }
        const auto record = ThrowawayMachine::waitForRecord(browser);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->arguments, (std::vector<std::string>{"--new-window", "https://example.com/"}));
    }
    // Zero elapsed means every status came from the command ending, none from the time-out.
    EXPECT_EQ(scheduler.elapsed(), 0ms); // no time-out had to pass
}

TEST_F(LauncherTest, TheActivationGoesToTheFirstAppStartedInTheForegroundAndToNoOther)
{
    // This process's own tokens are never handed on.
    machine.setEnv("XDG_ACTIVATION_TOKEN", "stale");
    machine.setEnv("DESKTOP_STARTUP_ID", "stale-id");
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    machine.makeApp({.name = "Broken", .identifier = "com.example.broken", .script = "#!/nonexistent/interpreter\n"});
    const std::string build = QUARN_TEST_BUILD_DIR;
    Launcher launcher(platform);
    const Activation given{"kwin-1", "host-1_TIME1"};
    // What the browser was started with for the link `link`.
    const auto startedWith = [&](const std::string& link) -> std::optional<Activation> {
        std::optional<Activation> seen;
        test::processEventsUntil([&] {
            const auto record = ThrowawayMachine::record(browser);
            if (record && record->arguments == std::vector<std::string>{link})
                seen = Activation{record->activationToken, record->startupID};
            return seen.has_value();
        });
        return seen;
    };

    for (const std::string& command : {launcher.openCommand(), build + "/Quarn.app/Contents/Helpers/open"}) {
        SCOPED_TRACE(command);
        launcher.setOpenCommand(command);
        // A fresh activation per command, so each pass through the loop starts with the token
        // unused.
        const SharedActivation activation(given);
        // Starts that do not happen leave it.
        std::optional<bool> handed;
        // The broken app's interpreter does not exist, so the start fails (handed false) and the
        // token stays for a later start.
        launcher.openURLs(
            link("https://example.com/broken"), "com.example.broken", true, [&](bool ok) { handed = ok; }, {},
            activation);
        EXPECT_EQ(handed, false);
        std::vector<std::optional<std::int32_t>> statuses;
        const auto record = [&](std::optional<std::int32_t> status) { statuses.push_back(status); };
        launcher.launch({"-na", (machine.scratch() / "Gone.app").string()}, 10s, record, {}, activation);
        ASSERT_TRUE(test::processEventsUntil([&] { return statuses.size() == 1; }));
        // Nor do starts that stay behind take it.
        launcher.openURLs(
            link("https://example.com/1"), "com.example.browser", false, [](bool) {}, {}, activation);
        EXPECT_EQ(startedWith("https://example.com/1"), Activation{});
        launcher.launch({"-gna", browser.string(), "--args", "2"}, 10s, record, {}, activation);
        EXPECT_EQ(startedWith("2"), Activation{});
        // The first that comes forward does.
        launcher.launch({"-na", browser.string(), "--args", "3"}, 10s, record, {}, activation);
        EXPECT_EQ(startedWith("3"), given);
        launcher.openURLs(
            link("https://example.com/4"), "com.example.browser", true, [](bool) {}, {}, activation);
        EXPECT_EQ(startedWith("https://example.com/4"), Activation{});
    }

    // Another request's.
    const SharedActivation other(Activation{"kwin-2", std::nullopt});
    launcher.openURLs(
        link("https://example.com/5"), "com.example.browser", true, [](bool) {}, {}, other);
    EXPECT_EQ(startedWith("https://example.com/5"), (Activation{"kwin-2", std::nullopt}));
}

TEST_F(LauncherTest, LaunchGivesUpAfterTheTimeOutAndLeavesTheCommandRunning)
{
    const auto pidFile = machine.scratch() / "hanging.pid";
    // The pid is written to a .part file and renamed, so the reader never sees a half-written
    // number; exec makes the sleep keep that pid.
    const auto hanging = machine.writeExecutable(machine.scratch() / "hang",
        "#!/bin/sh\necho $$ > " + test::shellQuoted(pidFile.string() + ".part") + " && mv "
            + test::shellQuoted(pidFile.string() + ".part") + " " + test::shellQuoted(pidFile.string())
            + "\nexec sleep 600\n");
    Launcher launcher(platform);
    launcher.setOpenCommand(hanging.string());

    std::vector<std::optional<std::int32_t>> statuses;
    launcher.launch({"-na", "/x.app"}, 10s, [&](std::optional<std::int32_t> status) { statuses.push_back(status); });
    pid_t pid = 0;
    ASSERT_TRUE(test::processEventsUntil([&] {
        std::ifstream(pidFile) >> pid;
        return pid > 0;
    }));

    // One millisecond short of the 10-second time-out nothing is answered; the last millisecond
    // gives the empty status while the command still runs.
    scheduler.advance(9999ms);
    EXPECT_TRUE(statuses.empty());
    scheduler.advance(1ms);
    ASSERT_EQ(statuses, std::vector<std::optional<std::int32_t>>{std::nullopt});
    EXPECT_TRUE(test::isAlive(pid));

    // Its later end changes nothing.
    kill(pid, SIGKILL);
    ASSERT_TRUE(test::processEventsUntil([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
    EXPECT_EQ(statuses.size(), 1u);
}

TEST_F(LauncherTest, LaunchOfACommandThatCannotStartGivesNone)
{
    Launcher launcher(platform);
    // A command that cannot start answers with no status, and advancing past the time-out adds
    // nothing further.
    launcher.setOpenCommand((machine.scratch() / "no-such-command").string());
    std::vector<std::optional<std::int32_t>> statuses;
    launcher.launch({}, 10s, [&](std::optional<std::int32_t> status) { statuses.push_back(status); });
    ASSERT_TRUE(test::processEventsUntil([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, std::vector<std::optional<std::int32_t>>{std::nullopt});
    scheduler.advance(10s);
    EXPECT_EQ(statuses.size(), 1u);
}

TEST_F(LauncherTest, DefaultBrowserOnlyForBothWebSchemes)
{
    const auto other
        = machine.makeApp({.name = "Other", .identifier = "com.example.other", .schemes = {"http", "https"}});
    // Both bundles are registered so the desktop file names in mimeapps.list refer to known apps.
    ASSERT_TRUE(services.registerBundle(quarn.string()));
    ASSERT_TRUE(services.registerBundle(other.string()));
    const Launcher launcher(platform);
    EXPECT_FALSE(launcher.isDefaultBrowser()); // no mimeapps.list at all

    const struct {
        const char *http, *https;
        bool isDefault;
    } cases[] = {
        {"app.quarn.Quarn", "app.quarn.Quarn", true},
        {"app.quarn.Quarn", "com.example.other", false},
        {"com.example.other", "app.quarn.Quarn", false},
        {"app.quarn.Quarn", nullptr, false},
    };
    for (const auto& c : cases) {
        // Truncated and closed for each case so every query reads only that case's lines; the
        // desktop file name is the identifier plus .desktop, and both schemes must name this app.
        std::ofstream list(machine.configHome() / "mimeapps.list", std::ios::trunc);
        list << "[Default Applications]\nx-scheme-handler/http=" << c.http << ".desktop\n";
        if (c.https)
            list << "x-scheme-handler/https=" << c.https << ".desktop\n";
        list.close();
        EXPECT_EQ(launcher.isDefaultBrowser(), c.isDefault) << c.http << " " << (c.https ? c.https : "-");
    }
}

TEST_F(LauncherTest, BecomingTheDefaultAsksForHttpThenHttps)
{
    const Launcher launcher(platform);
    bool done = false;
    // The completion callback has already run when the call returns, and the real register was
    // asked for http then https.
    launcher.setAsDefaultBrowser([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(services.asked, (std::vector<std::string>{"http", "https"}));
    EXPECT_TRUE(launcher.isDefaultBrowser());

    // A refusal for http does not keep https from being asked.
    test::FakeLaunchServices refusing(&apps);
    refusing.refused.insert("http");
    platform.launchServices = &refusing;
    const Launcher second(platform);
    done = false;
    second.setAsDefaultBrowser([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(refusing.requests,
        (std::vector<std::pair<std::string, std::string>>{{quarn.string(), "http"}, {quarn.string(), "https"}}));
    EXPECT_FALSE(second.isDefaultBrowser());
}

} // namespace
} // namespace quarn
