// The Rules page's wiring: what it selects when it comes on screen and on
// focus requests, New rule, the error banner, the header's search and count
// range, and where the inspector stands in each width class.

#include "ui/rules/RulesPage.h"

#include "support/ShadowCheck.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/RulesPageFixture.h"
#include "ui/rules/FallbackInspector.h"
#include "ui/rules/FlowChartView.h"
#include "ui/rules/Inspector.h"
#include "ui/rules/RuleInspector.h"
#include "ui/rules/RulesHeader.h"
#include "ui/settings/PageChrome.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/SmallControls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <chrono>

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::makeRule;

const WindowLayout wide{true, false};
const WindowLayout medium{false, false};
const WindowLayout narrow{false, true};

std::vector<Rule> threeRules()
{
    return {makeRule("a", "com.example.mail", test::redBrowser, Match::domains({"docs.example.com"})),
        makeRule("b", "com.example.chat", test::firefox), makeRule("c", "*", test::notes)};
}

class RulesPageTest : public test::WidgetTest {
protected:
    // The page in a window of its own, in `layout`, on screen.
    RulesPage& show(WindowLayout layout = wide, QSize size = {1000, 640})
    {
        environment.setLayout(layout);
        page = std::make_unique<RulesPage>(ui.theme, *machine.model, &environment);
        page->resize(size);
        page->show();
        return *page;
    }

    // Lets the page's springs finish.
    void settle()
    {
        ui.advance(2s);
        page->relayout();
    }

    QAction* menuItem(const QString& text) const
    {
        for (QAction* action : page->rangeMenu()->popup()->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    test::UiTheme ui;
    test::RulesMachine machine;
    SettingsChrome chrome;
    WindowEnvironment environment{chrome};
    std::unique_ptr<RulesPage> page;
};

TEST_F(RulesPageTest, ComesOnScreenWithTheFirstRuleOrTheFallback)
{
    machine.start({});
    show();
    EXPECT_EQ(page->state().selection, ChartSelection::fallback());
    EXPECT_FALSE(page->state().detailOpen);
    EXPECT_TRUE(page->inspectorColumn()->isVisible());
    EXPECT_EQ(page->inspectorColumn()->title(), "Fallback");
    EXPECT_FALSE(page->inspectorOverlay()->isVisible());

    machine.model->replaceRules(RulesFile{1, Target::safari(), true, threeRules()});
    show(medium, {900, 640});
    EXPECT_EQ(page->state().selection, ChartSelection::rule("a"));
    EXPECT_TRUE(page->chart()->chart().rules[0].selected);
    settle();
    EXPECT_FALSE(page->inspectorOverlay()->isVisible());
}

// Opening the page builds what it shows, once: the inspector of the rule
// it opens on and none for an overlay out of sight, and the chart laid out
// at the width it is drawn at, not at each width it passed through.
TEST_F(RulesPageTest, ComesOnScreenMakingOnlyWhatItShows)
{
    machine.start(test::RulesMachine::twelveRules());
    show(wide, {1240, 640});
    test::drawFrame(*page);
    EXPECT_TRUE(page->findChildren<FallbackInspector*>().isEmpty());
    const auto made = page->findChildren<RuleInspector*>();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.front()->parentWidget(), page->inspectorColumn());
    EXPECT_EQ(page->chart()->layoutPasses(), 1);

    // Asked for, the overlay catches up with the page.
    EXPECT_EQ(page->inspectorOverlay()->title(), "Rule 1");
}

TEST_F(RulesPageTest, FocusRequestsSelectTheirRuleAndOpenTheOverlay)
{
    std::vector<Rule> rules = test::RulesMachine::twelveRules();
    machine.start(rules);
    // Made before the page exists: taken when it comes on screen.
    machine.model->setFocusRuleID("r3");
    show(medium, {900, 400});
    EXPECT_EQ(page->state().selection, ChartSelection::rule("r3"));
    EXPECT_TRUE(page->state().detailOpen);
    EXPECT_FALSE(machine.model->focusRuleID());

    // Made while it is shown: taken at once, and the rule is scrolled to.
    std::vector<ChartSelection> told;
    QObject::connect(page.get(), &RulesPage::selectionChanged, page.get(),
        [&told](const ChartSelection& selection) { told.push_back(selection); });
    page->closeInspector();
    EXPECT_EQ(page->chartScroll()->verticalScrollBar()->value(), 0);
    machine.model->setFocusRuleID("r12");
    EXPECT_EQ(page->state().selection, ChartSelection::rule("r12"));
    EXPECT_TRUE(page->state().detailOpen);
    EXPECT_FALSE(machine.model->focusRuleID());
    EXPECT_EQ(told, std::vector<ChartSelection>{ChartSelection::rule("r12")});
    EXPECT_GT(page->chartScroll()->verticalScrollBar()->value(), 0);
    settle();
    EXPECT_TRUE(page->inspectorOverlay()->isVisible());
    EXPECT_EQ(page->inspectorOverlay()->title(), "Rule 12");

    // Away from the screen, a request waits.
    page->hide();
    machine.model->setFocusRuleID("r1");
    EXPECT_EQ(page->state().selection, ChartSelection::rule("r12"));
    page->show();
    EXPECT_EQ(page->state().selection, ChartSelection::rule("r1"));
}

TEST_F(RulesPageTest, NewRuleAddsARuleAndSelectsIt)
{
    machine.start(threeRules());
    show(narrow, {700, 600});
    test::click(page->newRuleButton());
    const auto& rules = machine.model->rules().rules;
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules.back().from, Rule::anyApp);
    EXPECT_EQ(page->state().selection, ChartSelection::rule(rules.back().id));
    EXPECT_TRUE(page->state().detailOpen);
    settle();
    EXPECT_TRUE(page->inspectorOverlay()->isVisible());
    EXPECT_EQ(page->inspectorOverlay()->width(), page->width());

    // The overlay's close button closes it through the window's close
    // action, and keeps the selection; the column has none.
    EXPECT_EQ(page->inspectorColumn()->closeButton(), nullptr);
    ASSERT_TRUE(environment.closeInspector());
    test::click(page->inspectorOverlay()->closeButton());
    EXPECT_FALSE(page->state().detailOpen);
    settle();
    EXPECT_FALSE(page->inspectorOverlay()->isVisible());
    EXPECT_EQ(page->state().selection, ChartSelection::rule(rules.back().id));
}

TEST_F(RulesPageTest, TheBannerShowsWhileRulesJsonHasAnError)
{
    machine.start(threeRules());
    show();
    EXPECT_TRUE(page->errorBanner()->isHidden());
    machine.harness.writeRules("{\n  \"version\": 1,\n  \"rules\": [,]\n}\n");
    machine.model->reloadRules();
    EXPECT_FALSE(page->errorBanner()->isHidden());
    EXPECT_TRUE(page->errorBanner()->text().startsWith("rules.json: line 3, "))
        << page->errorBanner()->text().toStdString();
    // The chart goes on with the last good rules; New rule is refused but selects its id.
    EXPECT_EQ(page->chart()->chart().rules.size(), 3u);
    page->newRule();
    EXPECT_EQ(machine.model->rules().rules.size(), 3u);
    EXPECT_EQ(page->state().selection->kind, ChartSelection::Kind::rule);

    machine.harness.writeRules("{\"version\": 1, \"rules\": []}");
    machine.model->reloadRules();
    EXPECT_TRUE(page->errorBanner()->isHidden());
}

TEST_F(RulesPageTest, TheSearchReachesTheChartTrimmedAndLowerCase)
{
    machine.start(threeRules());
    show();
    page->searchField()->field()->setText("  DOCS\t");
    EXPECT_EQ(page->state().query, "  DOCS\t");
    EXPECT_EQ(page->chart()->values().query, "docs");
    EXPECT_FALSE(page->chart()->chart().rules[0].dim);
    EXPECT_TRUE(page->chart()->chart().rules[1].dim);
    EXPECT_TRUE(page->chart()->chart().fallback.dim);
    page->searchField()->field()->setText("   ");
    EXPECT_EQ(page->chart()->values().query, "");
}

TEST_F(RulesPageTest, TheRangeMenuChoosesThePeriodWhileLinksAreCounted)
{
    machine.start(threeRules(), Target::safari(), {{"a", 5}, {"fallback", 2}});
    show(narrow, {760, 600});
    EXPECT_TRUE(page->showsRangeMenu());
    EXPECT_EQ(page->rangeMenu()->title(), "Last 7 days");
    EXPECT_FALSE(menuItem("Last 7 days")->icon().isNull());
    EXPECT_TRUE(menuItem("Today")->icon().isNull());
    EXPECT_EQ(page->chart()->values().counts, (LinkCounts::Table{{"a", 5}, {"fallback", 2}}));
    EXPECT_EQ(page->searchField()->width(), 150);

    menuItem("Last 30 days")->trigger();
    EXPECT_EQ(page->state().range, CountRange::month());
    EXPECT_EQ(page->rangeMenu()->title(), "Last 30 days");
    EXPECT_EQ(page->periodCaption(), "in the last 30 days");

    machine.harness.defaults.set("countLinks", false);
    EXPECT_FALSE(page->showsRangeMenu());
    EXPECT_FALSE(page->chart()->values().counting);
    EXPECT_TRUE(page->chart()->values().counts.empty());
    EXPECT_TRUE(page->counts().empty());
}

TEST_F(RulesPageTest, TheCustomRangePopoverAppliesOrCancels)
{
    machine.start(threeRules());
    show();
    const Date now = machine.harness.clock.now();
    const Calendar calendar = Calendar::current();

    menuItem("Custom range…")->trigger();
    ASSERT_TRUE(page->rangePicker());
    EXPECT_TRUE(page->state().customOpen);
    RangePickerPopup* picker = page->rangePicker();
    EXPECT_EQ(picker->state().start(), calendar.addingDays(-6, now).value());
    EXPECT_EQ(picker->state().end(), now);
    test::key(picker, Qt::Key_Escape);
    EXPECT_FALSE(page->rangePicker());
    EXPECT_FALSE(page->state().customOpen);
    EXPECT_EQ(page->state().range, CountRange::week());

    menuItem("Custom range…")->trigger();
    test::click(page->rangePicker()->showButton());
    EXPECT_FALSE(page->state().customOpen);
    EXPECT_EQ(page->state().range, CountRange::custom(calendar.addingDays(-6, now).value(), now));
    EXPECT_NE(page->rangeMenu()->title(), "Last 7 days");
    EXPECT_FALSE(menuItem("Custom range…")->icon().isNull());
    EXPECT_TRUE(menuItem("Last 7 days")->icon().isNull());

    // Opened again, it shows the range's days; a new start day is kept by Return.
    menuItem("Custom range…")->trigger();
    picker = page->rangePicker();
    EXPECT_EQ(picker->state().start(), page->state().range.start);
    const QDate earliest = picker->fromCalendar()->minimumDate();
    picker->fromCalendar()->setSelectedDate(earliest);
    test::key(picker, Qt::Key_Return);
    EXPECT_EQ(
        calendar.day(page->state().range.start), (CalendarDay{earliest.year(), earliest.month(), earliest.day()}));
    EXPECT_EQ(daysBetween(page->state().range.start, now, calendar), 29);
}

// Built while links are not counted, the range menu is hidden before the
// page first shows, and the inspector's match editor is made in its parent.
TEST_F(RulesPageTest, NoShadowLiesWhereNoControlIs)
{
    machine.harness.defaults.set("countLinks", false);
    machine.start(threeRules());
    show();
    settle();
    QApplication::processEvents();
    ASSERT_TRUE(page->inspectorColumn()->isVisible());
    EXPECT_TRUE(test::shadowsFollowTheirCasters(*page));

    machine.harness.defaults.set("countLinks", true);
    QApplication::processEvents();
    EXPECT_TRUE(page->showsRangeMenu());
    EXPECT_TRUE(test::shadowsFollowTheirCasters(*page));
}

// Once a day is clicked the calendar has the keyboard; Return and Escape
// still answer for the popover.
TEST_F(RulesPageTest, ReturnAndEscapeWorkAfterADayIsClicked)
{
    machine.start(threeRules());
    show();
    const Date now = machine.harness.clock.now();
    const Calendar calendar = Calendar::current();
    const CalendarDay weekAgo = calendar.day(calendar.addingDays(-7, now).value());

    // Clicks the day before the one From shows.
    const auto clickDayBefore = [this] {
        auto* days = page->rangePicker()->fromCalendar()->findChild<QTableView*>();
        EXPECT_NE(days, nullptr);
        const QModelIndex shown = days->currentIndex();
        const QModelIndex before = shown.column() > 0
            ? shown.sibling(shown.row(), shown.column() - 1)
            : shown.sibling(shown.row() - 1, days->model()->columnCount() - 1);
        test::click(days->viewport(), days->visualRect(before).center());
        return days;
    };

    menuItem("Custom range…")->trigger();
    QTableView* days = clickDayBefore();
    EXPECT_EQ(calendar.day(page->rangePicker()->state().start()), weekAgo);
    test::key(days, Qt::Key_Escape);
    EXPECT_FALSE(page->rangePicker());
    EXPECT_FALSE(page->state().customOpen);
    EXPECT_EQ(page->state().range, CountRange::week());

    menuItem("Custom range…")->trigger();
    days = clickDayBefore();
    test::key(days, Qt::Key_Return);
    EXPECT_FALSE(page->rangePicker());
    EXPECT_FALSE(page->state().customOpen);
    ASSERT_TRUE(page->state().range.isCustom());
    EXPECT_EQ(calendar.day(page->state().range.start), weekAgo);
}

// Translucent, the popover's shadow lies around its card: a click there is
// a click outside it.
TEST_F(RulesPageTest, AClickOnThePopoversShadowClosesItLikeCancel)
{
    auto* popover = new RangePickerPopup(ui.theme, RangePickerState(machine.harness.clock.now(), Calendar::current()));
    popover->setTranslucent(true);
    popover->show();
    popover->adjustSize();
    int applied = 0;
    bool closed = false;
    QObject::connect(popover, &RangePickerPopup::applied, [&applied] { ++applied; });
    QObject::connect(popover, &RangePickerPopup::closed, [&closed] { closed = true; });
    const QRect card = popover->cardRect().toAlignedRect();
    ASSERT_TRUE(QRect(popover->rect()).contains(card.adjusted(-8, -8, 8, 8)));
    test::click(popover, card.center());
    EXPECT_FALSE(closed);
    test::click(popover, card.bottomLeft() + QPoint(card.width() / 2, 6));
    EXPECT_TRUE(closed);
    EXPECT_EQ(applied, 0);
}

TEST_F(RulesPageTest, TheInspectorStandsBesideTheChartOrOverIt)
{
    machine.start(threeRules());
    show(wide, {1000, 640});
    // Wide: a pick shows in the column; a tap on empty space changes nothing.
    test::click(page->chart(), page->chart()->chart().rules[1].frame.center().toPoint());
    EXPECT_EQ(page->state().selection, ChartSelection::rule("b"));
    EXPECT_EQ(page->inspectorColumn()->title(), "Rule 2");
    EXPECT_EQ(page->inspectorColumn()->width(), 360);
    test::click(page->chart(), QPoint(4, 4));
    EXPECT_TRUE(page->state().detailOpen);

    // Narrower: the same selection shows in the overlay, at most 360 wide.
    environment.setLayout(medium);
    settle();
    EXPECT_FALSE(page->inspectorColumn()->isVisible());
    EXPECT_TRUE(page->inspectorOverlay()->isVisible());
    EXPECT_EQ(page->inspectorOverlay()->width(), 360);
    EXPECT_EQ(page->inspectorOverlay()->geometry().right() + 1, page->width());
    EXPECT_EQ(page->inspectorOverlay()->title(), "Rule 2");

    // A tap on empty chart space closes it and keeps the selection.
    test::click(page->chart(), QPoint(4, 4));
    EXPECT_FALSE(page->state().detailOpen);
    EXPECT_EQ(page->state().selection, ChartSelection::rule("b"));
    settle();
    EXPECT_FALSE(page->inspectorOverlay()->isVisible());

    // Wide again: the column, with the same selection.
    environment.setLayout(wide);
    settle();
    EXPECT_TRUE(page->inspectorColumn()->isVisible());
    EXPECT_EQ(page->inspectorColumn()->title(), "Rule 2");

    // The inspector moving the selection leaves the overlay closed.
    environment.setLayout(narrow);
    page->inspectorSelect(ChartSelection::destination(test::firefox));
    EXPECT_FALSE(page->state().detailOpen);
    EXPECT_EQ(page->inspectorOverlay()->title(), "Firefox");
}

TEST_F(RulesPageTest, TheSubtitleShowsInTheWideLayoutOnly)
{
    machine.start({});
    show(wide);
    EXPECT_TRUE(page->header()->subLabel()->isVisible());
    EXPECT_EQ(page->searchField()->width(), 180);
    environment.setLayout(medium);
    EXPECT_FALSE(page->header()->subLabel()->isVisible());
    EXPECT_EQ(page->searchField()->width(), 180);
}

} // namespace
} // namespace quarn
