#pragma once

// What the Rules page decides, apart from its widgets: the selection the
// chart and the inspector share, whether the inspector overlay is open, the
// count range and its custom-range popover, the search text, and where the
// inspector stands in each width class.

#include "core/Calendar.h"
#include "core/Date.h"
#include "core/LinkCounts.h"
#include "core/RulesFile.h"
#include "ui/rules/ChartSelection.h"
#include "ui/rules/CountRange.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/theme/Animation.h"

#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct RulesPageState {
    // Every animated change of the page moves with this spring.
    static Animation pageSpring() { return Animation::spring(0.4, 0.88); }

    static constexpr double inspectorWidth = 360.0;
    static constexpr double initialChartAreaHeight = 600.0;

    std::optional<ChartSelection> selection;
    CountRange range = CountRange::week();
    bool customOpen = false;
    // As typed in the search field.
    std::string query;
    bool detailOpen = false;
    WindowLayout layout;
    double chartAreaHeight = initialChartAreaHeight;

    // A pick in the chart or a new rule: selects, and opens the overlay when
    // it is closed (in every width class, so that it shows once the window
    // is no longer wide).
    void select(ChartSelection picked);
    // The inspector moving the selection: the overlay stays as it is.
    void inspectorSelect(ChartSelection picked) { selection = std::move(picked); }
    // A tap on empty chart space closes the overlay outside the wide layout.
    void tapEmpty();
    void closeInspector() { detailOpen = false; }

    // When the page comes on screen: a focus request selects its rule (true:
    // the caller clears the request); then, with nothing selected, the first
    // rule, or the fallback when there are none, without opening anything.
    bool applyFocus(const std::optional<std::string>& focusRuleID, const std::vector<Rule>& rules);
    // A focus request while the page is shown; true when it was taken.
    bool focusChanged(const std::optional<std::string>& focusRuleID);

    // The search as the chart filters by it: spaces and tabs cut from both
    // ends, lower-cased.
    static std::string chartQuery(const std::string& typed);
    std::string chartQuery() const { return chartQuery(query); }

    // What the inspector shows: the selection, else the fallback.
    ChartSelection inspectorSelection() const { return selection.value_or(ChartSelection::fallback()); }

    enum class InspectorPlace { column, overlay, none };
    // A column beside the chart in the wide layout, an overlay over it
    // otherwise while open.
    InspectorPlace inspectorPlace() const;
    // The overlay's width in a page this wide: at most 360 in the medium
    // layout, the whole page in the narrow one.
    double overlayWidth(double pageWidth) const;

    // The header: the search field is 150 wide in the narrow layout, 180
    // otherwise; the subtitle shows in the wide layout only.
    double searchFieldWidth() const { return layout.narrow ? 150.0 : 180.0; }
    bool showsSubtitle() const { return layout.wide; }

    // Links per rule key in the range; empty while links are not counted.
    LinkCounts::Table totals(const LinkCounts& counts, bool counting, Date now, const Calendar& calendar) const;
};

// The custom-range popover's two dates. Both keep their time of day when
// another day is picked.
class RangePickerState {
public:
    static constexpr int daysKept = LinkCounts::keptDays;

    // From 6 days ago to now, at this time of day.
    RangePickerState(Date now, Calendar calendar);

    Date now() const { return m_now; }
    Date start() const { return m_start; }
    Date end() const { return m_end; }

    // The popover opens: a custom range's own dates, else the initial ones.
    void load(const CountRange& current);

    // The earliest start: 29 days before now, so a range spans at most the
    // 30 days the counts keep.
    Date earliest() const;
    // The first and last instants each picker offers. The start never
    // passes the end, the end never passes now; when the end lies further
    // back than the earliest start, the start may go back to the end.
    Date startMinimum() const;
    Date startMaximum() const { return m_end; }
    Date endMinimum() const { return m_start; }
    Date endMaximum() const { return m_now; }

    void pickStart(const CalendarDay& day);
    void pickEnd(const CalendarDay& day);

    const Calendar& calendar() const { return m_calendar; }

    // What "Show" applies.
    CountRange range() const { return CountRange::custom(m_start, m_end); }

private:
    Date onDay(Date date, const CalendarDay& day) const;

    Date m_now;
    Calendar m_calendar;
    Date m_start;
    Date m_end;
};

} // namespace quarn
