#include "ui/rules/RulesPageState.h"

#include "core/Text.h"

#include <algorithm>

namespace quarn {

void RulesPageState::select(ChartSelection picked)
{
    selection = std::move(picked);
    if (!detailOpen)
        detailOpen = true;
}

void RulesPageState::tapEmpty()
{
    if (!layout.wide && detailOpen)
        detailOpen = false;
}

bool RulesPageState::applyFocus(const std::optional<std::string>& focusRuleID, const std::vector<Rule>& rules)
{
    const bool taken = focusChanged(focusRuleID);
    if (!selection)
        selection = rules.empty() ? ChartSelection::fallback() : ChartSelection::rule(rules.front().id);
    return taken;
}

bool RulesPageState::focusChanged(const std::optional<std::string>& focusRuleID)
{
    if (!focusRuleID)
        return false;
    select(ChartSelection::rule(*focusRuleID));
    return true;
}

std::string RulesPageState::chartQuery(const std::string& typed)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto first = std::find_if_not(typed.begin(), typed.end(), blank);
    auto last = std::find_if_not(typed.rbegin(), std::make_reverse_iterator(first), blank).base();
    return Text::lowercased(std::string(first, last));
}

RulesPageState::InspectorPlace RulesPageState::inspectorPlace() const
{
    if (layout.wide)
        return InspectorPlace::column;
    return detailOpen ? InspectorPlace::overlay : InspectorPlace::none;
}

double RulesPageState::overlayWidth(double pageWidth) const
{
    return layout.narrow ? pageWidth : std::min(inspectorWidth, pageWidth);
}

LinkCounts::Table RulesPageState::totals(
    const LinkCounts& counts, bool counting, Date now, const Calendar& calendar) const
{
    if (!counting)
        return {};
    return range.totals(counts, now, calendar);
}

RangePickerState::RangePickerState(Date now, Calendar calendar)
    : m_now(now)
    , m_calendar(std::move(calendar))
    , m_start(m_calendar.addingDays(-6, now).value_or(now))
    , m_end(now)
{
}

void RangePickerState::load(const CountRange& current)
{
    if (!current.isCustom())
        return;
    m_start = current.start;
    m_end = current.end;
}

Date RangePickerState::earliest() const
{
    return m_calendar.addingDays(-(daysKept - 1), m_now).value_or(m_now);
}

Date RangePickerState::startMinimum() const
{
    return std::min(earliest(), m_end);
}

Date RangePickerState::onDay(Date date, const CalendarDay& day) const
{
    // The same time of day on the picked day.
    const int shift = daysBetween(m_calendar.day(date), day);
    return m_calendar.addingDays(shift, date).value_or(date);
}

void RangePickerState::pickStart(const CalendarDay& day)
{
    m_start = std::max(startMinimum(), std::min(onDay(m_start, day), startMaximum()));
}

void RangePickerState::pickEnd(const CalendarDay& day)
{
    m_end = std::max(endMinimum(), std::min(onDay(m_end, day), endMaximum()));
}

} // namespace quarn
