#include "ui/rules/FlowChartView.h"

#include "app/AppModel.h"
#include "ui/theme/AppTile.h"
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

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace quarn {

namespace {

constexpr int frameInterval = 16; // milliseconds

using Time = Clock::Monotonic;

// Moves `value` toward `target` unless it is already bound there.
void retarget(AnimatedValue& value, double target, const Animation& animation, Time now, bool animate)
{
    if (!animate) {
        value.jump(target);
        return;
    }
    if (value.target() != target)
        value.animate(target, animation, now);
}

// Rule nodes are known by their rule's id; a repeated id (a file edited by
// hand) gets its place among the repeats added, so no two nodes share one.
std::vector<std::string> ruleKeys(const std::vector<Rule>& rules)
{
    std::map<std::string, int> seen;
    std::vector<std::string> keys;
    for (const Rule& rule : rules) {
        const int repeat = seen[rule.id]++;
        keys.push_back(repeat == 0 ? rule.id : rule.id + "#" + std::to_string(repeat));
    }
    return keys;
}

// Nodes or links no longer in the chart (not in `present`) fade out when
// animated, and go at once otherwise.
template <typename Motions> void letGo(Motions& motions, const std::set<std::string>& present, Time now, bool animate)
{
    for (auto it = motions.begin(); it != motions.end();) {
        if (present.count(it->first) || (animate && it->second.leaving)) {
            ++it;
        } else if (animate) {
            it->second.leaving = true;
            it->second.presence.animate(0.0, FlowChartView::moveSpring(), now);
            ++it;
        } else {
            it = motions.erase(it);
        }
    }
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

// The accessible face of one node of the chart: a button named for what it
// shows; rule nodes also move up and down.
class ChartNodeAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    static QString moveUpAction() { return QStringLiteral("Move up"); }
    static QString moveDownAction() { return QStringLiteral("Move down"); }

    ChartNodeAccessible(FlowChartView* chart, int index)
        : m_chart(chart)
        , m_index(index)
    {
    }

    bool isValid() const override { return m_chart && m_index < m_chart->nodeCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_chart ? m_chart->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_chart); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name && isValid() ? m_chart->nodeName(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_chart->nodeFrame(m_index).toAlignedRect();
        return QRect(m_chart->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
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
            m_chart->pressNode(m_index);
        else if (name == moveUpAction() && isRule())
            m_chart->moveRuleUp(m_index);
        else if (name == moveDownAction() && isRule())
            m_chart->moveRuleDown(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool isRule() const { return m_index < int(m_chart->chart().rules.size()); }

    QPointer<FlowChartView> m_chart;
    int m_index;
};

class FlowChartAccessible : public QAccessibleWidget {
public:
    explicit FlowChartAccessible(FlowChartView* chart)
        : QAccessibleWidget(chart, QAccessible::Pane, QStringLiteral("Rules"))
    {
    }
    ~FlowChartAccessible() override
    {
        for (const QAccessible::Id id : m_children)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return chart()->nodeCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (std::size_t(index) >= m_children.size())
            m_children.resize(std::size_t(index) + 1, 0);
        QAccessible::Id& id = m_children[std::size_t(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new ChartNodeAccessible(chart(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (m_children[i] && QAccessible::accessibleInterface(m_children[i]) == child)
                return int(i);
        }
        return -1;
    }

private:
    FlowChartView* chart() const { return static_cast<FlowChartView*>(widget()); }

    mutable std::vector<QAccessible::Id> m_children;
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
    connect(&m_theme, &Theme::changed, this, [this] {
        m_tiles.clear();
        rebuild();
    });
    connect(&m_model, &AppModel::rulesChanged, this, &FlowChartView::rebuild);
    connect(&m_model, &AppModel::browsersChanged, this, [this] {
        m_tiles.clear();
        rebuild();
    });
    connect(&m_model, &AppModel::profilesChanged, this, &FlowChartView::rebuild);
    rebuild();
}

FlowChartView::~FlowChartView() = default;

void FlowChartView::setValues(Values values)
{
    m_values = std::move(values);
    rebuild();
}

int FlowChartView::chartHeight() const
{
    return int(std::ceil(m_chart.height));
}

std::optional<QRectF> FlowChartView::ruleFrame(const std::string& id) const
{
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

void FlowChartView::rebuild()
{
    const Time now = m_theme.clock().monotonicNow();
    const bool animate = m_built && isVisible();
    const int oldHeight = chartHeight();

    ChartInput input;
    input.rules = m_model.rules();
    input.counting = m_values.counting;
    input.counts = m_values.counts;
    input.query = m_values.query;
    input.selection = m_values.selection;
    input.drag = m_gesture.drag();
    input.pressedID = m_gesture.pressedID();
    input.metrics = m_metrics;
    m_chart = ChartLayout::make(input, width(), m_lookups);

    // Rule nodes.
    const std::vector<std::string> keys = ruleKeys(input.rules.rules);
    std::set<std::string> present;
    for (std::size_t i = 0; i < m_chart.rules.size(); ++i) {
        const RuleNode& node = m_chart.rules[i];
        const auto [place, added] = m_rules.try_emplace(keys[i]);
        Motion& motion = place->second;
        present.insert(keys[i]);
        if (added) {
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
    letGo(m_rules, present, now, animate);

    // The fallback node: no motion of its own but its card's.
    retarget(m_fallback->select, m_chart.fallback.selected ? 1.0 : 0.0, selectCurve(), now, animate);

    // Destination nodes.
    present.clear();
    for (const DestinationNode& node : m_chart.destinationNodes) {
        const std::string key = targetKey(node.target);
        const auto [place, added] = m_destinations.try_emplace(key);
        Motion& motion = place->second;
        present.insert(key);
        if (added) {
            motion.y.jump(node.frame.y());
            motion.presence.jump(animate ? 0.0 : 1.0);
        }
        motion.leaving = false;
        retarget(motion.presence, 1.0, moveSpring(), now, animate);
        retarget(motion.y, node.frame.y(), moveSpring(), now, animate);
        retarget(motion.select, node.selected ? 1.0 : 0.0, selectCurve(), now, animate);
        motion.destination = node;
    }
    letGo(m_destinations, present, now, animate);

    // Links: a link whose row or key changes is a new link, fading in while
    // the old one fades out.
    present.clear();
    const auto dragged = m_gesture.drag();
    for (const ChartLink& link : m_chart.links) {
        const std::string key = link.identity();
        const auto [place, added] = m_links.try_emplace(key);
        LinkMotion& motion = place->second;
        present.insert(key);
        if (added) {
            motion.y1.jump(link.start.y());
            motion.y2.jump(link.end.y());
            motion.presence.jump(animate ? 0.0 : 1.0);
        }
        motion.leaving = false;
        const bool followsPointer = dragged && dragged->from == link.row;
        const Animation& curve = link.off || link.shadowed ? stateSpring() : moveSpring();
        retarget(motion.presence, 1.0, curve, now, animate);
        retarget(motion.y1, link.start.y(), moveSpring(), now, animate && !followsPointer);
        retarget(motion.y2, link.end.y(), moveSpring(), now, animate);
        motion.link = link;
    }
    letGo(m_links, present, now, animate);

    m_built = true;
    setMinimumHeight(chartHeight());
    if (chartHeight() != oldHeight) {
        updateGeometry();
        emit chartHeightChanged();
    }
    startFrames();
    update();
}

bool FlowChartView::animating() const
{
    const Time now = m_theme.clock().monotonicNow();
    const auto moving = [now](const Motion& m) {
        return m.y.isAnimating(now) || m.presence.isAnimating(now) || m.opacity.isAnimating(now)
            || m.hover.isAnimating(now) || m.press.isAnimating(now) || m.select.isAnimating(now)
            || m.lift.isAnimating(now);
    };
    for (const auto& [key, motion] : m_rules) {
        if (moving(motion))
            return true;
    }
    for (const auto& [key, motion] : m_destinations) {
        if (moving(motion))
            return true;
    }
    if (moving(*m_fallback))
        return true;
    for (const auto& [key, motion] : m_links) {
        if (motion.y1.isAnimating(now) || motion.y2.isAnimating(now) || motion.presence.isAnimating(now))
            return true;
    }
    return false;
}

void FlowChartView::startFrames()
{
    if (animating() && !m_frames.isActive())
        m_frames.start();
}

void FlowChartView::frame()
{
    const Time now = m_theme.clock().monotonicNow();
    // What has left for good is forgotten.
    const auto gone = [now](const auto& motion) { return motion.leaving && !motion.presence.isAnimating(now); };
    std::erase_if(m_rules, [&](const auto& entry) { return gone(entry.second); });
    std::erase_if(m_destinations, [&](const auto& entry) { return gone(entry.second); });
    std::erase_if(m_links, [&](const auto& entry) { return gone(entry.second); });
    if (!animating())
        m_frames.stop();
    update();
}

void FlowChartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void FlowChartView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A press or drag does not outlive the chart on screen.
    if (m_press || m_gesture.drag() || m_gesture.pressedID()) {
        m_press.reset();
        m_gesture.reset();
        rebuild();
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
    const std::vector<std::string> keys = ruleKeys(m_model.rules().rules);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (const auto found = m_rules.find(keys[i]); found != m_rules.end()) {
            const bool on = hit.kind == Hit::Kind::rule && hit.index == int(i);
            retarget(found->second.hover, on ? 1.0 : 0.0, hoverCurve(), now, true);
        }
    }
    for (std::size_t j = 0; j < m_chart.destinationNodes.size(); ++j) {
        if (const auto found = m_destinations.find(targetKey(m_chart.destinationNodes[j].target));
            found != m_destinations.end()) {
            const bool on = hit.kind == Hit::Kind::destination && hit.index == int(j);
            retarget(found->second.hover, on ? 1.0 : 0.0, hoverCurve(), now, true);
        }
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
        rebuild();
    }
    event->accept();
}

void FlowChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_press && m_press->hit.kind == Hit::Kind::rule && (event->buttons() & Qt::LeftButton)) {
        const QPointF moved = event->position() - m_press->origin;
        m_gesture.changed(
            m_press->ruleID, m_press->hit.index, int(m_chart.rules.size()), moved.x(), moved.y(), m_metrics.step);
        rebuild();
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
        rebuild();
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
    if (index < 0 || index >= int(m_chart.rules.size()))
        return;
    if (const auto to = FlowChart::moveUpIndex(index))
        m_model.moveRule(m_chart.rules[index].id, *to);
}

void FlowChartView::moveRuleDown(int index)
{
    if (index < 0 || index >= int(m_chart.rules.size()))
        return;
    if (const auto to = FlowChart::moveDownIndex(index, int(m_chart.rules.size())))
        m_model.moveRule(m_chart.rules[index].id, *to);
}

int FlowChartView::nodeCount() const
{
    return int(m_chart.rules.size() + 1 + m_chart.destinationNodes.size());
}

QString FlowChartView::nodeName(int index) const
{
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
    const int rules = int(m_chart.rules.size());
    if (index < rules)
        return m_chart.rules[index].frame;
    if (index == rules)
        return m_chart.fallback.frame;
    return m_chart.destinationNodes[std::size_t(index - rules - 1)].frame;
}

void FlowChartView::pressNode(int index)
{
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

void FlowChartView::paintLink(QPainter& painter, const ChartLink& link, double y1, double y2, double presence) const
{
    const double x1 = FlowChart::leading + m_chart.nodeWidth;
    const double x2 = m_chart.destinationX;
    QPainterPath path(QPointF(x1, y1));
    path.cubicTo(QPointF(x1 + FlowChart::curve, y1), QPointF(x2 - FlowChart::curve, y2), QPointF(x2, y2));
    QPen pen(withOpacity(m_theme.color(link.color), link.opacity * std::clamp(presence, 0.0, 1.0)), link.width,
        Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    if (link.dashed) {
        // Dash lengths count in pen widths: 3 drawn, 5 apart.
        pen.setDashPattern({3.0 / link.width, 5.0 / link.width});
        pen.setDashOffset(0.0);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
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
    const std::optional<std::int64_t>& count)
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

    painter.setFont(titleFont);
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(QRectF(x, top, available, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(text(title), Qt::ElideRight, available));

    double subX = x;
    const double subTop = top + titleMetrics.height() + 1.0;
    if (dot) {
        QNDot::paint(painter, QPointF(subX + 3.5, subTop + subMetrics.height() / 2.0), 7.0, *dot);
        subX += 7.0 + 5.0;
    }
    const double subWidth = std::max(0.0, right - subX);
    painter.setFont(subFont);
    painter.setPen(m_theme.color(Theme::secondary));
    painter.drawText(QRectF(subX, subTop, subWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        subMetrics.elidedText(text(subtitle), Qt::ElideRight, subWidth));
}

void FlowChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Time now = m_theme.clock().monotonicNow();
    const double w = m_chart.nodeWidth;
    const double h = m_metrics.nodeH;

    // Column heads.
    const QFont head = Fonts::system(12, QFont::DemiBold);
    painter.setFont(head);
    painter.setPen(m_theme.color(Theme::secondary));
    const QFontMetricsF headMetrics(head);
    painter.drawText(QPointF(FlowChart::leading, FlowChart::headerY + headMetrics.ascent()),
        QString::fromUtf8(FlowChart::sourceHeader));
    painter.drawText(QPointF(m_chart.destinationX, FlowChart::headerY + headMetrics.ascent()),
        QString::fromUtf8(FlowChart::destinationHeader));

    // Links: the leaving ones first, under the others.
    for (const bool leaving : {true, false}) {
        for (const auto& [key, motion] : m_links) {
            if (motion.leaving == leaving)
                paintLink(painter, motion.link, motion.y1.value(now), motion.y2.value(now), motion.presence.value(now));
        }
    }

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

    // Rule nodes; the lifted one over the others.
    std::vector<const Motion*> order;
    for (const auto& [key, motion] : m_rules)
        order.push_back(&motion);
    std::stable_sort(order.begin(), order.end(),
        [now](const Motion* a, const Motion* b) { return a->lift.value(now) < b->lift.value(now); });
    for (const Motion* motion : order) {
        const RuleNode& node = motion->rule;
        const QRectF frame(FlowChart::leading, motion->y.value(now), w, h);
        const double scale = 1.0 - 0.02 * motion->press.value(now) + 0.02 * motion->lift.value(now);
        painter.save();
        place(frame, motion->presence.value(now), motion->opacity.value(now), QPointF(frame.left(), frame.center().y()),
            scale);
        paintCard(painter, frame, false, motion->hover.value(now), motion->select.value(now), motion->lift.value(now));
        paintContent(painter, frame, text(node.badge), node.from, node.title, node.subtitle,
            node.shadowed ? std::optional<QColor>(m_theme.color(Theme::amber)) : std::nullopt, node.count);
        painter.restore();
    }

    // The fallback node.
    {
        const FallbackNode& node = m_chart.fallback;
        painter.save();
        painter.setOpacity(node.opacity);
        paintCard(painter, node.frame, true, m_fallback->hover.value(now), m_fallback->select.value(now), 0.0);
        paintContent(painter, node.frame, QStringLiteral("–"), AppTile::everythingElse, "Everything else",
            "No rule matched", std::nullopt, node.count);
        painter.restore();
    }

    // Destination nodes.
    for (const auto& [key, motion] : m_destinations) {
        const DestinationNode& node = motion.destination;
        const QRectF frame(m_chart.destinationX, motion.y.value(now), w, h);
        painter.save();
        place(frame, motion.presence.value(now), 1.0, QPointF(frame.right(), frame.center().y()), 1.0);
        paintCard(painter, frame, false, motion.hover.value(now), motion.select.value(now), 0.0);
        paintContent(painter, frame, std::nullopt, node.target.app, node.title, node.subtitle, m_theme.color(node.dot),
            node.count);
        painter.restore();
    }
}

} // namespace quarn
