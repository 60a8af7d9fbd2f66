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
    : m_x(display)
{
}

QImage ScreenProbe::grab()
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_x.get(), xcb_get_geometry(m_x.get(), m_x.root()), nullptr));
    if (!geometry)
        return {};
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(m_x.get(),
        xcb_get_image(m_x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, m_x.root(), 0, 0, geometry->width, geometry->height, ~0u),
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
    const auto found = embedded(pid);
    return found ? std::optional(found->where) : std::nullopt;
}

std::optional<std::uint32_t> ScreenProbe::embeddedWindowIdOf(pid_t pid)
{
    const auto found = embedded(pid);
    return found ? std::optional(found->window) : std::nullopt;
}

std::optional<std::string> ScreenProbe::textProperty(std::uint32_t window, const char* name)
{
    const std::uint32_t atom = m_x.atom(name);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> value(xcb_get_property_reply(
        m_x.get(), xcb_get_property(m_x.get(), 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!value || value->format != 8)
        return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(value.get())),
        std::size_t(xcb_get_property_value_length(value.get())));
}

std::optional<ScreenProbe::Embedded> ScreenProbe::embedded(pid_t pid)
{
    const std::uint32_t wmPID = m_x.atom("_NET_WM_PID");
    if (wmPID == XCB_ATOM_NONE)
        return std::nullopt;
    // Only windows below the top level: a tray holds its icons in a window of its own.
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_x.get(), xcb_query_tree(m_x.get(), m_x.root()), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (const auto found = find(children[i], pid, wmPID))
            return found;
    }
    return std::nullopt;
}

std::optional<ScreenProbe::Embedded> ScreenProbe::find(std::uint32_t window, pid_t pid, std::uint32_t pidAtom)
{
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_x.get(), xcb_query_tree(m_x.get(), window), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_x.get(), xcb_get_window_attributes(m_x.get(), child), nullptr));
        const Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(
            m_x.get(), xcb_get_property(m_x.get(), 0, child, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && owner && owner->format == 32
            && xcb_get_property_value_length(owner.get()) == 4
            && *static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) == std::uint32_t(pid)) {
            const Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(m_x.get(), xcb_get_geometry(m_x.get(), child), nullptr));
            const Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(
                m_x.get(), xcb_translate_coordinates(m_x.get(), child, m_x.root(), 0, 0), nullptr));
            if (geometry && position)
                return Embedded{child, QRect(position->dst_x, position->dst_y, geometry->width, geometry->height)};
        }
        if (const auto found = find(child, pid, pidAtom))
            return found;
    }
    return std::nullopt;
}

bool ScreenProbe::hasTray()
{
    const std::uint32_t selection = m_x.atom("_NET_SYSTEM_TRAY_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_x.get(), xcb_get_selection_owner(m_x.get(), selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace quarn::test
