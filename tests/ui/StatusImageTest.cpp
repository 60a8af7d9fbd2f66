#include "ui/menubar/StatusImage.h"

#include "support/WidgetHarness.h"
#include "ui/theme/Symbols.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace quarn {
namespace {

class StatusImageTest : public test::WidgetTest { };

struct Pixels {
    int solid = 0; // opaque pixels
    int tinted = 0; // opaque pixels in the expected tint
    int orange = 0;
};

Pixels countPixels(const QImage& image, const QRect& area, const QColor& tint)
{
    Pixels counted;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 250)
                continue;
            ++counted.solid;
            if (std::abs(pixel.red() - tint.red()) < 8 && std::abs(pixel.green() - tint.green()) < 8
                && std::abs(pixel.blue() - tint.blue()) < 8)
                ++counted.tinted;
            if (pixel.red() > 240 && pixel.green() > 130 && pixel.green() < 175 && pixel.blue() < 30)
                ++counted.orange;
        }
    }
    return counted;
}

TEST_F(StatusImageTest, SizesAndTemplateFollowTheGlyphAndTheProblems)
{
    const double symbolSide = Symbols::side(StatusImage::symbolPointSize);
    const struct {
        MenuBarIcon icon;
        bool problems;
        std::optional<std::string_view> symbol;
        QSizeF size;
    } cases[] = {
        {MenuBarIcon::quarn, false, std::nullopt, QSizeF(16, 16)},
        {MenuBarIcon::quarn, true, std::nullopt, QSizeF(20, 16)},
        {MenuBarIcon::split, false, "arrow.triangle.branch", QSizeF(symbolSide, symbolSide)},
        {MenuBarIcon::split, true, "arrow.triangle.branch", QSizeF(symbolSide + 4, symbolSide)},
        {MenuBarIcon::compass, false, "safari", QSizeF(symbolSide, symbolSide)},
    };
    for (const auto& c : cases) {
        const StatusImage image = StatusImage::make(c.icon, c.problems);
        EXPECT_EQ(image.symbol(), c.symbol) << c.icon.rawValue();
        EXPECT_EQ(image.isTemplate(), !c.problems);
        EXPECT_EQ(image.hasDot(), c.problems);
        EXPECT_EQ(image.size(), c.size) << c.icon.rawValue() << " " << c.problems;
        EXPECT_EQ(image.render(Appearance::light, 2).size(), (c.size * 2).toSize());
    }

    // With the dot: 4 pt wider, at least 16 pt high.
    EXPECT_EQ(StatusImage::badgedSize(QSizeF(14, 14)), QSizeF(18, 16));
    EXPECT_EQ(StatusImage::badgedSize(QSizeF(18, 18)), QSizeF(22, 18));
    EXPECT_EQ(StatusImage::badgedSize(QSizeF(0, 0)), QSizeF(4, 16));
}

TEST_F(StatusImageTest, TheGlyphTakesThePanelsTintAndOnlyProblemsBringTheOrangeDot)
{
    for (const MenuBarIcon icon : {MenuBarIcon(MenuBarIcon::quarn), MenuBarIcon(MenuBarIcon::globe)}) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QColor tint = appearance == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
            EXPECT_EQ(StatusImage::tint(appearance), tint);

            const StatusImage plain = StatusImage::make(icon, false);
            const QImage plainImage = plain.render(appearance);
            const Pixels plainPixels = countPixels(plainImage, plainImage.rect(), tint);
            EXPECT_GT(plainPixels.solid, 10);
            EXPECT_EQ(plainPixels.tinted, plainPixels.solid);

            const StatusImage badged = StatusImage::make(icon, true);
            const QImage image = badged.render(appearance);
            const int glyphWidth = int(badged.glyphSize().width());
            const Pixels glyph = countPixels(image, QRect(0, 0, glyphWidth - 6, image.height()), tint);
            EXPECT_GT(glyph.solid, 10);
            EXPECT_EQ(glyph.tinted, glyph.solid) << icon.rawValue();
            // The dot: 6 pt, 1 pt in from the top and right edges.
            const QColor centre = image.pixelColor(image.width() - 4, 3);
            EXPECT_EQ(centre.rgb(), StatusImage::dotColor(appearance).rgb());
            EXPECT_EQ(image.pixelColor(image.width() - 1, 0).alpha(), 0);
            EXPECT_GT(countPixels(image, QRect(image.width() - 7, 1, 6, 6), tint).orange, 15);
        }
    }
}

TEST_F(StatusImageTest, OnAPanelTheTraysColourComesFirstThenWhatStandsOutFromThePanel)
{
    using Colors = TrayColors::Colors;
    using Look = StatusImage::Look;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor orange(0xFF, 0x80, 0x00);
    const struct {
        Colors panel;
        Appearance fallback;
        Look look;
    } cases[] = {
        // The tray's colour as it is; the dot's shade goes with it.
        {{white, std::nullopt}, Appearance::light, {white, Appearance::dark}},
        {{QColor(0x30, 0x30, 0x30), QColor(Qt::black)}, Appearance::dark,
            {QColor(0x30, 0x30, 0x30), Appearance::light}},
        {{orange, std::nullopt}, Appearance::light, {orange, Appearance::dark}},
        // Else black or white, whichever stands out more from the panel,
        // whatever the desktop's scheme says.
        {{std::nullopt, QColor(0x20, 0x20, 0x20)}, Appearance::light, {white, Appearance::dark}},
        {{std::nullopt, QColor(0xE8, 0xE8, 0xE8)}, Appearance::dark, {black, Appearance::light}},
        {{std::nullopt, QColor(0x77, 0x77, 0x77)}, Appearance::dark, {black, Appearance::light}},
        {{std::nullopt, QColor(0x1D, 0x4E, 0x89)}, Appearance::light, {white, Appearance::dark}},
        // Else the appearance's.
        {{QColor(), std::nullopt}, Appearance::dark, {white, Appearance::dark}},
        {{}, Appearance::light, {black, Appearance::light}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusImage::lookOn(c.panel, c.fallback), c.look)
            << (c.panel.foreground ? c.panel.foreground->name().toStdString() : "-") << " "
            << (c.panel.background ? c.panel.background->name().toStdString() : "-");
    }

    // Drawn in the look: the glyph in its tint, the dot in its appearance's shade.
    const StatusImage badged = StatusImage::make(MenuBarIcon::quarn, true);
    const QImage image = badged.render(Look{orange, Appearance::dark});
    const Pixels glyph = countPixels(image, QRect(0, 0, int(badged.glyphSize().width()) - 6, image.height()), orange);
    EXPECT_GT(glyph.solid, 10);
    EXPECT_EQ(glyph.tinted, glyph.solid);
    EXPECT_EQ(image.pixelColor(image.width() - 4, 3).rgb(), StatusImage::dotColor(Appearance::dark).rgb());
}

TEST_F(StatusImageTest, EveryGlyphOnBothPanels)
{
    // For people to look at: each choice, plain and with the dot, on a light
    // and a dark panel, four pixels a point.
    const auto icons = MenuBarIcon::allCases();
    QImage sheet(int(icons.size()) * 28 * 4, 2 * 2 * 24 * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    for (int row = 0; row < 4; ++row) {
        const Appearance appearance = row < 2 ? Appearance::light : Appearance::dark;
        painter.fillRect(QRect(0, row * 96, sheet.width(), 96),
            appearance == Appearance::dark ? QColor(0x24, 0x24, 0x22) : QColor(0xEC, 0xEB, 0xE6));
        for (std::size_t i = 0; i < icons.size(); ++i) {
            QImage image = StatusImage::make(icons[i], row % 2 == 1).render(appearance, 4);
            image.setDevicePixelRatio(1);
            painter.drawImage(QPointF(double(i) * 112 + 8, row * 96 + 12), image);
        }
    }
    painter.end();
    EXPECT_TRUE(sheet.save(test::screenshotFolder() + QStringLiteral("/StatusImage.png")));
}

} // namespace
} // namespace quarn
