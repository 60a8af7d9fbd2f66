#pragma once

// What the Rules page's inspector shows for a destination: its name, the
// links that went there in the range, and every rule that opens there (and
// the links no rule took, when the fallback is this destination), each
// with its count and a bar of its share. A click on a row selects that
// rule or the fallback. It edits nothing.

#include "ui/rules/InspectorParts.h"
#include "ui/rules/InspectorState.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace quarn {

class AppModel;
class AppTile;
class QNElidedText;
class QNGroup;
class Theme;

// One row: the app's tile, the title and the count over a bar as wide as
// the row's share. The whole row takes the click.
class DestinationRowButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double tileSize = 20.0;
    static constexpr double barHeight = 6.0;

    DestinationRowButton(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    // `first` rows have no divider; `color` fills the bar.
    void setRow(const DestinationRow& row, bool first, const DynamicColor& color);
    const DestinationRow& row() const { return m_row; }
    bool isFirst() const { return m_first; }
    // Where the bar lies, and how much of it is filled.
    QRectF barRect() const;
    QRectF filledRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF lineRect() const;

    Theme& m_theme;
    AppTile* m_tile;
    DestinationRow m_row;
    bool m_first = true;
    DynamicColor m_color;
};

class DestinationInspector : public QWidget {
    Q_OBJECT

public:
    DestinationInspector(
        Theme& theme, AppModel& model, Target target, InspectorActions actions, QWidget* parent = nullptr);

    void setCounts(const LinkCounts::Table& counts, const QString& period);

    const Target& target() const { return m_target; }
    const DestinationSummary& summary() const { return m_summary; }
    InspectorBar* bar() const { return m_bar; }
    Hero* hero() const { return m_hero; }
    const std::vector<DestinationRowButton*>& rows() const { return m_rows; }

private:
    void refresh();
    void applyTheme();

    Theme& m_theme;
    AppModel& m_model;
    Target m_target;
    InspectorActions m_actions;
    LinkCounts::Table m_counts;
    QString m_period;
    DestinationSummary m_summary;

    InspectorBar* m_bar;
    QNElidedText* m_title;
    Hero* m_hero;
    QNGroup* m_group;
    std::vector<DestinationRowButton*> m_rows;
};

} // namespace quarn
