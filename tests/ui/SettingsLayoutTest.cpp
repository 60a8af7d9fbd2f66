#include "ui/settings/SettingsLayout.h"
#include "ui/settings/PointerScreen.h"
#include "ui/settings/SettingsWindow.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(SettingsLayoutTest, WidthClasses)
{
    struct Case {
        double width;
        bool wide;
        bool narrow;
    };
    for (const Case& c : std::vector<Case>{
             {680, false, true},
             {799, false, true},
             {799.5, false, true},
             {800, false, false},
             {1099, false, false},
             {1100, true, false},
             {1320, true, false},
         }) {
        EXPECT_EQ(WindowLayout::forWidth(c.width), (WindowLayout{.wide = c.wide, .narrow = c.narrow})) << c.width;
    }
    // What a page sees outside the settings window.
    EXPECT_EQ(WindowLayout{}, (WindowLayout{.wide = true, .narrow = false}));
}

TEST(SettingsLayoutTest, SidebarCardAndDrawerStandWhereTheLayoutPutsThem)
{
    const QSizeF size(1000, 700);

    const auto fixed = SettingsGeometry::at(size, 1.0, 0.0);
    EXPECT_EQ(fixed.sidebar, QRectF(0, 0, 220, 700));
    EXPECT_EQ(fixed.sidebarOpacity, 1.0);
    EXPECT_EQ(fixed.card, QRectF(220, 6, 1000 - 220 - 6, 700 - 12)); // no leading padding beside the sidebar
    EXPECT_FALSE(fixed.showsDrawer());

    const auto narrow = SettingsGeometry::at(size, 0.0, 0.0);
    EXPECT_FALSE(narrow.showsSidebar());
    EXPECT_EQ(narrow.card, QRectF(6, 6, 1000 - 12, 700 - 12));
    EXPECT_LE(narrow.sidebar.right(), 0.0);

    const auto sliding = SettingsGeometry::at(size, 0.5, 0.0);
    EXPECT_EQ(sliding.sidebar.left(), -110.0);
    EXPECT_EQ(sliding.sidebarOpacity, 0.5);
    EXPECT_EQ(sliding.card.left(), 6 + 214 * 0.5);

    const auto open = SettingsGeometry::at(size, 0.0, 1.0);
    EXPECT_EQ(open.drawer, QRectF(0, 0, 220, 700));
    EXPECT_EQ(open.scrim, 0.2);
    EXPECT_EQ(open.card, narrow.card) << "the drawer lies over the page, it does not push it";

    const auto opening = SettingsGeometry::at(size, 0.0, 0.25);
    EXPECT_EQ(opening.drawer.left(), -165.0);
    EXPECT_DOUBLE_EQ(opening.scrim, 0.05);

    // A spring overshooting its target stays within the ends.
    EXPECT_EQ(SettingsGeometry::at(size, 1.02, 1.02).drawer.left(), 0.0);
}

TEST(SettingsLayoutTest, HeaderLeavesRoomForTheTitleBarButtonsOnlyWhenNarrow)
{
    EXPECT_EQ(PageHeaderMetrics::leading(WindowLayout::forWidth(799)), 84.0);
    EXPECT_TRUE(PageHeaderMetrics::showsSidebarButton(WindowLayout::forWidth(799)));
    EXPECT_EQ(PageHeaderMetrics::leading(WindowLayout::forWidth(800)), 20.0);
    EXPECT_FALSE(PageHeaderMetrics::showsSidebarButton(WindowLayout::forWidth(800)));
    EXPECT_EQ(PageHeaderMetrics::leading(WindowLayout{}), 20.0);
    // The title starts past the last button's glyph.
    EXPECT_GT(84.0, TitleBarPlaces::glyphRect(TitleBarPlaces::Button::zoom).right());
}

TEST(SettingsLayoutTest, PageColumnIsCentredAndShrinksWithThePage)
{
    struct Case {
        QRectF area;
        double maxWidth;
        QRectF column;
    };
    for (const Case& c : std::vector<Case>{
             {{0, 0, 1000, 500}, 600, {200, 22, 600, 454}}, // equal margins
             {{0, 40, 648, 500}, 600, {24, 62, 600, 454}}, // just room for it
             {{0, 0, 500, 300}, 600, {24, 22, 452, 254}}, // narrower: shrinks
             {{0, 0, 30, 30}, 600, {15, 22, 0, 0}},
         }) {
        EXPECT_EQ(PageColumnMetrics::column(c.area, c.maxWidth), c.column) << c.area.width();
    }
}

TEST(SettingsLayoutTest, TitleBarButtonsStandAtTheirPlaces)
{
    using Button = TitleBarPlaces::Button;
    EXPECT_EQ(TitleBarPlaces::glyphRect(Button::close), QRectF(20, 20, 12, 12));
    EXPECT_EQ(TitleBarPlaces::glyphRect(Button::minimize), QRectF(40, 20, 12, 12));
    EXPECT_EQ(TitleBarPlaces::glyphRect(Button::zoom), QRectF(60, 20, 12, 12));
    EXPECT_EQ(TitleBarPlaces::glyphRect(Button::close).center().y(), 26.0); // the middle of the 52-high bar
    EXPECT_TRUE(TitleBarPlaces::hit({26, 26}, Button::close));
    EXPECT_FALSE(TitleBarPlaces::hit({36, 26}, Button::close));
    EXPECT_FALSE(TitleBarPlaces::hit({36, 26}, Button::minimize));
}

TEST(SettingsLayoutTest, PressesNearTheEdgesResize)
{
    const QSizeF size(800, 600);
    struct Case {
        QPointF at;
        Qt::Edges edges;
    };
    for (const Case& c : std::vector<Case>{
             {{400, 300}, {}},
             {{0, 300}, Qt::LeftEdge},
             {{4.9, 300}, Qt::LeftEdge},
             {{5, 300}, {}},
             {{799, 300}, Qt::RightEdge},
             {{795, 300}, Qt::RightEdge},
             {{400, 0}, Qt::TopEdge},
             {{400, 599}, Qt::BottomEdge},
             {{2, 2}, Qt::LeftEdge | Qt::TopEdge},
             {{798, 598}, Qt::RightEdge | Qt::BottomEdge},
             {{-1, 300}, {}},
             {{800, 300}, {}},
         }) {
        EXPECT_EQ(resizeEdges(c.at, size, 5.0), c.edges) << c.at.x() << "," << c.at.y();
    }
}

TEST(SettingsLayoutTest, ScreenUnderThePointer)
{
    ScreenLayout layout{
        .screens
        = {{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}, {QRect(1920, 0, 1280, 800), QRect(1920, 0, 1280, 760)}},
        .main = 0,
        .pointer = QPoint(2000, 100),
    };
    EXPECT_EQ(layout.underPointer(), 1u);
    layout.pointer = QPoint(10, 10);
    EXPECT_EQ(layout.underPointer(), 0u);
    layout.pointer = QPoint(-50, -50); // on no screen: the main one
    EXPECT_EQ(layout.underPointer(), 0u);
    layout.main.reset();
    EXPECT_EQ(layout.underPointer(), std::nullopt);
    EXPECT_EQ(ScreenLayout{}.underPointer(), std::nullopt);
}

// The panel stands where the room the panels keep is larger: at the bottom
// only where that is below; a screen that says nothing keeps it at the top.
TEST(SettingsLayoutTest, ThePanelsEdgeIsWhereTheyKeepRoom)
{
    using Edge = ScreenArea::PanelEdge;
    const QRect frame(0, 0, 1920, 1080);
    struct Case {
        const char* what;
        QRect available;
        Edge edge;
    };
    for (const Case& c : std::vector<Case>{
             {"a bar at the top", QRect(0, 32, 1920, 1048), Edge::top},
             {"a panel at the bottom", QRect(0, 0, 1920, 1050), Edge::bottom},
             {"both, the bottom one taller", QRect(0, 24, 1920, 1012), Edge::bottom},
             {"a dock at the left", QRect(64, 0, 1856, 1080), Edge::top},
             {"no room kept", frame, Edge::top},
         }) {
        EXPECT_EQ((ScreenArea{frame, c.available}.panelEdge()), c.edge) << c.what;
    }
    const ScreenLayout second{
        .screens = {{frame, frame}, {QRect(1920, 0, 1280, 800), QRect(1920, 0, 1280, 770)}},
        .main = 1,
        .pointer = {},
    };
    EXPECT_EQ(second.mainPanelEdge(), Edge::bottom);
    EXPECT_EQ(ScreenLayout{}.mainPanelEdge(), Edge::top);
}

TEST(SettingsLayoutTest, AWindowOnAnotherScreenIsCentredOnThePointersShrunkToFit)
{
    const ScreenLayout layout{
        .screens
        = {{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}, {QRect(1920, 0, 1280, 800), QRect(1920, 0, 1280, 760)}},
        .main = 0,
        .pointer = QPoint(2500, 400),
    };
    struct Case {
        QRect frame;
        std::optional<QRect> moved;
    };
    for (const Case& c : std::vector<Case>{
             {{100, 100, 1000, 600}, QRect(1920 + 140, 80, 1000, 600)},
             {{100, 100, 1320, 800}, QRect(1920, 0, 1280, 760)}, // larger than the visible frame
             {{2000, 50, 600, 400}, std::nullopt}, // already there
             {{1800, 100, 600, 400}, std::nullopt}, // mostly there
             {{1500, 100, 600, 400}, QRect(1920 + 340, 180, 600, 400)}, // mostly on the other
             {{-5000, -5000, 600, 400}, QRect(1920 + 340, 180, 600, 400)}, // on no screen
         }) {
        EXPECT_EQ(layout.frameOnPointerScreen(c.frame), c.moved) << c.frame.x() << "," << c.frame.y();
    }
    EXPECT_EQ(ScreenLayout{}.frameOnPointerScreen(QRect(0, 0, 10, 10)), std::nullopt) << "no screen: left alone";
}

TEST(SettingsLayoutTest, TheFrameIsKeptAsText)
{
    EXPECT_EQ(SettingsWindow::frameText(QRect(-20, 35, 1320, 800)), "-20 35 1320 800");
    EXPECT_EQ(SettingsWindow::frameFrom("-20 35 1320 800"), QRect(-20, 35, 1320, 800));
    EXPECT_EQ(SettingsWindow::frameFrom(" 1 2 3 4 "), QRect(1, 2, 3, 4));
    for (const char* broken : {"", "1 2 3", "1 2 3 4 5", "1 2 0 4", "1 2 3 -4", "a b c d", "1.5 2 3 4",
             "99999999999 0 10 10", "{{0, 0}, {10, 10}}"}) {
        EXPECT_EQ(SettingsWindow::frameFrom(broken), std::nullopt) << broken;
    }
}

} // namespace
} // namespace quarn
