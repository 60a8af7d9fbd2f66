#pragma once

// Where the two columns of the Picker and Menu bar pages stand for a width:
// side by side in the wide layout (the right one 400 wide, the left one
// taking the rest), stacked in every other layout, the right one first when
// the page asks for it. The whole is padded and at most 1040 wide, centred.

#include "ui/settings/SettingsLayout.h"

#include <QRectF>

namespace quarn {

struct TwoColumnsGeometry {
    static constexpr double maxWidth = 1040.0; // the padding included
    static constexpr double side = 28.0;
    static constexpr double top = 22.0;
    static constexpr double bottom = 24.0;
    static constexpr double gap = 28.0; // between the columns side by side
    static constexpr double spacing = 22.0; // between the blocks of a column, and the stacked columns
    static constexpr double rightWidth = 400.0;

    bool sideBySide = false;
    bool rightFirst = false; // stacked with the right column on top
    // The content's frame: the columns side by side, or the stacked ones,
    // in a page `width` wide; x and width only, the heights follow the content.
    double left = 0.0;
    double width = 0.0;
    // Side by side: each column's x and width.
    double leftX = 0.0;
    double leftWidth = 0.0;
    double rightX = 0.0;

    static TwoColumnsGeometry of(double width, const WindowLayout& layout, bool rightFirst);

    bool operator==(const TwoColumnsGeometry&) const = default;
};

} // namespace quarn
