// The built program with real X11 windows: an X server of the test's own
// with a window manager, keys and pointer moves made with xdotool. A link
// that arrives while Shift is held shows the picker next to the pointer,
// and keys and clicks in it route the link; the picker a failed profile
// launch asks with is the same panel.

#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/DesktopSession.h"
#include "support/HangBound.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"
#include "support/XConnection.h"

#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::childrenOf;
using test::waitUntil;
using test::xdotool;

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
        test::withoutDesktopSession(machine, display->name());

        alpha = machine.makeApp({.name = "Alpha", .identifier = "com.example.alpha", .schemes = {"http", "https"}});
        beta = machine.makeApp({.name = "Beta", .identifier = "com.example.beta", .schemes = {"http", "https"}});
        chrome = machine.makeApp(
            {.name = "Google Chrome", .identifier = "com.google.Chrome", .schemes = {"http", "https"}});
        chat = test::makeLinkSender(machine);
        test::writeChromeProfiles(machine);
        folder = test::programStateFolder(machine);
        // Links to profile.example go to a Chrome profile that does not exist.
        test::writeProgramRules(machine, R"({"version": 1, "fallback": {"app": "com.example.alpha"},
            "rules": [{"id": "gone", "from": "*", "match": {"kind": "domains", "values": ["profile.example"]},
                       "open": {"app": "com.google.Chrome", "profile": "Gone"}}]})");

        windowManager = std::make_unique<test::Openbox>(display->name());
        ASSERT_EQ(windowManager->problem(), "");
    }

    void TearDown() override
    {
        if (instance > 0) {
            kill(instance, SIGTERM);
            waitUntil([this] { return !test::isAlive(instance); });
        }
        program.reset();
        windowManager.reset();
    }

    // The picker's window once it is on screen.
    std::optional<QString> pickerWindow(std::chrono::milliseconds bound = test::hangBound)
    {
        QStringList found;
        waitUntil([&] { return !(found = test::shownWindowsNamed("Quarn picker")).isEmpty(); }, bound);
        return found.isEmpty() ? std::nullopt : std::optional<QString>(found.first());
    }

    bool isActive(const QString& window)
    {
        return waitUntil([&] { return xdotool({"getactivewindow"}) == window; });
    }

    bool waitForGone(const QString& window)
    {
        return waitUntil([&] { return !test::shownWindowsNamed("Quarn picker").contains(window); });
    }

    // The app sends `link` while Shift is held down; the picker it brings
    // up, once on screen. Shift is let go before this returns: only then, so
    // that the program sees it held however long the link takes to arrive.
    std::optional<QString> sendHoldingShift(const std::string& link) { return sendHoldingShift({link}, chat); }
    // The same for several links, sent at once by the app `sender`.
    std::optional<QString> sendHoldingShift(const std::vector<std::string>& links, const fs::path& sender)
    {
        const test::HeldKey shift(display->name(), test::HeldKey::Key::shift);
        if (!shift.isDown()) {
            ADD_FAILURE() << "Shift did not go down";
            return std::nullopt;
        }
        EXPECT_EQ(test::run(sender.string(), links), 0);
        return pickerWindow();
    }

    std::vector<std::string> journalTexts() const { return test::journalTexts(folder); }

    // The first link starts the program; no key held, it opens in the fallback.
    void startProgram()
    {
        program
            = std::make_unique<test::ChildProcess>(chat.string(), std::vector<std::string>{"https://warm.example/"});
        ASSERT_TRUE(test::ThrowawayMachine::waitForRecord(alpha)) << "the program did not start";
        fs::remove(test::ThrowawayMachine::recordPath(alpha));
        ASSERT_EQ(childrenOf(program->pid()).size(), 1u);
        instance = childrenOf(program->pid()).front();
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
    startProgram();
    if (HasFatalFailure())
        return;

    // A link from the app while Shift is held: the picker 8 right of and 12
    // below the pointer.
    ASSERT_TRUE(xdotool({"mousemove", "700", "300"}));
    const auto first = sendHoldingShift("https://one.example/a");
    ASSERT_TRUE(first) << "no picker came up";
    QRect place = test::windowGeometry(*first);
    EXPECT_EQ(place.x(), 708);
    EXPECT_EQ(place.y(), 312);
    EXPECT_EQ(place.width(), 420);
    ASSERT_TRUE(isActive(*first)) << "the picker did not take the keyboard";

    // 2: the second entry (Alpha, Beta, Google Chrome's two profiles).
    ASSERT_TRUE(xdotool({"key", "2"}));
    const auto opened = test::ThrowawayMachine::waitForRecord(beta);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->arguments, std::vector<std::string>{"https://one.example/a"});
    EXPECT_TRUE(waitForGone(*first));

    // Escape: nothing opens, and the journal says so.
    fs::remove(test::ThrowawayMachine::recordPath(beta));
    const auto another = sendHoldingShift("https://two.example/b");
    ASSERT_TRUE(another);
    ASSERT_TRUE(isActive(*another));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil([&] {
        const auto texts = journalTexts();
        return !texts.empty() && texts.back() == "Picker closed without a choice; the link wasn’t opened";
    })) << ::testing::PrintToString(journalTexts());
    EXPECT_TRUE(waitForGone(*another));
    EXPECT_FALSE(test::ThrowawayMachine::record(alpha));
    EXPECT_FALSE(test::ThrowawayMachine::record(beta));

    // No key held, but the rule's profile cannot be used: the same panel
    // asks, and a click on a row opens the link there.
    ASSERT_EQ(test::run(chat.string(), {"https://profile.example/c"}), 0);
    const auto asking = pickerWindow();
    ASSERT_TRUE(asking);
    place = test::windowGeometry(*asking);
    // Four rows of 44, 2 apart, above a 6 margin and the 42-high footer: the first row's middle.
    const int firstRow = place.y() + place.height() - 42 - 6 - 3 * 46 - 22;
    ASSERT_TRUE(xdotool({"mousemove", QString::number(place.x() + 120), QString::number(firstRow)}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    const auto fallback = test::ThrowawayMachine::waitForRecord(alpha);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->arguments, std::vector<std::string>{"https://profile.example/c"});
    EXPECT_TRUE(waitForGone(*asking));
}

// Near the screen's bottom-right corner the panel is pushed up and left
// to stay on the screen, and comes up with its last row under the pointer,
// which rests there. That row is no choice until the pointer moves: Return
// opens what the rules suggest (the fallback, the first row).
TEST_F(PickerEndToEndTest, APanelThatComesUpUnderThePointerLeavesTheSuggestionSelected)
{
    startProgram();
    if (HasFatalFailure())
        return;
    const QPoint pointer(1100, 722);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(pointer.x()), QString::number(pointer.y())}));
    const auto shown = sendHoldingShift("https://rest.example/d");
    ASSERT_TRUE(shown) << "no picker came up";
    const QRect place = test::windowGeometry(*shown);
    EXPECT_LE(place.x() + place.width(), 1280 - 8);
    EXPECT_LE(place.y() + place.height(), 800 - 8);
    // Four rows of 44, 2 apart, above a 6 margin and the 42-high footer: the last row.
    const int lastRowTop = place.y() + place.height() - 42 - 6 - 44;
    ASSERT_TRUE(place.contains(pointer)) << place.x() << "," << place.y() << " " << place.width() << "x"
                                         << place.height();
    ASSERT_GE(pointer.y(), lastRowTop);
    ASSERT_LT(pointer.y(), lastRowTop + 44);
    ASSERT_TRUE(isActive(*shown));
    // Time for the server's enter and motion events of the mapping to arrive.
    std::this_thread::sleep_for(500ms);

    ASSERT_TRUE(xdotool({"key", "Return"}));
    const auto opened = test::ThrowawayMachine::waitForRecord(alpha);
    ASSERT_TRUE(opened) << "the row under the pointer was chosen";
    EXPECT_EQ(opened->arguments, std::vector<std::string>{"https://rest.example/d"});
    EXPECT_FALSE(test::ThrowawayMachine::record(chrome));
    EXPECT_TRUE(waitForGone(*shown));
}

// A rule that opens a browser whose rows are its profiles, named without
// a profile: the picker comes up on the profile that browser opens on its
// own, and Return opens the link there, not in the first row's browser.
TEST_F(PickerEndToEndTest, ReturnOpensWhatTheRuleWouldWhereTheBrowserHasProfiles)
{
    test::writeProgramRules(machine, R"({"version": 1, "fallback": {"app": "com.example.alpha"},
        "rules": [{"id": "chrome", "from": "*", "match": {"kind": "domains", "values": ["chrome.example"]},
                   "open": {"app": "com.google.Chrome"}}]})");
    startProgram();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(xdotool({"mousemove", "300", "200"}));
    const auto shown = sendHoldingShift("https://chrome.example/a");
    ASSERT_TRUE(shown) << "no picker came up";
    ASSERT_TRUE(isActive(*shown));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    const auto opened = test::ThrowawayMachine::waitForRecord(chrome);
    ASSERT_TRUE(opened) << "Chrome did not open; Alpha: " << test::ThrowawayMachine::record(alpha).has_value();
    ASSERT_FALSE(opened->arguments.empty());
    EXPECT_EQ(opened->arguments.back(), "https://chrome.example/a");
    // The profile Chrome opens by itself ("Default": none is named last used).
    const auto texts = journalTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Picked com.google.Chrome · Default"), texts.end())
        << ::testing::PrintToString(texts);
    EXPECT_FALSE(test::ThrowawayMachine::record(alpha));
    EXPECT_TRUE(waitForGone(*shown));
}

// A link of another app while the picker shows takes its place: the links
// that waited there are journalled as replaced, which is what happened (the
// user closed nothing), and the picker on screen keeps its window's states,
// above the others and out of the taskbar, however often it is replaced.
TEST_F(PickerEndToEndTest, APickerReplacedByAnotherAppsLinkSaysSoAndKeepsItsWindowStates)
{
    const fs::path mailSender = test::makeLinkSender(machine, "Mail", "com.example.mail");
    startProgram();
    if (HasFatalFailure())
        return;
    const test::XConnection x(display->name());
    ASSERT_TRUE(x.isConnected());
    ASSERT_TRUE(xdotool({"mousemove", "400", "300"}));
    ASSERT_TRUE(sendHoldingShift({"https://first.example/0"}, chat)) << "no picker came up";

    const std::string replaced = "Picker replaced by a later link before a choice; the link wasn’t opened";
    const auto replacedCount = [&] {
        const auto texts = journalTexts();
        return std::count(texts.begin(), texts.end(), replaced);
    };
    for (int time = 1; time <= 6; ++time) {
        SCOPED_TRACE("replaced " + std::to_string(time) + " times");
        // Each link from the other app than the one before: a new batch.
        const auto shown
            = sendHoldingShift({"https://next.example/" + std::to_string(time)}, time % 2 ? mailSender : chat);
        ASSERT_TRUE(shown) << "no picker came up";
        EXPECT_TRUE(waitUntil([&] { return replacedCount() == time; })) << ::testing::PrintToString(journalTexts());
        std::vector<std::string> states;
        const auto has
            = [&](const char* state) { return std::find(states.begin(), states.end(), state) != states.end(); };
        EXPECT_TRUE(waitUntil([&] {
            states = x.atomNames(shown->toUInt(), "_NET_WM_STATE");
            return has("_NET_WM_STATE_ABOVE") && has("_NET_WM_STATE_SKIP_TASKBAR");
        })) << ::testing::PrintToString(states);
    }
    const auto texts = journalTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Picker closed without a choice; the link wasn’t opened"), 0)
        << ::testing::PrintToString(texts);
    EXPECT_FALSE(test::ThrowawayMachine::record(alpha));
}

} // namespace
} // namespace quarn
