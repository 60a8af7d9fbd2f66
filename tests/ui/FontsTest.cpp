/*
 * Checks the theme's font helpers against Qt. The family is "Inter" when it is installed and some
 * non-empty family otherwise. Sizes are set in pixels and the weight is kept. Advance and elided
 * text match a fresh QFontMetricsF for each font and text, asked twice.
 */
#include "ui/theme/Fonts.h"
#include "support/WidgetHarness.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace quarn {
namespace {

class FontsTest : public test::WidgetTest { };

TEST_F(FontsTest, InterWhenInstalledAtSizesInPixels)
{
    if (QFontDatabase::families().contains("Inter")) {
        EXPECT_EQ(Fonts::family(), "Inter");
    } else {
        EXPECT_FALSE(Fonts::family().isEmpty());
    }

    const QFont font = Fonts::system(13, QFont::DemiBold);
    // QFontInfo reads the font as resolved, so 13 must come back as pixels, not as points scaled
    // by the screen.
    EXPECT_EQ(QFontInfo(font).pixelSize(), 13);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(QFontInfo(Fonts::system(11)).pixelSize(), 11);
}

// Texts measured again come from what was kept, each with its own font:
// the same text in another size, weight or letter spacing is measured anew.
TEST_F(FontsTest, MeasuresAsQtDoesForEachFontAndText)
{
    QFont spaced = Fonts::system(13);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    const QString longText = QString("www.example.com/a/path/that/runs/on/") + QString(40, QChar(0x00e9));
    for (int round = 0; round < 2; ++round) {
        for (const QFont& font : {Fonts::system(11), Fonts::system(13), Fonts::system(13, QFont::Bold), spaced}) {
            for (const QString& text : {QString("Open"), QString("Ctrl+C"), longText, QString()}) {
                const QFontMetricsF metrics(font);
                EXPECT_DOUBLE_EQ(Fonts::advance(font, text), metrics.horizontalAdvance(text)) << text.toStdString();
                // A zero, a narrow and a wide width each compare the elided text, the empty text
                // included.
                for (const double width : {0.0, 30.0, 1000.0})
                    EXPECT_EQ(Fonts::elided(font, text, width), metrics.elidedText(text, Qt::ElideRight, width));
            }
        }
    }
    // Size and letter spacing must each change the advance, so a result kept for one font never
    // serves another.
    EXPECT_LT(Fonts::advance(Fonts::system(11), "Open"), Fonts::advance(Fonts::system(13), "Open"));
    EXPECT_LT(Fonts::advance(Fonts::system(13), "Open"), Fonts::advance(spaced, "Open"));
}

} // namespace
} // namespace quarn
