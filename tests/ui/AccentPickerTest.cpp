/*
 * Tests AccentPicker against a FakeDefaults store and the theme from UiTheme. The tests cover
 * which swatch counts as selected for each stored "accent" text, the swatches' accessible names
 * and tooltips, clicks writing a swatch name back to the store, and the hover growth animation
 * driven by ui.advance. The picker follows later changes to the store, so a test can move the
 * selection by setting defaults.
 */
#include "ui/theme/AccentPicker.h"
#include "support/FakeDefaults.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono_literals;

// Swatch positions in the picker's order, as the tests below index them.
constexpr std::size_t blue = 0;
constexpr std::size_t teal = 6;
constexpr std::size_t graphite = 7;

class AccentPickerTest : public test::WidgetTest {
protected:
    std::optional<std::string> stored() const { return defaults.text("accent"); }
    QString accessibleName(AccentPicker& picker, std::size_t index) const
    {
        // The selected swatch's accessible name carries a ", selected" suffix, so reading the name
        // shows both its label and the selection.
        return QAccessible::queryAccessibleInterface(picker.swatches().at(index))->text(QAccessible::Name);
    }

    test::UiTheme ui;
    test::FakeDefaults defaults;
};

TEST_F(AccentPickerTest, SelectedSwatchFollowsTheParsedAccent)
{
    // Only an exact, case-sensitive swatch name selects that swatch, so "teal" does not. Missing,
    // empty or malformed text selects blue, index 0. A well-formed hex colour, even the short
    // "#fff", is a custom accent and selects nothing.
    const struct {
        std::optional<std::string> raw;
        std::optional<std::size_t> selected;
    } cases[] = {
        {std::nullopt, blue},
        {"", blue},
        {"Teal", teal},
        {"Graphite", graphite},
        {"teal", blue},
        {"#", blue},
        {"#zz", blue},
        {"#2A78D6", std::nullopt},
        {"#fff", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccentPicker::selectedIndex(c.raw), c.selected) << c.raw.value_or("(none)");
}

TEST_F(AccentPickerTest, SwatchesAreNamedAndTheSelectedOneSaysSo)
{
    AccentPicker picker(ui.theme, defaults);
    ASSERT_EQ(picker.swatches().size(), 8u);
    EXPECT_EQ(picker.selected(), blue);
    EXPECT_EQ(accessibleName(picker, blue), "Blue, selected");
    EXPECT_EQ(accessibleName(picker, teal), "Teal");
    EXPECT_EQ(picker.swatches().at(teal)->toolTip(), "Teal");

    // A choice made elsewhere moves the selection.
    defaults.set("accent", "Graphite");
    EXPECT_EQ(accessibleName(picker, blue), "Blue");
    EXPECT_EQ(accessibleName(picker, graphite), "Graphite, selected");

    // A custom colour clears the selection, so no swatch's name may keep the suffix.
    defaults.set("accent", "#2A78D6");
    EXPECT_EQ(picker.selected(), std::nullopt);
    for (std::size_t index = 0; index < picker.swatches().size(); ++index)
        EXPECT_FALSE(accessibleName(picker, index).endsWith(", selected")) << index;
}

TEST_F(AccentPickerTest, ClickingASwatchStoresItsName)
{
    // Starting from a custom colour makes any click that stores a name visible in stored().
    defaults.set("accent", "#2A78D6");
    AccentPicker picker(ui.theme, defaults);
    picker.resize(picker.sizeHint());
    picker.show();
    QAbstractButton* swatch = picker.swatches().at(teal);

    // Outside the circle, in the swatch's corner, is no click.
    test::click(swatch, QPoint(1, 1));
    EXPECT_EQ(stored(), "#2A78D6");

    test::click(swatch);
    EXPECT_EQ(stored(), "Teal");
    EXPECT_EQ(picker.selected(), teal);
    EXPECT_EQ(accessibleName(picker, teal), "Teal, selected");

    // The selected swatch again changes nothing.
    test::click(swatch);
    EXPECT_EQ(stored(), "Teal");
    EXPECT_EQ(accessibleName(picker, teal), "Teal, selected");
}

TEST_F(AccentPickerTest, HoveredSwatchSpringsLargerAndBack)
{
    AccentPicker picker(ui.theme, defaults);
    picker.resize(picker.sizeHint());
    picker.show();
    QAbstractButton* swatch = picker.swatches().at(teal);
    SwatchHover* hover = picker.swatchHover(teal);

    // ui.advance steps the theme's animation clock, so the spring is sampled at exact times.
    test::hover(swatch);
    EXPECT_TRUE(hover->hover());
    ui.advance(80ms);
    // After 80 ms the swatch is still growing. After a further second the spring has settled at
    // 1.12, and the other swatches stay at 1.0.
    EXPECT_GT(hover->scale(), 1.0);
    ui.advance(1s);
    EXPECT_NEAR(hover->scale(), 1.12, 1e-6);
    EXPECT_DOUBLE_EQ(picker.swatchHover(blue)->scale(), 1.0);

    test::leave(swatch);
    ui.advance(1s);
    EXPECT_NEAR(hover->scale(), 1.0, 1e-6);

    // The room left around a swatch for its growth is not part of it.
    test::hover(swatch, QPoint(0, 0));
    EXPECT_FALSE(hover->hover());
}

} // namespace
} // namespace quarn
