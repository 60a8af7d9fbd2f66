#pragma once

// A test's own connection to an X display, for the pieces that play or look
// at the desktop there: the first screen's root window, atoms by name, and a
// round trip after which every request before it has reached the server.

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace quarn::test {

class XConnection {
public:
    explicit XConnection(const std::string& display);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Whether the server answered and has the screen.
    bool isConnected() const;
    xcb_connection_t* get() const { return m_connection; }
    std::uint32_t root() const { return m_root; }

    // The atom of `name`, made when the server does not know it yet; none
    // (0) when the server does not answer.
    std::uint32_t atom(const char* name) const;
    // The names of the atoms a window's property of type ATOM lists (its
    // _NET_WM_STATE, say); empty when it has none.
    std::vector<std::string> atomNames(std::uint32_t window, const char* property) const;
    // A round trip: every request before it has been carried out.
    void sync() const;
    // A new window that takes the selection `name` and says so to the root
    // window, as a tray or a settings daemon that starts does; its id.
    std::uint32_t takeSelection(const char* name) const;

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
};

} // namespace quarn::test
