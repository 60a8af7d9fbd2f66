#include "platform/linux/processes/SessionScopes.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using SessionScopes::UnitApp;
using Kind = UnitApp::Kind;

TEST(SessionScopesTest, TheAppOfTheUnitAProcessRunsIn)
{
    const std::string user = "0::/user.slice/user-1000.slice/user@1000.service/";
    const struct {
        std::string cgroup;
        std::optional<UnitApp> app;
    } cases[] = {
        // As desktops start apps: a scope or a service, with the launcher's
        // name or without, an instance part or none, dashes in the id escaped.
        {user + "app.slice/app-gnome-org.gnome.TextEditor-4242.scope\n",
            UnitApp{Kind::desktopEntry, "org.gnome.TextEditor"}},
        {user + "app.slice/app-gnome-firefox\\x2desr-4242.scope\n", UnitApp{Kind::desktopEntry, "firefox-esr"}},
        {user + "app.slice/app-org.gnome.Evince-12345.scope\n", UnitApp{Kind::desktopEntry, "org.gnome.Evince"}},
        {user + "app.slice/app-firefox-12345.scope\n", UnitApp{Kind::desktopEntry, "firefox"}},
        {user + "app.slice/app-org.kde.dolphin-a04c7cd29c4b4ba3b8c0d5e6f7a8b9c0.scope\n",
            UnitApp{Kind::desktopEntry, "org.kde.dolphin"}},
        {user + "app.slice/app-KDE-org.kde.okular@12345.service\n", UnitApp{Kind::desktopEntry, "org.kde.okular"}},
        {user + "app.slice/app-gnome-org.gnome.Nautilus@c0ffee.service\n",
            UnitApp{Kind::desktopEntry, "org.gnome.Nautilus"}},
        {user + "app.slice/app-org.kde.amarok.service\n", UnitApp{Kind::desktopEntry, "org.kde.amarok"}},
        {user + "app.slice/app-gnome-org.example.Chat-autostart.service\n",
            UnitApp{Kind::desktopEntry, "org.example.Chat"}},
        // A slice of the app's own around its unit.
        {user + "app.slice/app-org.example.Chat.slice/app-gnome-org.example.Chat-77.scope\n",
            UnitApp{Kind::desktopEntry, "org.example.Chat"}},
        // Sandboxes: a Flatpak app's, a snap's (the cgroup v1 line first).
        {user + "app.slice/app-flatpak-org.mozilla.firefox-2466.scope\n",
            UnitApp{Kind::flatpak, "org.mozilla.firefox"}},
        {user + "app.slice/app-flatpak-org.example.my-app-12.scope\n", UnitApp{Kind::flatpak, "org.example.my-app"}},
        {user + "app.slice/app-flatpak-org.telegram.desktop@12345.service\n",
            UnitApp{Kind::flatpak, "org.telegram.desktop"}},
        {"12:pids:/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "snap.firefox.firefox-7c5e1ba1-2d41-4a4d-9e2c-3b1c0f5b8f8e.scope\n"
                + user + "app.slice/snap.firefox.firefox-7c5e1ba1-2d41-4a4d-9e2c-3b1c0f5b8f8e.scope\n",
            UnitApp{Kind::snap, "firefox"}},
        // Units of no app: a terminal's tab, the desktop's own services,
        // the manager itself, a login session, a system service.
        {user + "app.slice/app-org.gnome.Terminal.slice/vte-spawn-4a1b2c3d.scope\n", std::nullopt},
        {user + "session.slice/org.gnome.Shell@wayland.service\n", std::nullopt},
        {user + "init.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/system.slice/app-flatpak-org.example.App-12.scope\n", std::nullopt},
        {"0::/\n", std::nullopt},
        // Names that only look like an app's.
        {user + "app.slice/app-1234.scope\n", std::nullopt},
        {user + "app.slice/app-gnome-org.example.App-1.2.scope\n", std::nullopt},
        {user + "app.slice/app-org.example.App.socket\n", std::nullopt},
        {user + "app.slice/snap.scope\n", std::nullopt},
        {"", std::nullopt},
        {"garbage", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionScopes::appInCgroup(c.cgroup), c.app) << c.cgroup;
}

} // namespace
} // namespace quarn
