#pragma once

// A wide soft shadow for the previews' floating pictures (menus, the mock
// picker, the search field): the theme's shadow laid down at several
// spreads, so that a blur of 15 fades smoothly instead of in steps.

#include <QRectF>

class QPainter;

namespace quarn {

void paintSoftShadow(
    QPainter& painter, const QRectF& rect, double cornerRadius, double opacity, double radius, double y);

} // namespace quarn
