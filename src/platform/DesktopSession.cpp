#include "platform/DesktopSession.h"

#include "platform/Platform.h"

namespace quarn {

// Each answer is what the desktops did when tried: GNOME Shell 43, KWin
// 5.27 and weston 10, each with the program as a Wayland client and as an
// X11 client of the session's Xwayland. A desktop not tried gets the
// answers of the protocols alone.

DesktopSession::DesktopSession()
    : DesktopSession(Traits{})
{
}

DesktopSession::DesktopSession(Traits traits)
    : m_traits(traits)
{
}

DesktopSession::HeldKeys DesktopSession::heldKeys() const
{
    switch (m_traits.windows) {
    case Windows::x11:
        return HeldKeys::always;
    case Windows::xwayland:
        return HeldKeys::inX11Apps;
    case Windows::wayland:
    case Windows::none:
        // A Wayland client hears of keys only while it has the keyboard.
        return HeldKeys::never;
    }
    return HeldKeys::never;
}

DesktopSession::HeldKeys DesktopSession::heldKeysAtTrayClick() const
{
    return trayClickOpensMenu() ? HeldKeys::never : heldKeys();
}

bool DesktopSession::trayClickOpensMenu() const
{
    // The extension opens an item's menu on the press of the button and
    // keeps the click, Alt-click included.
    return m_traits.desktop == Desktop::gnome;
}

DesktopSession::Placement DesktopSession::placement() const
{
    const bool gnomeOrKde = m_traits.desktop == Desktop::gnome || m_traits.desktop == Desktop::kde;
    switch (m_traits.windows) {
    case Windows::x11:
    case Windows::none:
        return Placement::program;
    case Windows::xwayland:
        // Xwayland follows the pointer only while it is over one of its windows.
        // weston's own X11 window manager puts new windows in a corner.
        return gnomeOrKde ? Placement::programOverX11Apps : Placement::desktop;
    case Windows::wayland:
        // A Wayland client cannot place its windows: KWin centres them, GNOME
        // Shell stacks them below the window in front, weston scatters them.
        return m_traits.desktop == Desktop::kde ? Placement::centred : Placement::desktop;
    }
    return Placement::desktop;
}

bool DesktopSession::keepsAbove() const
{
    switch (m_traits.windows) {
    case Windows::x11:
        return true;
    case Windows::xwayland:
        return m_traits.desktop == Desktop::gnome || m_traits.desktop == Desktop::kde;
    case Windows::wayland:
    case Windows::none:
        // The protocol has no word for it.
        return false;
    }
    return false;
}

bool DesktopSession::skipsTaskbar() const
{
    // Asked for together with staying above, and granted by the same desktops.
    return keepsAbove();
}

bool DesktopSession::knowsPointerNow() const
{
    return placement() != Placement::programOverX11Apps;
}

std::string DesktopSession::summary() const
{
    std::string text = m_traits.kind == Kind::wayland ? "Wayland session" : "X11 session";
    switch (m_traits.desktop) {
    case Desktop::gnome:
        text += " of GNOME";
        break;
    case Desktop::kde:
        text += " of KDE";
        break;
    case Desktop::weston:
        text += " of weston";
        break;
    case Desktop::other:
        break;
    }
    switch (m_traits.windows) {
    case Windows::x11:
        return text + ", windows on X11";
    case Windows::xwayland:
        return text + ", windows through Xwayland";
    case Windows::wayland:
        return text + ", windows on Wayland";
    case Windows::none:
        return text + ", no windows";
    }
    return text;
}

const DesktopSession& desktopSession(const Platform& platform)
{
    static const DesktopSession x11;
    return platform.session ? *platform.session : x11;
}

} // namespace quarn
