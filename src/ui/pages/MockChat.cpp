#include "ui/pages/MockChat.h"

#include "app/Updater.h"
#include "core/Url.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLineF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quarn {

namespace {

constexpr double windowRadius = 8.0;
constexpr double headerHeight = 30.0;
constexpr double inset = 12.0;
constexpr double avatarSide = 30.0;
constexpr double linkPadding = 2.0;
// The ring lies this far outside the link, and its pen is this wide.
constexpr double ringGap = 3.0;
constexpr double ringPen = 1.5;
constexpr double ringGrowth = 0.08;

QFont messageFont()
{
    return Fonts::system(12);
}

double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

double seconds(Clock::Monotonic from, Clock::Monotonic to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

const QString MockChat::workspace = QStringLiteral("Fennik");
const QString MockChat::sender = QStringLiteral("Mira");
const QString MockChat::message = QStringLiteral("Try our new app Quarn, it opens each link in the right browser:");
const QString MockChat::linkTooltip = QStringLiteral("Press and hold to try the picker");

const QColor& MockChat::sidebarColor()
{
    static const QColor color(63, 14, 64);
    return color;
}

const QColor& MockChat::linkColor()
{
    static const QColor color(18, 100, 163);
    return color;
}

QString MockChat::linkText()
{
    const auto url = Url::parse(Updater::website);
    return url && url->host ? QString::fromStdString(*url->host) : QString();
}

MockChat::Layout MockChat::layout(QSizeF size)
{
    Layout layout;
    layout.window = QRectF(sideMargin, topMargin, std::max(0.0, size.width() - 2 * sideMargin),
        std::max(0.0, size.height() - topMargin - bottomMargin));
    const double sidebar = std::min(sidebarWidth, layout.window.width());
    layout.sidebar = QRectF(layout.window.topLeft(), QSizeF(sidebar, layout.window.height()));
    layout.pane = layout.window.adjusted(sidebar, 0, 0, 0);

    const double top = layout.pane.top() + headerHeight + inset;
    const double column = layout.pane.left() + inset + avatarSide + 8.0;
    const double width = std::max(1.0, layout.pane.right() - inset - column);
    const double sender = lineHeight(Fonts::system(12, QFont::Bold));
    const QFont font = messageFont();
    const QRectF text = QFontMetricsF(font).boundingRect(
        QRectF(column, top + sender + 2.0, width, 10000.0), Qt::TextWordWrap | Qt::AlignLeft, message);
    layout.message = QRectF(column, text.top(), width, text.height());
    const double linkWidth = std::min(width, QFontMetricsF(font).horizontalAdvance(linkText()) + 2 * linkPadding);
    layout.link = QRectF(column, layout.message.bottom() + 2.0, linkWidth, lineHeight(font));
    return layout;
}

MockChat::MockChat(Theme& theme, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_press(scheduler, this)
    , m_hot(theme.clock(), 0.0, this)
    , m_pulseFrames(new FrameLoop(this, theme, [this] {
        // The frame of its rest is its last.
        const double untilRest = seconds(m_theme.clock().monotonicNow(), m_pulseRestsAt);
        return std::min(
            Animation::easeOut(pulsePeriod).untilStep(pulseSteps, secondsSwelling()), std::max(0.0, untilRest));
    }))
{
    m_press.onPress = [this](bool pressing) { emit this->pressing(pressing); };
    m_press.onOpen = [this] { emit opened(); };
    // Only the ring moves: the window, its shadow and what lies over it are
    // left as they are.
    connect(m_pulseFrames, &FrameLoop::frame, this, &MockChat::pulseFrame);
    connect(m_pulseFrames, &FrameLoop::used, this, [this] {
        if (m_pulse)
            swell();
    });
    connect(&m_hot, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, [this] {
        m_still.forget();
        update();
    });
}

QRectF MockChat::linkRect() const
{
    // Laid out again only when the size changes: the ring asks many times a
    // second.
    if (m_linkSize != size()) {
        m_link = layout(size()).link;
        m_linkSize = size();
    }
    return m_link;
}

void MockChat::setLinkHot(bool hot)
{
    m_hot.animateTo(hot ? 1.0 : 0.0, Animation::spring(0.36, 0.84));
}

void MockChat::setPulse(bool pulse)
{
    if (pulse == m_pulse)
        return;
    m_pulse = pulse;
    if (pulse) {
        // Each time it comes, the ring starts its swell afresh.
        m_pulseStart = m_theme.clock().monotonicNow();
        swell();
    } else {
        m_pulseFrames->setOn(false);
    }
    update();
}

double MockChat::secondsSwelling() const
{
    return std::max(0.0, seconds(m_pulseStart, m_theme.clock().monotonicNow()));
}

bool MockChat::isSwelling() const
{
    return m_pulse && m_theme.clock().monotonicNow() < m_pulseRestsAt;
}

void MockChat::swell()
{
    // From its rest, a swell starts where it rests; while it swells, it
    // swells on to the end of the swell that ends swellsAfterChange after
    // the change.
    if (!isSwelling())
        m_pulseStart = m_theme.clock().monotonicNow();
    const double swells = std::ceil((secondsSwelling() + swellsAfterChange * pulsePeriod) / pulsePeriod - 1e-9);
    m_pulseRestsAt = m_pulseStart
        + std::chrono::round<Clock::Monotonic::duration>(std::chrono::duration<double>(swells * pulsePeriod));
    m_pulseFrames->setOn(true);
}

void MockChat::pulseFrame()
{
    update(ringBounds());
    if (!isSwelling())
        m_pulseFrames->setOn(false);
}

MockChat::Ring MockChat::ring() const
{
    if (!m_pulse)
        return {};
    if (!isSwelling())
        return {0.6, 1.0, 0};
    const double elapsed = std::fmod(secondsSwelling(), pulsePeriod);
    // As Animation::untilStep counts steps, so that a frame it wakes draws
    // the step it was woken for.
    const int step = std::clamp(
        static_cast<int>(std::floor(Animation::easeOut(pulsePeriod).fraction(elapsed) * pulseSteps + 1e-6)), 0,
        pulseSteps - 1);
    const double t = static_cast<double>(step) / pulseSteps;
    return {0.6 * (1.0 - t), 1.0 + ringGrowth * t, step};
}

QRect MockChat::ringBounds() const
{
    const QRectF link = linkRect();
    const QRectF ring = link.adjusted(-ringGap, -ringGap, ringGap, ringGap);
    const QSizeF largest = ring.size() * (1.0 + ringGrowth);
    QRectF bounds(QPointF(), largest);
    bounds.moveCenter(link.center());
    // Half the pen outside the outline, and a pixel of smoothing.
    const double edge = ringPen / 2.0 + 1.0;
    return bounds.adjusted(-edge, -edge, edge, edge).toAlignedRect();
}

void MockChat::reportLink()
{
    const QPointF centre = linkCentre();
    if (m_reported == centre)
        return;
    m_reported = centre;
    emit linkMoved(centre);
}

void MockChat::resizeEvent(QResizeEvent*)
{
    reportLink();
}

void MockChat::showEvent(QShowEvent*)
{
    reportLink();
    if (m_pulse)
        swell();
}

void MockChat::hideEvent(QHideEvent*)
{
    // A press the window took away with it ends here, not 0.35 s later.
    m_linkDown = false;
    m_tapStart.reset();
    m_press.release();
    // Quickly drawn again when it shows.
    m_still.forget();
}

void MockChat::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Layout shape = layout(size());
    if (shape.link.contains(event->position())) {
        m_linkDown = true;
        m_press.press(event->position());
    } else if (shape.window.contains(event->position())) {
        m_tapStart = event->position();
    }
}

void MockChat::mouseMoveEvent(QMouseEvent* event)
{
    if (m_linkDown)
        m_press.move(event->position());
    if (m_tapStart && QLineF(*m_tapStart, event->position()).length() > LinkPress::maximumDistance)
        m_tapStart.reset();
}

void MockChat::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_linkDown) {
        m_linkDown = false;
        m_press.release();
    } else if (m_tapStart) {
        m_tapStart.reset();
        emit tapped();
    }
}

bool MockChat::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (linkRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), linkTooltip, this, linkRect().toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void MockChat::paintEvent(QPaintEvent*)
{
    const Layout shape = layout(size());
    if (shape.window.isEmpty())
        return;
    // The window stands still while the ring swells over it: it is drawn
    // once and laid down again for each frame of the ring.
    QPainter painter(this);
    const double hot = std::clamp(m_hot.value(), 0.0, 1.0);
    if (m_stillHot != hot) {
        m_still.forget();
        m_stillHot = hot;
    }
    m_still.draw(painter, size(), [&](QPainter& still) {
        still.setRenderHint(QPainter::TextAntialiasing);
        paintShadow(still, shape.window, windowRadius, 0.08, 6.0, 3.0);
        QPainterPath window;
        window.addRoundedRect(shape.window, windowRadius, windowRadius);
        still.save();
        still.setClipPath(window);
        paintSidebar(still, shape);
        paintPane(still, shape, hot);
        still.restore();
        still.setPen(QPen(m_theme.color(Theme::hairline), 0.5));
        still.setBrush(Qt::NoBrush);
        still.drawRoundedRect(shape.window.adjusted(0.25, 0.25, -0.25, -0.25), windowRadius, windowRadius);
    });
    paintRing(painter, shape.link);
}

void MockChat::paintSidebar(QPainter& painter, const Layout& shape)
{
    const QRectF& bar = shape.sidebar;
    painter.fillRect(bar, sidebarColor());
    const double left = bar.left() + 8.0;
    const double width = bar.width() - 16.0;
    double y = bar.top() + 10.0;

    MockAvatar::paint(painter, QRectF(left, y, 20, 20), 5.0);
    const QFont name = Fonts::system(12, QFont::Bold);
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(left + 26, y, width - 26, 20), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(name).elidedText(workspace, Qt::ElideRight, width - 26));
    y += 20 + 8 + 2;

    const QFont channel = Fonts::system(11.5);
    painter.setFont(channel);
    const double rowHeight = std::max(20.0, lineHeight(channel));
    for (const QString& title : {QStringLiteral("general"), QStringLiteral("quarn"), QStringLiteral("design")}) {
        const QRectF row(left, y, width, rowHeight);
        const bool selected = title == QLatin1String("quarn");
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(linkColor());
            painter.drawRoundedRect(row, 4, 4);
        }
        painter.setPen(selected ? QColor(Qt::white) : QColor(255, 255, 255, 178));
        painter.drawText(row.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("# ") + title);
        y += rowHeight + 2;
    }
}

void MockChat::paintPane(QPainter& painter, const Layout& shape, double hot)
{
    const QRectF& pane = shape.pane;
    painter.fillRect(pane, m_theme.color(Theme::card));

    const QRectF header(pane.left(), pane.top(), pane.width(), headerHeight);
    painter.setFont(Fonts::system(12, QFont::Bold));
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(header.adjusted(inset, 0, -inset, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("# quarn"));
    painter.fillRect(QRectF(header.left(), header.bottom() - 0.5, header.width(), 0.5), m_theme.color(Theme::hairline));

    const double top = header.bottom() + inset;
    MockAvatar::paint(painter, QRectF(pane.left() + inset, top, avatarSide, avatarSide), 6.0);

    // The sender's name and the time, on one baseline.
    const QFont name = Fonts::system(12, QFont::Bold);
    const QFont time = Fonts::system(10);
    const double baseline = top + QFontMetricsF(name).ascent();
    painter.setFont(name);
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(QPointF(shape.message.left(), baseline), sender);
    painter.setFont(time);
    painter.setPen(m_theme.color(Theme::tertiary));
    painter.drawText(QPointF(shape.message.left() + QFontMetricsF(name).horizontalAdvance(sender) + 6.0, baseline),
        QStringLiteral("10:42"));

    const QFont font = messageFont();
    painter.setFont(font);
    painter.setPen(m_theme.color(Theme::keyText));
    painter.drawText(shape.message, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, message);

    const QRectF link = shape.link;
    if (hot > 0.0) {
        QColor tint = m_theme.color(m_theme.accentColors().base);
        tint.setAlphaF(static_cast<float>(0.14 * hot));
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(link, 3, 3);
    }
    QFont underlined = font;
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(linkColor());
    const QRectF text = link.adjusted(linkPadding, 0, -linkPadding, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(underlined).elidedText(linkText(), Qt::ElideRight, text.width()));
}

void MockChat::paintRing(QPainter& painter, const QRectF& link)
{
    if (const Ring pulse = ring(); pulse.opacity > 0.0)
        painter.drawImage(ringBounds().topLeft(), ringPicture(pulse, link));
}

const QImage& MockChat::ringPicture(const Ring& pulse, const QRectF& link)
{
    const QColor accent = m_theme.color(m_theme.accentColors().base);
    const double ratio = devicePixelRatioF();
    if (link != m_ringLink || accent != m_ringColor || m_ringPictures.empty()
        || m_ringPictures.front().devicePixelRatio() != ratio) {
        m_ringPictures.assign(pulseSteps, QImage());
        m_ringLink = link;
        m_ringColor = accent;
    }
    QImage& picture = m_ringPictures[static_cast<std::size_t>(std::clamp(pulse.step, 0, pulseSteps - 1))];
    if (picture.isNull()) {
        const QRect bounds = ringBounds();
        picture = QImage((QSizeF(bounds.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-QPointF(bounds.topLeft()));
        painter.translate(link.center());
        painter.scale(pulse.scale, pulse.scale);
        painter.translate(-link.center());
        QColor color = accent;
        color.setAlphaF(static_cast<float>(pulse.opacity));
        painter.setPen(QPen(color, ringPen));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(link.adjusted(-ringGap, -ringGap, ringGap, ringGap), 5, 5);
    }
    return picture;
}

namespace MockAvatar {

void paint(QPainter& painter, const QRectF& box, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.setClipPath(shape, Qt::IntersectClip);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0.0, QColor(0xF6, 0xB2, 0x4B));
    fill.setColorAt(1.0, QColor(0xE0, 0x5A, 0x7A));
    painter.fillRect(box, fill);
    // A small hill under a sun.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 215));
    painter.drawEllipse(QPointF(box.left() + 0.68 * box.width(), box.top() + 0.32 * box.height()), 0.14 * box.width(),
        0.14 * box.width());
    painter.setBrush(QColor(0x6A, 0x1F, 0x4E, 170));
    painter.drawEllipse(QPointF(box.left() + 0.3 * box.width(), box.bottom() + 0.18 * box.height()), 0.62 * box.width(),
        0.5 * box.height());
    painter.restore();
}

} // namespace MockAvatar

} // namespace quarn
