#include "ui/theme/QNButton.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quarn {

namespace {

const Animation& stateChange()
{
    static const Animation animation = Animation::easeOut(0.1);
    return animation;
}

} // namespace

QNButton::QNButton(Theme& theme, const QString& text, QNButtonStyle style, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_style(style)
    , m_hoverAmount(theme.clock(), 0.0)
    , m_pressAmount(theme.clock(), 0.0)
{
    setText(text);
    // Clicking a button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFont(Fonts::system(m_style.fontSize(), QNButtonStyle::fontWeight));
    attachShadow();

    connect(&m_hoverAmount, &Animated::changed, this, &QNButton::redraw);
    connect(&m_pressAmount, &Animated::changed, this, &QNButton::redraw);
    connect(&m_theme, &Theme::changed, this, &QNButton::redraw);
    connect(this, &QAbstractButton::pressed, this, [this] { setPressed(true); });
    connect(this, &QAbstractButton::released, this, [this] { setPressed(false); });
}

void QNButton::setButtonStyle(QNButtonStyle style)
{
    m_style = style;
    setFont(Fonts::system(m_style.fontSize(), QNButtonStyle::fontWeight));
    updateGeometry();
    redraw();
}

void QNButton::setSymbol(const std::string& name, double size, QFont::Weight weight)
{
    m_symbol = name;
    m_symbolSize = size;
    m_symbolWeight = weight;
    updateGeometry();
    redraw();
}

void QNButton::setSymbolAfterText(double spacing)
{
    m_symbolAfter = true;
    m_symbolSpacing = spacing;
    updateGeometry();
    redraw();
}

QNButton::~QNButton()
{
    delete m_shadow;
}

void QNButton::attachShadow()
{
    if (m_shadow || !parentWidget())
        return;
    m_shadow = new ShadowUnder(this, [this] { return shadowShape(); });
}

void QNButton::redraw()
{
    update();
    if (m_shadow)
        m_shadow->update();
}

ShadowShape QNButton::shadowShape() const
{
    const QNButtonStyle::Look current = look();
    const QRectF base = chromeRect();
    ShadowShape shape;
    shape.rect = QRectF(0, 0, base.width() * current.scale, base.height() * current.scale);
    shape.rect.moveCenter(base.center());
    shape.cornerRadius = m_style.cornerRadius() * current.scale;
    // The faded look of a disabled button takes its shadow along.
    shape.opacity = current.chrome.shadowOpacity * current.opacity;
    shape.radius = current.chrome.shadowRadius;
    shape.y = 1.0;
    return shape;
}

FocusShape QNButton::focusShape() const
{
    return {chromeRect(), m_style.cornerRadius()};
}

QNButtonStyle::Look QNButton::look() const
{
    return m_style.look(
        m_hoverAmount.value(), m_pressAmount.value(), isEnabled(), m_theme.accentColors(), m_theme.appearance());
}

double QNButton::symbolSide() const
{
    return m_symbol ? Symbols::side(m_symbolSize) : 0.0;
}

QString QNButton::shownText() const
{
    double room = width() - 2.0 * m_style.horizontalPadding();
    if (m_symbol)
        room -= symbolSide() + m_symbolSpacing;
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, std::max(0.0, room));
}

QSize QNButton::sizeHint() const
{
    double content = QFontMetricsF(font()).horizontalAdvance(text());
    if (m_symbol)
        content += symbolSide() + (text().isEmpty() ? 0.0 : m_symbolSpacing);
    const double width = std::ceil(content + 2.0 * m_style.horizontalPadding());
    return QSize(static_cast<int>(width), static_cast<int>(m_style.height()));
}

QSize QNButton::minimumSizeHint() const
{
    double content = text().isEmpty() ? 0.0 : QFontMetricsF(font()).horizontalAdvance(QStringLiteral("…"));
    if (m_symbol)
        content += symbolSide() + (text().isEmpty() ? 0.0 : m_symbolSpacing);
    const double width = std::ceil(content + 2.0 * m_style.horizontalPadding());
    return QSize(static_cast<int>(width), static_cast<int>(m_style.height()));
}

QRectF QNButton::chromeRect() const
{
    return QRectF(rect());
}

void QNButton::paintEvent(QPaintEvent*)
{
    const QNButtonStyle::Look current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(current.opacity);

    const QRectF bounds = chromeRect();
    painter.translate(bounds.center());
    painter.scale(current.scale, current.scale);
    painter.translate(-bounds.center());

    const double radius = m_style.cornerRadius();
    painter.setPen(Qt::NoPen);
    painter.setBrush(current.chrome.fill);
    painter.drawRoundedRect(bounds, radius, radius);
    if (current.chrome.edge.alpha() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(current.chrome.edge, 0.5));
        // Centred on the outline, as the table of kinds asks.
        painter.drawRoundedRect(bounds, radius, radius);
    }

    const QString label = shownText();
    const QFontMetricsF metrics(font());
    const double textWidth = label.isEmpty() ? 0.0 : metrics.horizontalAdvance(label);
    const double symbolWidth = symbolSide();
    const double gap = (m_symbol && !label.isEmpty()) ? m_symbolSpacing : 0.0;
    const double start = bounds.center().x() - (symbolWidth + gap + textWidth) / 2.0;
    const double textX = m_symbolAfter ? start : start + symbolWidth + gap;
    if (m_symbol) {
        const double symbolX = m_symbolAfter ? start + textWidth + gap : start;
        const QRectF box(symbolX, bounds.center().y() - symbolWidth / 2.0, symbolWidth, symbolWidth);
        Symbols::paint(painter, *m_symbol, box, current.text, m_symbolWeight);
    }
    if (!label.isEmpty()) {
        painter.setPen(current.text);
        painter.setFont(font());
        painter.drawText(
            QRectF(textX, bounds.top(), textWidth + 1.0, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}

void QNButton::enterEvent(QEnterEvent* event)
{
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void QNButton::leaveEvent(QEvent* event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void QNButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        redraw();
    if (event->type() == QEvent::ParentChange)
        attachShadow();
    QAbstractButton::changeEvent(event);
}

void QNButton::setHover(bool hover)
{
    m_hover = hover;
    m_hoverAmount.animateTo(hover ? 1.0 : 0.0, stateChange());
}

void QNButton::setPressed(bool pressed)
{
    m_pressAmount.animateTo(pressed ? 1.0 : 0.0, stateChange());
}

} // namespace quarn
