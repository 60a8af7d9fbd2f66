#pragma once

// The settings window's arithmetic, apart from its widgets: the width class
// every page reads, where the sidebar, the page card and the drawer stand
// for a size, the page header's leading room, the places of the window's
// own title-bar buttons and the edges a press resizes.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <Qt>

namespace quarn {

// The width class of the settings window's content: `wide` from 1100,
// `narrow` below 800, neither between. Outside the settings window a page
// sees the default, wide.
struct WindowLayout {
    static constexpr double wideFrom = 1100.0;
    static constexpr double narrowBelow = 800.0;

    bool wide = true;
    bool narrow = false;

    static WindowLayout forWidth(double width);

    bool operator==(const WindowLayout&) const = default;
};

// Where the settings view's parts stand in a content of `size`. The fixed
// sidebar is `sidebarShown` of the way in (1 outside the narrow layout, 0 in
// it, between while it slides), the drawer of the narrow layout
// `drawerOpen` of the way out.
struct SettingsGeometry {
    static constexpr double sidebarWidth = 220.0;
    static constexpr double cardInset = 6.0;
    static constexpr double scrimOpacity = 0.2;

    QRectF sidebar;
    double sidebarOpacity = 1.0;
    QRectF card;
    QRectF drawer;
    // 0 when neither the scrim nor the drawer shows.
    double scrim = 0.0;

    bool showsSidebar() const { return sidebarOpacity > 0.0; }
    bool showsDrawer() const { return scrim > 0.0; }

    static SettingsGeometry at(QSizeF size, double sidebarShown, double drawerOpen);
};

// The 40-high strip at the top of every page.
struct PageHeaderMetrics {
    static constexpr double height = 40.0;
    static constexpr double trailing = 12.0;
    static constexpr double spacing = 10.0;
    static constexpr double trailingSpacing = 8.0;
    static constexpr double sidebarButtonSide = 28.0;

    // 84 in the narrow layout, where the title-bar buttons stand over the
    // header with no sidebar under them; 20 otherwise.
    static double leading(const WindowLayout& layout) { return layout.narrow ? 84.0 : 20.0; }
    static bool showsSidebarButton(const WindowLayout& layout) { return layout.narrow; }
};

// The body of a page whose column is at most `maxWidth` wide: in `area`,
// 24 in from the sides, 22 below the top and 24 above the foot, centred
// when the page is wider than the column needs; it shrinks with a page
// narrower than that.
struct PageColumnMetrics {
    static constexpr double side = 24.0;
    static constexpr double top = 22.0;
    static constexpr double bottom = 24.0;

    static QRectF column(const QRectF& area, double maxWidth);
};

// The close, minimise and zoom buttons the window draws itself: 12-wide
// glyphs starting 20, 40 and 60 from the left, centred in a 52-high bar.
struct TitleBarPlaces {
    enum class Button { close, minimize, zoom };

    static constexpr double barHeight = 52.0;
    static constexpr double glyph = 12.0;

    static QRectF glyphRect(Button button);
    // The button whose glyph, grown by `slop` on each side, holds `point`;
    // none between and around them.
    static bool hit(QPointF point, Button button, double slop = 2.0);
};

// Which edges of a window of `size` a press at `position` (window
// coordinates) grabs: those within `band` of it; near a corner, both.
Qt::Edges resizeEdges(QPointF position, QSizeF size, double band);

} // namespace quarn
