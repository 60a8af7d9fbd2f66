#include "ui/theme/Theme.h"
#include "support/UiTheme.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ThemeTest, PaletteColoursFollowTheAppearance)
{
    EXPECT_EQ(Theme::card.resolve(Appearance::light), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(Theme::card.resolve(Appearance::dark), QColor(0x26, 0x26, 0x24));

    EXPECT_NEAR(Theme::wash.resolve(Appearance::light).alphaF(), 0.045, 1e-4);
    EXPECT_NEAR(Theme::wash.resolve(Appearance::dark).alphaF(), 0.06, 1e-4);
    EXPECT_EQ(Theme::wash.resolve(Appearance::dark).rgb(), QColor(Qt::white).rgb());
    for (const DynamicColor& both : {Theme::divider, Theme::hairline})
        EXPECT_EQ(both.resolve(Appearance::light).alphaF(), both.resolve(Appearance::dark).alphaF());

    // Faint is secondary with its two values swapped.
    EXPECT_EQ(Theme::faint.light, Theme::secondary.dark);
    EXPECT_EQ(Theme::faint.dark, Theme::secondary.light);
    EXPECT_EQ(Theme::danger.resolve(Appearance::light), Theme::danger.resolve(Appearance::dark));
}

TEST(ThemeTest, BlendingFromClearKeepsTheColour)
{
    const QColor white(Qt::white);
    const QColor half = blend(QColor(0, 0, 0, 0), white, 0.5);
    EXPECT_EQ(half.rgb(), white.rgb()); // not grey on the way
    EXPECT_NEAR(half.alphaF(), 0.5, 1e-3);
    EXPECT_EQ(blend(QColor(Qt::red), QColor(Qt::blue), 0.0), QColor(Qt::red));
    EXPECT_EQ(blend(QColor(Qt::red), QColor(Qt::blue), 1.0), QColor(Qt::blue));
}

TEST(ThemeTest, AccentColoursFollowTheStoredText)
{
    test::UiTheme ui;
    EXPECT_EQ(ui.theme.accentColors(), Accent("Blue").colors()); // unset reads as Blue

    ui.accent.set("Teal");
    EXPECT_EQ(ui.theme.accentColors(), Accent("Teal").colors());
    EXPECT_EQ(ui.theme.accentColors(), Accent("Teal").colors());
    ui.accent.set("Blue");
    EXPECT_EQ(ui.theme.accentColors(), Accent("Blue").colors());
    ui.accent.set("#C0FFEE");
    EXPECT_EQ(ui.theme.accentColors().base, (DynamicColor{0xC0FFEE, mix(0xC0FFEE, 0xFFFFFF, 0.15)}));
}

TEST(ThemeTest, ReportsAccentAndAppearanceChanges)
{
    test::UiTheme ui;
    int changes = 0;
    QObject::connect(&ui.theme, &Theme::changed, [&] { ++changes; });

    ui.accent.set("Pink");
    EXPECT_EQ(changes, 1);

    ui.theme.setAppearance(Appearance::dark);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(ui.theme.color(Theme::ink), Theme::ink.resolve(Appearance::dark));
    ui.theme.setAppearance(Appearance::dark);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace quarn
