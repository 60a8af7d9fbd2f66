/*
 * Tells the tray icon which colours it is drawn against on X11: the foreground from the tray's
 * _NET_SYSTEM_TRAY_COLORS property and the background from the median-luma pixel of the screen
 * under the icon. An X11ManagerSelection follows the tray selection. After a new owner or a change
 * of colours, and for as long as a tray gives no colours, a single-shot timer emits changed at
 * doubling intervals from 100 ms up to the longest recheck, so the background is sampled again
 * once the icon has been drawn. colors() reads on the same connection and then queues readEvents
 * for the events those replies may have queued.
 */
#include "platform/linux/x11/X11TrayColors.h"

#include "platform/linux/x11/X11.h"
#include "platform/linux/x11/X11ManagerSelection.h"

#include <QTimer>

#include <algorithm>

namespace quarn {

namespace {

constexpr std::chrono::milliseconds firstRecheck{100};

// The tray's colours have 16 bits a channel.
int eightBits(std::uint32_t value)
{
    // The added half rounds to the nearest value and anything over 0xFFFF is clamped: 0xFFFF gives
    // 255 and 0x8000 gives (32768 * 255 + 32767) / 65535 = 128.
    return int((std::min<std::uint32_t>(value, 0xFFFF) * 255 + 0x7FFF) / 0xFFFF);
}

int luma(std::uint32_t rgb)
{
    // The weights sum to 1000, so white is 255000; only the ordering of these values is used.
    return 299 * int((rgb >> 16) & 0xFF) + 587 * int((rgb >> 8) & 0xFF) + 114 * int(rgb & 0xFF);
}

} // namespace

X11TrayColors::X11TrayColors(std::chrono::milliseconds longestRecheck, QObject* parent)
    : TrayColors(parent)
    , m_tray(new X11ManagerSelection("_NET_SYSTEM_TRAY_S", "_NET_SYSTEM_TRAY_COLORS", this))
    , m_longestRecheck(std::max(longestRecheck, std::chrono::milliseconds(1)))
{
    // Without a display no timer is made, and none of the connections that use it are made either.
    if (!m_tray->isWatching())
        return;
    m_recheck = new QTimer(this);
    m_recheck->setSingleShot(true);
    connect(m_recheck, &QTimer::timeout, this, [this] { recheck(); });
    connect(m_tray, &X11ManagerSelection::ownerChanged, this, &X11TrayColors::trayChanged);
    connect(m_tray, &X11ManagerSelection::propertyChanged, this, [this] {
        // Taken away, they leave the icon to the panel's background.
        startRechecks();
        emit changed();
    });
    startRechecks();
}

X11TrayColors::~X11TrayColors() = default;

bool X11TrayColors::isWatching() const
{
    return m_tray->isWatching();
}

bool X11TrayColors::hasTray() const
{
    return m_tray->owner() != 0;
}

void X11TrayColors::startRechecks()
{
    // An icon is docked, laid out and drawn a moment after a tray starts.
    m_nextRecheck = std::min(firstRecheck, m_longestRecheck);
    m_recheck->start(m_nextRecheck);
}

void X11TrayColors::trayChanged()
{
    if (m_tray->isWatching())
        startRechecks();
    else
        m_recheck->stop(); // the display went away
    emit changed();
}

bool X11TrayColors::trayGivesColors() const
{
    const auto values
        = X11::cardinals(m_tray->connection().get(), m_tray->owner(), m_tray->property(), XCB_ATOM_CARDINAL);
    // Three values are needed: red, green and blue.
    return values && values->size() >= 3;
}

void X11TrayColors::recheck()
{
    // Ends the backoff with the timer left stopped.
    if (!m_tray->isWatching() || !hasTray() || trayGivesColors())
        return; // a tray's arrival or its colours going away start it again
    emit changed();
    // With a 1 s limit the checks come after 100, 200, 400 and 800 ms, then every 1000 ms.
    m_nextRecheck = std::min(m_nextRecheck * 2, m_longestRecheck);
    m_recheck->start(m_nextRecheck);
}

TrayColors::Colors X11TrayColors::colors(const QRect& iconGeometry)
{
    Colors result;
    if (!m_tray->isWatching())
        return result;
    const X11::Connection& x11 = m_tray->connection();
    if (hasTray()) {
        const auto values = X11::cardinals(x11.get(), m_tray->owner(), m_tray->property(), XCB_ATOM_CARDINAL);
        if (values && values->size() >= 3)
            result.foreground = QColor(eightBits((*values)[0]), eightBits((*values)[1]), eightBits((*values)[2]));
    }
    if (iconGeometry.isValid()) {
        if (const auto pixels = X11::screenPixels(
                x11, iconGeometry.x(), iconGeometry.y(), iconGeometry.width(), iconGeometry.height()))
            result.background = panelColor(pixels->rgb);
    }
    // The replies read here may have queued events the socket no longer
    // announces.
    QMetaObject::invokeMethod(
        m_tray, [tray = m_tray] { tray->readEvents(); }, Qt::QueuedConnection);
    return result;
}

std::optional<QColor> X11TrayColors::panelColor(const std::vector<std::uint32_t>& pixels)
{
    if (pixels.empty())
        return std::nullopt;
    std::vector<std::uint32_t> sorted(pixels);
    // nth_element puts the median by luma at middle without a full sort: for 5 pixels the third
    // darkest, for 4 the upper of the two middle ones.
    const auto middle = sorted.begin() + std::ptrdiff_t(sorted.size() / 2);
    std::nth_element(
        sorted.begin(), middle, sorted.end(), [](std::uint32_t a, std::uint32_t b) { return luma(a) < luma(b); });
    // The mask drops any bits above the 24 colour bits.
    return QColor::fromRgb(*middle & 0xFFFFFF);
}

} // namespace quarn
