#pragma once

// The inspector of the Rules page: for the page's selection it shows the
// rule inspector of a rule that exists, the destination inspector of a
// destination, and otherwise the fallback inspector. A change of selection
// replaces the inspector at once; while the selection names the same rule,
// that rule's inspector stays, with whatever is being typed in it.

#include "core/LinkCounts.h"
#include "ui/rules/ChartSelection.h"
#include "ui/rules/InspectorState.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace quarn {

class AppModel;
class DestinationInspector;
class FallbackInspector;
class RuleInspector;
class Theme;

class Inspector : public QWidget {
    Q_OBJECT

public:
    // Theme and model must outlive it.
    Inspector(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    // Asks the page to select something else.
    void setOnSelect(std::function<void(const ChartSelection&)> select) { m_select = std::move(select); }
    // With a close action every title bar ends in a close button.
    void setCloseAction(std::function<void()> close);

    // What to show, the links per rule key in the page's range, and the
    // range's caption.
    void setValues(const ChartSelection& selection, const LinkCounts::Table& counts, const QString& period);

    const ChartSelection& selection() const { return m_selection; }
    const InspectorChoice& choice() const;
    // The inspector shown; only one of these is set.
    RuleInspector* ruleInspector() const;
    DestinationInspector* destinationInspector() const;
    FallbackInspector* fallbackInspector() const;
    // The shown inspector's title, and its close button when it has one.
    QString title() const;
    QAbstractButton* closeButton() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void choose(bool rebuild = false);
    void chooseWhenShown(bool rebuild = false);
    // Makes up for changes put off while out of sight.
    void catchUp() const;

    Theme& m_theme;
    AppModel& m_model;
    std::function<void(const ChartSelection&)> m_select;
    std::function<void()> m_close;
    ChartSelection m_selection = ChartSelection::fallback();
    LinkCounts::Table m_counts;
    QString m_period;
    InspectorChoice m_choice;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_current;
    bool m_pending = false;
    bool m_pendingRebuild = false;
};

} // namespace quarn
