// The built program on an X display of its own with a real window manager:
// its first start on a fresh home shows the onboarding window, Return goes
// through its four pages and Done opens the settings window; a start after
// that shows no window at all.

#include "support/ChildProcess.h"
#include "support/DesktopSession.h"
#include "support/DiskFiles.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string launcher = QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn";

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Runs xdotool to its end (at most 10 s); what it wrote, none when it failed.
std::optional<QString> xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Ends the program as the session would, at most 10 s.
bool quit(pid_t pid)
{
    if (kill(pid, SIGTERM) != 0)
        return false;
    int status = 0;
    return waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10s) && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

TEST(OnboardingEndToEndTest, TheFirstStartShowsItAndAStartAfterItWasFinishedShowsNothing)
{
    test::widgetApplication(); // for QProcess; offscreen, in this process only
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    test::ThrowawayMachine machine;
    const test::VirtualDisplay display("1600x1000x24");
    if (!display.problem().empty())
        GTEST_SKIP() << "No X server for the test: " << display.problem();
    machine.setEnv("DISPLAY", display.name());
    machine.setEnv("WAYLAND_DISPLAY", std::nullopt);
    machine.setEnv("QT_QPA_PLATFORM", std::nullopt);
    // No desktop session: notifications and portals stay out of it.
    machine.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (machine.scratch() / "no-bus").string());
    const test::Openbox windowManager(display.name());
    ASSERT_EQ(windowManager.problem(), "");
    // The built copy runs from the build folder, where the offer to move it
    // into Applications was answered with Not Now; nothing else is set.
    machine.writeSettings(
        "app.quarn.Quarn", {{"moveNotNowAt", fs::canonical(QUARN_TEST_BUILD_DIR "/Quarn.app").string()}});
    const fs::path settings = machine.home() / "Library/Preferences/app.quarn.Quarn.plist";
    const fs::path socket = machine.scratch().parent_path() / "run" / "app.quarn.Quarn" / "links.sock";

    // The first start shows the onboarding, 680 by 660, in front.
    {
        test::ChildProcess quarn(launcher, {});
        ASSERT_TRUE(waitUntil([&] { return !test::shownWindowsOf(display.name(), quarn.pid()).empty(); }, 20s))
            << "no window came up";
        const auto shown = test::shownWindowsOf(display.name(), quarn.pid());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].size, QSize(680, 660));
        const QString id = QString::number(shown[0].id);
        ASSERT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == id; }, 10s))
            << "it did not take the keyboard";

        // Return on each page: Get started, Continue, Start empty, Done.
        for (int page = 0; page < 4; ++page) {
            ASSERT_TRUE(xdotool({"key", "Return"}));
            std::this_thread::sleep_for(300ms);
        }
        // Done puts the settings window in its place and remembers it.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto now = test::shownWindowsOf(display.name(), quarn.pid());
                return now.size() == 1 && now[0].id != shown[0].id;
            },
            10s))
            << "the settings window did not replace it";
        EXPECT_GE(test::shownWindowsOf(display.name(), quarn.pid())[0].size.width(), 680);
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::string text = test::readFile(settings);
                const auto key = text.find("<key>onboarded</key>");
                return key != std::string::npos && text.find("<true/>", key) != std::string::npos;
            },
            5s))
            << test::readFile(settings);
        EXPECT_TRUE(quit(quarn.pid()));
    }

    // Started again: it runs, takes links, and shows nothing.
    test::ChildProcess again(launcher, {});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(socket); }, 20s)) << "the program did not start";
    EXPECT_FALSE(waitUntil([&] { return !test::shownWindowsOf(display.name(), again.pid()).empty(); }, 3s))
        << "a window came up";
    EXPECT_TRUE(quit(again.pid()));
}

} // namespace
} // namespace quarn
