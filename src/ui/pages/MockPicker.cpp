#include "ui/pages/MockPicker.h"
#include "ui/theme/Color.h"

#include "app/Updater.h"
#include "core/Url.h"
#include "ui/picker/PickerContent.h"
#include "ui/picker/PickerControls.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr double sideInset = 10.0;
constexpr double tileSize = 16.0;
constexpr double rowSpacing = 7.0;
constexpr double rowInset = 6.0;

double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

QFont sourceFont()
{
    return Fonts::system(10.5);
}

QFont hostFont()
{
    return Fonts::system(12, QFont::DemiBold);
}

QFont pathFont()
{
    return Fonts::system(12);
}

QFont footerFont()
{
    return Fonts::system(10);
}

// The link as the real picker's header writes it: host, then path.
const PickerContent::LinkText& headerLink()
{
    static const PickerContent::LinkText text = [] {
        const auto url = Url::parse(Updater::website);
        return url ? PickerContent::linkText(*url) : PickerContent::LinkText{};
    }();
    return text;
}

const QString copyHint = QStringLiteral("Ctrl+C Copy");
const QString escapeHint = QStringLiteral("esc");
const QString rememberHint = QStringLiteral("Remember for this site");

} // namespace

QRectF MockPicker::Layout::row(int index) const
{
    return QRectF(rows.left(), rows.top() + index * rowHeight, rows.width(), rowHeight);
}

MockPicker::Layout MockPicker::layout(std::size_t rows)
{
    Layout layout;
    layout.headerHeight = 8.0 + lineHeight(sourceFont()) + 1.0 + lineHeight(hostFont()) + 7.0;
    const double top = layout.headerHeight + 0.5 + rowsPadding;
    layout.rows = QRectF(rowsPadding, top, cardWidth - 2 * rowsPadding, static_cast<double>(rows) * rowHeight);
    layout.footerTop = layout.rows.bottom() + rowsPadding;
    layout.height = layout.footerTop + 0.5 + 6.0 + lineHeight(footerFont()) + 7.0;
    return layout;
}

MockPicker::MockPicker(Theme& theme, AppModel& model, PickerPreviewState& state, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_state(state)
    , m_tiles(theme, model, tileSize)
    , m_presence(theme.clock(), 0.0, this)
    , m_remember(theme.clock(), 1.0, this)
    , m_copy(theme.clock(), 1.0, this)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (auto& highlight : m_highlight) {
        highlight = std::make_unique<Animated>(theme.clock(), 0.0, this);
        connect(highlight.get(), &Animated::changed, this, qOverload<>(&QWidget::update));
    }
    for (Animated* value : {&m_presence, &m_remember, &m_copy})
        connect(value, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_presence, &Animated::changed, this, &MockPicker::presenceChanged);
    connect(&m_presence, &Animated::changed, this, &MockPicker::followPresence);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    m_remember.jumpTo(state.inputs().offersRule ? 1.0 : 0.0);
    m_copy.jumpTo(state.inputs().copies ? 1.0 : 0.0);
    followPresence();
}

void MockPicker::followPresence()
{
    // Closed, the card is not there at all: it lies over the link, and an
    // empty widget there would be painted with every frame of the link's
    // ring.
    const bool shows = m_presence.target() > 0.0 || m_presence.value() > 0.0;
    if (shows == isHidden())
        setVisible(shows);
}

QSize MockPicker::sizeHint() const
{
    return QSize(static_cast<int>(cardWidth), static_cast<int>(std::ceil(layout(m_rows.size()).height)));
}

void MockPicker::refresh()
{
    const bool open = m_state.demo().kind == PickerPreviewState::Demo::Kind::open;
    // A card on its way out keeps the rows it showed.
    if (open || presence() <= 0.0)
        m_rows = m_state.rows();
    const int highlighted = m_state.highlightedRow();
    for (std::size_t i = 0; i < m_highlight.size(); ++i) {
        const double target = static_cast<int>(i) == highlighted ? 1.0 : 0.0;
        if (isVisible() && presence() > 0.0)
            m_highlight[i]->animateTo(target, PickerPreviewState::demoSpring());
        else
            m_highlight[i]->jumpTo(target);
    }
    // The footer's items fade as the page's switches change.
    const Animation fade = Animation::easeOut(0.2);
    m_remember.animateTo(m_state.inputs().offersRule ? 1.0 : 0.0, fade);
    m_copy.animateTo(m_state.inputs().copies ? 1.0 : 0.0, fade);
    if (sizeHint() != size())
        resize(sizeHint());
    update();
}

void MockPicker::setOpen(bool open, const std::optional<Animation>& animation)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    if (!open) {
        m_entered.reset();
        m_pressed.reset();
    }
    if (open && isHidden())
        show();
    if (animation && isVisible())
        m_presence.animateTo(open ? 1.0 : 0.0, *animation);
    else
        m_presence.jumpTo(open ? 1.0 : 0.0);
    followPresence();
}

std::optional<int> MockPicker::rowAt(QPointF point) const
{
    const Layout shape = layout(m_rows.size());
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        if (shape.row(i).contains(point))
            return i;
    }
    return std::nullopt;
}

QPointF MockPicker::anchor() const
{
    return m_state.inputs().placement == PickerPlacement::center ? QRectF(rect()).center() : QPointF(0, 0);
}

void MockPicker::paintShadow(QPainter& painter) const
{
    const double shown = std::clamp(presence(), 0.0, 1.0);
    if (shown <= 0.0 || isHidden())
        return;
    painter.save();
    painter.translate(pos());
    const double scale = 0.94 + 0.06 * shown;
    painter.translate(anchor());
    painter.scale(scale, scale);
    painter.translate(-anchor());
    quarn::paintShadow(painter, QRectF(rect()), cornerRadius, 0.16 * shown, 15.0, 12.0);
    painter.restore();
}

void MockPicker::paintEvent(QPaintEvent*)
{
    const double shown = std::clamp(presence(), 0.0, 1.0);
    if (shown <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(shown);
    const double scale = 0.94 + 0.06 * shown;
    painter.translate(anchor());
    painter.scale(scale, scale);
    painter.translate(-anchor());

    const QRectF card(rect());
    QPainterPath outline;
    outline.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.save();
    painter.setClipPath(outline);
    PickerGlass::paint(painter, card, m_theme, true);
    painter.restore();
    painter.setPen(QPen(m_theme.color(Theme::hairline), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);

    const Layout shape = layout(m_rows.size());
    // The header: where the link came from, then the link.
    const QRectF header = QRectF(sideInset, 8.0, card.width() - 2 * sideInset, shape.headerHeight - 15.0);
    painter.setFont(sourceFont());
    painter.setPen(m_theme.color(Theme::secondary));
    painter.drawText(header, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("From Slack"));
    const double hostTop = 8.0 + lineHeight(sourceFont()) + 1.0;
    const double baseline = hostTop + QFontMetricsF(hostFont()).ascent();
    painter.setFont(hostFont());
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(QPointF(sideInset, baseline), headerLink().host);
    painter.setFont(pathFont());
    painter.setPen(m_theme.color(Theme::tertiary));
    painter.drawText(QPointF(sideInset + QFontMetricsF(hostFont()).horizontalAdvance(headerLink().host), baseline),
        headerLink().path);
    painter.fillRect(QRectF(0, shape.headerHeight, card.width(), 0.5), m_theme.color(Theme::hairline));

    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        paintRow(painter, i, m_rows[static_cast<std::size_t>(i)]);
    paintFooter(painter, shape);
}

void MockPicker::paintRow(QPainter& painter, int index, const PickerEntry& entry)
{
    const QRectF row = layout(m_rows.size()).row(index);
    const double highlight = std::clamp(m_highlight[static_cast<std::size_t>(index)]->value(), 0.0, 1.0);
    const QColor ink = m_theme.color(Theme::ink);
    if (highlight > 0.0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(ink, 0.09 * highlight));
        painter.drawRoundedRect(row, 7, 7);
    }
    const QRectF inside = row.adjusted(rowInset, 0, -rowInset, 0);
    painter.save();
    painter.translate(inside.left(), row.center().y() - tileSize / 2);
    m_tiles.paint(painter, entry.target.app);
    painter.restore();

    const QFont number = Fonts::system(10, QFont::DemiBold);
    const QString digits = QString::number(index + 1);
    const double numberWidth = QFontMetricsF(number).horizontalAdvance(digits);
    painter.setFont(number);
    painter.setPen(withOpacity(ink, 0.7));
    painter.drawText(QRectF(inside.right() - numberWidth, row.top(), numberWidth, row.height()),
        Qt::AlignRight | Qt::AlignVCenter, digits);

    // Name and profile on one line, cut at the end when too long.
    const double left = inside.left() + tileSize + rowSpacing;
    const double room = inside.right() - numberWidth - rowSpacing - left;
    const QFont name = Fonts::system(11.5, QFont::DemiBold);
    const QFont sub = Fonts::system(11.5);
    const QString title = QString::fromStdString(entry.name);
    const QString rest = QStringLiteral(" ") + QString::fromStdString(entry.sub);
    const double nameWidth = QFontMetricsF(name).horizontalAdvance(title);
    painter.setPen(ink);
    const double baseline = row.center().y() + (QFontMetricsF(name).ascent() - QFontMetricsF(name).descent()) / 2;
    painter.setFont(name);
    painter.drawText(QPointF(left, baseline), QFontMetricsF(name).elidedText(title, Qt::ElideRight, room));
    if (nameWidth < room) {
        painter.setFont(sub);
        painter.drawText(
            QPointF(left + nameWidth, baseline), QFontMetricsF(sub).elidedText(rest, Qt::ElideRight, room - nameWidth));
    }
}

std::vector<MockPicker::FooterItem> MockPicker::footerItems() const
{
    const Layout shape = layout(m_rows.size());
    const QFont font = footerFont();
    const QFontMetricsF metrics(font);
    const QRectF line(sideInset, shape.footerTop + 0.5 + 6.0, width() - 2 * sideInset, lineHeight(font));
    std::vector<FooterItem> items;
    if (const double remember = std::clamp(m_remember.value(), 0.0, 1.0); remember > 0.0)
        items.push_back({rememberHint,
            QRectF(line.left(), line.top(), 9.0 + 4.0 + metrics.horizontalAdvance(rememberHint), line.height()),
            remember});
    // From the right: "esc", and before it the copy hint.
    const double escapeWidth = metrics.horizontalAdvance(escapeHint);
    const QRectF escape(line.right() - escapeWidth, line.top(), escapeWidth, line.height());
    if (const double copy = std::clamp(m_copy.value(), 0.0, 1.0); copy > 0.0) {
        const double copyWidth = metrics.horizontalAdvance(copyHint);
        items.push_back(
            {copyHint, QRectF(escape.left() - 6.0 - copyWidth, line.top(), copyWidth, line.height()), copy});
    }
    items.push_back({escapeHint, escape, 1.0});
    return items;
}

void MockPicker::paintFooter(QPainter& painter, const Layout& shape) const
{
    painter.fillRect(QRectF(0, shape.footerTop, width(), 0.5), m_theme.color(Theme::hairline));
    painter.setFont(footerFont());
    const QColor secondary = m_theme.color(Theme::secondary);
    for (const FooterItem& item : footerItems()) {
        painter.save();
        painter.setOpacity(painter.opacity() * item.shown);
        QRectF text = item.rect;
        if (item.text == rememberHint) {
            const QRectF box(item.rect.left(), item.rect.center().y() - 4.5, 9, 9);
            painter.setPen(QPen(m_theme.color(Theme::border), 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
            text.setLeft(box.right() + 4.0);
        }
        painter.setPen(secondary);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, item.text);
        painter.restore();
    }
}

void MockPicker::mouseMoveEvent(QMouseEvent* event)
{
    const auto row = rowAt(event->position());
    // Entering a row highlights it; leaving one changes nothing.
    if (row && row != m_entered)
        m_state.hoverRow(*row);
    m_entered = row;
}

void MockPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = rowAt(event->position());
}

void MockPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto pressed = m_pressed;
    m_pressed.reset();
    if (pressed && rowAt(event->position()) == pressed)
        m_state.pick(m_rows[static_cast<std::size_t>(*pressed)].name);
}

void MockPicker::leaveEvent(QEvent*)
{
    m_entered.reset();
}

} // namespace quarn
