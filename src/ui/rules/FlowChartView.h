#pragma once

// The flow chart of the Rules page on one canvas: the column heads, a link
// from every rule and from the fallback to the node of its destination,
// the rule nodes, the fallback node and the destination nodes. It draws
// what ChartLayout works out, moves nodes and links with their springs,
// and turns the pointer into picks, taps on empty space and the dragging
// that reorders rules. Every change of the rules goes through the model.

#include "ui/rules/FlowChartLayout.h"
#include "ui/theme/Animation.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRgba64>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // Waits for the pictures of links still being drawn away from the main
    // thread, which it no longer shows.
    ~FlowChartView() override;

    void setValues(Values values);
    // Only the search changes: what a keystroke in the search field does.
    void setQuery(std::string query);
    const Values& values() const { return m_values; }
    // Called with what a click on a node chooses.
    void setPick(std::function<void(const ChartSelection&)> pick) { m_pick = std::move(pick); }
    // Called by a click on the chart's empty space (between nodes, on a link).
    void setTapEmpty(std::function<void()> tapEmpty) { m_tapEmpty = std::move(tapEmpty); }

    // The chart for the current width, with the nodes where they rest or
    // are being dragged.
    const ChartLayout& chart() const
    {
        catchUp();
        return m_chart;
    }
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

    // How often the chart was laid out afresh (the rules, the apps, the
    // looks or the width changed) and restyled (the page's values changed);
    // animation frames and the steps of a drag do neither.
    int layoutPasses() const
    {
        catchUp();
        return m_layoutPasses;
    }
    int stylePasses() const
    {
        catchUp();
        return m_stylePasses;
    }
    // What the last paint drew: the nodes, the links it stroked, the
    // pictures of links it drew again because what they show had changed,
    // and those it left to be drawn away from the main thread.
    struct PaintCounts {
        int nodes = 0;
        int links = 0;
        int pictures = 0;
        int deferred = 0;
    };
    const PaintCounts& lastPaint() const { return m_lastPaint; }

    // Whether a picture of links is being drawn away from the main thread.
    bool picturesPending() const;
    // Waits for the pictures being drawn and takes them up at once, as they
    // would be taken up when ready; their fade starts now.
    void finishPictures();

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
    // A node's two lines as last drawn, cut to the room they had: shaping
    // text is the dearest part of drawing a card.
    struct Lines {
        QFont titleFont;
        QFont subtitleFont;
        std::string title;
        std::string subtitle;
        double titleRoom = -1.0;
        double subtitleRoom = -1.0;
        QString shownTitle;
        QString shownSubtitle;
    };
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
        std::string key;
        bool leaving = false;
        // In the list of motions that may be moving.
        bool busy = false;
        // The last layout pass it was in the chart.
        int seen = 0;
        // Its place among the nodes of its kind in the order of their keys,
        // which is the order they are drawn in.
        int rank = 0;
        // The last paint that took it up.
        unsigned stamp = 0;
        RuleNode rule;
        DestinationNode destination;
        Lines lines;
    };
    struct LinkMotion {
        AnimatedValue y1;
        AnimatedValue y2;
        AnimatedValue presence{1.0};
        std::string key;
        bool leaving = false;
        bool busy = false;
        int seen = 0;
        int rank = 0;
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
    // How one link of a picture is drawn: its ends' heights, its width and
    // its colour with the link's opacity.
    struct Stroke {
        double y1 = 0.0;
        double y2 = 0.0;
        double width = 0.0;
        QRgba64 color;
        bool dashed = false;

        bool operator==(const Stroke&) const = default;
    };
    // A picture of links drawn again away from the main thread, for the
    // same place and rows as the picture it replaces.
    struct PictureJob {
        std::vector<Stroke> strokes;
        QRectF area;
        QTransform toPixels;
        double x1 = 0.0;
        double x2 = 0.0;
        QSize size;
        std::pair<int, int> rows;
        QImage image;
        std::atomic<bool> cancelled{false};
        std::promise<void> drawn;
        std::shared_future<void> done;
    };
    // A picture of links that keep still, drawn once and shown by every
    // paint until one of them changes: with hundreds of rules, hundreds of
    // links cross the part of the chart in view. It holds what each link
    // looked like, so that any change draws it again.
    struct LinkPicture {
        QRectF area; // in the chart
        // The device transform it was drawn for, but for whole pixels of
        // translation, which only move it.
        QTransform placement;
        double x1 = 0.0;
        double x2 = 0.0;
        std::vector<Stroke> strokes;
        QImage pixels;
        // The rows of `pixels` drawn so far, from the first to past the last.
        std::pair<int, int> rows;
        // When only the looks of its links change (a search, the selection,
        // the counts, the colours), the picture stays on screen while the
        // new one is drawn elsewhere, and then fades into it: the picture
        // faded out, and how far the fade has come.
        std::shared_ptr<PictureJob> pending;
        QImage fadeFrom;
        AnimatedValue fade{1.0};
        QImage blend;
    };

    // Lays the chart out again from the model and the page's values; out
    // of sight, once it comes on screen or is asked about.
    void rebuild();
    void layOut(bool animate);
    // Lays out what was put off while out of sight.
    void catchUp() const;
    // Works out the facts again when the rules or the apps changed.
    void takeFacts();
    // Takes the page's values into the chart laid out as it is; the counts
    // are looked at again only when they changed.
    void restyle(bool countsChanged);
    // Moves the nodes a press or a drag moves, and nothing else.
    void followGesture();
    Hit hitAt(QPointF point) const;
    void setHover(const Hit& hit);
    void startFrames();
    void frame();
    bool animating() const;
    const QPixmap& tile(const std::string& id);

    void paintLinks(QPainter& painter, const QRectF& exposed, Clock::Monotonic now);
    // Draws the picture again away from the main thread with `strokes`.
    void redrawLater(LinkPicture& picture, std::vector<Stroke> strokes, const QTransform& toPixels);
    // Takes up a picture drawn away from the main thread, unless it is no
    // longer wanted.
    void takePicture(const std::shared_ptr<PictureJob>& job);
    // Forgets the picture and what is being drawn for it.
    void dropPicture(LinkPicture& picture);
    // Draws the picture of `links` over `area`, as much of it as `shown`.
    void showPicture(QPainter& painter, LinkPicture& picture, const QRectF& area, const QRectF& shown,
        std::vector<const LinkMotion*>& links, Clock::Monotonic now);
    void paintLink(
        QPainter& painter, const ChartLink& link, double y1, double y2, double presence, const QRectF& exposed) const;
    void paintCard(QPainter& painter, const QRectF& frame, bool dashed, double hover, double select, double lift) const;
    void paintContent(QPainter& painter, const QRectF& frame, const std::optional<QString>& badge,
        const std::string& tileID, const std::string& title, const std::string& subtitle,
        const std::optional<QColor>& dot, const std::optional<std::int64_t>& count, Lines& lines);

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

    ChartInput m_input;
    ChartFacts m_facts;
    std::vector<std::string> m_ruleKeys;
    bool m_factsStale = true;
    // The apps, their profiles or the looks changed since the facts were
    // worked out: nothing of them can be taken over.
    bool m_appsStale = true;
    ChartLayout m_chart;
    bool m_built = false;
    // A layout put off while out of sight.
    bool m_layoutStale = false;
    bool m_painting = false;
    std::map<std::string, Motion> m_rules;
    std::map<std::string, Motion> m_destinations;
    std::unique_ptr<Motion> m_fallback;
    std::map<std::string, LinkMotion> m_links;
    // The motions of the chart's rows as they stand, in row order.
    std::vector<Motion*> m_ruleRows;
    std::vector<Motion*> m_destinationRows;
    std::vector<LinkMotion*> m_linkRows;
    // Every destination and link, those leaving included, in key order.
    std::vector<Motion*> m_destinationOrder;
    std::vector<LinkMotion*> m_linkOrder;
    // The motions that may be moving; the others rest where they are.
    std::vector<Motion*> m_busyRules;
    std::vector<Motion*> m_busyDestinations;
    std::vector<LinkMotion*> m_busyLinks;
    // The links whose rules lie far from the part in view, and those whose
    // rules lie in it, which a drag or a search changes more often.
    LinkPicture m_farLinks;
    LinkPicture m_nearLinks;
    // Every picture job still running, wanted or not.
    std::vector<std::shared_ptr<PictureJob>> m_jobs;
    unsigned m_paintStamp = 0;
    int m_layoutPasses = 0;
    int m_stylePasses = 0;
    PaintCounts m_lastPaint;
    std::map<std::string, std::unique_ptr<AppTile>> m_tileWidgets;
    std::map<std::string, QPixmap> m_tiles;
    QTimer m_frames;
};

} // namespace quarn
