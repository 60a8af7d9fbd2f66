// How the rule inspector's parts come and go: the pairing of a list's old
// and new items, and a part fading (and scaling, and folding its slot) in
// and out on the virtual clock, going only once it has faded.

#include "ui/rules/InspectorMotion.h"
#include "ui/rules/Reveal.h"

#include "support/UiTheme.h"
#include "support/WidgetHarness.h"

#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <chrono>

namespace quarn {
namespace {

using namespace std::chrono_literals;

TEST(InspectorMotionTest, ListItemsStayComeOrGoInTheOrderShown)
{
    using Keys = std::vector<std::string>;
    const auto none = std::nullopt;
    struct Case {
        const char* name;
        Keys before;
        Keys after;
        std::vector<ListChange> items;
    };
    const std::vector<Case> cases{
        {"nothing", {}, {}, {}},
        {"one added at the end", {"a", "b"}, {"a", "b", "c"}, {{0, 0}, {1, 1}, {none, 2}}},
        {"one removed stays where it was", {"a", "b", "c"}, {"a", "c"}, {{0, 0}, {1, none}, {2, 1}}},
        {"the first replaced", {"a"}, {"b"}, {{0, none}, {none, 0}}},
        {"a panel moving to another app", {"app x", "profiles x", "app y"}, {"app x", "app y", "profiles y"},
            {{0, 0}, {1, none}, {2, 1}, {none, 2}}},
        {"equal keys pair in turn", {"a", "a"}, {"a"}, {{0, 0}, {1, none}}},
        {"both equal keys go", {"a", "b", "a"}, {"b"}, {{0, none}, {1, 0}, {2, none}}},
        {"reordered", {"a", "b"}, {"b", "a"}, {{1, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listChanges(c.before, c.after), c.items);
    }
}

TEST(InspectorMotionTest, ChangesRunInTheirAnimationAndNoneOutside)
{
    ChangeAnimation changes;
    std::optional<Animation> inner;
    std::optional<Animation> outer;
    changes.run(InspectorMotion::editSpring(), [&] {
        changes.run(InspectorMotion::targetEase(), [&] { inner = changes.current(); });
        outer = changes.current();
    });
    EXPECT_EQ(inner, InspectorMotion::targetEase());
    EXPECT_EQ(outer, InspectorMotion::editSpring());
    EXPECT_EQ(changes.current(), std::nullopt);
}

class RevealTest : public test::WidgetTest {
protected:
    // A frame drawn `step` later.
    void after(std::chrono::milliseconds step, QWidget& root)
    {
        ui.advance(step);
        test::drawFrame(root);
    }

    static FadeEffect* effectOf(QWidget& widget) { return qobject_cast<FadeEffect*>(widget.graphicsEffect()); }

    test::UiTheme ui;
};

TEST_F(RevealTest, ASlotFoldsWithItsFadeAndHidesOnlyOnceFaded)
{
    auto* content = new QWidget;
    content->setFixedHeight(40);
    Reveal slot(ui.theme.clock(), content);
    slot.resize(200, 40);
    slot.show();
    int gone = 0;
    QObject::connect(slot.presence(), &Presence::gone, [&gone] { ++gone; });

    slot.setShown(false, Animation::easeInOut(0.28));
    EXPECT_EQ(slot.heightForWidth(200), 40);
    EXPECT_TRUE(slot.isVisible());
    after(140ms, slot);
    ASSERT_NE(effectOf(slot), nullptr);
    EXPECT_NEAR(effectOf(slot)->opacity(), 0.5, 1e-3);
    EXPECT_EQ(slot.heightForWidth(200), 20);
    EXPECT_TRUE(slot.isVisible());
    EXPECT_EQ(gone, 0);
    after(140ms, slot);
    EXPECT_FALSE(slot.isVisible());
    EXPECT_EQ(slot.heightForWidth(200), 0);
    EXPECT_EQ(gone, 1);
    after(16ms, slot);
    EXPECT_EQ(gone, 1);

    // Back from nothing; at rest it draws without an effect.
    slot.setShown(true, Animation::easeInOut(0.28));
    EXPECT_TRUE(slot.isVisible());
    EXPECT_EQ(slot.heightForWidth(200), 0);
    after(280ms, slot);
    EXPECT_EQ(slot.heightForWidth(200), 40);
    EXPECT_EQ(slot.graphicsEffect(), nullptr);

    // Without an animation it goes at once.
    slot.setShown(false, std::nullopt);
    EXPECT_FALSE(slot.isVisible());
    EXPECT_EQ(gone, 2);
}

// Half folded, the slot is half as high, but what it holds is drawn whole
// (faded) rather than cut at the slot's edge.
TEST_F(RevealTest, WhatAFoldingSlotHoldsIsDrawnWhole)
{
    QWidget column;
    column.resize(200, 100);
    auto* content = new QWidget;
    content->setFixedHeight(40);
    content->setAutoFillBackground(true);
    QPalette red = content->palette();
    red.setColor(QPalette::Window, Qt::red);
    content->setPalette(red);
    auto* slot = new Reveal(ui.theme.clock(), content, &column);
    slot->setGeometry(0, 0, 200, 40);
    column.show();

    slot->setShown(false, Animation::linear(0.2));
    after(100ms, column);
    slot->resize(200, slot->heightForWidth(200));
    ASSERT_EQ(slot->height(), 20);
    QImage drawn(column.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    column.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y : {10, 30}) {
        const QColor seen = drawn.pixelColor(100, y);
        EXPECT_NEAR(seen.alphaF(), 0.5, 0.05) << "at y " << y;
        EXPECT_EQ(seen.red(), 255) << "at y " << y;
    }
    EXPECT_EQ(drawn.pixelColor(100, 50).alpha(), 0) << "nothing past what it holds";
}

TEST_F(RevealTest, AChipGrowsFromItsSmallScaleAsItFadesIn)
{
    QWidget chip;
    chip.resize(60, 22);
    chip.show();
    auto* presence = new Presence(ui.theme.clock(), &chip, InspectorMotion::chipScale);
    presence->enter(InspectorMotion::valueChange());
    ASSERT_NE(effectOf(chip), nullptr);
    EXPECT_EQ(effectOf(chip)->opacity(), 0.0);
    EXPECT_DOUBLE_EQ(effectOf(chip)->scale(), 0.8);
    after(75ms, chip);
    // An ease-out is past half way at half its time.
    EXPECT_GT(effectOf(chip)->opacity(), 0.5);
    EXPECT_LT(effectOf(chip)->opacity(), 1.0);
    EXPECT_GT(effectOf(chip)->scale(), 0.9);
    EXPECT_LT(effectOf(chip)->scale(), 1.0);
    after(75ms, chip);
    EXPECT_EQ(chip.graphicsEffect(), nullptr);
    EXPECT_EQ(presence->scale(), 1.0);

    // A motion turned round half way goes back from where it is.
    presence->setShown(false, InspectorMotion::valueChange());
    after(75ms, chip);
    const double halfGone = presence->opacity();
    presence->setShown(true, InspectorMotion::valueChange());
    EXPECT_DOUBLE_EQ(presence->opacity(), halfGone);
    after(150ms, chip);
    EXPECT_TRUE(chip.isVisible());
    EXPECT_EQ(presence->opacity(), 1.0);
}

} // namespace
} // namespace quarn
