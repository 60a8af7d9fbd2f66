/*
 * Checks that MenuBarGlyph::layout turns each menu-bar icon choice and point size into a symbol
 * name, a drawing point size and a box, and that every symbol a choice names is one the theme
 * knows. It also checks that the MenuBarGlyph widget sizes itself to that box, really puts ink on
 * screen, and follows a later setIcon.
 */
#include "ui/menubar/MenuBarGlyph.h"

#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/theme/Symbols.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

class MenuBarGlyphTest : public test::WidgetTest { };

TEST_F(MenuBarGlyphTest, EachChoiceDrawsItsSymbolOrTheProgramsOwnGlyph)
{
    using Layout = MenuBarGlyph::Layout;
    // Each case pairs an icon and size with the layout it must give. The quarn glyph has no symbol
    // and a box two points larger than the size (16 gives 18, 11 gives 13). The dot draws at 0.55
    // of the size (16 × 0.55 = 8.8), and its box comes from Symbols::side of that.
    const struct {
        MenuBarIcon icon;
        double size;
        Layout layout;
    } cases[] = {
        {MenuBarIcon::quarn, 16, {std::nullopt, 16, QSizeF(18, 18)}},
        {MenuBarIcon::quarn, 11, {std::nullopt, 11, QSizeF(13, 13)}},
        {MenuBarIcon::dot, 16, {"circle.fill", 16 * 0.55, QSizeF(Symbols::side(8.8), Symbols::side(8.8))}},
        {MenuBarIcon::compass, 14, {"safari", 14, QSizeF(Symbols::side(14), Symbols::side(14))}},
        {MenuBarIcon::arrows, 14, {"shuffle", 14, QSizeF(Symbols::side(14), Symbols::side(14))}},
    };
    for (const auto& c : cases) {
        const Layout layout = MenuBarGlyph::layout(c.icon, c.size);
        EXPECT_EQ(layout.symbol, c.layout.symbol) << c.icon.rawValue();
        EXPECT_DOUBLE_EQ(layout.pointSize, c.layout.pointSize) << c.icon.rawValue();
        EXPECT_EQ(layout.box, c.layout.box) << c.icon.rawValue();
    }
    // Every symbol the choices name is one the theme draws.
    for (const MenuBarIcon icon : MenuBarIcon::allCases()) {
        // Choices without a symbol name, such as quarn, draw the program's own glyph and are
        // skipped here.
        if (const auto symbol = icon.symbolName()) {
            EXPECT_TRUE(Symbols::isKnown(*symbol)) << *symbol;
        }
    }
}

TEST_F(MenuBarGlyphTest, TheWidgetIsAsLargeAsItsGlyphAndPaintsIt)
{
    test::UiTheme ui(Appearance::dark);
    MenuBarGlyph glyph(ui.theme, MenuBarIcon::quarn, 16, QFont::Medium);
    EXPECT_EQ(glyph.sizeHint(), QSize(18, 18));
    glyph.resize(glyph.sizeHint());
    const QImage drawn = glyph.grab().toImage();
    // Pixels with alpha above 200 count as inked, so more than ten of them means the glyph painted
    // something rather than leaving the widget transparent.
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            inked += drawn.pixelColor(x, y).alpha() > 200 ? 1 : 0;
    }
    EXPECT_GT(inked, 10);

    glyph.setIcon(MenuBarIcon::dot);
    // After setIcon the size hint follows the new layout, with the dot's fractional box width
    // rounded up to whole pixels.
    EXPECT_EQ(glyph.sizeHint().width(), int(std::ceil(Symbols::side(8.8))));
    test::saveScreenshot(&glyph, "MenuBarGlyph-dot");
}

} // namespace
} // namespace quarn
