#pragma once

// A connection to the X11 display named by $DISPLAY, the few window manager
// and tray properties the program reads (EWMH, the system tray's) and the
// screen's pixels. Without $DISPLAY or a server there is no connection, and
// callers take that as "cannot be told".

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quarn::X11 {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

struct Connection {
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    xcb_window_t root = XCB_WINDOW_NONE; // of the default screen
    int screenNumber = 0;
    const xcb_screen_t* screen = nullptr; // held by the connection

    xcb_connection_t* get() const { return connection.get(); }
};

// None when $DISPLAY is unset or empty or no server answers there.
std::optional<Connection> connect();

// The atom of a name; none when the server knows no such name (then no
// window can carry that property) unless `create` asks to make it.
std::optional<xcb_atom_t> atom(xcb_connection_t* connection, std::string_view name, bool create = false);

// Every 32-bit value of a property of `type`; none when the window lacks the
// property, it has another type or format, or the window is gone.
std::optional<std::vector<std::uint32_t>> cardinals(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
// The same for a property of 8-bit values.
std::optional<std::vector<std::uint8_t>> bytes(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

// The top-level window under the pointer, XCB_WINDOW_NONE where the pointer
// is over none of them (or on another screen than `root`'s); none when the
// server does not answer. Xwayland keeps its pointer over no window while
// the real one is over a Wayland window.
std::optional<xcb_window_t> windowUnderPointer(xcb_connection_t* connection, xcb_window_t root);

// The top-level window (a child of `root`) that holds `window`, which is
// itself when it has no frame; none when the window is gone or not under
// `root`.
std::optional<xcb_window_t> topLevelOf(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window);

// The window that owns a selection; none when nobody does.
std::optional<xcb_window_t> selectionOwner(xcb_connection_t* connection, xcb_atom_t selection);

// What the screen shows in a rectangle, as 0xRRGGBB values row by row: the
// part of it on the screen, with its size. None when no part is, or the
// screen's pixels are not true colour.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
};
std::optional<Pixels> screenPixels(const Connection& connection, int x, int y, int width, int height);

// The process that owns a window by its _NET_WM_PID (atom `wmPID`); none
// when the window does not say, or says 0 or a value no process id can have.
std::optional<std::int32_t> windowPID(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t wmPID);

} // namespace quarn::X11
