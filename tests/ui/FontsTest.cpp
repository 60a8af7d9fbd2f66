#include "ui/theme/Fonts.h"
#include "support/WidgetHarness.h"

#include <QFontDatabase>
#include <QFontInfo>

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
    EXPECT_EQ(QFontInfo(font).pixelSize(), 13);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(QFontInfo(Fonts::system(11)).pixelSize(), 11);
}

} // namespace
} // namespace quarn
