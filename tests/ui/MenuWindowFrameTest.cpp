#include "ui/menubar/MenuWindowFrame.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(MenuWindowFrameTest, TheWindowOpensOnTheFarSideOfTheIconFromItsScreensEdgeAndStaysOnTheScreen)
{
    const QSize size(320, 400);
    // A screen 1440 by 900 with a panel 28 high along the top, and one to
    // its right, 1920 by 1080, with a panel 40 high along its bottom.
    const ScreenLayout screens{.screens
        = {{QRect(0, 0, 1440, 900), QRect(0, 28, 1440, 872)}, {QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040)}},
        .main = 0,
        .pointer = {100, 100}};
    const struct {
        const char* what;
        QRect icon;
        QPoint pointer;
        QPoint expected;
    } cases[] = {
        {"top panel: under the icon, centred", QRect(700, 3, 22, 22), {}, {551, 29}},
        {"top panel, icon at the right edge", QRect(1410, 3, 22, 22), {}, {1120, 29}},
        {"top panel, icon at the left edge", QRect(4, 3, 22, 22), {}, {0, 29}},
        {"bottom panel: above the icon", QRect(2000, 1049, 22, 22), {}, {1851, 640}},
        {"bottom panel, icon at the right edge", QRect(3330, 1049, 22, 22), {}, {3040, 640}},
        {"no place told: at the pointer on the top panel", QRect(), {900, 10}, {740, 28}},
        {"no place told: at the pointer on the bottom panel", QRect(), {2500, 1060}, {2340, 640}},
    };
    for (const auto& c : cases) {
        ScreenLayout layout = screens;
        layout.pointer = c.pointer;
        EXPECT_EQ(MenuWindowFrame::topLeft(size, c.icon, layout), c.expected) << c.what;
    }
}

// A StatusNotifier host gives the place of the click; with none told and
// the pointer's place not known either (the pointer is over the desktop's
// own panel under Xwayland), the window stands in the middle of the main
// screen's usable area.
TEST(MenuWindowFrameTest, TheClickThePanelPlacesItAtOrTheMiddleOfTheMainScreen)
{
    using Anchor = MenuWindowFrame::Anchor;
    const QSize size(320, 400);
    // GNOME's top bar, 32 high, on a 1920 by 1080 screen, beside a second screen.
    ScreenLayout screens{
        .screens = {{QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)},
            {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}},
        .main = 0,
        .pointer = {2500, 500},
    };
    const struct {
        const char* what;
        QRect icon;
        bool pointerKnown;
        MenuWindowFrame::Placement expected;
    } cases[] = {
        {"a click on the top bar: under the bar, kept on the screen", QRect(1849, 15, 1, 1), false,
            {{1600, 32}, Anchor::icon}},
        {"a click in the middle of the top bar", QRect(960, 15, 1, 1), false, {{800, 32}, Anchor::icon}},
        {"nothing told, the pointer known", QRect(), true, {{2340, 505}, Anchor::pointer}},
        {"nothing told, the pointer not known", QRect(), false, {{800, 32 + (1048 - 400) / 2}, Anchor::centre}},
    };
    for (const auto& c : cases) {
        screens.pointerKnown = c.pointerKnown;
        EXPECT_EQ(MenuWindowFrame::place(size, c.icon, screens), c.expected) << c.what;
    }
}

TEST(MenuWindowFrameTest, AWindowTallerThanTheScreenStartsAtItsTopAndNoScreenLeavesItUnderTheIcon)
{
    const ScreenLayout small{.screens = {{QRect(0, 0, 800, 300), QRect(0, 0, 800, 300)}}, .main = 0, .pointer = {}};
    EXPECT_EQ(MenuWindowFrame::topLeft(QSize(320, 500), QRect(400, 280, 20, 20), small), QPoint(250, 0));
    EXPECT_EQ(MenuWindowFrame::topLeft(QSize(320, 500), QRect(400, 0, 20, 20), ScreenLayout{}), QPoint(250, 24));
}

} // namespace
} // namespace quarn
