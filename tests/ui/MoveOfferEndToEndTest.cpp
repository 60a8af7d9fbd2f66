// The built program, end to end, on a throwaway machine with an X display
// and a window manager of its own: started from the Downloads folder it
// offers to move itself into Applications and waits for the person, whatever
// the environment holds; Return in the offer (pressed on the X server, as a
// person's keyboard would) moves the bundle into ~/Applications, sends the
// older copy there to the Trash, and the program that runs afterwards is the
// one in its new place.

#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/DesktopSession.h"
#include "support/DiskFiles.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::readFile;
using test::ThrowawayMachine;
using test::waitUntil;

// The process running this program file, if any.
std::optional<pid_t> processRunning(const fs::path& program)
{
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code unreadable;
        if (fs::read_symlink(it->path() / "exe", unreadable) == program && test::isAlive(std::stoi(name)))
            return std::stoi(name);
    }
    return std::nullopt;
}

TEST(MoveOfferEndToEndTest, MovesItselfFromDownloadsIntoApplicationsAndRelaunchesThere)
{
    test::widgetApplication(); // for QProcess; offscreen, in this process only
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ThrowawayMachine machine;
    const test::VirtualDisplay display("1600x1000x24");
    if (!display.problem().empty())
        GTEST_SKIP() << "No X server for the test: " << display.problem();
    test::withoutDesktopSession(machine, display.name());
    const test::Openbox windowManager(display.name());
    ASSERT_EQ(windowManager.problem(), "");
    // Earlier builds answered the offer by themselves when this was set.
    machine.setEnv("QUARN_TEST_MOVE_OFFER_ANSWER", "accept");
    // No Applications folder for everyone that this user may write to: the
    // program goes into the user's own.
    fs::remove_all(machine.applications());

    const fs::path downloaded = machine.home() / "Downloads" / "Quarn.app";
    fs::create_directories(downloaded.parent_path());
    fs::copy(
        QUARN_TEST_BUILD_DIR "/Quarn.app", downloaded, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const fs::path older
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .build = "0"}, machine.homeApplications());
    const fs::path installed = machine.homeApplications() / "Quarn.app";

    test::ChildProcess first((downloaded / "Contents/MacOS/Quarn").string(), {});
    ASSERT_TRUE(waitUntil([&] { return !test::shownWindowsOf(display.name(), first.pid()).empty(); }))
        << "no offer came up";
    const auto shown = test::shownWindowsOf(display.name(), first.pid());
    ASSERT_EQ(shown.size(), 1u);
    const QString offer = QString::number(shown[0].id);
    ASSERT_TRUE(waitUntil([&] { return test::xdotool({"getactivewindow"}) == offer; }))
        << "the offer did not take the keyboard";
    // Nobody has answered: it waits.
    EXPECT_FALSE(waitUntil([&] { return !fs::exists(downloaded); }, 2s)) << "it moved without being asked";
    EXPECT_TRUE(test::isAlive(first.pid()));

    // Return presses Move to Applications. It installs, starts the relaunch
    // script and quits; the script waits for it to be gone (reaped) before
    // it opens the new copy.
    ASSERT_TRUE(test::xdotool({"key", "Return"}));
    ASSERT_EQ(test::waitForExit(first.pid()), 0) << "the copy in Downloads did not quit";

    std::optional<pid_t> relaunched;
    ASSERT_TRUE(waitUntil([&] {
        return (relaunched = processRunning(installed / "Contents/MacOS/quarn-app")).has_value();
    })) << "no program runs from "
        << installed;

    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_TRUE(fs::exists(installed / "Contents/MacOS/quarn-app"));
    EXPECT_TRUE(fs::exists(installed / "Contents/Resources/Quarn.svg"));
    // The older copy is in the Trash, where the user can put it back from.
    const fs::path trash = machine.dataHome() / "Trash";
    EXPECT_NE(readFile(trash / "files/Quarn.app/Contents/Info.plist").find("<string>0</string>"), std::string::npos);
    EXPECT_NE(readFile(trash / "info/Quarn.app.trashinfo").find("Path=" + older.string() + "\n"), std::string::npos)
        << readFile(trash / "info/Quarn.app.trashinfo");
    EXPECT_FALSE(ThrowawayMachine::record(older)) << "the older copy ran";
    EXPECT_EQ(test::namesIn(machine.homeApplications()), std::vector<std::string>{"Quarn.app"});

    // The copy that runs now is the desktop's Quarn: its entry starts it.
    const fs::path entry = machine.dataHome() / "applications" / "app.quarn.Quarn.desktop";
    EXPECT_TRUE(waitUntil([&] {
        return readFile(entry).find(installed.string() + "/Contents/MacOS/Quarn") != std::string::npos;
    })) << readFile(entry);

    // It runs from Applications, so it asks nothing and quits the ordinary way.
    ASSERT_EQ(kill(*relaunched, SIGTERM), 0);
    EXPECT_TRUE(waitUntil([&] { return !test::isAlive(*relaunched); }));
    // It, the relaunch script and the open helper ended as orphans, handed
    // to this process to reap.
    while (waitpid(-1, nullptr, WNOHANG) > 0) { }
}

} // namespace
} // namespace quarn
