// The chart's canvas turns presses, drags and clicks into picks, taps and
// moves of rules through the model, and offers each node to assistive
// technology, rule nodes with "Move up" and "Move down".

#include "ui/rules/FlowChartView.h"

#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/RulesPageFixture.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

namespace quarn {
namespace {

using namespace std::chrono_literals;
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
    test::release(&chart, at + QPoint(0, 104));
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

// Counts that send the system browser's links to a browser it stood for
// before bring that browser's node in, and take it away again.
TEST_F(ChartViewTest, CountsOfTheSystemBrowsersEarlierLinksAddTheirBrowser)
{
    const std::size_t before = chart.chart().destinations.size();
    FlowChartView::Values values;
    values.counts = {{"d", 3}, {LinkCounts::openedKey("d", "org.example.earlier"), 2}};
    chart.setValues(values);
    ASSERT_EQ(chart.chart().destinations.size(), before + 1);
    EXPECT_EQ(chart.chart().destinations.back(), (Target{"org.example.earlier", std::nullopt}));
    EXPECT_EQ(chart.chart().links.back().key, "d@org.example.earlier");
    values.counts = {{"d", 3}};
    chart.setValues(values);
    EXPECT_EQ(chart.chart().destinations.size(), before);
}

// Sixty rules over five sources and four destinations, some off, in a
// short scroll area scrolled to the middle of the chart, where the links of
// most rules pass through the part in view.
class LongChartTest : public test::WidgetTest {
protected:
    static std::vector<Rule> sixtyRules()
    {
        const std::vector<std::string> sources{
            "com.example.mail", "com.example.chat", "com.example.calendar", "com.example.notes", "*"};
        const std::vector<Target> targets{test::redBrowser, test::firefox, test::notes, Target::safari()};
        std::vector<Rule> rules;
        for (int i = 0; i < 60; ++i) {
            rules.push_back(makeRule("r" + std::to_string(i), sources[std::size_t(i) % sources.size()],
                targets[std::size_t(i * 3) % targets.size()],
                Match::domains({"site" + std::to_string(i) + ".example.com"}), i % 13 != 5));
        }
        return rules;
    }

    static std::map<std::string, std::int64_t> counts()
    {
        std::map<std::string, std::int64_t> counts{{"fallback", 12}};
        for (int i = 0; i < 60; i += 3)
            counts["r" + std::to_string(i)] = (i * 7) % 31;
        return counts;
    }

    struct View {
        View(test::UiTheme& ui, AppModel& model, const FlowChartView::Values& values)
            : chart(new FlowChartView(ui.theme, model))
        {
            chart->setValues(values);
            area.setWidget(chart);
            area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area.resize(830, 320);
            chart->resize(800, chart->chartHeight());
            area.show();
            area.verticalScrollBar()->setValue(chart->chartHeight() / 2);
        }

        // What the chart shows in the scroll area, drawn as the screen would.
        QImage shot() const { return chart->grab(chart->visibleRegion().boundingRect()).toImage(); }

        QPoint centreOfRule(int index) const { return chart->chart().rules[index].frame.center().toPoint(); }
        // The first rule wholly in view.
        int firstRuleInView() const
        {
            const QRect visible = chart->visibleRegion().boundingRect();
            for (const RuleNode& node : chart->chart().rules) {
                if (node.frame.top() >= visible.top())
                    return node.index;
            }
            return 0;
        }

        QScrollArea area;
        FlowChartView* chart;
    };

    LongChartTest()
        : model(machine.start(sixtyRules(), Target::safari(), counts()))
    {
        values.counts = counts();
    }

    test::UiTheme ui;
    test::RulesMachine machine;
    AppModel& model;
    FlowChartView::Values values;
};

TEST_F(LongChartTest, ValuesRestyleTheChartAndMotionLaysNothingOut)
{
    View view(ui, model, values);
    FlowChartView& chart = *view.chart;
    const int layouts = chart.layoutPasses();
    const int styles = chart.stylePasses();
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ui.advance(16ms);
            view.shot();
        }
    };

    // A search and a selection restyle the chart; the fades that follow
    // are drawn, not laid out.
    values.query = "site3";
    chart.setValues(values);
    values.selection = ChartSelection::destination(test::firefox);
    chart.setValues(values);
    frames(30);
    EXPECT_EQ(chart.layoutPasses(), layouts);
    EXPECT_EQ(chart.stylePasses(), styles + 2);

    // Neither does a drag until the release moves the rule.
    const int first = view.firstRuleInView();
    const QPoint at = view.centreOfRule(first);
    test::press(&chart, at);
    for (int dy = 8; dy <= 104; dy += 8) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(0, dy)), QPointF(chart.mapToGlobal(at)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        frames(1);
    }
    EXPECT_EQ(chart.layoutPasses(), layouts);
    EXPECT_EQ(chart.stylePasses(), styles + 2);
    test::release(&chart, at + QPoint(0, 104));
    EXPECT_EQ(model.rules().rules[std::size_t(first + 2)].id, "r" + std::to_string(first));
    EXPECT_EQ(chart.layoutPasses(), layouts + 1);
    frames(30);
    EXPECT_EQ(chart.layoutPasses(), layouts + 1);
}

TEST_F(LongChartTest, OnlyWhatIsInViewIsDrawnAndLinksThatKeepStillAreDrawnOnce)
{
    View view(ui, model, values);
    FlowChartView& chart = *view.chart;
    view.shot();
    // About five rows are in view, and the destinations: not sixty rules.
    EXPECT_LE(chart.lastPaint().nodes, 12);
    EXPECT_GT(chart.lastPaint().pictures, 0);
    EXPECT_GT(chart.lastPaint().links, 40);

    view.shot();
    EXPECT_EQ(chart.lastPaint().pictures, 0);
    EXPECT_EQ(chart.lastPaint().links, 0);

    // A drag draws the links of the rules in view again, not those of the
    // rules far from it.
    const QPoint at = view.centreOfRule(view.firstRuleInView());
    test::press(&chart, at);
    for (int dy = 8; dy <= 40; dy += 8) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(0, dy)), QPointF(chart.mapToGlobal(at)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        ui.advance(16ms);
        view.shot();
        EXPECT_LE(chart.lastPaint().links, 15) << dy;
    }
}

// Whatever changes, the chart drawn from what it kept looks as one drawn
// afresh: no node or link shows what it showed before.
TEST_F(LongChartTest, WhatTheChartKeepsBetweenFramesNeverShowsWhatChanged)
{
    View view(ui, model, values);
    view.shot();
    const std::string far = "r" + std::to_string(view.firstRuleInView() / 2);
    const std::string near = "r" + std::to_string(view.firstRuleInView() + 1);
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"search", [&] { values.query = "site4"; }},
        {"selection", [&] { values.selection = ChartSelection::destination(test::notes); }},
        {"counts",
            [&] {
                values.counts = {{"r0", 50}, {near, 20}, {far, 3}};
            }},
        {"a rule in view turned off", [&] { model.updateRule(near, [](Rule& rule) { rule.enabled = false; }); }},
        {"a rule out of view opens elsewhere",
            [&] { model.updateRule(far, [](Rule& rule) {
                      rule.open = Target{"com.example.chat", std::nullopt};
                  }); }},
        {"a rule renamed",
            [&] { model.updateRule(near, [](Rule& rule) { rule.match = Match::domains({"renamed.example.org"}); }); }},
        {"dark", [&] { ui.theme.setAppearance(Appearance::dark); }},
        {"not counting", [&] { values.counting = false; }},
    };
    for (const auto& c : changes) {
        c.change();
        view.chart->setValues(values);
        view.shot();
        view.chart->finishPictures();
        ui.advance(2s);
        const QImage kept = view.shot();
        View fresh(ui, model, values);
        EXPECT_TRUE(kept == fresh.shot()) << c.name;
    }

    // Scrolled a little at a time, the picture is drawn a strip at a time.
    QScrollBar* bar = view.area.verticalScrollBar();
    for (const int step : {30, 45, -120, 20, 300, -7}) {
        bar->setValue(bar->value() + step);
        const QImage kept = view.shot();
        View fresh(ui, model, values);
        fresh.area.verticalScrollBar()->setValue(bar->value());
        EXPECT_TRUE(kept == fresh.shot()) << "scrolled by " << step;
    }
}

// A search only changes how the links look: the paint that follows a
// keystroke strokes none of them and shows them as they were until their
// new picture, drawn away from the main thread, is ready; then it fades into
// the picture a fresh chart draws, and its frames only mix the two. A
// picture overtaken by the next keystroke is never shown.
TEST_F(LongChartTest, ASearchFadesIntoLinksDrawnAwayFromThePaint)
{
    View view(ui, model, values);
    const QImage before = view.shot();

    for (const char* query : {"site4", "site5"}) {
        values.query = query;
        view.chart->setValues(values);
        // Nothing has moved yet: the links are those from before the search.
        EXPECT_TRUE(view.shot() == before) << query;
        EXPECT_EQ(view.chart->lastPaint().links, 0) << query;
        EXPECT_GT(view.chart->lastPaint().deferred, 0) << query;
        EXPECT_TRUE(view.chart->picturesPending()) << query;
    }
    view.chart->finishPictures();
    EXPECT_FALSE(view.chart->picturesPending());

    ui.advance(60ms);
    view.shot();
    EXPECT_EQ(view.chart->lastPaint().links, 0);
    EXPECT_EQ(view.chart->lastPaint().pictures, 0);

    ui.advance(2s);
    View fresh(ui, model, values);
    EXPECT_TRUE(view.shot() == fresh.shot());
}

} // namespace
} // namespace quarn
