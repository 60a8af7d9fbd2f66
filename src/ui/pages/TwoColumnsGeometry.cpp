#include "ui/pages/TwoColumnsGeometry.h"

#include <algorithm>

namespace quarn {

TwoColumnsGeometry TwoColumnsGeometry::of(double pageWidth, const WindowLayout& layout, bool rightFirst)
{
    TwoColumnsGeometry geometry;
    const double outer = std::clamp(pageWidth, 0.0, maxWidth);
    geometry.left = (std::max(pageWidth, 0.0) - outer) / 2.0 + side;
    geometry.width = std::max(0.0, outer - 2.0 * side);
    geometry.sideBySide = layout.wide;
    geometry.rightFirst = !layout.wide && rightFirst;
    if (geometry.sideBySide) {
        geometry.leftX = geometry.left;
        geometry.leftWidth = std::max(0.0, geometry.width - gap - rightWidth);
        geometry.rightX = geometry.leftX + geometry.leftWidth + gap;
    }
    return geometry;
}

} // namespace quarn
