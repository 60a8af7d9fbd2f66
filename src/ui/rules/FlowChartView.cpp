#include "ui/rules/FlowChartView.h"

#include "app/AppModel.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/DrawnItems.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarn {

namespace {

constexpr int frameInterval = 16; // milliseconds
// How far a node's shadow and its lift reach past its frame.
constexpr double nodeReach = 40.0;

using Time = Clock::Monotonic;

// Moves `value` toward `target` unless it is already bound there; true
// when that set it moving.
bool retarget(AnimatedValue& value, double target, const Animation& animation, Time now, bool animate)
{
    if (!animate) {
        value.jump(target);
        return false;
    }
    if (value.target() == target)
        return false;
    value.animate(target, animation, now);
    return true;
}

// Rule nodes are known by their rule's id; a repeated id (a file edited by
// hand) gets its place among the repeats added, so no two nodes share one.
std::vector<std::string> ruleKeys(const std::vector<Rule>& rules)
{
    std::unordered_map<std::string_view, int> seen;
    seen.reserve(rules.size());
    std::vector<std::string> keys;
    keys.reserve(rules.size());
    for (const Rule& rule : rules) {
        const int repeat = seen[rule.id]++;
        keys.push_back(repeat == 0 ? rule.id : rule.id + "#" + std::to_string(repeat));
    }
    return keys;
}

// Nodes or links no longer in the chart (not seen by layout pass `pass`)
// fade out when animated, and go at once otherwise; those that have faded
// out go too.
template <typename Motions> void letGo(Motions& motions, int pass, Time now, bool animate)
{
    for (auto it = motions.begin(); it != motions.end();) {
        auto& motion = it->second;
        if (motion.seen == pass) {
            ++it;
        } else if (animate && motion.leaving && motion.presence.isAnimating(now)) {
            ++it;
        } else if (animate && !motion.leaving) {
            motion.leaving = true;
            motion.presence.animate(0.0, FlowChartView::moveSpring(), now);
            ++it;
        } else {
            it = motions.erase(it);
        }
    }
}

template <typename M> bool anyMoving(const M& m, Time now)
{
    if constexpr (requires { m.y1; })
        return m.y1.isAnimating(now) || m.y2.isAnimating(now) || m.presence.isAnimating(now);
    else
        return m.y.isAnimating(now) || m.presence.isAnimating(now) || m.opacity.isAnimating(now)
            || m.hover.isAnimating(now) || m.press.isAnimating(now) || m.select.isAnimating(now)
            || m.lift.isAnimating(now);
}

// Adds a motion that was set moving to those followed frame by frame.
template <typename M> void follow(M& motion, std::vector<M*>& busy)
{
    if (motion.busy)
        return;
    motion.busy = true;
    busy.push_back(&motion);
}

// Keeps the motions of `busy` that still move. Those that have faded out
// for good leave `all` too, and `order` if given.
template <typename M>
void settle(std::vector<M*>& busy, std::map<std::string, M>& all, Time now, std::vector<M*>* order = nullptr)
{
    std::vector<M*> gone;
    std::erase_if(busy, [&](M* motion) {
        if (anyMoving(*motion, now))
            return false;
        motion->busy = false;
        if (motion->leaving)
            gone.push_back(motion);
        return true;
    });
    if (gone.empty())
        return;
    if (order)
        std::erase_if(*order, [&gone](M* motion) { return std::find(gone.begin(), gone.end(), motion) != gone.end(); });
    for (M* motion : gone)
        all.erase(motion->key);
}

std::string targetKey(const Target& target)
{
    return target.app + (target.profile ? "/" + *target.profile : std::string("\x1f"));
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

const Animation& hoverCurve()
{
    static const Animation curve = Animation::easeOut(0.1);
    return curve;
}

const Animation& pressCurve()
{
    static const Animation curve = Animation::easeOut(0.12);
    return curve;
}

const Animation& selectCurve()
{
    static const Animation curve = Animation::easeOut(0.18);
    return curve;
}

// Strokes one link's curve from (x1, y1) to (x2, y2); only the stretch that
// can reach `cut` vertically: a link of a long chart may run tens of
// thousands of points. A dashed link is stroked whole, so that its dashes
// stand where they always do; its dashes outside the part drawn cost little.
void strokeLink(QPainter& painter, double x1, double y1, double x2, double y2, double width, const QColor& color,
    bool dashed, const QRectF& cut)
{
    const double reach = width / 2.0 + 2.0;
    const FlowChart::LinkCurve whole = FlowChart::linkCurve(QPointF(x1, y1), QPointF(x2, y2));
    const auto part = dashed ? std::optional<FlowChart::CurvePart>(FlowChart::CurvePart{whole})
                             : FlowChart::curveWithin(whole, cut.top() - reach, cut.bottom() + reach);
    if (!part)
        return;
    const FlowChart::LinkCurve& curve = part->curve;
    QPainterPath path(curve.p0);
    path.cubicTo(curve.p1, curve.p2, curve.p3);
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    if (dashed) {
        // Dash lengths count in pen widths: 3 drawn, 5 apart.
        pen.setDashPattern({3.0 / width, 5.0 / width});
        pen.setDashOffset(0.0);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Draws the links of a picture over rows `from` to `to` of `image`, which
// `toPixels` places over the chart. Each link is cut to the picture's whole
// area, as in one pass, so that rows drawn at different times meet without
// a seam. Stops early once `cancelled` is set.
template <typename Strokes>
void drawStrokes(QImage& image, const QTransform& toPixels, const QRectF& area, double x1, double x2,
    const Strokes& strokes, int from, int to, const std::atomic<bool>* cancelled = nullptr)
{
    QPainter layer(&image);
    layer.setRenderHint(QPainter::Antialiasing);
    layer.setClipRect(QRect(0, from, image.width(), to - from));
    layer.setTransform(toPixels);
    for (const auto& stroke : strokes) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return;
        strokeLink(
            layer, x1, stroke.y1, x2, stroke.y2, stroke.width, QColor::fromRgba64(stroke.color), stroke.dashed, area);
    }
}

// `into` = rows `top` to `bottom` of `from` faded into those of `to` by `t`
// (0 to 1), pixel by pixel: both premultiplied and of one size.
void crossFade(const QImage& from, const QImage& to, int top, int bottom, double t, QImage& into)
{
    const QSize size(to.width(), bottom - top);
    if (into.size() != size || into.format() != to.format())
        into = QImage(size, to.format());
    const quint32 b = quint32(std::lround(std::clamp(t, 0.0, 1.0) * 256.0));
    const quint32 a = 256 - b;
    const int width = to.width();
    for (int y = top; y < bottom; ++y) {
        const quint32* source = reinterpret_cast<const quint32*>(from.constScanLine(y));
        const quint32* target = reinterpret_cast<const quint32*>(to.constScanLine(y));
        quint32* out = reinterpret_cast<quint32*>(into.scanLine(y - top));
        for (int x = 0; x < width; ++x) {
            const quint32 p = source[x];
            const quint32 q = target[x];
            const quint32 redBlue = (((p & 0xff00ffu) * a + (q & 0xff00ffu) * b) >> 8) & 0xff00ffu;
            const quint32 alphaGreen = (((p >> 8) & 0xff00ffu) * a + ((q >> 8) & 0xff00ffu) * b) & 0xff00ff00u;
            out[x] = redBlue | alphaGreen;
        }
    }
}

// The accessible face of one node of the chart: a button named for what it
// shows; rule nodes also move up and down.
class ChartNodeAccessible : public DrawnItemAccessible<FlowChartView>, public QAccessibleActionInterface {
public:
    static QString moveUpAction() { return QStringLiteral("Move up"); }
    static QString moveDownAction() { return QStringLiteral("Move down"); }

    using DrawnItemAccessible::DrawnItemAccessible;

    QAccessible::Role role() const override { return QAccessible::Button; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        QStringList names{pressAction()};
        if (isRule())
            names << moveUpAction() << moveDownAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        if (name == pressAction())
            owner()->pressNode(index());
        else if (name == moveUpAction() && isRule())
            owner()->moveRuleUp(index());
        else if (name == moveDownAction() && isRule())
            owner()->moveRuleDown(index());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    int itemCount() const override { return owner()->nodeCount(); }
    QString itemName() const override { return owner()->nodeName(index()); }
    QRectF itemFrame() const override { return owner()->nodeFrame(index()); }

private:
    bool isRule() const { return index() < int(owner()->chart().rules.size()); }
};

class FlowChartAccessible : public DrawnItemsAccessible<ChartNodeAccessible> {
public:
    explicit FlowChartAccessible(FlowChartView* chart)
        : DrawnItemsAccessible(chart, QAccessible::Pane, QStringLiteral("Rules"))
    {
    }

    int childCount() const override { return owner()->nodeCount(); }
};

QAccessibleInterface* chartAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("quarn::FlowChartView") && object && object->isWidgetType())
        return new FlowChartAccessible(static_cast<FlowChartView*>(object));
    return nullptr;
}

} // namespace

FlowChartView::FlowChartView(Theme& theme, AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_lookups(ChartLookups::of(model, theme))
    , m_fallback(std::make_unique<Motion>())
{
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    Q_UNUSED(installed);

    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_frames.setInterval(frameInterval);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &FlowChartView::frame);
    // What the nodes say and where the links go is worked out again only
    // when the rules, the apps or the looks change.
    const auto relayout = [this](bool apps) {
        m_factsStale = true;
        m_appsStale = m_appsStale || apps;
        rebuild();
    };
    connect(&m_theme, &Theme::changed, this, [this, relayout] {
        m_tiles.clear();
        relayout(true);
    });
    connect(&m_model, &AppModel::rulesChanged, this, [relayout] { relayout(false); });
    connect(&m_model, &AppModel::browsersChanged, this, [this, relayout] {
        m_tiles.clear();
        // The system browser may stand for another browser now.
        m_lookups = ChartLookups::of(m_model, m_theme);
        relayout(true);
    });
    connect(&m_model, &AppModel::profilesChanged, this, [relayout] { relayout(true); });
    rebuild();
}

FlowChartView::~FlowChartView()
{
    // A job tells the chart when it is done: none may outlive it.
    for (const auto& job : m_jobs)
        job->cancelled = true;
    for (const auto& job : m_jobs)
        job->done.wait();
}

void FlowChartView::setValues(Values values)
{
    const bool countsChanged = values.counting != m_values.counting || values.counts != m_values.counts;
    m_values = std::move(values);
    restyle(countsChanged);
}

void FlowChartView::setQuery(std::string query)
{
    if (query == m_values.query)
        return;
    m_values.query = std::move(query);
    restyle(false);
}

int FlowChartView::chartHeight() const
{
    if (m_layoutStale) {
        // The height follows from the rules (and the counts of the system
        // browser's links): no layout needed.
        const_cast<FlowChartView*>(this)->takeFacts();
        // The browsers the system browser stood for before count among the destinations.
        std::vector<Target> destinations = m_facts.destinations;
        for (const auto& [row, target] :
            ChartLayout::elsewhereOf(m_input.rules, m_values.counting, m_values.counts, m_lookups.standIn)) {
            if (std::find(destinations.begin(), destinations.end(), target) == destinations.end())
                destinations.push_back(target);
        }
        return int(
            std::ceil(ChartLayout::heightFor(int(m_input.rules.rules.size()), int(destinations.size()), m_metrics)));
    }
    return int(std::ceil(m_chart.height));
}

std::optional<QRectF> FlowChartView::ruleFrame(const std::string& id) const
{
    catchUp();
    for (const RuleNode& node : m_chart.rules) {
        if (node.id == id) {
            return QRectF(node.frame.x(),
                FlowChart::sourceY(node.index, int(m_chart.rules.size()), std::nullopt, m_metrics), node.frame.width(),
                node.frame.height());
        }
    }
    return std::nullopt;
}

QSize FlowChartView::sizeHint() const
{
    return QSize(720, chartHeight());
}

QSize FlowChartView::minimumSizeHint() const
{
    return QSize(0, chartHeight());
}

void FlowChartView::takeFacts()
{
    if (!m_factsStale)
        return;
    RulesFile rules = m_model.rules();
    // When only the rules changed, what the apps say of those that stayed
    // as they were is known already.
    m_facts = m_appsStale ? ChartFacts::of(rules, m_lookups) : ChartFacts::of(rules, m_lookups, m_facts, m_input.rules);
    m_input.rules = std::move(rules);
    m_ruleKeys = ruleKeys(m_input.rules.rules);
    m_factsStale = false;
    m_appsStale = false;
}

void FlowChartView::rebuild()
{
    // Out of sight, and on screen until it is first drawn (as while the
    // window is being made and shown, and the scroll bar comes, when the
    // width changes a few times), the chart is laid out once, as it is
    // drawn: with a thousand rules that is worth waiting for.
    if (!isVisible() || m_layoutStale) {
        const int oldHeight = chartHeight();
        m_layoutStale = true;
        update();
        setMinimumHeight(chartHeight());
        if (chartHeight() != oldHeight) {
            updateGeometry();
            emit chartHeightChanged();
        }
        return;
    }
    layOut(m_built);
}

void FlowChartView::catchUp() const
{
    if (m_layoutStale)
        const_cast<FlowChartView*>(this)->layOut(false);
}

void FlowChartView::layOut(bool animate)
{
    const Time now = m_theme.clock().monotonicNow();
    const int oldHeight = chartHeight();
    m_layoutStale = false;

    takeFacts();
    m_input.counting = m_values.counting;
    m_input.counts = m_values.counts;
    m_input.query = m_values.query;
    m_input.selection = m_values.selection;
    m_input.drag = m_gesture.drag();
    m_input.pressedID = m_gesture.pressedID();
    m_input.metrics = m_metrics;
    m_chart = ChartLayout::make(m_input, width(), m_facts, m_lookups);
    ++m_layoutPasses;

    // Rule nodes.
    const std::vector<std::string>& keys = m_ruleKeys;
    const int pass = m_layoutPasses;
    m_ruleRows.assign(m_chart.rules.size(), nullptr);
    for (std::size_t i = 0; i < m_chart.rules.size(); ++i) {
        const RuleNode& node = m_chart.rules[i];
        const auto [place, added] = m_rules.try_emplace(keys[i]);
        Motion& motion = place->second;
        m_ruleRows[i] = &motion;
        motion.seen = pass;
        if (added) {
            motion.key = keys[i];
            motion.y.jump(node.frame.y());
            motion.opacity.jump(node.opacity);
            motion.presence.jump(animate ? 0.0 : 1.0);
        }
        motion.leaving = false;
        retarget(motion.presence, 1.0, moveSpring(), now, animate);
        // The dragged node follows the pointer at once.
        retarget(motion.y, node.frame.y(), moveSpring(), now, animate && !node.lifted);
        retarget(motion.opacity, node.opacity, stateSpring(), now, animate);
        retarget(motion.press, node.pressed ? 1.0 : 0.0, pressCurve(), now, animate);
        retarget(motion.lift, node.lifted ? 1.0 : 0.0, moveSpring(), now, animate);
        retarget(motion.select, node.selected ? 1.0 : 0.0, selectCurve(), now, animate);
        motion.rule = node;
    }
    letGo(m_rules, pass, now, animate);

    // The fallback node: no motion of its own but its card's.
    retarget(m_fallback->select, m_chart.fallback.selected ? 1.0 : 0.0, selectCurve(), now, animate);

    // Destination nodes.
    m_destinationRows.assign(m_chart.destinationNodes.size(), nullptr);
    for (std::size_t j = 0; j < m_chart.destinationNodes.size(); ++j) {
        const DestinationNode& node = m_chart.destinationNodes[j];
        const std::string key = targetKey(node.target);
        const auto [place, added] = m_destinations.try_emplace(key);
        Motion& motion = place->second;
        m_destinationRows[j] = &motion;
        motion.seen = pass;
        if (added) {
            motion.key = key;
            motion.y.jump(node.frame.y());
            motion.presence.jump(animate ? 0.0 : 1.0);
        }
        motion.leaving = false;
        retarget(motion.presence, 1.0, moveSpring(), now, animate);
        retarget(motion.y, node.frame.y(), moveSpring(), now, animate);
        retarget(motion.select, node.selected ? 1.0 : 0.0, selectCurve(), now, animate);
        motion.destination = node;
    }
    letGo(m_destinations, pass, now, animate);

    // Links: a link whose row or key changes is a new link, fading in while
    // the old one fades out.
    const auto dragged = m_gesture.drag();
    m_linkRows.assign(m_chart.links.size(), nullptr);
    for (std::size_t row = 0; row < m_chart.links.size(); ++row) {
        const ChartLink& link = m_chart.links[row];
        std::string key = link.identity();
        const auto [place, added] = m_links.try_emplace(key);
        LinkMotion& motion = place->second;
        m_linkRows[row] = &motion;
        if (added) {
            motion.key = key;
            motion.y1.jump(link.start.y());
            motion.y2.jump(link.end.y());
            motion.presence.jump(animate ? 0.0 : 1.0);
        }
        motion.seen = pass;
        motion.leaving = false;
        const bool followsPointer = dragged && dragged->from == link.row;
        const Animation& curve = link.off || link.shadowed ? stateSpring() : moveSpring();
        retarget(motion.presence, 1.0, curve, now, animate);
        retarget(motion.y1, link.start.y(), moveSpring(), now, animate && !followsPointer);
        retarget(motion.y2, link.end.y(), moveSpring(), now, animate);
        motion.link = link;
    }
    letGo(m_links, pass, now, animate);

    // The order everything is drawn in, and what moves.
    int rank = 0;
    m_busyRules.clear();
    for (auto& [key, motion] : m_rules) {
        motion.rank = rank++;
        motion.busy = anyMoving(motion, now);
        if (motion.busy)
            m_busyRules.push_back(&motion);
    }
    rank = 0;
    m_busyDestinations.clear();
    m_destinationOrder.clear();
    for (auto& [key, motion] : m_destinations) {
        motion.rank = rank++;
        m_destinationOrder.push_back(&motion);
        motion.busy = anyMoving(motion, now);
        if (motion.busy)
            m_busyDestinations.push_back(&motion);
    }
    rank = 0;
    m_busyLinks.clear();
    m_linkOrder.clear();
    for (auto& [key, motion] : m_links) {
        motion.rank = rank++;
        m_linkOrder.push_back(&motion);
        motion.busy = anyMoving(motion, now);
        if (motion.busy)
            m_busyLinks.push_back(&motion);
    }

    m_built = true;
    setMinimumHeight(chartHeight());
    if (chartHeight() != oldHeight) {
        updateGeometry();
        emit chartHeightChanged();
    }
    startFrames();
    if (!m_painting)
        update();
}

void FlowChartView::restyle(bool countsChanged)
{
    // Counts that send the system browser's links to another browser it
    // stood for, or no longer, add or take away a destination.
    const bool elsewhereChanged = countsChanged
        && ChartLayout::elsewhereOf(m_input.rules, m_values.counting, m_values.counts, m_lookups.standIn)
            != m_chart.elsewhere;
    if (!m_built || m_layoutStale || m_factsStale || m_chart.width != width() || elsewhereChanged) {
        rebuild();
        return;
    }
    const Time now = m_theme.clock().monotonicNow();
    const bool animate = isVisible();
    if (countsChanged) {
        m_input.counting = m_values.counting;
        m_input.counts = m_values.counts;
    }
    m_input.query = m_values.query;
    m_input.selection = m_values.selection;
    m_chart.restyle(m_input, m_facts, m_lookups, countsChanged);
    ++m_stylePasses;

    for (std::size_t i = 0; i < m_chart.rules.size(); ++i) {
        const RuleNode& node = m_chart.rules[i];
        Motion& motion = *m_ruleRows[i];
        const bool fades = retarget(motion.opacity, node.opacity, stateSpring(), now, animate);
        if (retarget(motion.select, node.selected ? 1.0 : 0.0, selectCurve(), now, animate) || fades)
            follow(motion, m_busyRules);
        motion.rule.count = node.count;
        motion.rule.selected = node.selected;
        motion.rule.dim = node.dim;
        motion.rule.opacity = node.opacity;
    }
    retarget(m_fallback->select, m_chart.fallback.selected ? 1.0 : 0.0, selectCurve(), now, animate);
    for (std::size_t j = 0; j < m_chart.destinationNodes.size(); ++j) {
        const DestinationNode& node = m_chart.destinationNodes[j];
        Motion& motion = *m_destinationRows[j];
        if (retarget(motion.select, node.selected ? 1.0 : 0.0, selectCurve(), now, animate))
            follow(motion, m_busyDestinations);
        motion.destination.count = node.count;
        motion.destination.selected = node.selected;
    }
    for (std::size_t row = 0; row < m_chart.links.size(); ++row) {
        const ChartLink& link = m_chart.links[row];
        LinkMotion& motion = *m_linkRows[row];
        motion.link.width = link.width;
        motion.link.opacity = link.opacity;
    }
    startFrames();
    update();
}

void FlowChartView::followGesture()
{
    if (!m_built || m_layoutStale || m_ruleRows.size() != m_chart.rules.size()) {
        rebuild();
        return;
    }
    // Only the pressed or dragged node and the rows that make room for it
    // move; their texts and everything else stay as they are.
    const Time now = m_theme.clock().monotonicNow();
    const bool animate = isVisible();
    m_input.drag = m_gesture.drag();
    m_input.pressedID = m_gesture.pressedID();
    m_chart.place(m_input.drag, m_input.pressedID, m_metrics);
    const auto& dragged = m_input.drag;
    for (std::size_t i = 0; i < m_chart.rules.size(); ++i) {
        const RuleNode& node = m_chart.rules[i];
        Motion& motion = *m_ruleRows[i];
        bool moves = retarget(motion.y, node.frame.y(), moveSpring(), now, animate && !node.lifted);
        moves = retarget(motion.press, node.pressed ? 1.0 : 0.0, pressCurve(), now, animate) || moves;
        moves = retarget(motion.lift, node.lifted ? 1.0 : 0.0, moveSpring(), now, animate) || moves;
        if (moves)
            follow(motion, m_busyRules);
        motion.rule.frame = node.frame;
        motion.rule.lifted = node.lifted;
        motion.rule.pressed = node.pressed;
    }
    for (std::size_t l = 0; l < m_chart.links.size(); ++l) {
        const ChartLink& link = m_chart.links[l];
        if (link.row >= int(m_chart.rules.size()))
            continue;
        LinkMotion& linkMotion = *m_linkRows[l];
        const bool followsPointer = dragged && dragged->from == link.row;
        if (retarget(linkMotion.y1, link.start.y(), moveSpring(), now, animate && !followsPointer))
            follow(linkMotion, m_busyLinks);
        linkMotion.link.start = link.start;
    }
    startFrames();
    update();
}

bool FlowChartView::animating() const
{
    const Time now = m_theme.clock().monotonicNow();
    const auto anyOf = [now](const auto& busy) {
        return std::any_of(busy.begin(), busy.end(), [now](const auto* motion) { return anyMoving(*motion, now); });
    };
    return anyOf(m_busyRules) || anyOf(m_busyDestinations) || anyOf(m_busyLinks) || anyMoving(*m_fallback, now)
        || m_farLinks.fade.isAnimating(now) || m_nearLinks.fade.isAnimating(now);
}

void FlowChartView::startFrames()
{
    if (animating() && !m_frames.isActive())
        m_frames.start();
}

void FlowChartView::frame()
{
    const Time now = m_theme.clock().monotonicNow();
    // What rests is no longer followed, and what has left for good is
    // forgotten.
    settle(m_busyRules, m_rules, now);
    settle(m_busyDestinations, m_destinations, now, &m_destinationOrder);
    settle(m_busyLinks, m_links, now, &m_linkOrder);
    if (!animating())
        m_frames.stop();
    update();
}

void FlowChartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the width lays the chart out; its height follows from the rules.
    if (m_chart.width != width())
        rebuild();
}

void FlowChartView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The pictures of links are drawn again when the chart comes back.
    dropPicture(m_farLinks);
    dropPicture(m_nearLinks);
    // A press or drag does not outlive the chart on screen.
    if (m_press || m_gesture.drag() || m_gesture.pressedID()) {
        m_press.reset();
        m_gesture.reset();
        followGesture();
    }
}

const QPixmap& FlowChartView::tile(const std::string& id)
{
    if (const auto found = m_tiles.find(id); found != m_tiles.end())
        return found->second;
    auto& widget = m_tileWidgets[id];
    if (!widget) {
        widget = std::make_unique<AppTile>(m_theme, m_model, id, tileSize);
        widget->hide();
    }
    // Drawn at twice the size, so that it stays sharp when the chart is
    // drawn sharper.
    const qreal ratio = std::max<qreal>(2.0, devicePixelRatioF());
    QPixmap pixmap(widget->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return m_tiles[id] = pixmap;
}

FlowChartView::Hit FlowChartView::hitAt(QPointF point) const
{
    const auto inside = [point](const QRectF& frame) {
        if (!frame.contains(point))
            return false;
        QPainterPath shape;
        shape.addRoundedRect(frame, FlowChart::cornerRadius, FlowChart::cornerRadius);
        return shape.contains(point);
    };
    // Front to back: destinations, the fallback, the lifted rule, the rules.
    for (int j = int(m_chart.destinationNodes.size()) - 1; j >= 0; --j) {
        if (inside(m_chart.destinationNodes[j].frame))
            return {Hit::Kind::destination, j};
    }
    if (inside(m_chart.fallback.frame))
        return {Hit::Kind::fallback, 0};
    for (const RuleNode& node : m_chart.rules) {
        if (node.lifted && inside(node.frame))
            return {Hit::Kind::rule, node.index};
    }
    for (int i = int(m_chart.rules.size()) - 1; i >= 0; --i) {
        if (inside(m_chart.rules[i].frame))
            return {Hit::Kind::rule, i};
    }
    return {};
}

void FlowChartView::setHover(const Hit& hit)
{
    if (hit == m_hover)
        return;
    m_hover = hit;
    const Time now = m_theme.clock().monotonicNow();
    for (std::size_t i = 0; i < m_ruleRows.size(); ++i) {
        const bool on = hit.kind == Hit::Kind::rule && hit.index == int(i);
        if (retarget(m_ruleRows[i]->hover, on ? 1.0 : 0.0, hoverCurve(), now, true))
            follow(*m_ruleRows[i], m_busyRules);
    }
    for (std::size_t j = 0; j < m_destinationRows.size(); ++j) {
        const bool on = hit.kind == Hit::Kind::destination && hit.index == int(j);
        if (retarget(m_destinationRows[j]->hover, on ? 1.0 : 0.0, hoverCurve(), now, true))
            follow(*m_destinationRows[j], m_busyDestinations);
    }
    retarget(m_fallback->hover, hit.kind == Hit::Kind::fallback ? 1.0 : 0.0, hoverCurve(), now, true);
    startFrames();
    update();
}

void FlowChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position());
    m_press = Press{hit, event->position(), {}};
    if (hit.kind == Hit::Kind::rule) {
        m_press->ruleID = m_chart.rules[hit.index].id;
        m_gesture.changed(m_press->ruleID, hit.index, int(m_chart.rules.size()), 0.0, 0.0, m_metrics.step);
        followGesture();
    }
    event->accept();
}

void FlowChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_press && m_press->hit.kind == Hit::Kind::rule && (event->buttons() & Qt::LeftButton)) {
        const QPointF moved = event->position() - m_press->origin;
        m_gesture.changed(
            m_press->ruleID, m_press->hit.index, int(m_chart.rules.size()), moved.x(), moved.y(), m_metrics.step);
        followGesture();
        return;
    }
    if (!m_press)
        setHover(hitAt(event->position()));
}

void FlowChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Press press = *m_press;
    m_press.reset();
    const Hit over = hitAt(event->position());
    switch (press.hit.kind) {
    case Hit::Kind::rule: {
        const auto outcome = m_gesture.ended(press.ruleID, press.hit.index, int(m_chart.rules.size()), m_metrics.step);
        followGesture();
        if (outcome.kind == ReorderGesture::Outcome::Kind::move)
            m_model.moveRule(outcome.id, outcome.to);
        else if (outcome.kind == ReorderGesture::Outcome::Kind::pick && m_pick)
            m_pick(ChartSelection::rule(outcome.id));
        break;
    }
    case Hit::Kind::fallback:
        if (over == press.hit && m_pick)
            m_pick(ChartSelection::fallback());
        break;
    case Hit::Kind::destination:
        if (over == press.hit && m_pick)
            m_pick(ChartSelection::destination(m_chart.destinationNodes[press.hit.index].target));
        break;
    case Hit::Kind::none:
        if (over.kind == Hit::Kind::none && m_tapEmpty)
            m_tapEmpty();
        break;
    }
    setHover(hitAt(event->position()));
    event->accept();
}

void FlowChartView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!m_press)
        setHover({});
}

void FlowChartView::moveRuleUp(int index)
{
    catchUp();
    if (index < 0 || index >= int(m_chart.rules.size()))
        return;
    if (const auto to = FlowChart::moveUpIndex(index))
        m_model.moveRule(m_chart.rules[index].id, *to);
}

void FlowChartView::moveRuleDown(int index)
{
    catchUp();
    if (index < 0 || index >= int(m_chart.rules.size()))
        return;
    if (const auto to = FlowChart::moveDownIndex(index, int(m_chart.rules.size())))
        m_model.moveRule(m_chart.rules[index].id, *to);
}

int FlowChartView::nodeCount() const
{
    catchUp();
    return int(m_chart.rules.size() + 1 + m_chart.destinationNodes.size());
}

QString FlowChartView::nodeName(int index) const
{
    catchUp();
    const int rules = int(m_chart.rules.size());
    if (index < rules) {
        const RuleNode& node = m_chart.rules[index];
        return QStringLiteral("Rule %1: %2, %3").arg(text(node.badge), text(node.title), text(node.subtitle));
    }
    if (index == rules)
        return QStringLiteral("Everything else: No rule matched");
    const DestinationNode& node = m_chart.destinationNodes[std::size_t(index - rules - 1)];
    return text(node.title) + QStringLiteral(", ") + text(node.subtitle);
}

QRectF FlowChartView::nodeFrame(int index) const
{
    catchUp();
    const int rules = int(m_chart.rules.size());
    if (index < rules)
        return m_chart.rules[index].frame;
    if (index == rules)
        return m_chart.fallback.frame;
    return m_chart.destinationNodes[std::size_t(index - rules - 1)].frame;
}

void FlowChartView::pressNode(int index)
{
    catchUp();
    if (!m_pick || index < 0 || index >= nodeCount())
        return;
    const int rules = int(m_chart.rules.size());
    if (index < rules)
        m_pick(ChartSelection::rule(m_chart.rules[index].id));
    else if (index == rules)
        m_pick(ChartSelection::fallback());
    else
        m_pick(ChartSelection::destination(m_chart.destinationNodes[std::size_t(index - rules - 1)].target));
}

void FlowChartView::paintLink(
    QPainter& painter, const ChartLink& link, double y1, double y2, double presence, const QRectF& exposed) const
{
    strokeLink(painter, FlowChart::leading + m_chart.nodeWidth, y1, m_chart.destinationX, y2, link.width,
        withOpacity(m_theme.color(link.color), link.opacity * std::clamp(presence, 0.0, 1.0)), link.dashed, exposed);
}

void FlowChartView::paintCard(
    QPainter& painter, const QRectF& frame, bool dashed, double hover, double select, double lift) const
{
    const DynamicColor accent = m_theme.accentColors().base;
    const NodeCardLook rest = FlowChart::cardLook(false, dashed, false, false, false, accent);
    const NodeCardLook hovered = FlowChart::cardLook(false, dashed, false, false, true, accent);
    const NodeCardLook chosen = FlowChart::cardLook(true, dashed, false, false, hover > 0.5, accent);
    const NodeCardLook lifted = FlowChart::cardLook(select > 0.5, dashed, true, false, hover > 0.5, accent);
    const auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    const double h = std::clamp(hover, 0.0, 1.0);
    const double s = std::clamp(select, 0.0, 1.0);
    const double l = std::clamp(lift, 0.0, 1.0);

    // Shadow: rest, then hover, then selected, then lifted over them.
    Shadow shadow;
    shadow.opacity = mix(
        mix(mix(rest.shadow.opacity, hovered.shadow.opacity, h), chosen.shadow.opacity, s), lifted.shadow.opacity, l);
    shadow.radius
        = mix(mix(mix(rest.shadow.radius, hovered.shadow.radius, h), chosen.shadow.radius, s), lifted.shadow.radius, l);
    shadow.y = mix(mix(mix(rest.shadow.y, hovered.shadow.y, h), chosen.shadow.y, s), lifted.shadow.y, l);
    const double radius = FlowChart::cornerRadius;
    paintShadow(painter, frame, radius, shadow.opacity, shadow.radius, shadow.y);

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::card));
    painter.drawRoundedRect(frame, radius, radius);

    // The plain border fades into the accent border as the card is selected.
    const auto stroke = [&](double width, bool dashes, const QColor& color) {
        if (color.alphaF() <= 0.0)
            return;
        QPen pen(color, width);
        if (dashes)
            pen.setDashPattern({3.0 / width, 3.0 / width});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double inset = width / 2.0;
        painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    };
    const QColor plain = blend(m_theme.color(rest.border), m_theme.color(hovered.border), h);
    stroke(rest.borderWidth, rest.borderDashed, withOpacity(plain, 1.0 - s));
    stroke(chosen.borderWidth, false, withOpacity(m_theme.color(chosen.border), s));
}

void FlowChartView::paintContent(QPainter& painter, const QRectF& frame, const std::optional<QString>& badge,
    const std::string& tileID, const std::string& title, const std::string& subtitle, const std::optional<QColor>& dot,
    const std::optional<std::int64_t>& count, Lines& lines)
{
    constexpr double spacing = 10.0;
    double x = frame.left() + 10.0;
    const double centre = frame.center().y();

    if (badge) {
        const QRectF circle(x, centre - 9.0, 18.0, 18.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.color(Theme::well));
        painter.drawEllipse(circle);
        painter.setPen(m_theme.color(Theme::secondary));
        painter.setFont(Fonts::system(11, QFont::DemiBold));
        painter.drawText(circle, Qt::AlignCenter, *badge);
        x += 18.0 + spacing;
    }

    painter.drawPixmap(QPointF(x, centre - tileSize / 2.0), tile(tileID));
    x += tileSize + spacing;

    double right = frame.right() - 12.0;
    if (count) {
        const QFont font = Fonts::system(12, QFont::DemiBold);
        const QString number = QString::number(*count);
        const double width = QFontMetricsF(font).horizontalAdvance(number);
        painter.setFont(font);
        painter.setPen(m_theme.color(Theme::keyText));
        painter.drawText(QRectF(right - width - 1.0, frame.top(), width + 1.0, frame.height()),
            Qt::AlignRight | Qt::AlignVCenter, number);
        right -= width + 6.0 + spacing;
    }

    const QFont titleFont = Fonts::system(13, QFont::DemiBold);
    const QFont subFont = Fonts::system(12);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subMetrics(subFont);
    const double available = std::max(0.0, right - x);
    const double height = titleMetrics.height() + 1.0 + subMetrics.height();
    const double top = centre - height / 2.0;

    if (lines.titleFont != titleFont || lines.title != title || lines.titleRoom != available) {
        lines.titleFont = titleFont;
        lines.title = title;
        lines.titleRoom = available;
        lines.shownTitle = titleMetrics.elidedText(text(title), Qt::ElideRight, available);
    }
    painter.setFont(titleFont);
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(
        QRectF(x, top, available, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, lines.shownTitle);

    double subX = x;
    const double subTop = top + titleMetrics.height() + 1.0;
    if (dot) {
        QNDot::paint(painter, QPointF(subX + 3.5, subTop + subMetrics.height() / 2.0), 7.0, *dot);
        subX += 7.0 + 5.0;
    }
    const double subWidth = std::max(0.0, right - subX);
    if (lines.subtitleFont != subFont || lines.subtitle != subtitle || lines.subtitleRoom != subWidth) {
        lines.subtitleFont = subFont;
        lines.subtitle = subtitle;
        lines.subtitleRoom = subWidth;
        lines.shownSubtitle = subMetrics.elidedText(text(subtitle), Qt::ElideRight, subWidth);
    }
    painter.setFont(subFont);
    painter.setPen(m_theme.color(Theme::secondary));
    painter.drawText(
        QRectF(subX, subTop, subWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, lines.shownSubtitle);
}

void FlowChartView::showPicture(QPainter& painter, LinkPicture& picture, const QRectF& area, const QRectF& shown,
    std::vector<const LinkMotion*>& links, Time now)
{
    const double x1 = FlowChart::leading + m_chart.nodeWidth;
    const double x2 = m_chart.destinationX;
    std::vector<Stroke> strokes;
    strokes.reserve(links.size());
    std::erase_if(links, [&](const LinkMotion* motion) {
        const ChartLink& link = motion->link;
        const double y1 = motion->y1.value(now);
        const double y2 = motion->y2.value(now);
        const double pad = link.width / 2.0 + 1.0;
        if (std::max(y1, y2) + pad < area.top() || std::min(y1, y2) - pad > area.bottom())
            return true;
        const double presence = std::clamp(motion->presence.value(now), 0.0, 1.0);
        strokes.push_back({y1, y2, link.width, withOpacity(m_theme.color(link.color), link.opacity * presence).rgba64(),
            link.dashed});
        return false;
    });
    if (strokes.empty()) {
        dropPicture(picture);
        return;
    }

    // Drawn in the device's pixels; a move by whole pixels, as a scroll
    // makes, shows the same picture elsewhere.
    const QTransform device = painter.deviceTransform();
    const QPointF whole(std::floor(device.dx()), std::floor(device.dy()));
    const QTransform placement = device * QTransform::fromTranslate(-whole.x(), -whole.y());
    const QRect pixels = placement.mapRect(area).toAlignedRect();
    const QTransform toPixels = placement * QTransform::fromTranslate(-pixels.left(), -pixels.top());
    const QRect wanted
        = toPixels.mapRect(shown.intersected(area)).toAlignedRect().intersected(QRect(QPoint(0, 0), pixels.size()));
    const int top = wanted.top();
    const int bottom = wanted.top() + wanted.height();
    auto& [drawnTop, drawnBottom] = picture.rows;

    const bool samePlace = !picture.pixels.isNull() && picture.area == area && picture.placement == placement
        && picture.x1 == x1 && picture.x2 == x2;
    if (samePlace && picture.strokes == strokes) {
        // As it is; what was being drawn for a change since undone is not
        // wanted any more.
        if (picture.pending) {
            picture.pending->cancelled = true;
            picture.pending.reset();
        }
    } else if (samePlace && picture.strokes.size() == strokes.size() && drawnTop <= top && bottom <= drawnBottom
        && std::equal(strokes.begin(), strokes.end(), picture.strokes.begin(),
            [](const Stroke& a, const Stroke& b) { return a.y1 == b.y1 && a.y2 == b.y2 && a.dashed == b.dashed; })) {
        // The same links in the same places, only their looks changed, as a
        // search or a selection changes them: the picture stays on screen
        // while the new one is drawn away from the main thread.
        if (!picture.pending || picture.pending->strokes != strokes)
            redrawLater(picture, std::move(strokes), toPixels);
    } else {
        // Drawn again here and now: nothing of it would show what it must.
        if (picture.pending) {
            picture.pending->cancelled = true;
            picture.pending.reset();
        }
        if (!samePlace || picture.strokes != strokes) {
            if (picture.pixels.size() != pixels.size())
                picture.pixels = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            picture.pixels.fill(Qt::transparent);
            picture.area = area;
            picture.placement = placement;
            picture.x1 = x1;
            picture.x2 = x2;
            picture.strokes = std::move(strokes);
            drawnTop = drawnBottom = 0;
            picture.fadeFrom = {};
            picture.fade.jump(1.0);
        }
    }

    // Only the rows this paint shows are drawn, beside those drawn before:
    // after a change that is the part in view, and while scrolling the
    // strip that comes into view.
    if (!picture.pending) {
        if (drawnTop < drawnBottom && (bottom < drawnTop || top > drawnBottom)) {
            picture.pixels.fill(Qt::transparent);
            drawnTop = drawnBottom = 0;
        }
        std::vector<std::pair<int, int>> strips;
        if (drawnTop >= drawnBottom) {
            strips.emplace_back(top, bottom);
            drawnTop = top;
            drawnBottom = bottom;
        } else {
            if (top < drawnTop)
                strips.emplace_back(top, std::exchange(drawnTop, top));
            if (bottom > drawnBottom)
                strips.emplace_back(std::exchange(drawnBottom, bottom), bottom);
        }
        std::erase_if(strips, [](const std::pair<int, int>& strip) { return strip.second <= strip.first; });
        if (!strips.empty()) {
            // The picture fading out has none of the new rows.
            picture.fadeFrom = {};
            picture.fade.jump(1.0);
            picture.pixels.setDevicePixelRatio(1.0);
            for (const auto& [from, to] : strips) {
                drawStrokes(picture.pixels, toPixels, area, x1, x2, picture.strokes, from, to);
                m_lastPaint.links += int(picture.strokes.size());
            }
            ++m_lastPaint.pictures;
        }
    }

    // While fading, the rows in view of the old picture and the new one
    // mixed; the buffer they are mixed in is kept for the fade's frames.
    const QPointF origin = device.inverted().map(QPointF(pixels.topLeft()) + whole);
    if (!picture.fadeFrom.isNull() && picture.fade.isAnimating(now)
        && picture.fadeFrom.size() == picture.pixels.size()) {
        if (bottom > top) {
            crossFade(picture.fadeFrom, picture.pixels, top, bottom, picture.fade.value(now), picture.blend);
            picture.blend.setDevicePixelRatio(device.m11());
            painter.drawImage(origin + QPointF(0.0, top / device.m11()), picture.blend);
        }
        return;
    }
    picture.fadeFrom = {};
    picture.pixels.setDevicePixelRatio(device.m11());
    painter.drawImage(origin, picture.pixels);
}

void FlowChartView::redrawLater(LinkPicture& picture, std::vector<Stroke> strokes, const QTransform& toPixels)
{
    if (picture.pending)
        picture.pending->cancelled = true;
    auto job = std::make_shared<PictureJob>();
    job->strokes = std::move(strokes);
    job->area = picture.area;
    job->toPixels = toPixels;
    job->x1 = picture.x1;
    job->x2 = picture.x2;
    job->size = picture.pixels.size();
    job->rows = picture.rows;
    job->done = job->drawn.get_future().share();
    picture.pending = job;
    ++m_lastPaint.deferred;
    std::erase_if(m_jobs, [](const std::shared_ptr<PictureJob>& running) {
        return running->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    m_jobs.push_back(job);
    // On a thread of the shared pool the painting does all its work itself:
    // from any other thread it lends each run of a stroke's pixels to that
    // pool and waits for it, which costs several times what it spares.
    QThreadPool::globalInstance()->start([this, job] {
        if (!job->cancelled) {
            QImage image(job->size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            drawStrokes(image, job->toPixels, job->area, job->x1, job->x2, job->strokes, job->rows.first,
                job->rows.second, &job->cancelled);
            job->image = std::move(image);
        }
        // The chart waits for its jobs before it goes, so it is still here.
        if (!job->cancelled)
            QMetaObject::invokeMethod(
                this, [this, job] { takePicture(job); }, Qt::QueuedConnection);
        job->drawn.set_value();
    });
}

void FlowChartView::takePicture(const std::shared_ptr<PictureJob>& job)
{
    for (LinkPicture* picture : {&m_farLinks, &m_nearLinks}) {
        if (picture->pending != job)
            continue;
        picture->pending.reset();
        if (job->cancelled || job->image.size() != picture->pixels.size())
            return;
        const Time now = m_theme.clock().monotonicNow();
        // The picture on screen fades out from where it stands, even in the
        // middle of a fade of its own.
        if (!picture->fadeFrom.isNull() && picture->fade.isAnimating(now)) {
            QImage mixed;
            crossFade(picture->fadeFrom, picture->pixels, 0, picture->pixels.height(), picture->fade.value(now), mixed);
            picture->fadeFrom = std::move(mixed);
        } else {
            picture->fadeFrom = std::move(picture->pixels);
        }
        picture->pixels = std::move(job->image);
        picture->strokes = std::move(job->strokes);
        picture->rows = job->rows;
        picture->fade.jump(0.0);
        if (isVisible()) {
            picture->fade.animate(1.0, stateSpring(), now);
        } else {
            picture->fade.jump(1.0);
            picture->fadeFrom = {};
        }
        startFrames();
        update();
        return;
    }
}

void FlowChartView::dropPicture(LinkPicture& picture)
{
    if (picture.pending)
        picture.pending->cancelled = true;
    picture = {};
}

bool FlowChartView::picturesPending() const
{
    return m_farLinks.pending || m_nearLinks.pending;
}

void FlowChartView::finishPictures()
{
    for (LinkPicture* picture : {&m_farLinks, &m_nearLinks}) {
        if (const auto job = picture->pending) {
            job->done.wait();
            takePicture(job);
        }
    }
}

void FlowChartView::paintLinks(QPainter& painter, const QRectF& exposed, Time now)
{
    const double x1 = FlowChart::leading + m_chart.nodeWidth;
    const double x2 = m_chart.destinationX;
    const auto& dragged = m_gesture.drag();

    // Links that keep still come from two pictures: those of the rules far
    // from the part in view, which cover the view and a little more on a
    // coarse grid so that a short scroll keeps them, and those of the rules
    // near it, which a search or a drag changes more often. The others are
    // drawn as they move, over the pictures.
    const QTransform device = painter.deviceTransform();
    const QRectF visible = QRectF(visibleRegion().boundingRect()).intersected(QRectF(rect()));
    const bool pictures = device.type() <= QTransform::TxScale && device.m11() > 0.0 && device.m11() == device.m22()
        && !visible.isEmpty() && visible.contains(exposed.adjusted(1.0, 1.0, -1.0, -1.0).intersected(QRectF(rect())));
    QRectF band;
    if (pictures) {
        const double grid = 2.0 * m_metrics.step;
        const double top = std::floor((visible.top() - m_metrics.step) / grid) * grid;
        const double bottom = std::ceil((visible.bottom() + m_metrics.step) / grid) * grid;
        band = QRectF(0.0, top, width(), bottom - top).intersected(QRectF(rect()));
    }
    const auto near = [&](int row) {
        const double top = m_metrics.top0 + m_metrics.step * row;
        return top < band.bottom() && top + m_metrics.nodeH > band.top();
    };

    std::vector<const LinkMotion*> far;
    std::vector<const LinkMotion*> close;
    std::vector<const LinkMotion*> moving;
    std::vector<const LinkMotion*> leaving;
    for (const LinkMotion* motion : m_linkOrder) {
        const bool followsPointer = dragged && dragged->from == motion->link.row && !motion->leaving;
        if (motion->leaving)
            leaving.push_back(motion);
        else if (!pictures || followsPointer || (motion->busy && anyMoving(*motion, now)))
            moving.push_back(motion);
        else if (near(motion->link.row))
            close.push_back(motion);
        else
            far.push_back(motion);
    }
    if (pictures) {
        showPicture(painter, m_farLinks, band, exposed, far, now);
        showPicture(painter, m_nearLinks, visible, exposed, close, now);
    } else {
        dropPicture(m_farLinks);
        dropPicture(m_nearLinks);
    }

    // Over the pictures, the links that leave and then those that move. A
    // link's curve stays between the heights of its ends.
    for (const auto* list : {&leaving, &moving}) {
        for (const LinkMotion* motion : *list) {
            const double y1 = motion->y1.value(now);
            const double y2 = motion->y2.value(now);
            const double pad = motion->link.width / 2.0 + 1.0;
            const QRectF bounds(QPointF(std::min(x1, x2) - pad, std::min(y1, y2) - pad),
                QPointF(std::max(x1, x2) + pad, std::max(y1, y2) + pad));
            if (!bounds.intersects(exposed))
                continue;
            paintLink(painter, motion->link, y1, y2, motion->presence.value(now), exposed);
            ++m_lastPaint.links;
        }
    }
}

void FlowChartView::paintEvent(QPaintEvent* event)
{
    m_painting = true;
    catchUp();
    m_painting = false;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Time now = m_theme.clock().monotonicNow();
    const double w = m_chart.nodeWidth;
    const double h = m_metrics.nodeH;
    m_lastPaint = {};
    ++m_paintStamp;

    // Only what reaches into the part of the chart being drawn (the part the
    // scroll area shows) is drawn: with a thousand rules nearly all of the
    // chart lies outside it. A node's shadow and lift reach past its frame.
    const QRectF exposed = QRectF(event->rect()).adjusted(-1.0, -1.0, 1.0, 1.0);
    const auto nodeShows = [&exposed](const QRectF& frame) {
        return frame.adjusted(-nodeReach, -nodeReach, nodeReach, nodeReach).intersects(exposed);
    };

    // Column heads.
    const QFont head = Fonts::system(12, QFont::DemiBold);
    painter.setFont(head);
    painter.setPen(m_theme.color(Theme::secondary));
    const QFontMetricsF headMetrics(head);
    painter.drawText(QPointF(FlowChart::leading, FlowChart::headerY + headMetrics.ascent()),
        QString::fromUtf8(FlowChart::sourceHeader));
    painter.drawText(QPointF(m_chart.destinationX, FlowChart::headerY + headMetrics.ascent()),
        QString::fromUtf8(FlowChart::destinationHeader));

    paintLinks(painter, exposed, now);

    // A node, scaled about `anchor` while it enters or leaves and about its
    // centre while pressed or lifted, faded by its opacity.
    const auto place = [&](const QRectF& frame, double presence, double opacity, QPointF anchor, double scale) {
        const double p = std::clamp(presence, 0.0, 1.0);
        const double enter = enterScale + (1.0 - enterScale) * presence;
        painter.setOpacity(std::clamp(opacity, 0.0, 1.0) * p);
        painter.translate(anchor);
        painter.scale(enter, enter);
        painter.translate(-anchor);
        const QPointF centre = frame.center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    };

    // Rule nodes; the lifted one over the others. Those at rest stand in
    // their rows, or a row off while a drag makes room; those that move are
    // followed wherever they are.
    std::vector<Motion*> order;
    const auto consider = [&](Motion* motion) {
        if (motion->stamp == m_paintStamp)
            return;
        motion->stamp = m_paintStamp;
        if (nodeShows(QRectF(FlowChart::leading, motion->y.value(now), w, h)))
            order.push_back(motion);
    };
    if (!m_ruleRows.empty()) {
        const double last = double(m_ruleRows.size() - 1);
        const auto rowAt = [&](double y) { return std::clamp((y - m_metrics.top0) / m_metrics.step, 0.0, last); };
        const int first = int(std::floor(rowAt(exposed.top() - nodeReach - h - m_metrics.step)));
        const int end = int(std::ceil(rowAt(exposed.bottom() + nodeReach + m_metrics.step)));
        for (int i = first; i <= end; ++i)
            consider(m_ruleRows[std::size_t(i)]);
    }
    for (Motion* motion : m_busyRules)
        consider(motion);
    if (const auto& drag = m_gesture.drag(); drag && drag->from >= 0 && drag->from < int(m_ruleRows.size()))
        consider(m_ruleRows[std::size_t(drag->from)]);
    std::sort(order.begin(), order.end(), [now](const Motion* a, const Motion* b) {
        const double liftA = a->lift.value(now);
        const double liftB = b->lift.value(now);
        return liftA != liftB ? liftA < liftB : a->rank < b->rank;
    });
    for (Motion* motion : order) {
        const RuleNode& node = motion->rule;
        const QRectF frame(FlowChart::leading, motion->y.value(now), w, h);
        const double scale = 1.0 - 0.02 * motion->press.value(now) + 0.02 * motion->lift.value(now);
        painter.save();
        place(frame, motion->presence.value(now), motion->opacity.value(now), QPointF(frame.left(), frame.center().y()),
            scale);
        paintCard(painter, frame, false, motion->hover.value(now), motion->select.value(now), motion->lift.value(now));
        paintContent(painter, frame, text(node.badge), node.from, node.title, node.subtitle,
            node.shadowed ? std::optional<QColor>(m_theme.color(Theme::amber)) : std::nullopt, node.count,
            motion->lines);
        painter.restore();
        ++m_lastPaint.nodes;
    }

    // The fallback node.
    if (const FallbackNode& node = m_chart.fallback; nodeShows(node.frame)) {
        painter.save();
        painter.setOpacity(node.opacity);
        paintCard(painter, node.frame, true, m_fallback->hover.value(now), m_fallback->select.value(now), 0.0);
        paintContent(painter, node.frame, QStringLiteral("–"), AppTile::everythingElse, "Everything else",
            "No rule matched", std::nullopt, node.count, m_fallback->lines);
        painter.restore();
        ++m_lastPaint.nodes;
    }

    // Destination nodes.
    for (Motion* motion : m_destinationOrder) {
        const DestinationNode& node = motion->destination;
        const QRectF frame(m_chart.destinationX, motion->y.value(now), w, h);
        if (!nodeShows(frame))
            continue;
        painter.save();
        place(frame, motion->presence.value(now), 1.0, QPointF(frame.right(), frame.center().y()), 1.0);
        paintCard(painter, frame, false, motion->hover.value(now), motion->select.value(now), 0.0);
        paintContent(painter, frame, std::nullopt, node.target.app, node.title, node.subtitle, m_theme.color(node.dot),
            node.count, motion->lines);
        painter.restore();
        ++m_lastPaint.nodes;
    }
}

} // namespace quarn
