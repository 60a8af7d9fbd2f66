// The theme's shadows: a blur that fades without steps, whose large shapes
// (drawn from pieces of a small one) look as the whole shape blurred, at
// any scale; and the shadow under a control, which shows only where the
// control itself is on screen, however the control was made, hidden and
// laid out.

#include "ui/theme/Shadow.h"
#include "support/ShadowCheck.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/theme/QNButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace quarn {
namespace {

// `paintShadow` at full strength on a clear image of `size` (logical)
// drawn at `ratio` pixels to the point.
QImage shadowImage(QSize size, const QRectF& shape, double corner, double radius, double ratio = 1.0)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintShadow(painter, shape, corner, 1.0, radius, 0.0);
    return image;
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

class ShadowBlurTest : public test::WidgetTest { };

TEST_F(ShadowBlurTest, FadesOutwardWithoutSteps)
{
    // A wide blur across the right edge of a shape, along its middle row.
    const QImage image = shadowImage({200, 120}, QRectF(40, 30, 100, 60), 8.0, 10.0);
    const int row = 60;
    const int edge = 140;
    EXPECT_EQ(alphaAt(image, 90, row), 255) << "the core is the full colour";
    EXPECT_EQ(alphaAt(image, edge + 20, row), 0) << "nothing past the blur's reach";
    EXPECT_NEAR(alphaAt(image, edge, row), 128, 12) << "half the colour on the shape's edge";
    for (int x = edge - 8; x < edge + 8; ++x) {
        const int here = alphaAt(image, x, row);
        const int next = alphaAt(image, x + 1, row);
        EXPECT_LT(next, here) << "a flat step at x " << x;
        EXPECT_LT(here - next, 32) << "a hard edge at x " << x;
    }
}

// Large shapes are drawn from the blur of a small one; they must look like
// the whole shape blurred at once, at any scale and with no seams.
TEST_F(ShadowBlurTest, LargeShapesMatchTheirWholeBlur)
{
    struct Case {
        const char* name;
        QRectF shape;
        double corner;
        double radius;
        double ratio;
    };
    const std::vector<Case> cases{
        {"small, whole", QRectF(20, 20, 30, 20), 6.0, 8.0, 1.0},
        {"large, pieces", QRectF(30, 24, 260, 140), 10.0, 12.0, 1.0},
        {"large at twice the pixels", QRectF(30, 24, 260, 140), 10.0, 12.0, 2.0},
        {"thin blur", QRectF(10, 10, 120, 40), 6.0, 1.5, 1.0},
    };
    for (const Case& c : cases) {
        const QImage drawn = shadowImage({320, 200}, c.shape, c.corner, c.radius, c.ratio);
        const QSize pixels = (c.shape.size() * c.ratio).toSize();
        const QImage whole = ShadowBlur::mask(pixels, c.corner * c.ratio, c.radius * c.ratio);
        const int pad = ShadowBlur::reach(c.radius * c.ratio);
        const QPoint origin = (c.shape.topLeft() * c.ratio).toPoint() - QPoint(pad, pad);
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x)
                worst
                    = std::max(worst, std::abs(alphaAt(drawn, origin.x() + x, origin.y() + y) - alphaAt(whole, x, y)));
        }
        EXPECT_LE(worst, 2) << c.name;
    }
}

class ShadowUnderTest : public test::WidgetTest {
protected:
    test::UiTheme ui;
};

// A row of buttons made in each of the ways the pages make them, hidden or
// not before the row first shows and after.
TEST_F(ShadowUnderTest, ShowsOnlyUnderAControlOnScreenAndAsLargeAsIt)
{
    struct Case {
        const char* name;
        std::function<void(QWidget& row, QHBoxLayout& layout)> build;
        std::function<void(QWidget& row)> after;
    };
    const auto button = [this](QWidget* parent = nullptr) { return new QNButton(ui.theme, "Check Now", {}, parent); };
    const std::vector<Case> cases{
        {"made without a parent, laid out", [&](QWidget&, QHBoxLayout& layout) { layout.addWidget(button()); }, {}},
        {"made without a parent, hidden before its first layout",
            [&](QWidget&, QHBoxLayout& layout) {
                QNButton* made = button();
                layout.addWidget(made);
                made->setVisible(false);
            },
            {}},
        {"hidden before its first layout, shown later",
            [&](QWidget&, QHBoxLayout& layout) {
                QNButton* made = button();
                layout.addWidget(made);
                made->setVisible(false);
            },
            [](QWidget& row) { row.findChild<QNButton*>()->setVisible(true); }},
        {"hidden while still without a parent",
            [&](QWidget&, QHBoxLayout& layout) {
                QNButton* made = button();
                made->setVisible(false);
                layout.addWidget(made);
            },
            {}},
        {"made in its parent, hidden before it shows",
            [&](QWidget& row, QHBoxLayout& layout) {
                QNButton* made = button(&row);
                layout.addWidget(made);
                made->hide();
            },
            {}},
        {"made in its parent and never laid out", [&](QWidget& row, QHBoxLayout&) { button(&row); }, {}},
        {"shown, then hidden", [&](QWidget&, QHBoxLayout& layout) { layout.addWidget(button()); },
            [](QWidget& row) { row.findChild<QNButton*>()->hide(); }},
    };
    for (const Case& c : cases) {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        layout->addStretch(1);
        c.build(row, *layout);
        row.resize(400, 60);
        row.show();
        QApplication::processEvents();
        if (c.after) {
            c.after(row);
            QApplication::processEvents();
        }
        EXPECT_TRUE(test::shadowsFollowTheirCasters(row)) << c.name;
    }
}

} // namespace
} // namespace quarn
