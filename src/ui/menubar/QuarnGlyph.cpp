#include "ui/menubar/QuarnGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace quarn::QuarnGlyph {

void paint(QPainter& painter, const QRectF& box, const QColor& color, QFont::Weight weight)
{
    if (box.isEmpty())
        return;
    // Drawn in a 16 × 16 frame.
    const double steps = (static_cast<double>(weight) - static_cast<double>(QFont::Normal)) / 100.0;
    const double stroke = std::clamp(1.7 * (1.0 + 0.14 * steps), 1.0, 3.0);

    QPainterPath ring;
    ring.addEllipse(QPointF(7, 7), 5.2, 5.2);
    QPainterPath tail;
    tail.moveTo(9.4, 9.4);
    tail.lineTo(14.2, 14.2);
    QPainterPath head;
    head.moveTo(14.8, 14.8);
    head.lineTo(14.8, 10.2);
    head.lineTo(10.2, 14.8);
    head.closeSubpath();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 16.0, box.height() / 16.0);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
    painter.drawPath(tail);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(head);
    painter.restore();
}

} // namespace quarn::QuarnGlyph
