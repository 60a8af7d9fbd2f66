#include "ui/theme/QNPopup.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"

#include <QHBoxLayout>
#include <QMenu>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono_literals;

class QNPopupTest : public test::WidgetTest {
protected:
    test::UiTheme ui;
};

TEST_F(QNPopupTest, CompactPopupHugsItsLabelAtLeastItsWidth)
{
    const struct {
        QNPopupStyle style;
        int minimumWidth;
        int height;
    } cases[] = {
        {{}, 0, 24},
        {{150.0}, 150, 24},
        {{150.0, false, true}, 150, 28},
        {{std::nullopt, false, true}, 0, 28},
    };
    for (const auto& c : cases) {
        QNPopup shortLabel(ui.theme, "On", c.style);
        QNPopup longLabel(ui.theme, "Firefox Developer Edition · Work", c.style);
        EXPECT_GE(shortLabel.sizeHint().width(), c.minimumWidth);
        EXPECT_GT(longLabel.sizeHint().width(), std::max(c.minimumWidth, shortLabel.sizeHint().width()));
        EXPECT_EQ(shortLabel.sizeHint().height(), c.height);
        EXPECT_EQ(shortLabel.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

        // At its own size the whole label shows, clear of the chevron.
        longLabel.resize(longLabel.sizeHint());
        EXPECT_EQ(longLabel.shownText(), "Firefox Developer Edition · Work");
        EXPECT_LE(longLabel.labelRect().right() + 16, longLabel.chevronRect().left());
    }
    // Without a width it is no wider than its label needs.
    QNPopup compact(ui.theme, "On", {});
    EXPECT_LT(compact.sizeHint().width(), 60);
}

TEST_F(QNPopupTest, FieldPopupFillsTheRowAndCutsItsLabelBeforeTheChevron)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* field = new QNPopup(ui.theme, "A very long profile name that cannot fit in the row", {150.0, true});
    layout->addWidget(field);
    row.resize(400, 40);
    row.show();
    EXPECT_EQ(field->width(), 400);
    EXPECT_EQ(field->height(), 28);

    row.resize(160, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->width(), 160) << "a field is not held at a width of its own";
    EXPECT_TRUE(field->shownText().endsWith("…"));
    EXPECT_LE(field->labelRect().right(), field->chevronRect().left() - 16);
    EXPECT_LE(field->chevronRect().right(), field->width() - 8 + 0.01);
    EXPECT_GE(field->chevronRect().left(), 0);
}

TEST_F(QNPopupTest, PressingOpensTheMenuWhoseItemsChoose)
{
    QNPopup popup(ui.theme, "Safari", {});
    QString chosen;
    popup.menu()->addAction("Safari", [&] { chosen = "Safari"; });
    popup.menu()->addAction("Firefox", [&] { chosen = "Firefox"; });
    popup.resize(popup.sizeHint());
    popup.show();

    test::press(&popup, test::centreOf(&popup));
    EXPECT_TRUE(popup.menu()->isVisible());
    popup.menu()->actions().at(1)->trigger();
    popup.menu()->close();
    EXPECT_EQ(chosen, "Firefox");

    test::key(&popup, Qt::Key_Space);
    EXPECT_TRUE(popup.menu()->isVisible());
    popup.menu()->close();
}

TEST_F(QNPopupTest, HoverLightensTheFillAndDarkensTheEdge)
{
    QNPopup popup(ui.theme, "Safari", {});
    popup.resize(popup.sizeHint());
    EXPECT_EQ(popup.look().fill, ui.theme.color(Theme::control));
    EXPECT_EQ(popup.look().edge, ui.theme.color(Theme::border));

    test::hover(&popup);
    ui.advance(50ms);
    EXPECT_NE(popup.look().fill, ui.theme.color(Theme::control));
    ui.advance(50ms);
    EXPECT_EQ(popup.look().fill, ui.theme.color(Theme::controlHover));
    EXPECT_EQ(popup.look().edge, ui.theme.color(Theme::faint));

    test::leave(&popup);
    ui.advance(100ms);
    EXPECT_EQ(popup.look().fill, ui.theme.color(Theme::control));
}

} // namespace
} // namespace quarn
