#include "ui/theme/QNCheck.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quarn {

QNCheck::QNCheck(Theme& theme, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
{
    setText(label);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(Fonts::system(13));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QRectF QNCheck::boxRect() const
{
    const double side = QNCheckStyle::boxSide;
    return QRectF(0, (height() - side) / 2.0, side, side);
}

QSize QNCheck::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = QNCheckStyle::boxSide;
    double height = QNCheckStyle::boxSide;
    if (!text().isEmpty()) {
        width += QNCheckStyle::spacing + std::ceil(metrics.horizontalAdvance(text()));
        height = std::max(height, std::ceil(metrics.height()));
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

void QNCheck::paintEvent(QPaintEvent*)
{
    const bool on = isChecked();
    const AccentColors accent = m_theme.accentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF box = boxRect();
    const double radius = QNCheckStyle::cornerRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(QNCheckStyle::fill(on, accent)));
    painter.drawRoundedRect(box, radius, radius);
    // Stroked inside the outline.
    const double inset = QNCheckStyle::borderWidth / 2.0;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_theme.color(QNCheckStyle::edge(on, accent)), QNCheckStyle::borderWidth));
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);

    if (on) {
        const double side = Symbols::side(QNCheckStyle::checkmarkSize);
        QRectF mark(0, 0, side, side);
        mark.moveCenter(box.center());
        Symbols::paint(painter, "checkmark", mark, m_theme.color(Theme::white), QNCheckStyle::checkmarkWeight);
    }

    if (!text().isEmpty()) {
        painter.setPen(m_theme.color(Theme::ink));
        painter.setFont(font());
        const double x = box.right() + QNCheckStyle::spacing;
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

} // namespace quarn
