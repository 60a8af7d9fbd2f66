#include "platform/linux/X11.h"

#include <cstdlib>
#include <limits>

namespace quarn::X11 {
namespace {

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
    int screenNumber = 0;
    Connection result{std::unique_ptr<xcb_connection_t, Disconnect>(xcb_connect(display, &screenNumber))};
    if (!result.connection || xcb_connection_has_error(result.get()))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(result.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return std::nullopt;
    result.root = screens.data->root;
    return result;
}

std::optional<xcb_atom_t> atom(xcb_connection_t* connection, std::string_view name, bool create)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, create ? 0 : 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    if (!reply || reply->atom == XCB_ATOM_NONE)
        return std::nullopt;
    return reply->atom;
}

std::optional<std::vector<std::uint32_t>> cardinals(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // Far more than any window list holds; a longer value is cut there.
    constexpr uint32_t maxLength = 1 << 16;
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, maxLength), &error));
    std::free(error);
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

std::optional<std::int32_t> windowPID(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t wmPID)
{
    const auto values = cardinals(connection, window, wmPID, XCB_ATOM_CARDINAL);
    if (!values || values->empty())
        return std::nullopt;
    const std::uint32_t pid = values->front();
    if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(pid);
}

} // namespace quarn::X11
