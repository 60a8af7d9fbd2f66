// The built program with real X11 windows: an X server of the test's own
// with a window manager, keys and pointer moves made with xdotool. A link
// that arrives while Shift is held shows the picker next to the pointer,
// and keys and clicks in it route the link; the picker a failed profile
// launch asks with is the same panel.

#include "app/Journal.h"
#include "support/ChildProcess.h"
#include "support/DesktopSession.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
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

// Runs a tool to its end (at most 10 s); what it wrote, none when it failed.
std::optional<QString> tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

std::optional<QString> xdotool(const QStringList& arguments)
{
    return tool(QStringLiteral("xdotool"), arguments);
}

// Whether the X server has Shift down now.
bool shiftIsDown(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool down = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (xcb_query_pointer_reply_t* reply
            = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr)) {
            down = (reply->mask & XCB_MOD_MASK_SHIFT) != 0;
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return down;
}

// The processes a process has started.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (long child = 0; in >> child;)
        children.push_back(pid_t(child));
    return children;
}

class PickerEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::widgetApplication(); // for QProcess; offscreen, in this process only
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        display = std::make_unique<test::VirtualDisplay>("1280x800x24");
        if (!display->problem().empty())
            GTEST_SKIP() << "No X server for the test: " << display->problem();
        machine.setEnv("DISPLAY", display->name());
        machine.setEnv("WAYLAND_DISPLAY", std::nullopt);
        machine.setEnv("QT_QPA_PLATFORM", "xcb");
        // No desktop session: notifications and portals stay out of it.
        machine.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (machine.scratch() / "no-bus").string());

        alpha = machine.makeApp({.name = "Alpha", .identifier = "com.example.alpha", .schemes = {"http", "https"}});
        beta = machine.makeApp({.name = "Beta", .identifier = "com.example.beta", .schemes = {"http", "https"}});
        chrome = machine.makeApp(
            {.name = "Google Chrome", .identifier = "com.google.Chrome", .schemes = {"http", "https"}});
        chat = machine.makeApp({.name = "Chat",
                   .identifier = "com.example.chat",
                   .script = "#!/bin/sh\n" + test::shellQuoted(launcher) + " \"$@\"\n"})
            / "Contents" / "MacOS" / "Chat";
        const fs::path appSupport = machine.home() / "Library" / "Application Support";
        fs::create_directories(appSupport / "Google" / "Chrome" / "Profile 1");
        std::ofstream(appSupport / "Google" / "Chrome" / "Local State")
            << R"({"profile": {"info_cache": {"Default": {"name": "Me"}, "Profile 1": {"name": "Work"}}}})";
        folder = appSupport / "Quarn";
        fs::create_directories(folder);
        // Links to profile.example go to a Chrome profile that does not exist.
        std::ofstream(folder / "rules.json") << R"({"version": 1, "fallback": {"app": "com.example.alpha"},
            "rules": [{"id": "gone", "from": "*", "match": {"kind": "domains", "values": ["profile.example"]},
                       "open": {"app": "com.google.Chrome", "profile": "Gone"}}]})";

        windowManager = std::make_unique<test::Openbox>(display->name());
        ASSERT_EQ(windowManager->problem(), "");
    }

    void TearDown() override
    {
        if (instance > 0) {
            kill(instance, SIGTERM);
            waitUntil([this] { return !test::isAlive(instance); }, 10s);
        }
        program.reset();
        windowManager.reset();
    }

    // The picker's window once it is on screen.
    std::optional<QString> pickerWindow(std::chrono::milliseconds bound = 20s)
    {
        std::optional<QString> found;
        waitUntil(
            [&] {
                found = xdotool({"search", "--onlyvisible", "--name", "^Quarn picker$"});
                return found && !found->isEmpty();
            },
            bound);
        return found && !found->isEmpty() ? std::optional<QString>(found->split('\n').first()) : std::nullopt;
    }

    // X, Y, WIDTH and HEIGHT of a window.
    std::map<QString, int> geometry(const QString& window)
    {
        std::map<QString, int> values;
        const auto text = xdotool({"getwindowgeometry", "--shell", window});
        for (const QString& line : text.value_or(QString()).split('\n')) {
            const auto parts = line.split('=');
            if (parts.size() == 2)
                values[parts[0]] = parts[1].toInt();
        }
        return values;
    }

    bool isActive(const QString& window)
    {
        return waitUntil([&] { return xdotool({"getactivewindow"}) == window; }, 5s);
    }

    bool waitForGone(const QString& window)
    {
        return waitUntil(
            [&] {
                const auto visible = xdotool({"search", "--onlyvisible", "--name", "^Quarn picker$"});
                return !visible || !visible->split('\n').contains(window);
            },
            5s);
    }

    // The app sends `link` while Shift is held down, and Shift is let go
    // before this returns. One xdotool run holds the key and lets go of it:
    // the server lets go of keys a client still holds when it ends.
    void sendHoldingShift(const std::string& link)
    {
        test::ChildProcess holding("xdotool", {"keydown", "shift", "sleep", "1.5", "keyup", "shift"});
        ASSERT_TRUE(waitUntil([&] { return shiftIsDown(display->name()); }, 5s));
        EXPECT_TRUE(tool(QString::fromStdString(chat.string()), {QString::fromStdString(link)}));
        EXPECT_TRUE(waitUntil([&] { return !test::isAlive(holding.pid()); }, 10s));
    }

    std::vector<std::string> journalTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : Journal(folder).entries(Date{}))
            texts.push_back(entry.text);
        return texts;
    }

    test::ThrowawayMachine machine;
    std::unique_ptr<test::VirtualDisplay> display;
    std::unique_ptr<test::Openbox> windowManager;
    std::unique_ptr<test::ChildProcess> program;
    pid_t instance = 0;
    fs::path alpha, beta, chrome, chat, folder;
};

TEST_F(PickerEndToEndTest, AHeldShiftShowsThePickerNextToThePointerAndKeysAndClicksRouteTheLink)
{
    // The first link starts the program; no key held, it opens in the fallback.
    program = std::make_unique<test::ChildProcess>(chat.string(), std::vector<std::string>{"https://warm.example/"});
    ASSERT_TRUE(test::ThrowawayMachine::waitForRecord(alpha, 20s)) << "the program did not start";
    fs::remove(test::ThrowawayMachine::recordPath(alpha));
    ASSERT_EQ(childrenOf(program->pid()).size(), 1u);
    instance = childrenOf(program->pid()).front();

    // A link from the app while Shift is held: the picker 8 right of and 12
    // below the pointer.
    ASSERT_TRUE(xdotool({"mousemove", "700", "300"}));
    sendHoldingShift("https://one.example/a");
    const auto first = pickerWindow();
    ASSERT_TRUE(first) << "no picker came up";
    auto place = geometry(*first);
    EXPECT_EQ(place["X"], 708);
    EXPECT_EQ(place["Y"], 312);
    EXPECT_EQ(place["WIDTH"], 420);
    ASSERT_TRUE(isActive(*first)) << "the picker did not take the keyboard";

    // 2: the second entry (Alpha, Beta, Google Chrome's two profiles).
    ASSERT_TRUE(xdotool({"key", "2"}));
    const auto opened = test::ThrowawayMachine::waitForRecord(beta, 10s);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->arguments, std::vector<std::string>{"https://one.example/a"});
    EXPECT_TRUE(waitForGone(*first));

    // Escape: nothing opens, and the journal says so.
    fs::remove(test::ThrowawayMachine::recordPath(beta));
    sendHoldingShift("https://two.example/b");
    const auto another = pickerWindow();
    ASSERT_TRUE(another);
    ASSERT_TRUE(isActive(*another));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto texts = journalTexts();
            return !texts.empty() && texts.back() == "Picker closed without a choice; the link wasn’t opened";
        },
        5s))
        << ::testing::PrintToString(journalTexts());
    EXPECT_TRUE(waitForGone(*another));
    EXPECT_FALSE(test::ThrowawayMachine::record(alpha));
    EXPECT_FALSE(test::ThrowawayMachine::record(beta));

    // No key held, but the rule's profile cannot be used: the same panel
    // asks, and a click on a row opens the link there.
    ASSERT_TRUE(tool(QString::fromStdString(chat.string()), {"https://profile.example/c"}));
    const auto asking = pickerWindow();
    ASSERT_TRUE(asking);
    place = geometry(*asking);
    // Four rows of 44, 2 apart, above a 6 margin and the 42-high footer: the first row's middle.
    const int firstRow = place["Y"] + place["HEIGHT"] - 42 - 6 - 3 * 46 - 22;
    ASSERT_TRUE(xdotool({"mousemove", QString::number(place["X"] + 120), QString::number(firstRow)}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    const auto fallback = test::ThrowawayMachine::waitForRecord(alpha, 10s);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->arguments, std::vector<std::string>{"https://profile.example/c"});
    EXPECT_TRUE(waitForGone(*asking));
}

} // namespace
} // namespace quarn
