#include "ui/rules/FlowChartLayout.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Outcome = ReorderGesture::Outcome;
constexpr double step = 66.0;

std::vector<double> liveRows(const std::optional<ChartDrag>& drag, int rules)
{
    std::vector<double> rows;
    for (int i = 0; i <= rules; ++i)
        rows.push_back(FlowChart::sourceY(i, rules, drag, ChartMetrics{}));
    return rows;
}

TEST(ChartReorderTest, APressThatStaysWithinFourPointsPicks)
{
    ReorderGesture gesture;
    gesture.changed("b", 1, 4, 0, 0, step);
    gesture.changed("b", 1, 4, 3.9, -3.9, step);
    EXPECT_EQ(gesture.pressedID(), "b");
    EXPECT_FALSE(gesture.drag());
    EXPECT_EQ(gesture.ended("b", 1, 4, step), (Outcome{Outcome::Kind::pick, "b", 1}));
    EXPECT_FALSE(gesture.pressedID());
}

TEST(ChartReorderTest, FourPointsEitherWayStartADragThatKeepsGoing)
{
    ReorderGesture sideways;
    sideways.changed("b", 1, 4, 4, 0, step);
    EXPECT_FALSE(sideways.pressedID());
    EXPECT_EQ(sideways.drag(), (ChartDrag{"b", 1, 0}));
    // Back near where it began, it is still a drag and picks nothing.
    sideways.changed("b", 1, 4, 1, 1, step);
    EXPECT_EQ(sideways.drag(), (ChartDrag{"b", 1, 1}));
    EXPECT_EQ(sideways.ended("b", 1, 4, step), Outcome{});
    EXPECT_FALSE(sideways.drag());

    ReorderGesture down;
    down.changed("b", 1, 4, 0, 4, step);
    EXPECT_EQ(down.drag(), (ChartDrag{"b", 1, 4}));
}

TEST(ChartReorderTest, DraggingTheFirstOfFourRulesDownByAHundredPoints)
{
    ReorderGesture gesture;
    gesture.changed("a", 0, 4, 0, 2, step);
    gesture.changed("a", 0, 4, 0, 100, step);
    ASSERT_EQ(gesture.drag(), (ChartDrag{"a", 0, 100}));
    EXPECT_EQ(FlowChart::dropIndex(gesture.drag(), 4, step), 2);
    // The dragged node follows the pointer, the next two rules move up a
    // row, the last rule and the fallback stay.
    EXPECT_EQ(liveRows(gesture.drag(), 4), (std::vector<double>{144, 44, 110, 242, 308}));
    EXPECT_EQ(gesture.ended("a", 0, 4, step), (Outcome{Outcome::Kind::move, "a", 2}));
    EXPECT_EQ(liveRows(gesture.drag(), 4), (std::vector<double>{44, 110, 176, 242, 308}));
}

TEST(ChartReorderTest, HalfARowDropsARowAwayHalfARowLessDoesNot)
{
    const struct {
        int from;
        double dy;
        std::optional<int> to; // none: back in place
    } cases[] = {
        {1, 33, 2},
        {1, -33, 0},
        {1, 32, std::nullopt},
        {1, -32, std::nullopt},
        {1, 98, 2},
        {1, 99, 3},
        {2, -99, 0},
        {0, -500, std::nullopt}, // held at the first row
        {3, 500, std::nullopt}, // held at the last row
        {0, 500, 3},
    };
    for (const auto& c : cases) {
        ReorderGesture gesture;
        const std::string id = "r" + std::to_string(c.from);
        gesture.changed(id, c.from, 4, 0, c.dy, step);
        const Outcome outcome = gesture.ended(id, c.from, 4, step);
        if (c.to)
            EXPECT_EQ(outcome, (Outcome{Outcome::Kind::move, id, *c.to})) << c.from << " by " << c.dy;
        else
            EXPECT_EQ(outcome, Outcome{}) << c.from << " by " << c.dy;
    }
}

TEST(ChartReorderTest, TheDragIsHeldAmongTheRuleRows)
{
    ReorderGesture first;
    first.changed("a", 0, 4, 0, -200, step);
    EXPECT_EQ(first.drag()->dy, 0);
    ReorderGesture last;
    last.changed("d", 3, 4, 0, 400, step);
    EXPECT_EQ(last.drag()->dy, 0);
    ReorderGesture middle;
    middle.changed("b", 1, 4, 0, 400, step);
    EXPECT_EQ(middle.drag()->dy, 132);
    // Moving up, the rules between make room downwards.
    EXPECT_EQ(liveRows(ChartDrag{"c", 2, -66}, 4), (std::vector<double>{44, 176, 110, 242, 308}));
    // A lone rule cannot move at all.
    ReorderGesture lone;
    lone.changed("a", 0, 1, 0, 50, step);
    EXPECT_EQ(lone.drag()->dy, 0);
    EXPECT_EQ(lone.ended("a", 0, 1, step), Outcome{});
}

TEST(ChartReorderTest, MoveUpAndDownStopAtTheEnds)
{
    EXPECT_EQ(FlowChart::moveUpIndex(0), std::nullopt);
    EXPECT_EQ(FlowChart::moveUpIndex(2), 1);
    EXPECT_EQ(FlowChart::moveDownIndex(2, 3), std::nullopt);
    EXPECT_EQ(FlowChart::moveDownIndex(0, 3), 1);
}

} // namespace
} // namespace quarn
