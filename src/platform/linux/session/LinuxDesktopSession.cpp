#include "platform/linux/session/LinuxDesktopSession.h"

#include "platform/linux/x11/X11.h"

#include <QGuiApplication>

#include <cstdlib>
#include <vector>

namespace quarn {

namespace {

using Desktop = DesktopSession::Desktop;
using Kind = DesktopSession::Kind;
using Windows = DesktopSession::Windows;

bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// XDG_CURRENT_DESKTOP is a list of names joined by colons, the most
// specific first ("ubuntu:GNOME"): the first name known here decides.
Desktop desktopOf(const std::optional<std::string>& names)
{
    if (!names)
        return Desktop::other;
    std::string_view rest = *names;
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view name = rest.substr(0, colon);
        if (sameText(name, "GNOME"))
            return Desktop::gnome;
        if (sameText(name, "KDE"))
            return Desktop::kde;
        if (sameText(name, "weston"))
            return Desktop::weston;
        if (colon == std::string_view::npos)
            return Desktop::other;
        rest.remove_prefix(colon + 1);
    }
}

// A Wayland session is one whose programs are told where its compositor
// is; a session that calls itself X11 is one, whatever else is set.
Kind kindOf(const LinuxDesktopSession::Environment& environment)
{
    const auto type = environment("XDG_SESSION_TYPE");
    if (type && sameText(*type, "x11"))
        return Kind::x11;
    return environment("WAYLAND_DISPLAY") ? Kind::wayland : Kind::x11;
}

} // namespace

LinuxDesktopSession::Environment LinuxDesktopSession::processEnvironment()
{
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value || !*value)
            return std::nullopt;
        return std::string(value);
    };
}

DesktopSession::Traits LinuxDesktopSession::read(const Environment& environment, std::string_view qtPlatform)
{
    Traits traits;
    traits.kind = kindOf(environment);
    traits.desktop = desktopOf(environment("XDG_CURRENT_DESKTOP"));
    if (qtPlatform.starts_with("xcb"))
        traits.windows = traits.kind == Kind::wayland ? Windows::xwayland : Windows::x11;
    else if (qtPlatform.starts_with("wayland"))
        traits.windows = Windows::wayland;
    else
        traits.windows = Windows::none;
    return traits;
}

std::optional<std::string> LinuxDesktopSession::qtPlatformFor(const Environment& environment)
{
    if (environment("QT_QPA_PLATFORM") || kindOf(environment) != Kind::wayland || !environment("DISPLAY"))
        return std::nullopt;
    const Desktop desktop = desktopOf(environment("XDG_CURRENT_DESKTOP"));
    // weston's Xwayland leaves the picker blank in a corner; other desktops
    // were not tried.
    if (desktop != Desktop::gnome && desktop != Desktop::kde)
        return std::nullopt;
    return "xcb;wayland";
}

LinuxDesktopSession::LinuxDesktopSession()
    : DesktopSession(read(processEnvironment(), QGuiApplication::platformName().toStdString()))
{
}

LinuxDesktopSession::LinuxDesktopSession(Traits traits)
    : DesktopSession(traits)
{
}

LinuxDesktopSession::~LinuxDesktopSession() = default;

bool LinuxDesktopSession::knowsPointerNow() const
{
    if (placement() != Placement::programOverX11Apps)
        return true;
    if (!m_triedX11) {
        m_triedX11 = true;
        if (auto connection = X11::connect()) {
            m_activeWindow = X11::atom(connection->get(), "_NET_ACTIVE_WINDOW", true).value_or(XCB_ATOM_NONE);
            m_x11 = std::make_unique<X11::Connection>(std::move(*connection));
        }
    }
    if (!m_x11 || m_activeWindow == XCB_ATOM_NONE)
        return false;
    const auto active = X11::cardinals(m_x11->get(), m_x11->root, m_activeWindow, XCB_ATOM_WINDOW);
    if (!active || active->empty() || active->front() == XCB_WINDOW_NONE)
        return false;
    const auto window = X11::windowUnderPointer(m_x11->get(), m_x11->root);
    if (!window || *window == XCB_WINDOW_NONE)
        return false;
    // KWin's Xwayland keeps the pointer over the X11 window it last left for
    // a Wayland one, however long ago. Over the active window it may still
    // be stale, but over another one it was surely left: the keyboard went
    // on to the active window with the pointer somewhere else.
    return X11::topLevelOf(m_x11->get(), m_x11->root, xcb_window_t(active->front())) == *window;
}

} // namespace quarn
