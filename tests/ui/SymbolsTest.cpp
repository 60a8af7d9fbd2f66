#include "ui/theme/Symbols.h"
#include "support/WidgetHarness.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

class SymbolsTest : public test::WidgetTest { };

// Every symbol the views name.
const char* const usedNames[]
    = {"arrow.branch", "arrow.clockwise", "arrow.down", "arrow.right", "arrow.triangle.branch", "arrow.up",
        "arrow.up.right", "battery.75percent", "calendar", "checkmark", "checkmark.circle.fill", "checkmark.shield",
        "chevron.down", "chevron.right", "chevron.up.chevron.down", "circle.fill", "command", "cursorarrow",
        "exclamationmark", "exclamationmark.triangle", "exclamationmark.triangle.fill", "globe", "line.3.horizontal",
        "link", "magnifyingglass", "menubar.rectangle", "play.fill", "plus", "plus.square.on.square", "safari",
        "shield", "shuffle", "sidebar.left", "signpost.right", "slider.horizontal.3", "trash", "wifi", "xmark"};

int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

TEST_F(SymbolsTest, EveryUsedNameDrawsSomething)
{
    for (const char* name : usedNames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Symbols::isKnown(name));
        const QImage image = Symbols::pixmap(name, 13, Qt::black).toImage();
        EXPECT_GT(opaquePixels(image), 10);
    }
}

TEST_F(SymbolsTest, IconFilesComeFromTheInstalledTheme)
{
    for (const Symbols::Entry& entry : Symbols::table()) {
        if (entry.icon.empty())
            continue;
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_FALSE(Symbols::iconPath(entry.name).isEmpty()) << "is adwaita-icon-theme installed?";
    }
}

TEST_F(SymbolsTest, SymbolsTakeTheColourAsked)
{
    const QColor tint(0x2A, 0x78, 0xD6);
    for (const char* name : {"checkmark", "chevron.up.chevron.down"}) {
        SCOPED_TRACE(name);
        const QImage image = Symbols::pixmap(name, 16, tint).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                if (pixel.alpha() == 255) {
                    EXPECT_EQ(pixel.rgb(), tint.rgb());
                }
            }
        }
    }
}

TEST_F(SymbolsTest, UnknownNamesDrawNothing)
{
    EXPECT_FALSE(Symbols::isKnown("no.such.symbol"));
    EXPECT_EQ(opaquePixels(Symbols::pixmap("no.such.symbol", 13, Qt::black).toImage()), 0);
}

} // namespace
} // namespace quarn
