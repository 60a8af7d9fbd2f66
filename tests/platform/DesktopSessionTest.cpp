// The desktop session: which one the environment names, which Qt platform
// the program asks for there, what each session lets the program do, and
// whether the pointer's place is known under Xwayland, read from a real
// X server's root window.

#include "platform/DesktopSession.h"
#include "platform/linux/session/LinuxDesktopSession.h"
#include "support/X11Fixture.h"
#include "support/XConnection.h"

#include <QPoint>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quarn {
namespace {

using Desktop = DesktopSession::Desktop;
using HeldKeys = DesktopSession::HeldKeys;
using Kind = DesktopSession::Kind;
using Placement = DesktopSession::Placement;
using Traits = DesktopSession::Traits;
using Windows = DesktopSession::Windows;

LinuxDesktopSession::Environment environment(std::map<std::string, std::string> variables)
{
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end() || found->second.empty())
            return std::nullopt;
        return found->second;
    };
}

TEST(DesktopSessionTest, TheEnvironmentAndTheQtPlatformNameTheSession)
{
    const std::map<std::string, std::string> gnome{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"},
        {"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "GNOME"}};
    const struct {
        const char* what;
        std::map<std::string, std::string> variables;
        const char* qtPlatform;
        Traits expected;
    } cases[] = {
        {"GNOME under Wayland, windows through Xwayland", gnome, "xcb",
            {Kind::wayland, Desktop::gnome, Windows::xwayland}},
        {"the same as a Wayland client", gnome, "wayland", {Kind::wayland, Desktop::gnome, Windows::wayland}},
        {"a list of desktops: the first known one counts",
            {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, "wayland-egl",
            {Kind::wayland, Desktop::gnome, Windows::wayland}},
        {"KDE, in any case", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "kde"}}, "xcb",
            {Kind::wayland, Desktop::kde, Windows::xwayland}},
        {"weston", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "weston"}}, "wayland",
            {Kind::wayland, Desktop::weston, Windows::wayland}},
        {"a session type of Wayland without a compositor to reach",
            {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "xcb", {Kind::x11, Desktop::other, Windows::x11}},
        {"an X11 session that also names a Wayland display",
            {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "X-Cinnamon"}},
            "xcb", {Kind::x11, Desktop::other, Windows::x11}},
        {"no display at all", {}, "offscreen", {Kind::x11, Desktop::other, Windows::none}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxDesktopSession::read(environment(c.variables), c.qtPlatform), c.expected) << c.what;
}

TEST(DesktopSessionTest, GnomeAndKdeUnderWaylandRunTheWindowsThroughXwayland)
{
    const auto wayland = [](const char* desktop, std::map<std::string, std::string> more = {}) {
        more.insert({{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", desktop}});
        return more;
    };
    const struct {
        const char* what;
        std::map<std::string, std::string> variables;
        std::optional<std::string> expected;
    } cases[] = {
        {"GNOME", wayland("GNOME"), "xcb;wayland"},
        {"KDE", wayland("KDE"), "xcb;wayland"},
        {"the user's own choice stands", wayland("GNOME", {{"QT_QPA_PLATFORM", "wayland"}}), std::nullopt},
        {"without Xwayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, std::nullopt},
        {"weston: Qt chooses", wayland("weston"), std::nullopt},
        {"a desktop not tried: Qt chooses", wayland("sway"), std::nullopt},
        {"an X11 session of GNOME", {{"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxDesktopSession::qtPlatformFor(environment(c.variables)), c.expected) << c.what;
}

TEST(DesktopSessionTest, WhatEachSessionLetsTheProgramDo)
{
    // GNOME's tray (its AppIndicator extension) opens the icon's menu at a
    // click and keeps the keys held at it.
    const struct {
        Traits traits;
        HeldKeys heldKeys;
        Placement placement;
        bool keepsAbove;
        bool trayClickOpensMenu;
    } cases[] = {
        {{Kind::x11, Desktop::gnome, Windows::x11}, HeldKeys::always, Placement::program, true, true},
        {{Kind::x11, Desktop::other, Windows::x11}, HeldKeys::always, Placement::program, true, false},
        {{Kind::wayland, Desktop::gnome, Windows::xwayland}, HeldKeys::inX11Apps, Placement::programOverX11Apps, true,
            true},
        {{Kind::wayland, Desktop::kde, Windows::xwayland}, HeldKeys::inX11Apps, Placement::programOverX11Apps, true,
            false},
        {{Kind::wayland, Desktop::weston, Windows::xwayland}, HeldKeys::inX11Apps, Placement::desktop, false, false},
        {{Kind::wayland, Desktop::gnome, Windows::wayland}, HeldKeys::never, Placement::desktop, false, true},
        {{Kind::wayland, Desktop::kde, Windows::wayland}, HeldKeys::never, Placement::centred, false, false},
        {{Kind::wayland, Desktop::weston, Windows::wayland}, HeldKeys::never, Placement::desktop, false, false},
        {{Kind::wayland, Desktop::other, Windows::wayland}, HeldKeys::never, Placement::desktop, false, false},
    };
    for (const auto& c : cases) {
        const DesktopSession session(c.traits);
        SCOPED_TRACE(session.summary());
        EXPECT_EQ(session.heldKeys(), c.heldKeys);
        EXPECT_EQ(session.heldKeysAtTrayClick(), c.trayClickOpensMenu ? HeldKeys::never : c.heldKeys);
        EXPECT_EQ(session.trayClickOpensMenu(), c.trayClickOpensMenu);
        EXPECT_EQ(session.placement(), c.placement);
        EXPECT_EQ(session.keepsAbove(), c.keepsAbove);
        EXPECT_EQ(session.skipsTaskbar(), c.keepsAbove);
        // Only Xwayland's view of the pointer can be out of date.
        EXPECT_EQ(session.knowsPointerNow(), c.placement != Placement::programOverX11Apps);
    }
    EXPECT_EQ(DesktopSession().traits(), (Traits{Kind::x11, Desktop::other, Windows::x11}));
    EXPECT_EQ(DesktopSession(Traits{Kind::wayland, Desktop::kde, Windows::xwayland}).summary(),
        "Wayland session of KDE, windows through Xwayland");
}

class XwaylandPointerTest : public test::X11Test { };

TEST_F(XwaylandPointerTest, ThePointerIsKnownWhileTheActiveWindowIsUnderIt)
{
    const LinuxDesktopSession xwayland(Traits{Kind::wayland, Desktop::kde, Windows::xwayland});
    const LinuxDesktopSession onX11(Traits{Kind::x11, Desktop::kde, Windows::x11});
    const test::XConnection x11(display->name());
    const auto makeWindow = [&](std::uint32_t parent, int x, int y, int width, int height) {
        const std::uint32_t window = xcb_generate_id(x11.get());
        xcb_create_window(x11.get(), XCB_COPY_FROM_PARENT, window, parent, int16_t(x), int16_t(y), uint16_t(width),
            uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(x11.get(), window);
        return window;
    };
    // Two X11 apps' windows side by side at the top left of the screen, the
    // first in a window manager's frame with a title bar 20 high.
    const std::uint32_t frame = makeWindow(x11.root(), 0, 0, 100, 100);
    const std::uint32_t framed = makeWindow(frame, 0, 20, 100, 80);
    const std::uint32_t bare = makeWindow(x11.root(), 100, 0, 100, 100);
    x11.sync();

    const struct {
        QPoint pointer;
        std::uint32_t active;
        bool known;
    } cases[] = {
        {{50, 50}, framed, true},
        {{50, 10}, framed, true},
        {{150, 50}, bare, true},
        // An X11 app keeps the keyboard while the pointer is over a Wayland
        // window. GNOME's Xwayland then has its pointer over none of its
        // windows; KWin's keeps it over the window it left, which is
        // surely stale when that is not the active one.
        {{300, 300}, framed, false},
        {{150, 50}, framed, false},
        {{50, 50}, bare, false},
        // A Wayland window active: the pointer may have left since.
        {{300, 300}, 0, false},
        {{50, 50}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pointer.x()) + "," + std::to_string(c.pointer.y()));
        windowManager->setActiveWindow(c.active);
        // Moved as Xwayland moves it while the pointer crosses its windows.
        xcb_warp_pointer(x11.get(), XCB_WINDOW_NONE, x11.root(), 0, 0, 0, 0, int16_t(c.pointer.x()),
            int16_t(c.pointer.y()));
        x11.sync();
        EXPECT_EQ(xwayland.knowsPointerNow(), c.known);
        EXPECT_TRUE(onX11.knowsPointerNow());
    }
}

TEST(XwaylandPointerWithoutDisplayTest, IsNotKnown)
{
    test::ThrowawayMachine machine;
    machine.setEnv("DISPLAY", std::nullopt);
    EXPECT_FALSE(LinuxDesktopSession(Traits{Kind::wayland, Desktop::kde, Windows::xwayland}).knowsPointerNow());
}

} // namespace
} // namespace quarn
