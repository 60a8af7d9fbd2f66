#include "support/FakeWindowManager.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quarn::test {

FakeWindowManager::FakeWindowManager(const std::string& display)
{
    int screenNumber = 0;
    m_connection = xcb_connect(display.c_str(), &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        m_root = screens.data->root;
}

FakeWindowManager::~FakeWindowManager()
{
    xcb_disconnect(m_connection);
}

bool FakeWindowManager::isConnected() const
{
    return !xcb_connection_has_error(m_connection) && m_root != 0;
}

std::uint32_t FakeWindowManager::atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t result = reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void FakeWindowManager::sync()
{
    // A round trip: every request before it has been carried out.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

std::uint32_t FakeWindowManager::makeWindow(std::optional<pid_t> pid)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    if (pid) {
        const auto value = static_cast<std::uint32_t>(*pid);
        xcb_change_property(
            m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    sync();
    return window;
}

void FakeWindowManager::setClientList(const std::vector<std::uint32_t>& windows)
{
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
        static_cast<uint32_t>(windows.size()), windows.data());
    sync();
}

void FakeWindowManager::setActiveWindow(std::uint32_t window)
{
    xcb_change_property(
        m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    sync();
}

void FakeWindowManager::announce()
{
    const xcb_window_t check = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, check, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::uint32_t supporting = atom("_NET_SUPPORTING_WM_CHECK");
    for (const xcb_window_t window : {check, xcb_window_t(m_root)})
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, supporting, XCB_ATOM_WINDOW, 32, 1, &check);
    const std::uint32_t desktops = 1;
    const std::uint32_t current = 0;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL,
        32, 1, &desktops);
    xcb_change_property(
        m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &current);
    sync();
}

} // namespace quarn::test
