#include "ui/pages/SoftShadow.h"

#include "ui/theme/Shadow.h"

#include <algorithm>
#include <cmath>

namespace quarn {

void paintSoftShadow(
    QPainter& painter, const QRectF& rect, double cornerRadius, double opacity, double radius, double y)
{
    if (opacity <= 0.0)
        return;
    // Each pass carries an equal share of the darkness at the core.
    constexpr int passes = 4;
    const double each = 1.0 - std::pow(1.0 - std::min(opacity, 0.999), 1.0 / passes);
    for (int pass = 1; pass <= passes; ++pass)
        paintShadow(painter, rect, cornerRadius, each, radius * pass / passes, y);
}

} // namespace quarn
