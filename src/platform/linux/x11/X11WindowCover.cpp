#include "platform/linux/x11/X11WindowCover.h"

#include "platform/linux/x11/X11.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdlib>

namespace quarn {

X11WindowCover::X11WindowCover(QObject* parent)
    : WindowCover(parent)
{
}

X11WindowCover::~X11WindowCover()
{
    stop();
}

bool X11WindowCover::connectOnce()
{
    if (m_tried)
        return m_x11 != nullptr;
    m_tried = true;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    auto connection = X11::connect();
    if (!connection)
        return false;
    m_x11 = std::make_unique<X11::Connection>(std::move(*connection));
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_x11->get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void X11WindowCover::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_x11.reset();
    m_covered.clear();
}

void X11WindowCover::follow(quintptr window)
{
    if (window == 0 || !connectOnce())
        return;
    const auto id = static_cast<std::uint32_t>(window);
    // Event masks are kept per client: this takes nothing from the program's
    // own connection or the window manager's. The server says how visible
    // the window is each time that changes, mapping included, and its end.
    const uint32_t mask = XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_x11->get(), id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_x11->get());
    const bool wasCovered = isCovered(window);
    m_covered[id] = false;
    if (wasCovered)
        emit changed(window);
}

bool X11WindowCover::isCovered(quintptr window) const
{
    const auto found = m_covered.find(static_cast<std::uint32_t>(window));
    return found != m_covered.end() && found->second;
}

void X11WindowCover::readEvents()
{
    // Reading a reply can queue events that came before it; the loop takes
    // those too, so none waits for the next wake-up of the socket.
    while (m_x11) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_x11->get());
        if (!event)
            break;
        std::uint32_t window = 0;
        bool covered = false;
        bool known = false;
        switch (event->response_type & ~0x80) {
        case XCB_VISIBILITY_NOTIFY: {
            const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            window = visibility->window;
            covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
            known = true;
            break;
        }
        case XCB_UNMAP_NOTIFY:
            // Mapped again, it is told anew.
            window = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
            known = true;
            break;
        case XCB_DESTROY_NOTIFY:
            m_covered.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            break;
        default:
            break; // errors of windows gone meanwhile, and the rest
        }
        std::free(event);
        if (!known)
            continue;
        const auto found = m_covered.find(window);
        if (found == m_covered.end() || found->second == covered)
            continue;
        found->second = covered;
        emit changed(window);
    }
    if (m_x11 && xcb_connection_has_error(m_x11->get())) {
        // The display went away: nothing can be told from now on.
        std::map<std::uint32_t, bool> was;
        was.swap(m_covered);
        stop();
        for (const auto& [window, covered] : was)
            if (covered)
                emit changed(window);
    }
}

} // namespace quarn
