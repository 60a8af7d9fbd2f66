#include "platform/linux/x11/X11ActiveWindow.h"

#include "platform/linux/x11/X11.h"

#include <QSocketNotifier>

#include <cstdlib>

namespace quarn {

X11ActiveWindow::X11ActiveWindow(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    auto connection = X11::connect();
    if (!connection)
        return;
    // Made when missing, so that a window manager that starts later is
    // still followed.
    const auto activeWindow = X11::atom(connection->get(), "_NET_ACTIVE_WINDOW", true);
    const auto wmPID = X11::atom(connection->get(), "_NET_WM_PID", true);
    if (!activeWindow || !wmPID)
        return;
    m_activeWindow = *activeWindow;
    m_wmPID = *wmPID;

    // Event masks are kept per client, so asking for property changes on the
    // root window takes nothing from the window manager or anyone else. The
    // server may read another client's change before this request: waiting
    // for its answer makes every change after construction one it tells of.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(xcb_request_check(connection->get(),
        xcb_change_window_attributes_checked(connection->get(), connection->root, XCB_CW_EVENT_MASK, &mask)));

    m_x11 = std::make_unique<X11::Connection>(std::move(*connection));
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_x11->get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

X11ActiveWindow::~X11ActiveWindow()
{
    stop();
}

void X11ActiveWindow::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_x11.reset();
}

void X11ActiveWindow::readEvents()
{
    // Reading a reply can queue events that came before it; the loop takes
    // those too, so none waits for the next wake-up of the socket.
    while (m_x11) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_x11->get());
        if (!event)
            break;
        const bool changed = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == m_activeWindow;
        std::free(event);
        if (changed)
            report();
    }
    if (m_x11 && xcb_connection_has_error(m_x11->get()))
        stop(); // the display went away
}

void X11ActiveWindow::report()
{
    // The value now, which is the latest: a change that came and went
    // before this read is not reported on its own.
    const auto value = X11::cardinals(m_x11->get(), m_x11->root, m_activeWindow, XCB_ATOM_WINDOW);
    if (!value || value->empty() || value->front() == XCB_WINDOW_NONE) {
        m_handler(std::nullopt);
        return;
    }
    const Window window{value->front(), X11::windowPID(m_x11->get(), value->front(), m_wmPID)};
    m_handler(window);
}

} // namespace quarn
