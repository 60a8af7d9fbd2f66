#include "platform/linux/x11/X11ManagerSelection.h"

#include "platform/linux/x11/X11.h"

#include <QSocketNotifier>

#include <cstdlib>

namespace quarn {

X11ManagerSelection::X11ManagerSelection(const std::string& prefix, const std::string& property, QObject* parent)
    : QObject(parent)
{
    auto connection = X11::connect();
    if (!connection)
        return;
    xcb_connection_t* x11 = connection->get();
    // Made when missing, so that a manager that starts later is still seen.
    const auto selection = X11::atom(x11, prefix + std::to_string(connection->screenNumber), true);
    const auto manager = X11::atom(x11, "MANAGER", true);
    const auto followed = X11::atom(x11, property, true);
    if (!selection || !manager || !followed)
        return;
    m_selection = *selection;
    m_manager = *manager;
    m_property = *followed;

    // A manager that takes the selection tells the root window's structure
    // listeners. Event masks are kept per client: this takes nothing from
    // anyone else's.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x11, connection->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x11);

    m_x11 = std::make_unique<X11::Connection>(std::move(*connection));
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_x11->get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    findOwner();
}

X11ManagerSelection::~X11ManagerSelection()
{
    stop();
}

void X11ManagerSelection::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_x11.reset();
    m_owner = 0;
}

void X11ManagerSelection::findOwner()
{
    xcb_connection_t* x11 = m_x11->get();
    m_owner = X11::selectionOwner(x11, m_selection).value_or(XCB_WINDOW_NONE);
    if (m_owner == XCB_WINDOW_NONE)
        return;
    // Its property changing, and its end. An owner gone before this took
    // effect is none.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error
        = xcb_request_check(x11, xcb_change_window_attributes_checked(x11, m_owner, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        m_owner = XCB_WINDOW_NONE;
    }
}

void X11ManagerSelection::readEvents()
{
    // Reading a reply can queue events that came before it; the loop takes
    // those too, so none waits for the next wake-up of the socket.
    while (m_x11) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_x11->get());
        if (!event)
            break;
        bool ownerMoved = false;
        bool propertyMoved = false;
        switch (event->response_type & ~0x80) {
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            ownerMoved = message->window == m_x11->root && message->type == m_manager && message->format == 32
                && message->data.data32[1] == m_selection;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            ownerMoved = m_owner != XCB_WINDOW_NONE
                && reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_owner;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            propertyMoved = m_owner != XCB_WINDOW_NONE && changed->window == m_owner && changed->atom == m_property;
            break;
        }
        default:
            break;
        }
        std::free(event);
        if (ownerMoved) {
            findOwner();
            emit ownerChanged();
        } else if (propertyMoved) {
            emit propertyChanged();
        }
    }
    if (m_x11 && xcb_connection_has_error(m_x11->get())) {
        stop(); // the display went away
        emit ownerChanged();
    }
}

} // namespace quarn
