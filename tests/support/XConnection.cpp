/*
 * Wraps one xcb connection for tests. The constructor connects and finds the root window of the
 * screen that the display string names, and every other call sends a request on that connection
 * and blocks for its reply. xcb allocates each reply with malloc, so each one is released with
 * std::free once its fields are read. atomNames and takeSelection look names up through atom,
 * which costs a round trip of its own. A failed connection or a missing screen leaves m_root at 0,
 * which isConnected reports.
 */
#include "support/XConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quarn::test {

XConnection::XConnection(const std::string& display)
{
    int screenNumber = 0;
    // On failure xcb still returns a connection object, in an error state; the destructor
    // disconnects it and isConnected checks it.
    m_connection = xcb_connect(display.c_str(), &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Walks the setup's screen list to the screen number parsed from the display name: ":0.1"
    // takes one step. A number past the list ends with rem at 0, so m_root stays 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        m_root = screens.data->root;
}

XConnection::~XConnection()
{
    xcb_disconnect(m_connection);
}

bool XConnection::isConnected() const
{
    // Both checks are needed: a connection can be healthy while the requested screen does not
    // exist.
    return !xcb_connection_has_error(m_connection) && m_root != 0;
}

std::uint32_t XConnection::atom(const char* name) const
{
    // only_if_exists is 0, so the server creates the atom if it is unknown. A null reply (no
    // answer) yields XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t result = reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::vector<std::string> XConnection::atomNames(std::uint32_t window, const char* property) const
{
    std::vector<std::string> names;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (!reply)
        return names;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The value length is in bytes for format 32, so 12 bytes give 3 atoms. A missing property or
    // one of another type comes back with a format other than 32 and yields no names.
    const int count = reply->format == 32 ? xcb_get_property_value_length(reply) / 4 : 0;
    for (int i = 0; i < count; ++i) {
        // One round trip per atom. A lookup that fails is skipped rather than ending the list.
        xcb_get_atom_name_reply_t* name
            = xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atoms[i]), nullptr);
        if (!name)
            continue;
        // Atom names are not null-terminated, so the string is built from an explicit length.
        names.emplace_back(xcb_get_atom_name_name(name), std::size_t(xcb_get_atom_name_name_length(name)));
        std::free(name);
    }
    std::free(reply);
    return names;
}

void XConnection::sync() const
{
    // GetInputFocus is answered only after the server has handled every earlier request on this
    // connection. Its reply is discarded.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

std::uint32_t XConnection::takeSelection(const char* name) const
{
    const std::uint32_t window = xcb_generate_id(m_connection);
    // A 1×1 input-only child of the root at (-1,-1), with no attributes set. It exists only to own
    // the selection.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::uint32_t selection = atom(name);
    xcb_set_selection_owner(m_connection, window, selection, XCB_CURRENT_TIME);

    // Announces the new owner in the MANAGER client-message form: the timestamp, the selection
    // atom, and the owner window in data32[0..2].
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_root;
    message.type = atom("MANAGER");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = selection;
    message.data.data32[2] = window;
    // Sent to the root without propagation, to clients selecting StructureNotify on it.
    xcb_send_event(
        m_connection, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&message));
    // The window, the ownership and the message have all reached the server before the id is
    // returned.
    sync();
    return window;
}

} // namespace quarn::test
