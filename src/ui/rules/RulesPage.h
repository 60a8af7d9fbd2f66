#pragma once

// The Rules page of the settings window: a header with the search field,
// the count range and New rule; the flow chart in a scrolling column with
// the error banner above it while rules.json has an error and the legend
// floating at its foot; and the inspector, a column beside the chart in the
// wide layout and an overlay over it otherwise. The page keeps the
// selection, the range, the search and whether the overlay is open
// (RulesPageState); every change of the rules goes through the model.

#include "ui/rules/AmberBox.h"
#include "ui/rules/RulesHeader.h"
#include "ui/rules/RulesPageState.h"
#include "ui/theme/Animated.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace quarn {

class AppModel;
class FlowChartView;
class Inspector;
class LegendPill;
class QNButton;
class RangeMenu;
class PageHeader;
class SearchField;
class Theme;
class WindowEnvironment;

// The banner over the chart while rules.json has an error: a warning sign
// and the model's error text on a faint amber card.
class ErrorBanner : public AmberBox {
    Q_OBJECT

public:
    explicit ErrorBanner(Theme& theme, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
};

class RulesPage : public QWidget {
    Q_OBJECT

public:
    static constexpr double chartMaxWidth = 900.0;
    static constexpr double legendClearance = 56.0; // below the chart, for the legend
    static constexpr double legendBottom = 14.0;

    // Theme and model must outlive the page. The page follows the width
    // class of the settings window's `environment`; without one it is wide.
    RulesPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);
    ~RulesPage() override;

    const RulesPageState& state() const { return m_state; }

    // The page's actions.
    void select(const ChartSelection& selection);
    void newRule();
    // The inspector's onSelect: moves the selection, leaves the overlay.
    void inspectorSelect(const ChartSelection& selection);
    void tapEmpty();
    void closeInspector();

    // Lays the parts out for the page's animations as they stand now; the
    // frames of an animation do so on their own.
    void relayout() { layoutContent(); }

    // What the inspector is handed: the links per rule key in the range
    // (empty while links are not counted) and the range's caption.
    LinkCounts::Table counts() const;
    QString periodCaption() const;

    // The parts, for the settings window and for tests.
    PageHeader* header() const { return m_header; }
    SearchField* searchField() const { return m_search; }
    RangeMenu* rangeMenu() const { return m_range; }
    QNButton* newRuleButton() const { return m_newRule; }
    FlowChartView* chart() const { return m_chart; }
    QScrollArea* chartScroll() const { return m_scroll; }
    ErrorBanner* errorBanner() const { return m_banner; }
    LegendPill* legend() const { return m_legend; }
    Inspector* inspectorColumn() const { return m_column; }
    Inspector* inspectorOverlay() const { return m_overlay; }
    // The open custom-range popover; none while closed.
    RangePickerPopup* rangePicker() const { return m_picker; }
    // Whether the range menu is in the header (links are counted).
    bool showsRangeMenu() const;

signals:
    // The selection changed, by whatever means; the inspector follows it.
    void selectionChanged(const ChartSelection& selection);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void layoutContent();
    void layoutScrollContent();
    void openCustomRange();
    void applyFocus();
    void focusChanged();
    void scrollToSelection();
    void setSelection(const std::function<void()>& change);
    bool counting() const;
    Date now() const;
    // What counts() gives, kept until the counts, the range or the day change.
    const LinkCounts::Table& totals(bool counting, const Calendar& calendar);

    Theme& m_theme;
    AppModel& m_model;
    RulesPageState m_state;

    QPointer<WindowEnvironment> m_environment;
    PageHeader* m_header;
    SearchField* m_search;
    RangeMenu* m_range;
    QNButton* m_newRule;
    QWidget* m_content;
    QScrollArea* m_scroll;
    QWidget* m_scrollContent;
    ErrorBanner* m_banner;
    FlowChartView* m_chart;
    LegendPill* m_legend;
    Inspector* m_column;
    QWidget* m_overlayShadow;
    Inspector* m_overlay;
    QPointer<RangePickerPopup> m_picker;

    struct Totals {
        bool counting = false;
        CountRange range;
        std::string day;
        LinkCounts::Table table;
    };
    std::optional<Totals> m_totals;
    std::optional<CountRange> m_shownRange;

    Animated m_columnShown;
    Animated m_overlayShown;
    bool m_shown = false;
};

// What the settings window builds for its Rules page; the caller owns it.
QWidget* makeRulesPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);

} // namespace quarn
