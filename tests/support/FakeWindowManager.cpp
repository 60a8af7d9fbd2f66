#include "support/FakeWindowManager.h"

#include <xcb/xcb.h>

namespace quarn::test {

FakeWindowManager::FakeWindowManager(const std::string& display)
    : m_x(display)
{
}

std::uint32_t FakeWindowManager::makeWindow(std::optional<pid_t> pid)
{
    const xcb_window_t window = xcb_generate_id(m_x.get());
    xcb_create_window(m_x.get(), XCB_COPY_FROM_PARENT, window, m_x.root(), 0, 0, 10, 10, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    if (pid) {
        const auto value = static_cast<std::uint32_t>(*pid);
        xcb_change_property(
            m_x.get(), XCB_PROP_MODE_REPLACE, window, m_x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    m_x.sync();
    return window;
}

namespace {

void setAtoms(const XConnection& x, std::uint32_t window, const char* property, const std::vector<std::string>& names)
{
    std::vector<std::uint32_t> atoms;
    for (const auto& name : names)
        atoms.push_back(x.atom(name.c_str()));
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, x.atom(property), XCB_ATOM_ATOM, 32,
        static_cast<uint32_t>(atoms.size()), atoms.data());
    x.sync();
}

} // namespace

void FakeWindowManager::setWindowTypes(std::uint32_t window, const std::vector<std::string>& types)
{
    setAtoms(m_x, window, "_NET_WM_WINDOW_TYPE", types);
}

void FakeWindowManager::setWindowStates(std::uint32_t window, const std::vector<std::string>& states)
{
    setAtoms(m_x, window, "_NET_WM_STATE", states);
}

void FakeWindowManager::setClientList(const std::vector<std::uint32_t>& windows)
{
    xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, m_x.root(), m_x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
        static_cast<uint32_t>(windows.size()), windows.data());
    m_x.sync();
}

void FakeWindowManager::setActiveWindow(std::uint32_t window)
{
    xcb_change_property(
        m_x.get(), XCB_PROP_MODE_REPLACE, m_x.root(), m_x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    m_x.sync();
}

void FakeWindowManager::announce()
{
    const xcb_window_t check = xcb_generate_id(m_x.get());
    xcb_create_window(m_x.get(), XCB_COPY_FROM_PARENT, check, m_x.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::uint32_t supporting = m_x.atom("_NET_SUPPORTING_WM_CHECK");
    for (const xcb_window_t window : {check, xcb_window_t(m_x.root())})
        xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, window, supporting, XCB_ATOM_WINDOW, 32, 1, &check);
    const std::uint32_t desktops = 1;
    const std::uint32_t current = 0;
    xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, m_x.root(), m_x.atom("_NET_NUMBER_OF_DESKTOPS"),
        XCB_ATOM_CARDINAL, 32, 1, &desktops);
    xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, m_x.root(), m_x.atom("_NET_CURRENT_DESKTOP"),
        XCB_ATOM_CARDINAL, 32, 1, &current);
    m_x.sync();
}

} // namespace quarn::test
