#include "platform/linux/x11/X11TrayColors.h"

#include "platform/linux/x11/X11.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace quarn {

namespace {

constexpr std::chrono::milliseconds firstRecheck{100};

// The tray's colours have 16 bits a channel.
int eightBits(std::uint32_t value)
{
    return int((std::min<std::uint32_t>(value, 0xFFFF) * 255 + 0x7FFF) / 0xFFFF);
}

int luma(std::uint32_t rgb)
{
    return 299 * int((rgb >> 16) & 0xFF) + 587 * int((rgb >> 8) & 0xFF) + 114 * int(rgb & 0xFF);
}

} // namespace

X11TrayColors::X11TrayColors(std::chrono::milliseconds longestRecheck, QObject* parent)
    : TrayColors(parent)
    , m_longestRecheck(std::max(longestRecheck, std::chrono::milliseconds(1)))
{
    auto connection = X11::connect();
    if (!connection)
        return;
    xcb_connection_t* x11 = connection->get();
    // Made when missing, so that a tray that starts later is still seen.
    const auto selection = X11::atom(x11, "_NET_SYSTEM_TRAY_S" + std::to_string(connection->screenNumber), true);
    const auto manager = X11::atom(x11, "MANAGER", true);
    const auto trayColors = X11::atom(x11, "_NET_SYSTEM_TRAY_COLORS", true);
    if (!selection || !manager || !trayColors)
        return;
    m_selection = *selection;
    m_manager = *manager;
    m_trayColors = *trayColors;

    // A tray that takes the selection tells the root window's structure
    // listeners. Event masks are kept per client: this takes nothing from
    // anyone else's.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x11, connection->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x11);

    m_x11 = std::make_unique<X11::Connection>(std::move(*connection));
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_x11->get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    m_recheck = new QTimer(this);
    m_recheck->setSingleShot(true);
    connect(m_recheck, &QTimer::timeout, this, [this] { recheck(); });
    findTray();
}

X11TrayColors::~X11TrayColors()
{
    stop();
}

void X11TrayColors::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_recheck)
        m_recheck->stop();
    m_x11.reset();
    m_tray = 0;
}

void X11TrayColors::findTray()
{
    xcb_connection_t* x11 = m_x11->get();
    m_tray = X11::selectionOwner(x11, m_selection).value_or(XCB_WINDOW_NONE);
    if (m_tray != XCB_WINDOW_NONE) {
        // Its colours changing, and its end. A tray gone before this took
        // effect is no tray.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (xcb_generic_error_t* error
            = xcb_request_check(x11, xcb_change_window_attributes_checked(x11, m_tray, XCB_CW_EVENT_MASK, &mask))) {
            std::free(error);
            m_tray = XCB_WINDOW_NONE;
        }
    }
    // An icon is docked, laid out and drawn a moment after a tray starts.
    m_nextRecheck = std::min(firstRecheck, m_longestRecheck);
    m_recheck->start(m_nextRecheck);
}

void X11TrayColors::trayChanged()
{
    findTray();
    emit changed();
}

void X11TrayColors::readEvents()
{
    // Reading a reply can queue events that came before it; the loop takes
    // those too, so none waits for the next wake-up of the socket.
    while (m_x11) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_x11->get());
        if (!event)
            break;
        bool trayMoved = false;
        bool colorsMoved = false;
        switch (event->response_type & ~0x80) {
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            trayMoved = message->window == m_x11->root && message->type == m_manager && message->format == 32
                && message->data.data32[1] == m_selection;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            trayMoved = m_tray != XCB_WINDOW_NONE
                && reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_tray;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            colorsMoved = m_tray != XCB_WINDOW_NONE && property->window == m_tray && property->atom == m_trayColors;
            break;
        }
        default:
            break;
        }
        std::free(event);
        if (trayMoved) {
            trayChanged();
        } else if (colorsMoved) {
            // Taken away, they leave the icon to the panel's background.
            m_nextRecheck = std::min(firstRecheck, m_longestRecheck);
            m_recheck->start(m_nextRecheck);
            emit changed();
        }
    }
    if (m_x11 && xcb_connection_has_error(m_x11->get())) {
        stop(); // the display went away
        emit changed();
    }
}

bool X11TrayColors::trayGivesColors() const
{
    const auto values = X11::cardinals(m_x11->get(), m_tray, m_trayColors, XCB_ATOM_CARDINAL);
    return values && values->size() >= 3;
}

void X11TrayColors::recheck()
{
    if (!m_x11 || m_tray == XCB_WINDOW_NONE || trayGivesColors())
        return; // a tray's arrival or its colours going away start it again
    emit changed();
    m_nextRecheck = std::min(m_nextRecheck * 2, m_longestRecheck);
    m_recheck->start(m_nextRecheck);
}

TrayColors::Colors X11TrayColors::colors(const QRect& iconGeometry)
{
    Colors result;
    if (!m_x11)
        return result;
    if (m_tray != XCB_WINDOW_NONE) {
        const auto values = X11::cardinals(m_x11->get(), m_tray, m_trayColors, XCB_ATOM_CARDINAL);
        if (values && values->size() >= 3)
            result.foreground = QColor(eightBits((*values)[0]), eightBits((*values)[1]), eightBits((*values)[2]));
    }
    if (iconGeometry.isValid()) {
        if (const auto pixels = X11::screenPixels(
                *m_x11, iconGeometry.x(), iconGeometry.y(), iconGeometry.width(), iconGeometry.height()))
            result.background = panelColor(pixels->rgb);
    }
    // The replies read here may have queued events the socket no longer
    // announces.
    QMetaObject::invokeMethod(
        this, [this] { readEvents(); }, Qt::QueuedConnection);
    return result;
}

std::optional<QColor> X11TrayColors::panelColor(const std::vector<std::uint32_t>& pixels)
{
    if (pixels.empty())
        return std::nullopt;
    std::vector<std::uint32_t> sorted(pixels);
    const auto middle = sorted.begin() + std::ptrdiff_t(sorted.size() / 2);
    std::nth_element(
        sorted.begin(), middle, sorted.end(), [](std::uint32_t a, std::uint32_t b) { return luma(a) < luma(b); });
    return QColor::fromRgb(*middle & 0xFFFFFF);
}

} // namespace quarn
