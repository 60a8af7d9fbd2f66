#include "ui/picker/PickerFrame.h"

#include "platform/DesktopSession.h"
#include "platform/MainBundle.h"
#include "platform/Platform.h"
#include "support/FakeSystem.h"
#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Two screens side by side; the first has a 32-high panel at its top, the
// second a 48-high dock at its bottom.
PickerScreens twoScreens(QPoint pointer)
{
    return {
        .screens = {{QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)},
            {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 976)}},
        .main = 0,
        .pointer = pointer,
    };
}

TEST(PickerFrameTest, TheAreaIsThatOfTheScreenUnderThePointer)
{
    struct Case {
        const char* what;
        PickerScreens screens;
        QRect area;
    };
    const std::vector<Case> cases{
        {"first screen", twoScreens({100, 100}), QRect(0, 32, 1920, 1048)},
        {"second screen", twoScreens({2000, 500}), QRect(1920, 0, 1280, 976)},
        {"on the shared edge: the right edge is outside", twoScreens({1920, 500}), QRect(1920, 0, 1280, 976)},
        {"below the second screen: the main one", twoScreens({2000, 1050}), QRect(0, 32, 1920, 1048)},
        {"on no screen, the second is main", {twoScreens({-5, -5}).screens, 1, {-5, -5}}, QRect(1920, 0, 1280, 976)},
        {"no screen at all", {{}, std::nullopt, {300, 300}}, QRect(0, 0, 1440, 900)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickerFrame::area(c.screens), c.area) << c.what;
}

TEST(PickerFrameTest, NextToThePointerAndKeptInside)
{
    const QSize panel(400, 300);
    struct Case {
        const char* what;
        QPoint pointer;
        QSize size;
        QPoint topLeft;
    };
    const std::vector<Case> cases{
        {"8 right of and 12 below the pointer", {500, 400}, panel, {508, 412}},
        {"near the right edge: 8 inside it", {1800, 400}, panel, {1920 - 400 - 8, 412}},
        {"near the left edge (pointer at 0)", {0, 400}, panel, {8, 412}},
        {"near the bottom: 8 above it", {500, 1000}, panel, {508, 1080 - 300 - 8}},
        {"bottom-right corner", {1919, 1079}, panel, {1512, 772}},
        {"under the top panel: 8 below the area's top", {500, 0}, panel, {508, 32 + 8}},
        {"on the second screen, over its dock", {3100, 1000}, panel, {3200 - 408, 976 - 308}},
        // Taller than the area: the top margin wins, the bottom runs off.
        {"taller than the screen", {500, 600}, QSize(400, 2000), {508, 40}},
        // Wider than the area: the right margin wins, the left runs off.
        {"wider than the screen", {500, 600}, QSize(2000, 300), {1920 - 2000 - 8, 612}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickerFrame::topLeft(c.size, twoScreens(c.pointer), PickerPlacement::pointer), c.topLeft) << c.what;
}

// The panel's frame keeps to the area: never taller than it less 8 at the
// top and the bottom, and placed by the same rule at its final height.
TEST(PickerFrameTest, TheFrameNeverLeavesTheArea)
{
    struct Case {
        const char* what;
        PickerPlacement placement;
        PickerScreens screens;
        QSize content;
        QRect frame;
    };
    const std::vector<Case> cases{
        {"fits below the pointer", PickerPlacement::pointer, twoScreens({500, 400}), {420, 300}, {508, 412, 420, 300}},
        {"grown near the bottom: moved up", PickerPlacement::pointer, twoScreens({500, 900}), {420, 400},
            {508, 672, 420, 400}},
        {"as tall as the area allows", PickerPlacement::pointer, twoScreens({500, 900}), {420, 1032},
            {508, 40, 420, 1032}},
        {"taller: cut to the area", PickerPlacement::pointer, twoScreens({500, 900}), {420, 2000},
            {508, 40, 420, 1032}},
        {"taller on the second screen", PickerPlacement::pointer, twoScreens({3100, 10}), {420, 2000},
            {2772, 8, 420, 960}},
        {"centred", PickerPlacement::center, twoScreens({100, 100}), {420, 300}, {750, 406, 420, 300}},
        {"centred and taller: cut to the area", PickerPlacement::center, twoScreens({100, 100}), {420, 2000},
            {750, 40, 420, 1032}},
        {"no screen at all", PickerPlacement::pointer, {{}, std::nullopt, {-5, -5}}, {420, 2000}, {8, 8, 420, 884}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickerFrame::frame(c.content, c.screens, c.placement), c.frame) << c.what;
}

TEST(PickerFrameTest, CentredInTheArea)
{
    EXPECT_EQ(
        PickerFrame::topLeft(QSize(400, 300), twoScreens({100, 100}), PickerPlacement::center), QPoint(760, 32 + 374));
    EXPECT_EQ(PickerFrame::topLeft(QSize(400, 300), twoScreens({2500, 100}), PickerPlacement::center),
        QPoint(1920 + 440, 338));
    EXPECT_EQ(PickerFrame::topLeft(QSize(400, 300), {{}, std::nullopt, {}}, PickerPlacement::center), QPoint(520, 300));
}

// Where the pointer's place is only where it was last seen, next to it
// could be anywhere: the panel goes to the middle of the main screen.
TEST(PickerFrameTest, WithThePointerNotKnownInTheMiddleOfTheMainScreen)
{
    for (const QPoint last : {QPoint(100, 100), QPoint(2500, 500)}) {
        PickerScreens screens = twoScreens(last);
        screens.pointerKnown = false;
        EXPECT_EQ(PickerFrame::area(screens), QRect(0, 32, 1920, 1048));
        for (const PickerPlacement placement : {PickerPlacement::pointer, PickerPlacement::center})
            EXPECT_EQ(PickerFrame::frame(QSize(420, 300), screens, placement), QRect(750, 406, 420, 300));
    }
}

// A session whose X server has its pointer over the active window or not.
class SessionWithPointer : public DesktopSession {
public:
    SessionWithPointer(Traits traits, bool overActiveWindow)
        : DesktopSession(traits)
        , m_overActiveWindow(overActiveWindow)
    {
    }
    bool knowsPointerNow() const override { return placement() != Placement::programOverX11Apps || m_overActiveWindow; }

private:
    bool m_overActiveWindow;
};

class PickerScreensTest : public test::WidgetTest { };

// Under Xwayland the X server's pointer can be over the active window long
// after the real one left it for a Wayland window: a link only from the app
// of that window was clicked where the pointer is read.
TEST_F(PickerScreensTest, UnderXwaylandThePointerIsKnownOnlyForALinkFromTheActiveWindow)
{
    using Traits = DesktopSession::Traits;
    const Traits x11{DesktopSession::Kind::x11, DesktopSession::Desktop::other, DesktopSession::Windows::x11};
    const Traits xwayland{
        DesktopSession::Kind::wayland, DesktopSession::Desktop::kde, DesktopSession::Windows::xwayland};
    const RunningApplication chat{10, "/usr/share/applications/chat.desktop", "com.example.chat"};
    const RunningApplication terminal{11, "/usr/share/applications/terminal.desktop", "com.example.terminal"};
    const RunningApplication inner{12, "/Applications/Suite.app/Contents/Helpers/Mail.app", "com.example.mail"};
    const RunningApplication ours{13, "/Applications/Quarn.app", "app.quarn.Quarn"};

    struct Case {
        const char* what;
        Traits traits;
        bool overActiveWindow;
        std::optional<RunningApplication> frontmost;
        std::optional<std::string> source;
        bool known;
    };
    const std::vector<Case> cases{
        {"X11 knows it for any link", x11, true, terminal, "com.example.chat", true},
        {"X11, from nobody known", x11, true, std::nullopt, std::nullopt, true},
        {"clicked in the active X11 app", xwayland, true, chat, "com.example.chat", true},
        {"from a Wayland app, an X11 app in front", xwayland, true, terminal, "com.example.chat", false},
        {"from nobody known", xwayland, true, chat, std::nullopt, false},
        {"the pointer left the active window", xwayland, false, chat, "com.example.chat", false},
        {"a Wayland window in front", xwayland, false, std::nullopt, "com.example.chat", false},
        {"from the suite around the app in front", xwayland, true, inner, "com.example.suite", true},
        {"from this program's own window", xwayland, true, ours, "app.quarn.Quarn", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SessionWithPointer session(c.traits, c.overActiveWindow);
        test::FakeApps apps;
        apps.installed.push_back(BundleInfo{.location = "/Applications/Suite.app", .identifier = "com.example.suite"});
        test::FakeProcesses processes;
        processes.frontmost = c.frontmost;
        const MainBundle bundle{.identifier = "app.quarn.Quarn"};
        Platform platform;
        platform.apps = &apps;
        platform.processes = &processes;
        platform.mainBundle = &bundle;
        platform.session = &session;
        EXPECT_EQ(PickerScreens::currentFor(platform, c.source).pointerKnown, c.known);
    }
}

} // namespace
} // namespace quarn
