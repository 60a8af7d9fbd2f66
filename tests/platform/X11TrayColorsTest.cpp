#include "platform/linux/x11/X11TrayColors.h"
#include "support/FakeTray.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/X11Fixture.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono_literals;

// A panel across the bottom of the 320 × 240 screen.
const QRect panel(0, 200, 320, 40);
const QRect icon(10, 209, 22, 22);
const QColor dark(0x20, 0x20, 0x20);
const QColor light(0xE8, 0xE8, 0xE8);

class X11TrayColorsTest : public test::X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        tray = std::make_unique<test::FakeTray>(display->name(), panel, dark);
        ASSERT_TRUE(tray->isConnected());
    }

    // Waits for the next announcement of a change, at most `bound`.
    bool nextChange(X11TrayColors& colors, std::chrono::milliseconds bound = 5s)
    {
        bool changed = false;
        const auto connection = QObject::connect(&colors, &TrayColors::changed, [&] { changed = true; });
        const bool arrived = test::processEventsUntil([&] { return changed; }, bound);
        QObject::disconnect(connection);
        return arrived;
    }

    std::unique_ptr<test::FakeTray> tray;
};

TEST_F(X11TrayColorsTest, TakesTheTraysOwnColourForItsIconsAndFollowsIt)
{
    X11TrayColors colors;
    ASSERT_TRUE(colors.isWatching());
    EXPECT_EQ(colors.colors({}), TrayColors::Colors{}); // no tray yet

    // A tray that starts is seen; one that gives no colours leaves them unknown.
    tray->start();
    ASSERT_TRUE(nextChange(colors));
    EXPECT_EQ(colors.colors({}).foreground, std::nullopt);

    const struct {
        std::optional<QColor> given;
        std::optional<QColor> read;
    } steps[] = {
        {QColor(0xFF, 0x80, 0x00), QColor(0xFF, 0x80, 0x00)},
        {QColor(Qt::white), QColor(Qt::white)},
        {std::nullopt, std::nullopt}, // taken away
        {QColor(0x10, 0x20, 0x30), QColor(0x10, 0x20, 0x30)},
    };
    for (const auto& step : steps) {
        tray->setColors(step.given);
        ASSERT_TRUE(test::processEventsUntil([&] { return colors.colors({}).foreground == step.read; }))
            << (step.read ? step.read->name().toStdString() : "none");
    }

    // The tray going away, and a new one, are announced as they happen.
    tray->stop();
    ASSERT_TRUE(nextChange(colors));
    EXPECT_EQ(colors.colors({}).foreground, std::nullopt);
    tray->start();
    tray->setColors(QColor(Qt::black));
    ASSERT_TRUE(nextChange(colors));
    ASSERT_TRUE(test::processEventsUntil([&] { return colors.colors({}).foreground == QColor(Qt::black); }));
}

TEST_F(X11TrayColorsTest, ReadsThePanelUnderTheIconAndLooksAgainWhileTheTrayGivesNoColours)
{
    X11TrayColors colors(100ms);
    // The icon's own strokes, a third of its square, do not count.
    tray->paint(dark, QRect(icon.x() + 4, icon.y() + 4, 12, 12), Qt::white);
    EXPECT_EQ(colors.colors(icon).background, dark);
    // Only the part on the screen is read; off it nothing can be.
    EXPECT_EQ(colors.colors(QRect(300, 220, 40, 40)).background, dark);
    EXPECT_EQ(colors.colors(QRect(400, 300, 22, 22)).background, std::nullopt);
    EXPECT_EQ(colors.colors({}).background, std::nullopt);

    // A panel repaints without telling anyone: while a tray runs that gives
    // no colours, changes are announced now and then, so the new colour is seen.
    tray->start();
    ASSERT_TRUE(nextChange(colors));
    tray->paint(light, QRect(icon.x() + 4, icon.y() + 4, 12, 12), Qt::black);
    ASSERT_TRUE(nextChange(colors));
    EXPECT_EQ(colors.colors(icon).background, light);

    // A tray that gives its colours tells of their changes itself.
    tray->setColors(QColor(Qt::white));
    ASSERT_TRUE(test::processEventsUntil([&] { return colors.colors({}).foreground.has_value(); }));
    test::processEventsUntil([] { return false; }, 300ms); // what was under way
    EXPECT_FALSE(nextChange(colors, 500ms));
}

TEST(X11TrayColorsPanelTest, ThePanelsColourIsTheOneMostPixelsShow)
{
    EXPECT_EQ(X11TrayColors::panelColor({}), std::nullopt);
    EXPECT_EQ(X11TrayColors::panelColor({0x202020}), dark);
    // Strokes lighter and darker than the panel, and a coloured dot.
    EXPECT_EQ(X11TrayColors::panelColor({0xFFFFFF, 0x202020, 0x000000, 0x202020, 0xFF9F0A, 0x202020, 0x202020}), dark);
}

TEST(X11TrayColorsWithoutDisplayTest, TellsNothing)
{
    test::coreApplication();
    test::ThrowawayMachine machine;
    for (const auto& display : {std::optional<std::string>(), std::optional<std::string>(":97")}) {
        machine.setEnv("DISPLAY", display);
        X11TrayColors colors;
        EXPECT_FALSE(colors.isWatching());
        EXPECT_EQ(colors.colors(icon), TrayColors::Colors{});
    }
}

} // namespace
} // namespace quarn
