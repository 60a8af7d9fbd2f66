/*
 * Wraps the few X11 round trips the rest of the code needs: opening the connection named by
 * $DISPLAY and finding its screen, interning atoms, reading typed properties, the selection owner,
 * the window under the pointer, a window's top-level ancestor, a rectangle of screen pixels as
 * 0xRRGGBB, and a window's process id. Each request is sent and its reply waited for at once.
 * Every reply is held by a Reply, which frees it, and errors are freed unread, so any failure
 * comes back as an empty optional. The Connection that connect() returns carries the root, number
 * and setup data of the chosen screen, which screenPixels reads.
 */
#include "platform/linux/x11/X11.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

namespace quarn::X11 {
namespace {

// xcb hands replies over as malloc'd memory that the caller frees, so they go back through
// std::free.
template <typename T> struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

} // namespace

std::optional<Connection> connect()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::nullopt;
    // xcb_connect writes the screen number taken from the display name, e.g. 1 for ":0.1", and 0
    // when the name gives none.
    int screenNumber = 0;
    // The connection is owned before it is checked, so one that failed is still disconnected when
    // result goes out of scope.
    Connection result{std::unique_ptr<xcb_connection_t, Disconnect>(xcb_connect(display, &screenNumber))};
    if (!result.connection || xcb_connection_has_error(result.get()))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(result.get()));
    // Steps to the screenNumber-th root; a number past the last screen leaves rem at 0, which
    // gives no connection.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return std::nullopt;
    result.root = screens.data->root;
    result.screenNumber = screenNumber;
    result.screen = screens.data;
    return result;
}

std::optional<xcb_atom_t> atom(xcb_connection_t* connection, std::string_view name, bool create)
{
    // only_if_exists is 1 unless `create` is set, so an unknown name answers XCB_ATOM_NONE instead
    // of being made; the protocol carries the name's length in 16 bits.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, create ? 0 : 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    if (!reply || reply->atom == XCB_ATOM_NONE)
        return std::nullopt;
    return reply->atom;
}

namespace {

// The values of a property of `type` in `format` bits each.
template <typename T>
std::optional<std::vector<T>> values(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // Far more than any window list or settings hold; a longer value is cut there.
    constexpr uint32_t maxLength = 1 << 16; // in 32-bit units
    // The error of a missing window is freed unread; the reply is then null and the result none.
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, maxLength), &error));
    std::free(error);
    // A property of another type comes back with its actual type and no data, and the format must
    // equal T's width, e.g. 32 for uint32_t, before the bytes are read as T.
    if (!reply || reply->type != type || reply->format != 8 * sizeof(T))
        return std::nullopt;
    const auto* first = static_cast<const T*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so a 12-byte 32-bit property gives 3 values.
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / sizeof(T);
    return std::vector<T>(first, first + count);
}

} // namespace

std::optional<std::vector<std::uint32_t>> cardinals(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return values<std::uint32_t>(connection, window, property, type);
}

std::optional<std::vector<std::uint8_t>> bytes(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return values<std::uint8_t>(connection, window, property, type);
}

std::optional<xcb_window_t> selectionOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!reply || reply->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    return reply->owner;
}

std::optional<xcb_window_t> windowUnderPointer(xcb_connection_t* connection, xcb_window_t root)
{
    const Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
    if (!reply)
        return std::nullopt;
    // child is 0 when the pointer is over the bare root, and it means nothing when the pointer is
    // on another screen, so that case also gives XCB_WINDOW_NONE.
    return reply->same_screen ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
}

std::optional<xcb_window_t> topLevelOf(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    // Window managers nest a client in a frame or two, never deeply; the
    // bound only keeps a tree that changes under the walk from holding it.
    for (int depth = 0; depth < 32 && window != XCB_WINDOW_NONE; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        // A window that is gone, or that sits under another screen's root, ends the walk with
        // none.
        if (!tree || tree->root != root)
            return std::nullopt;
        // The ancestor whose parent is the root is the top level: for client, frame, root, the
        // frame comes back after two queries.
        if (tree->parent == root)
            return window;
        window = tree->parent;
    }
    return std::nullopt;
}

namespace {

// Searches every depth the screen allows for the visual with that id; null when none is listed.
const xcb_visualtype_t* visualOf(const xcb_screen_t* screen, xcb_visualid_t id)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == id)
                return visuals.data;
        }
    }
    return nullptr;
}

// One colour channel of a pixel, scaled to 0...255.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    // With mask 0x00FF00 the shift is 8 and largest 0xFF, so a raw 0x80 gives 128; a 5-bit mask
    // 0xF800 gives largest 31, and 31 scales to 255.
    const int shift = std::countr_zero(mask);
    const std::uint64_t largest = mask >> shift;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / largest);
}

} // namespace

std::optional<Pixels> screenPixels(const Connection& connection, int x, int y, int width, int height)
{
    if (!connection.screen || width <= 0 || height <= 0)
        return std::nullopt;
    // Clips the rectangle to the screen, in long so that x + width cannot overflow int: x = -10
    // and width 50 give left 0 and right 40, so 40 columns.
    const long left = std::max(x, 0);
    const long top = std::max(y, 0);
    const long right = std::min(long(x) + width, long(connection.screen->width_in_pixels));
    const long bottom = std::min(long(y) + height, long(connection.screen->height_in_pixels));
    if (right <= left || bottom <= top)
        return std::nullopt;
    const xcb_visualtype_t* visual = visualOf(connection.screen, connection.screen->root_visual);
    // Only in these two visual classes does a pixel hold its channels in the visual's masks, which
    // channel() splits apart.
    if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
        return std::nullopt;

    Pixels result;
    result.width = int(right - left);
    result.height = int(bottom - top);
    xcb_generic_error_t* error = nullptr;
    // The 16-bit casts hold because the clip keeps the rectangle inside the screen's 16-bit size;
    // the plane mask ~0u asks for every plane.
    const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection.get(),
        xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection.root, int16_t(left), int16_t(top),
            uint16_t(result.width), uint16_t(result.height), ~0u),
        &error));
    std::free(error);
    if (!reply)
        return std::nullopt;

    // How the server lays out pixels of the image's depth.
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const xcb_format_t* format = nullptr;
    // The pixmap format of the reply's depth gives bits per pixel and the scanline pad; only whole
    // bytes up to 32 bits per pixel are decoded.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == reply->depth)
            format = formats.data;
    }
    if (!format || format->bits_per_pixel == 0 || format->bits_per_pixel > 32 || format->bits_per_pixel % 8 != 0
        || format->scanline_pad == 0)
        return std::nullopt;
    const std::size_t bytesPerPixel = format->bits_per_pixel / 8u;
    const std::size_t pad = format->scanline_pad;
    // Each row is rounded up to the pad in bits: 10 pixels of 24 bits with a 32-bit pad are 240
    // bits, rounded to 256, so 32 bytes.
    const std::size_t stride = (std::size_t(result.width) * format->bits_per_pixel + pad - 1) / pad * pad / 8;
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    // A reply shorter than height full rows gives none rather than a read past its data.
    if (std::size_t(xcb_get_image_data_length(reply.get())) < stride * std::size_t(result.height))
        return std::nullopt;
    const bool mostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

    result.rgb.reserve(std::size_t(result.width) * std::size_t(result.height));
    for (int row = 0; row < result.height; ++row) {
        const std::uint8_t* line = data + stride * std::size_t(row);
        for (int column = 0; column < result.width; ++column) {
            const std::uint8_t* bytes = line + bytesPerPixel * std::size_t(column);
            std::uint32_t pixel = 0;
            for (std::size_t i = 0; i < bytesPerPixel; ++i) {
                // Bytes are put together in the server's image byte order: with MSB first, a
                // 4-byte pixel's first byte lands in bits 24 to 31.
                const std::size_t shift = 8 * (mostSignificantFirst ? bytesPerPixel - 1 - i : i);
                pixel |= std::uint32_t(bytes[i]) << shift;
            }
            result.rgb.push_back(channel(pixel, visual->red_mask) << 16 | channel(pixel, visual->green_mask) << 8
                | channel(pixel, visual->blue_mask));
        }
    }
    return result;
}

std::optional<std::int32_t> windowPID(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t wmPID)
{
    const auto values = cardinals(connection, window, wmPID, XCB_ATOM_CARDINAL);
    if (!values || values->empty())
        return std::nullopt;
    const std::uint32_t pid = values->front();
    // Only the first value counts; 0 and anything above INT32_MAX are no process id.
    if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(pid);
}

} // namespace quarn::X11
