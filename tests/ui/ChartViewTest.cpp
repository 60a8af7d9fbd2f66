// The chart's canvas turns presses, drags and clicks into picks, taps and
// moves of rules through the model, and offers each node to assistive
// technology, rule nodes with "Move up" and "Move down".

#include "ui/rules/FlowChartView.h"

#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/RulesPageFixture.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using test::makeRule;

std::vector<std::string> ids(const AppModel& model)
{
    std::vector<std::string> all;
    for (const Rule& rule : model.rules().rules)
        all.push_back(rule.id);
    return all;
}

class ChartViewTest : public test::WidgetTest {
protected:
    ChartViewTest()
        : model(machine.start({makeRule("a", "com.example.mail", test::redBrowser),
            makeRule("b", "com.example.chat", test::firefox), makeRule("c", "com.example.calendar", test::notes),
            makeRule("d", "com.example.notes", Target::safari())}))
        , chart(ui.theme, model)
    {
        chart.setPick([this](const ChartSelection& selection) { picks.push_back(selection); });
        chart.setTapEmpty([this] { ++taps; });
        chart.resize(800, chart.chartHeight());
        chart.show();
    }

    QPoint centreOfRule(int index) const { return chart.chart().rules[index].frame.center().toPoint(); }

    void drag(QPoint to)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(chart.mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
    }

    test::UiTheme ui;
    test::RulesMachine machine;
    AppModel& model;
    FlowChartView chart;
    std::vector<ChartSelection> picks;
    int taps = 0;
};

TEST_F(ChartViewTest, APressPicksTheRuleWithoutMovingIt)
{
    int moved = 0;
    QObject::connect(&model, &AppModel::rulesChanged, &chart, [&moved] { ++moved; });
    const QPoint at = centreOfRule(1);
    test::press(&chart, at);
    EXPECT_EQ(chart.gesture().pressedID(), "b");
    EXPECT_TRUE(chart.chart().rules[1].pressed);
    drag(at + QPoint(3, -3));
    test::release(&chart, at + QPoint(3, -3));
    EXPECT_EQ(picks, std::vector<ChartSelection>{ChartSelection::rule("b")});
    EXPECT_EQ(moved, 0);
    EXPECT_FALSE(chart.gesture().pressedID());
}

TEST_F(ChartViewTest, ADragMovesTheRuleOnceOnRelease)
{
    int moved = 0;
    QObject::connect(&model, &AppModel::rulesChanged, &chart, [&moved] { ++moved; });
    const QPoint at = centreOfRule(0);
    test::press(&chart, at);
    for (int dy : {4, 30, 70, 100}) {
        drag(at + QPoint(0, dy));
        EXPECT_EQ(moved, 0) << "still dragging at " << dy;
    }
    EXPECT_TRUE(chart.chart().rules[0].lifted);
    EXPECT_EQ(chart.chart().rules[0].frame.y(), 44 + 100);
    // The two rules it passes make room.
    EXPECT_EQ(chart.chart().rules[1].frame.y(), 44);
    EXPECT_EQ(chart.chart().rules[2].frame.y(), 110);
    test::release(&chart, at + QPoint(0, 100));
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(ids(model), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_TRUE(picks.empty());
    EXPECT_FALSE(chart.gesture().drag());
}

TEST_F(ChartViewTest, ADragBackToItsRowChangesNothing)
{
    int moved = 0;
    QObject::connect(&model, &AppModel::rulesChanged, &chart, [&moved] { ++moved; });
    const QPoint at = centreOfRule(2);
    test::press(&chart, at);
    drag(at + QPoint(10, 60));
    drag(at + QPoint(0, 20));
    test::release(&chart, at + QPoint(0, 20));
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(picks.empty());
}

TEST_F(ChartViewTest, ClicksPickNodesAndEmptySpaceTaps)
{
    const ChartLayout& layout = chart.chart();
    test::click(&chart, layout.fallback.frame.center().toPoint());
    test::click(&chart, layout.destinationNodes[1].frame.center().toPoint());
    EXPECT_EQ(
        picks, (std::vector<ChartSelection>{ChartSelection::fallback(), ChartSelection::destination(test::firefox)}));
    EXPECT_EQ(taps, 0);

    // Between the columns, over a link, and below the nodes.
    const ChartLink& link = layout.links[0];
    test::click(&chart, ((link.start + link.end) / 2).toPoint());
    test::click(&chart, QPoint(10, 10));
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(picks.size(), 2u);
}

TEST_F(ChartViewTest, AssistiveTechnologyMovesRulesUpAndDown)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_TRUE(face);
    // Four rules, the fallback and four destinations.
    ASSERT_EQ(face->childCount(), 9);
    QAccessibleInterface* first = face->child(0);
    ASSERT_TRUE(first && first->actionInterface());
    EXPECT_EQ(first->text(QAccessible::Name), "Rule 1: Mail, Any link");
    EXPECT_TRUE(first->actionInterface()->actionNames().contains("Move down"));
    EXPECT_FALSE(face->child(4)->actionInterface()->actionNames().contains("Move up"));

    first->actionInterface()->doAction("Move up");
    EXPECT_EQ(ids(model), (std::vector<std::string>{"a", "b", "c", "d"}));
    first->actionInterface()->doAction("Move down");
    EXPECT_EQ(ids(model), (std::vector<std::string>{"b", "a", "c", "d"}));
    face->child(3)->actionInterface()->doAction("Move down");
    EXPECT_EQ(ids(model), (std::vector<std::string>{"b", "a", "c", "d"}));
    face->child(3)->actionInterface()->doAction("Move up");
    EXPECT_EQ(ids(model), (std::vector<std::string>{"b", "a", "d", "c"}));
    // Moving picks nothing; pressing does.
    EXPECT_TRUE(picks.empty());
    face->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picks, std::vector<ChartSelection>{ChartSelection::fallback()});
}

TEST_F(ChartViewTest, FollowsTheModelsRules)
{
    model.updateRule("b", [](Rule& rule) { rule.enabled = false; });
    EXPECT_EQ(chart.chart().links[1].key, "b-off");
    model.deleteRule("a");
    EXPECT_EQ(chart.chart().rules.size(), 3u);
    EXPECT_EQ(chart.chartHeight(), 44 + 66 * 4 - 12 + 20);
}

} // namespace
} // namespace quarn
