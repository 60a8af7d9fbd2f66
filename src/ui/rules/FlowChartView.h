#pragma once

// The flow chart of the Rules page on one canvas: the column heads, a link
// from every rule and from the fallback to the node of its destination,
// the rule nodes, the fallback node and the destination nodes. It draws
// what ChartLayout works out, moves nodes and links with their springs,
// and turns the pointer into picks, taps on empty space and the dragging
// that reorders rules. Every change of the rules goes through the model.

#include "ui/rules/FlowChartLayout.h"
#include "ui/theme/Animation.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quarn {

class AppModel;
class AppTile;
class Theme;

class FlowChartView : public QWidget {
    Q_OBJECT

public:
    // Nodes and links moving to their rows; entering and leaving.
    static Animation moveSpring() { return Animation::spring(0.35, 0.86); }
    // A rule turned on or off, or starting or ceasing to run.
    static Animation stateSpring() { return Animation::spring(0.38, 0.86); }
    static constexpr double tileSize = 28.0;
    static constexpr double enterScale = 0.85;

    // What the page hands the chart.
    struct Values {
        bool counting = true;
        LinkCounts::Table counts;
        // Trimmed and lower-cased.
        std::string query;
        std::optional<ChartSelection> selection;
    };

    // Theme and model must outlive the chart.
    FlowChartView(Theme& theme, AppModel& model, QWidget* parent = nullptr);
    ~FlowChartView() override;

    void setValues(Values values);
    const Values& values() const { return m_values; }
    // Called with what a click on a node chooses.
    void setPick(std::function<void(const ChartSelection&)> pick) { m_pick = std::move(pick); }
    // Called by a click on the chart's empty space (between nodes, on a link).
    void setTapEmpty(std::function<void()> tapEmpty) { m_tapEmpty = std::move(tapEmpty); }

    // The chart for the current width, with the nodes where they rest or
    // are being dragged.
    const ChartLayout& chart() const { return m_chart; }
    const ReorderGesture& gesture() const { return m_gesture; }
    const ChartMetrics& metrics() const { return m_metrics; }
    // The chart's height; it takes whatever width it is given.
    int chartHeight() const;
    // Where the node of the rule with this id rests; none without one.
    std::optional<QRectF> ruleFrame(const std::string& id) const;

    // The accessibility actions of rule node `index`: the rule one row up
    // or down, nothing at either end. The selection stays.
    void moveRuleUp(int index);
    void moveRuleDown(int index);
    // A click on node `index` of the chart's accessible nodes: the rules,
    // the fallback, then the destinations.
    void pressNode(int index);
    int nodeCount() const;
    // The accessible name of node `index`.
    QString nodeName(int index) const;
    QRectF nodeFrame(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chartHeightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A node in motion: where it is, how far it has come in or gone out,
    // its opacity and its card's state, and what it showed last (drawn
    // while it leaves).
    struct Motion {
        AnimatedValue y;
        AnimatedValue presence{1.0};
        AnimatedValue opacity{1.0};
        AnimatedValue hover;
        AnimatedValue press;
        AnimatedValue select;
        AnimatedValue lift;
        bool leaving = false;
        RuleNode rule;
        DestinationNode destination;
    };
    struct LinkMotion {
        AnimatedValue y1;
        AnimatedValue y2;
        AnimatedValue presence{1.0};
        bool leaving = false;
        ChartLink link;
    };
    struct Hit {
        enum class Kind { none, rule, fallback, destination };
        Kind kind = Kind::none;
        int index = 0;
        bool operator==(const Hit&) const = default;
    };
    struct Press {
        Hit hit;
        QPointF origin;
        std::string ruleID;
    };

    void rebuild();
    Hit hitAt(QPointF point) const;
    void setHover(const Hit& hit);
    void startFrames();
    void frame();
    bool animating() const;
    const QPixmap& tile(const std::string& id);

    void paintLink(QPainter& painter, const ChartLink& link, double y1, double y2, double presence) const;
    void paintCard(QPainter& painter, const QRectF& frame, bool dashed, double hover, double select, double lift) const;
    void paintContent(QPainter& painter, const QRectF& frame, const std::optional<QString>& badge,
        const std::string& tileID, const std::string& title, const std::string& subtitle,
        const std::optional<QColor>& dot, const std::optional<std::int64_t>& count);

    Theme& m_theme;
    AppModel& m_model;
    ChartLookups m_lookups;
    ChartMetrics m_metrics;
    Values m_values;
    std::function<void(const ChartSelection&)> m_pick;
    std::function<void()> m_tapEmpty;
    ReorderGesture m_gesture;
    std::optional<Press> m_press;
    Hit m_hover;

    ChartLayout m_chart;
    bool m_built = false;
    std::map<std::string, Motion> m_rules;
    std::map<std::string, Motion> m_destinations;
    std::unique_ptr<Motion> m_fallback;
    std::map<std::string, LinkMotion> m_links;
    std::map<std::string, std::unique_ptr<AppTile>> m_tileWidgets;
    std::map<std::string, QPixmap> m_tiles;
    QTimer m_frames;
};

} // namespace quarn
