#include "support/ScreenProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quarn::test {

namespace {

struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

} // namespace

ScreenProbe::ScreenProbe(const std::string& display)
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

ScreenProbe::~ScreenProbe()
{
    xcb_disconnect(m_connection);
}

bool ScreenProbe::isConnected() const
{
    return !xcb_connection_has_error(m_connection) && m_root != 0;
}

QImage ScreenProbe::grab()
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
    if (!geometry)
        return {};
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, geometry->width, geometry->height, ~0u),
        nullptr));
    const std::size_t bytes = std::size_t(geometry->width) * geometry->height * 4;
    if (!image || image->depth != 24 || std::size_t(xcb_get_image_data_length(image.get())) != bytes)
        return {};
    QImage result(geometry->width, geometry->height, QImage::Format_RGB32);
    for (int row = 0; row < result.height(); ++row)
        std::memcpy(result.scanLine(row), xcb_get_image_data(image.get()) + std::size_t(row) * geometry->width * 4,
            std::size_t(geometry->width) * 4);
    return result;
}

std::optional<QRect> ScreenProbe::embeddedWindowOf(pid_t pid)
{
    const char name[] = "_NET_WM_PID";
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 1, std::strlen(name), name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    // Only windows below the top level: a tray holds its icons in a window of its own.
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (const auto found = find(children[i], pid, atom->atom))
            return found;
    }
    return std::nullopt;
}

std::optional<QRect> ScreenProbe::find(std::uint32_t window, pid_t pid, std::uint32_t pidAtom)
{
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, child), nullptr));
        const Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, child, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && owner && owner->format == 32
            && xcb_get_property_value_length(owner.get()) == 4
            && *static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) == std::uint32_t(pid)) {
            const Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, child), nullptr));
            const Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, child, m_root, 0, 0), nullptr));
            if (geometry && position)
                return QRect(position->dst_x, position->dst_y, geometry->width, geometry->height);
        }
        if (const auto found = find(child, pid, pidAtom))
            return found;
    }
    return std::nullopt;
}

bool ScreenProbe::hasTray()
{
    const char name[] = "_NET_SYSTEM_TRAY_S0";
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr));
    if (!atom)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace quarn::test
