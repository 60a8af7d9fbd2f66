#include "ui/settings/SettingsLayout.h"

#include <algorithm>

namespace quarn {

WindowLayout WindowLayout::forWidth(double width)
{
    return {.wide = width >= wideFrom, .narrow = width < narrowBelow};
}

SettingsGeometry SettingsGeometry::at(QSizeF size, double sidebarShown, double drawerOpen)
{
    const double shown = std::clamp(sidebarShown, 0.0, 1.0);
    const double open = std::clamp(drawerOpen, 0.0, 1.0);
    SettingsGeometry geometry;
    // The fixed sidebar comes in from the leading edge, fading in as it
    // comes; the card's leading edge follows it, from 6 in to right beside it.
    geometry.sidebar = QRectF(-sidebarWidth * (1.0 - shown), 0.0, sidebarWidth, size.height());
    geometry.sidebarOpacity = shown;
    const double left = cardInset + (sidebarWidth - cardInset) * shown;
    geometry.card = QRectF(left, cardInset, std::max(0.0, size.width() - left - cardInset),
        std::max(0.0, size.height() - 2.0 * cardInset));
    geometry.drawer = QRectF(-sidebarWidth * (1.0 - open), 0.0, sidebarWidth, size.height());
    geometry.scrim = scrimOpacity * open;
    return geometry;
}

QRectF PageColumnMetrics::column(const QRectF& area, double maxWidth)
{
    const double width = std::max(0.0, std::min(maxWidth, area.width() - 2.0 * side));
    return QRectF(area.left() + (area.width() - width) / 2.0, area.top() + top, width,
        std::max(0.0, area.height() - top - bottom));
}

QRectF TitleBarPlaces::glyphRect(Button button)
{
    const double x = button == Button::close ? 20.0 : button == Button::minimize ? 40.0 : 60.0;
    return QRectF(x, (barHeight - glyph) / 2.0, glyph, glyph);
}

bool TitleBarPlaces::hit(QPointF point, Button button, double slop)
{
    return glyphRect(button).adjusted(-slop, -slop, slop, slop).contains(point);
}

Qt::Edges resizeEdges(QPointF position, QSizeF size, double band)
{
    Qt::Edges edges;
    if (position.x() < 0 || position.y() < 0 || position.x() >= size.width() || position.y() >= size.height())
        return edges;
    if (position.x() < band)
        edges |= Qt::LeftEdge;
    if (position.x() >= size.width() - band)
        edges |= Qt::RightEdge;
    if (position.y() < band)
        edges |= Qt::TopEdge;
    if (position.y() >= size.height() - band)
        edges |= Qt::BottomEdge;
    return edges;
}

} // namespace quarn
