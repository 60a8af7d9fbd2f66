#pragma once

// The desktop session the program runs in, and what it lets the program do
// that the link pipeline and the views count on: see which keys are held as
// a link arrives, put a window where the program wants it, keep it above
// the others and out of the taskbar. Every difference between the desktops
// is decided here, in one table, from how each desktop behaved when tried;
// the rest of the program asks, and says what it cannot do.

#include <string>

namespace quarn {

struct Platform;

class DesktopSession {
public:
    // What the user logged in to.
    enum class Kind { x11, wayland };
    enum class Desktop { gnome, kde, weston, other };
    // What the program's own windows are: windows of the X server of an X11
    // session, X11 windows of a Wayland session's Xwayland, Wayland windows,
    // or none at all (no display).
    enum class Windows { x11, xwayland, wayland, none };

    // When the keys held at a link's arrival can be read.
    enum class HeldKeys {
        always,
        // Only while an X11 app has the keyboard: a Wayland compositor tells
        // Xwayland of keys only then, and never while the desktop's own
        // panel (where the tray icon is) takes a click.
        inX11Apps,
        never,
    };

    // Who decides where the program's windows show.
    enum class Placement {
        program, // wherever the program puts them, next to the pointer included
        // Wherever the program puts them, but the pointer's place is known
        // at best while the pointer is over the active window, an X11 one.
        programOverX11Apps,
        centred, // the desktop puts every new window in the middle of the screen
        desktop, // the desktop puts new windows where it sees fit
    };

    struct Traits {
        Kind kind = Kind::x11;
        Desktop desktop = Desktop::other;
        Windows windows = Windows::x11;

        bool operator==(const Traits&) const = default;
    };

    // An X11 session unless told otherwise: one that does all the program asks.
    DesktopSession();
    explicit DesktopSession(Traits traits);
    virtual ~DesktopSession() = default;

    const Traits& traits() const { return m_traits; }
    Kind kind() const { return m_traits.kind; }
    Desktop desktop() const { return m_traits.desktop; }
    Windows windows() const { return m_traits.windows; }

    HeldKeys heldKeys() const;
    // When the keys held at a click on the tray icon can be read: the click
    // goes to the desktop's panel, which hands it on without them, and never
    // where the click opens the icon's menu.
    HeldKeys heldKeysAtTrayClick() const;
    // Whether a plain click on the tray icon opens the icon's menu rather
    // than reaching the program (GNOME's tray, its AppIndicator extension).
    bool trayClickOpensMenu() const;
    Placement placement() const;
    // Whether a window that asks to stay above the others does.
    bool keepsAbove() const;
    // Whether the picker, the tray window and menus stay out of the taskbar.
    bool skipsTaskbar() const;

    // Whether the pointer's place as the program reads it now is where the
    // pointer is. Always so but where placement() is programOverX11Apps: then
    // at best while the pointer is over the active window, an X11 one, which
    // this description alone cannot tell, so it says no.
    virtual bool knowsPointerNow() const;

    // For the log: "Wayland session of GNOME, windows through Xwayland".
    std::string summary() const;

private:
    Traits m_traits;
};

// The platform's session; an X11 session where the platform names none.
const DesktopSession& desktopSession(const Platform& platform);

} // namespace quarn
