#include "ui/rules/RulesPageState.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quarn {
namespace {

using namespace std::chrono;
using Place = RulesPageState::InspectorPlace;

const WindowLayout wide{true, false};
const WindowLayout medium{false, false};
const WindowLayout narrow{false, true};

Rule rule(std::string id)
{
    return {std::move(id), "*", Match::any(), Target::safari(), true, true, false};
}

TEST(RulesPageStateTest, StartsOnTheWeekWithNothingSelected)
{
    const RulesPageState state;
    EXPECT_EQ(state.range, CountRange::week());
    EXPECT_FALSE(state.selection);
    EXPECT_FALSE(state.detailOpen);
    EXPECT_FALSE(state.customOpen);
    EXPECT_EQ(state.chartAreaHeight, 600);
    EXPECT_EQ(state.inspectorSelection(), ChartSelection::fallback());
}

TEST(RulesPageStateTest, ComingOnScreenSelectsTheFocusTheFirstRuleOrTheFallback)
{
    RulesPageState empty;
    EXPECT_FALSE(empty.applyFocus(std::nullopt, {}));
    EXPECT_EQ(empty.selection, ChartSelection::fallback());
    EXPECT_FALSE(empty.detailOpen);

    RulesPageState first;
    EXPECT_FALSE(first.applyFocus(std::nullopt, {rule("a"), rule("b")}));
    EXPECT_EQ(first.selection, ChartSelection::rule("a"));
    EXPECT_FALSE(first.detailOpen);

    // A focus request selects its rule and opens the overlay; the caller then clears it.
    RulesPageState focused;
    EXPECT_TRUE(focused.applyFocus("b", {rule("a"), rule("b")}));
    EXPECT_EQ(focused.selection, ChartSelection::rule("b"));
    EXPECT_TRUE(focused.detailOpen);

    // Shown again with a selection, nothing changes.
    focused.inspectorSelect(ChartSelection::destination(Target::safari()));
    EXPECT_FALSE(focused.applyFocus(std::nullopt, {rule("a")}));
    EXPECT_EQ(focused.selection, ChartSelection::destination(Target::safari()));
}

TEST(RulesPageStateTest, PicksOpenTheOverlayTapsAndCloseShutIt)
{
    for (const WindowLayout layout : {wide, medium, narrow}) {
        RulesPageState state;
        state.layout = layout;
        state.select(ChartSelection::rule("a"));
        EXPECT_TRUE(state.detailOpen);
        EXPECT_EQ(state.inspectorPlace(), layout.wide ? Place::column : Place::overlay);

        // A tap on empty chart space closes the overlay, except in the wide layout.
        state.tapEmpty();
        EXPECT_EQ(state.detailOpen, layout.wide);
        EXPECT_EQ(state.selection, ChartSelection::rule("a"));

        state.select(ChartSelection::fallback());
        state.closeInspector();
        EXPECT_FALSE(state.detailOpen);
        EXPECT_EQ(state.selection, ChartSelection::fallback());
        EXPECT_EQ(state.inspectorPlace(), layout.wide ? Place::column : Place::none);

        // The inspector moving the selection leaves the overlay as it is.
        state.inspectorSelect(ChartSelection::rule("b"));
        EXPECT_FALSE(state.detailOpen);
        EXPECT_EQ(state.selection, ChartSelection::rule("b"));
    }
}

TEST(RulesPageStateTest, APickInTheWideLayoutShowsTheOverlayOnceNarrower)
{
    RulesPageState state;
    state.layout = wide;
    state.select(ChartSelection::destination(Target::safari()));
    state.layout = medium;
    EXPECT_EQ(state.inspectorPlace(), Place::overlay);
    EXPECT_EQ(state.overlayWidth(1000), 360);
    EXPECT_EQ(state.overlayWidth(300), 300);
    state.closeInspector();
    state.layout = wide;
    EXPECT_EQ(state.inspectorPlace(), Place::column);
    EXPECT_EQ(state.inspectorSelection(), ChartSelection::destination(Target::safari()));
    state.layout = narrow;
    state.select(ChartSelection::fallback());
    EXPECT_EQ(state.overlayWidth(700), 700);
}

TEST(RulesPageStateTest, FocusRequestsWhileShownSelectAndOpen)
{
    RulesPageState state;
    state.applyFocus(std::nullopt, {rule("a"), rule("b")});
    EXPECT_FALSE(state.focusChanged(std::nullopt));
    EXPECT_EQ(state.selection, ChartSelection::rule("a"));
    EXPECT_TRUE(state.focusChanged("b"));
    EXPECT_EQ(state.selection, ChartSelection::rule("b"));
    EXPECT_TRUE(state.detailOpen);
}

TEST(RulesPageStateTest, TheChartSearchesTrimmedLowerCaseText)
{
    const struct {
        const char* typed;
        const char* query;
    } cases[] = {
        {"", ""},
        {"   \t ", ""},
        {"  GitHub\t", "github"},
        {"Mail App", "mail app"},
        {"ÄRGER", "ärger"},
        // Only spaces and tabs are cut.
        {"\nx\n", "\nx\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RulesPageState::chartQuery(c.typed), c.query) << c.typed;
}

TEST(RulesPageStateTest, TheHeaderFollowsTheWidthClass)
{
    RulesPageState state;
    EXPECT_EQ(state.searchFieldWidth(), 180);
    EXPECT_TRUE(state.showsSubtitle());
    state.layout = medium;
    EXPECT_EQ(state.searchFieldWidth(), 180);
    EXPECT_FALSE(state.showsSubtitle());
    state.layout = narrow;
    EXPECT_EQ(state.searchFieldWidth(), 150);
}

TEST(RulesPageStateTest, CountsAreTotalledOnlyWhileCounting)
{
    const Calendar utc = Calendar::named("UTC").value();
    const Date now = Date(sys_days(year(2026) / 3 / 10) + hours(12));
    LinkCounts counts;
    counts.days["2026-03-10"] = {{"a", 2}};
    counts.days["2026-03-03"] = {{"a", 5}};
    RulesPageState state;
    EXPECT_EQ(state.totals(counts, true, now, utc), (LinkCounts::Table{{"a", 2}}));
    state.range = CountRange::month();
    EXPECT_EQ(state.totals(counts, true, now, utc), (LinkCounts::Table{{"a", 7}}));
    EXPECT_TRUE(state.totals(counts, false, now, utc).empty());
}

class RangePickerStateTest : public ::testing::Test {
protected:
    const Calendar utc = Calendar::named("UTC").value();
    const Date now = Date(sys_days(year(2026) / 3 / 10) + hours(15) + minutes(20));

    Date daysAgo(int days, int hour = 15, int minute = 20) const
    {
        return Date(sys_days(year(2026) / 3 / 10) - std::chrono::days(days) + hours(hour) + minutes(minute));
    }
};

TEST_F(RangePickerStateTest, OpensOnTheLastSevenDaysOrTheCustomRange)
{
    RangePickerState picker(now, utc);
    EXPECT_EQ(picker.start(), daysAgo(6));
    EXPECT_EQ(picker.end(), now);
    picker.load(CountRange::month());
    EXPECT_EQ(picker.start(), daysAgo(6));
    // "Show" at once gives a custom range over those days.
    EXPECT_EQ(picker.range(), CountRange::custom(daysAgo(6), now));

    picker.load(CountRange::custom(daysAgo(20, 8), daysAgo(3, 9)));
    EXPECT_EQ(picker.start(), daysAgo(20, 8));
    EXPECT_EQ(picker.end(), daysAgo(3, 9));
}

TEST_F(RangePickerStateTest, BoundsKeepTheRangeWithinTheKeptDays)
{
    RangePickerState picker(now, utc);
    EXPECT_EQ(picker.earliest(), daysAgo(29));
    EXPECT_EQ(picker.startMinimum(), daysAgo(29));
    EXPECT_EQ(picker.startMaximum(), now);
    EXPECT_EQ(picker.endMinimum(), daysAgo(6));
    EXPECT_EQ(picker.endMaximum(), now);

    // Picking a day keeps the time of day, within the bounds.
    picker.pickStart({2026, 3, 1});
    EXPECT_EQ(picker.start(), daysAgo(9));
    picker.pickStart({2026, 1, 1});
    EXPECT_EQ(picker.start(), daysAgo(29));
    picker.pickEnd({2026, 3, 5});
    EXPECT_EQ(picker.end(), daysAgo(5));
    EXPECT_EQ(picker.startMaximum(), daysAgo(5));
    picker.pickStart({2026, 3, 8});
    EXPECT_EQ(picker.start(), daysAgo(5));
    picker.pickEnd({2026, 4, 1});
    EXPECT_EQ(picker.end(), now);

    // A custom range from long ago (the page stayed open for weeks): the
    // start's bounds stay in order.
    picker.load(CountRange::custom(daysAgo(45), daysAgo(40)));
    EXPECT_EQ(picker.startMinimum(), daysAgo(40));
    EXPECT_EQ(picker.startMaximum(), daysAgo(40));
}

} // namespace
} // namespace quarn
