// The built program on an X display of its own with a real window manager:
// its first start on a fresh home shows the onboarding window, Return goes
// through its four pages and Done opens the settings window, also as on
// GNOME, whose Qt theme lets a focused button take Return; a start after
// that shows no window at all.

#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/DesktopSession.h"
#include "support/DiskFiles.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::builtLauncher;
using test::waitUntil;
using test::xdotool;

TEST(OnboardingEndToEndTest, TheFirstStartShowsItAndAStartAfterItWasFinishedShowsNothing)
{
    test::widgetApplication(); // for QProcess; offscreen, in this process only
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    test::ThrowawayMachine machine;
    const test::VirtualDisplay display("1600x1000x24");
    if (!display.problem().empty())
        GTEST_SKIP() << "No X server for the test: " << display.problem();
    test::withoutDesktopSession(machine, display.name());
    const test::Openbox windowManager(display.name());
    ASSERT_EQ(windowManager.problem(), "");
    const fs::path settings = test::programSettings(machine);
    const fs::path socket = test::programSocket(machine);

    // The first start shows the onboarding, 680 by 660, in front.
    for (const std::optional<std::string>& desktop :
        {std::optional<std::string>(), std::optional<std::string>("GNOME")}) {
        SCOPED_TRACE(desktop.value_or("no desktop"));
        machine.setEnv("XDG_CURRENT_DESKTOP", desktop);
        // Nothing is set but the answer to the offer to move the built copy.
        test::writeBuiltCopySettings(machine, false);
        test::ChildProcess quarn(builtLauncher, {});
        ASSERT_TRUE(waitUntil([&] { return !test::shownWindowsOf(display.name(), quarn.pid()).empty(); }))
            << "no window came up";
        const auto shown = test::shownWindowsOf(display.name(), quarn.pid());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].size, QSize(680, 660));
        const QString id = QString::number(shown[0].id);
        ASSERT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == id; })) << "it did not take the keyboard";

        // Return on each page: Get started, Continue, Start empty, Done.
        for (int page = 0; page < 4; ++page) {
            ASSERT_TRUE(xdotool({"key", "Return"}));
            std::this_thread::sleep_for(300ms);
        }
        // Done puts the settings window in its place and remembers it.
        ASSERT_TRUE(waitUntil([&] {
            const auto now = test::shownWindowsOf(display.name(), quarn.pid());
            return now.size() == 1 && now[0].id != shown[0].id;
        })) << "the settings window did not replace it";
        EXPECT_GE(test::shownWindowsOf(display.name(), quarn.pid())[0].size.width(), 680);
        ASSERT_TRUE(waitUntil([&] {
            const std::string text = test::readFile(settings);
            const auto key = text.find("<key>onboarded</key>");
            return key != std::string::npos && text.find("<true/>", key) != std::string::npos;
        })) << test::readFile(settings);
        EXPECT_TRUE(test::quit(quarn.pid()));
    }

    // Started again at login: it runs, takes links, and shows nothing.
    test::ChildProcess again(builtLauncher, test::atLogin);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(socket); })) << "the program did not start";
    EXPECT_FALSE(waitUntil([&] { return !test::shownWindowsOf(display.name(), again.pid()).empty(); }, 3s))
        << "a window came up";
    EXPECT_TRUE(test::quit(again.pid()));
}

} // namespace
} // namespace quarn
