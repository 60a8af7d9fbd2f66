#pragma once

// The session this program runs in, read from what the desktop puts in
// every program's environment (WAYLAND_DISPLAY, XDG_SESSION_TYPE,
// XDG_CURRENT_DESKTOP, DISPLAY) and from the Qt platform the program's
// windows use. Before the application object exists it also chooses that
// platform: on GNOME and KDE under Wayland, their Xwayland, where the
// program can place the picker, keep it above the others and out of the
// taskbar, and see Shift held in X11 apps; a Wayland client can do none of
// that. Elsewhere, and whenever QT_QPA_PLATFORM is set, Qt chooses.

#include "platform/DesktopSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

namespace X11 {
struct Connection;
}

class LinuxDesktopSession : public DesktopSession {
public:
    // A variable's value; none when it is unset or empty.
    using Environment = std::function<std::optional<std::string>(const char* name)>;
    static Environment processEnvironment();

    // `qtPlatform` is the name of the Qt platform in use ("xcb", "wayland",
    // "offscreen"...).
    static Traits read(const Environment& environment, std::string_view qtPlatform);
    // The Qt platform to ask for ("xcb;wayland": Xwayland, and Wayland when
    // it cannot be reached); none to leave the choice to Qt.
    static std::optional<std::string> qtPlatformFor(const Environment& environment);

    // The session of this process, once the application object exists.
    LinuxDesktopSession();
    explicit LinuxDesktopSession(Traits traits);

    ~LinuxDesktopSession() override;

    // Under Xwayland: whether an X11 window is active, as the window manager
    // says on the root window of $DISPLAY (_NET_ACTIVE_WINDOW is none while
    // a Wayland window has the keyboard), and the X server's pointer is over
    // that window (GNOME's Xwayland drops the pointer over none on leaving
    // for a Wayland window; KWin's keeps it over the X11 window it left).
    bool knowsPointerNow() const override;

private:
    // Made on first use; none when there is no X11 display.
    mutable bool m_triedX11 = false;
    mutable std::unique_ptr<X11::Connection> m_x11;
    mutable std::uint32_t m_activeWindow = 0; // the atom
};

} // namespace quarn
