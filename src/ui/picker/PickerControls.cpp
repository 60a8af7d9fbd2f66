#include "ui/picker/PickerControls.h"

#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace quarn {

namespace {

const Animation& hoverChange()
{
    static const Animation animation = Animation::easeOut(0.1);
    return animation;
}

QFont keyFont()
{
    return Fonts::system(KeyCap::fontSize, QFont::DemiBold);
}

QFont labelFont()
{
    return Fonts::system(12);
}

int ceiled(double value)
{
    return static_cast<int>(std::ceil(value));
}

} // namespace

KeyCap::KeyCap(Theme& theme, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSizeF KeyCap::size(const QString& text)
{
    const double width = Fonts::advance(keyFont(), text) + 2.0 * padding;
    return {std::max(minimumSide, std::ceil(width)), minimumSide};
}

void KeyCap::paint(QPainter& painter, const QRectF& box, const QString& text, const Theme& theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = theme.color(Theme::ink);
    paintCard(painter, box, cornerRadius, withOpacity(ink, 0.08), withOpacity(ink, 0.10));
    painter.setPen(theme.color(Theme::secondary));
    painter.setFont(keyFont());
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

QSize KeyCap::sizeHint() const
{
    return size(m_text).toSize();
}

void KeyCap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_text, m_theme);
}

HoverHighlightButton::HoverHighlightButton(Theme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_hoverAmount(theme.clock(), 0.0)
{
    setFocusPolicy(Qt::NoFocus);
    connect(&m_hoverAmount, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

double HoverHighlightButton::paintHighlight(QPainter& painter, double radius) const
{
    const double hover = m_hoverAmount.value();
    const double alpha = 0.08 * hover;
    if (alpha > 0.0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(m_theme.color(Theme::ink), alpha));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    return hover;
}

QColor HoverHighlightButton::textColor(double hover) const
{
    return blend(m_theme.color(Theme::secondary), m_theme.color(Theme::ink), hover);
}

void HoverHighlightButton::enterEvent(QEnterEvent* event)
{
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void HoverHighlightButton::leaveEvent(QEvent* event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void HoverHighlightButton::setHover(bool hover)
{
    m_hover = hover;
    m_hoverAmount.animateTo(hover ? 1.0 : 0.0, hoverChange());
    update();
}

FooterHint::FooterHint(Theme& theme, const std::optional<QString>& label, const QStringList& keys,
    std::function<void()> action, QWidget* parent)
    : HoverHighlightButton(theme, parent)
    , m_label(label)
    , m_keys(keys)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(labelFont());
    if (m_label)
        setText(*m_label);
    setAccessibleName(m_label.value_or(keys.join(QLatin1Char(' '))));
    connect(&m_theme, &Theme::changed, this, [this] { m_picture.forget(); });
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize FooterHint::sizeHint() const
{
    double width = 2.0 * padding;
    int parts = 0;
    if (m_label) {
        width += std::ceil(Fonts::advance(font(), *m_label));
        ++parts;
    }
    for (const QString& key : m_keys) {
        width += KeyCap::size(key).width();
        ++parts;
    }
    width += spacing * std::max(parts - 1, 0);
    return QSize(ceiled(width), ceiled(fixedHeight));
}

void FooterHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = paintHighlight(painter, cornerRadius);
    // At rest the hint looks the same at every showing: drawn once into a
    // picture, made again when its size, font or the theme change.
    if (hover > 0.0)
        paintContent(painter, hover);
    else
        m_picture.draw(painter, size(), [this](QPainter& picture) { paintContent(picture, 0.0); });
}

void FooterHint::paintContent(QPainter& painter, double hover) const
{
    double x = padding;
    if (m_label) {
        const double width = std::ceil(Fonts::advance(font(), *m_label));
        painter.setFont(font());
        painter.setPen(textColor(hover));
        painter.drawText(QRectF(x, 0, width + 1.0, height()), Qt::AlignLeft | Qt::AlignVCenter, *m_label);
        x += width + spacing;
    }
    for (const QString& key : m_keys) {
        const QSizeF cap = KeyCap::size(key);
        KeyCap::paint(painter, QRectF(QPointF(x, (height() - cap.height()) / 2.0), cap), key, m_theme);
        x += cap.width() + spacing;
    }
}

void FooterHint::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        m_picture.forget();
    HoverHighlightButton::changeEvent(event);
}

SmallCheck::SmallCheck(Theme& theme, const QString& label, QWidget* parent)
    : HoverHighlightButton(theme, parent)
{
    setText(label);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(labelFont());
}

QRectF SmallCheck::boxRect() const
{
    return QRectF(padding, (height() - boxSide) / 2.0, boxSide, boxSide);
}

QString SmallCheck::shownText() const
{
    const double room = width() - padding - boxSide - spacing - padding;
    return Fonts::elided(font(), text(), room + 1.0);
}

QSize SmallCheck::sizeHint() const
{
    const double textWidth = std::ceil(Fonts::advance(font(), text()));
    return QSize(ceiled(padding + boxSide + spacing + textWidth + padding), ceiled(fixedHeight));
}

QSize SmallCheck::minimumSizeHint() const
{
    // The box always shows; the label gives way to the hints beside it.
    return QSize(ceiled(padding + boxSide + spacing + padding), ceiled(fixedHeight));
}

void SmallCheck::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = paintHighlight(painter, cornerRadius);

    const bool on = isChecked();
    const AccentColors accent = m_theme.accentColors();
    const QRectF box = boxRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(on ? accent.base : Theme::card));
    painter.drawRoundedRect(box, boxRadius, boxRadius);
    const double inset = 0.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_theme.color(on ? accent.base : Theme::border), 1.0));
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), boxRadius - inset, boxRadius - inset);
    if (on) {
        const double side = Symbols::side(8);
        QRectF mark(0, 0, side, side);
        mark.moveCenter(box.center());
        Symbols::paint(painter, "checkmark", mark, m_theme.color(Theme::white), QFont::ExtraBold);
    }

    const double x = box.right() + spacing;
    painter.setFont(font());
    painter.setPen(textColor(hover));
    painter.drawText(
        QRectF(x, 0, width() - x - padding + 1.0, height()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

namespace PickerGlass {

QColor material(const Theme& theme, bool translucent)
{
    QColor color = theme.color(Theme::menuGlass);
    if (!translucent)
        color.setAlphaF(1.0f);
    return color;
}

void paint(QPainter& painter, const QRectF& box, const Theme& theme, bool translucent)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(box, material(theme, translucent));

    const QColor accent = theme.color(theme.accentColors().base);
    QLinearGradient wash(box.topLeft(), box.bottomRight());
    wash.setColorAt(0.0, withOpacity(accent, 0.22));
    wash.setColorAt(0.5, withOpacity(accent, 0.06));
    wash.setColorAt(1.0, withOpacity(accent, 0.0));
    painter.fillRect(box, wash);

    QLinearGradient light(box.topLeft(), QPointF(box.left(), box.center().y()));
    light.setColorAt(0.0, withOpacity(QColor(Qt::white), 0.08));
    light.setColorAt(1.0, withOpacity(QColor(Qt::white), 0.0));
    painter.fillRect(box, light);
    painter.restore();
}

} // namespace PickerGlass

} // namespace quarn
