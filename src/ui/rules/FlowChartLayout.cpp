#include "ui/rules/FlowChartLayout.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/TargetTexts.h"
#include "core/Insight.h"
#include "core/Text.h"
#include "ui/rules/TargetColor.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace quarn {

ChartLookups ChartLookups::of(const AppModel& model, const Theme& theme)
{
    const Platform& platform = model.platform();
    ChartLookups lookups;
    lookups.appName = [&platform](const std::string& id) { return quarn::appName(platform, id); };
    lookups.isInstalled = [&platform](const std::string& id) { return appURL(platform, id).has_value(); };
    lookups.targetLabel = [&model](const Target& target) { return model.targetLabel(target); };
    lookups.profileLabel = [&model](const std::string& app, const std::optional<std::string>& profile) {
        return model.profileLabel(app, profile);
    };
    lookups.color = [&model, &theme](const Target& target) { return targetColor(target, model, theme); };
    lookups.count
        = [&model](const Target& target, const LinkCounts::Table& counts) { return model.count(target, counts); };
    return lookups;
}

namespace FlowChart {

std::vector<Target> destinations(const RulesFile& rules)
{
    std::vector<Target> list;
    const auto add = [&list](const Target& target) {
        if (std::find(list.begin(), list.end(), target) == list.end())
            list.push_back(target);
    };
    for (const Rule& rule : rules.rules)
        add(rule.open);
    add(rules.fallback);
    return list;
}

bool matches(const Rule& rule, const std::string& query, const ChartLookups& lookups)
{
    if (query.empty())
        return true;
    const auto holds
        = [&query](const std::string& text) { return Text::lowercased(text).find(query) != std::string::npos; };
    if (holds(lookups.appName(rule.from)) || holds(lookups.targetLabel(rule.open)))
        return true;
    if (rule.match.kind == Match::Kind::any)
        return false;
    return std::any_of(rule.match.values.begin(), rule.match.values.end(), holds);
}

double nodeWidth(double offered)
{
    return std::max(180.0, std::min(232.0, std::floor((offered - 200.0) * 0.5)));
}

double destinationX(double offered)
{
    return offered - leading - nodeWidth(offered);
}

std::optional<int> dropIndex(const std::optional<ChartDrag>& drag, int ruleCount, double step)
{
    if (!drag || ruleCount <= 0)
        return std::nullopt;
    // std::round takes halves away from zero.
    const int rows = int(std::round(drag->dy / step));
    return std::clamp(drag->from + rows, 0, ruleCount - 1);
}

double sourceY(int row, int ruleCount, const std::optional<ChartDrag>& drag, const ChartMetrics& metrics)
{
    const double y = metrics.top0 + metrics.step * row;
    const auto target = dropIndex(drag, ruleCount, metrics.step);
    if (!drag || row >= ruleCount || !target)
        return y;
    const int from = drag->from;
    const int to = *target;
    if (row == from)
        return y + drag->dy;
    if (from < row && row <= to)
        return y - metrics.step;
    if (to <= row && row < from)
        return y + metrics.step;
    return y;
}

std::optional<int> moveUpIndex(int index)
{
    return index >= 1 ? std::optional<int>(index - 1) : std::nullopt;
}

std::optional<int> moveDownIndex(int index, int ruleCount)
{
    return index < ruleCount - 1 ? std::optional<int>(index + 1) : std::nullopt;
}

std::string subtitle(const Rule& rule, bool installed, bool shadowed)
{
    std::string prefix;
    if (!installed && rule.from != Rule::anyApp)
        prefix = "Not installed · ";
    else if (!rule.enabled)
        prefix = "Off · ";
    else if (shadowed)
        prefix = "Never runs · ";
    return prefix + summary(rule.match);
}

NodeCardLook cardLook(bool selected, bool dashed, bool lifted, bool pressed, bool hover, const DynamicColor& accent)
{
    NodeCardLook look;
    if (selected) {
        look.borderWidth = 2.0;
        look.border = accent;
    } else if (dashed) {
        look.borderWidth = 1.0;
        look.borderDashed = true;
        look.border = hover ? Theme::faint : Theme::borderSoft;
    } else {
        look.borderWidth = 0.5;
        look.border = hover ? Theme::border : Theme::hairline;
    }
    if (lifted)
        look.shadow = {0.16, 12.0, 0.0, 6.0};
    else if (selected)
        look.shadow = {0.08, 6.0, 0.0, 4.0};
    else if (hover)
        look.shadow = {0.08, 4.0, 0.0, 2.0};
    else
        look.shadow = {0.05, 1.0, 0.0, 1.0};
    look.scale = pressed ? 0.98 : lifted ? 1.02 : 1.0;
    return look;
}

} // namespace FlowChart

double ChartLayout::heightFor(int ruleCount, int destinationCount, const ChartMetrics& metrics)
{
    const double gap = metrics.step - metrics.nodeH;
    const double left = metrics.step * (ruleCount + 1) - gap;
    const double right = metrics.step * destinationCount - gap;
    const double y0 = std::max(metrics.top0, metrics.top0 + left / 2.0 - right / 2.0);
    const double lastBottom = y0 + metrics.step * (destinationCount - 1) + metrics.nodeH;
    return std::max(metrics.top0 + left, lastBottom) + 20.0;
}

ChartLayout ChartLayout::make(const ChartInput& input, double width, const ChartLookups& lookups)
{
    const ChartMetrics& m = input.metrics;
    const std::vector<Rule>& rules = input.rules.rules;
    const int c = int(rules.size());
    const int n = c + 1;
    const auto countOf = [&input](const std::string& key) -> std::int64_t {
        const auto found = input.counts.find(key);
        return found == input.counts.end() ? 0 : found->second;
    };
    const std::string fallbackKey(LinkCounts::fallbackKey);

    ChartLayout layout;
    layout.width = width;
    layout.nodeWidth = FlowChart::nodeWidth(width);
    layout.destinationX = FlowChart::destinationX(width);
    layout.destinations = FlowChart::destinations(input.rules);
    const int d = int(layout.destinations.size());

    const double gap = m.step - m.nodeH;
    const double left = m.step * n - gap;
    const double right = m.step * d - gap;
    const double y0 = std::max(m.top0, m.top0 + left / 2.0 - right / 2.0);
    for (int j = 0; j < d; ++j)
        layout.destinationTops.push_back(y0 + m.step * j);
    layout.height = heightFor(c, d, m);

    std::int64_t maxCount = countOf(fallbackKey);
    for (const Rule& rule : rules)
        maxCount = std::max(maxCount, countOf(rule.id));
    layout.maxCount = std::max<std::int64_t>(maxCount, 1);

    const auto targetOf = [&](int row) -> const Target& { return row < c ? rules[row].open : input.rules.fallback; };
    const auto destinationOf = [&](const Target& target) {
        const auto found = std::find(layout.destinations.begin(), layout.destinations.end(), target);
        return found == layout.destinations.end() ? 0 : int(found - layout.destinations.begin());
    };
    layout.incoming.assign(d, {});
    for (int row = 0; row < n; ++row)
        layout.incoming[destinationOf(targetOf(row))].push_back(row);

    std::vector<bool> shadowed(c, false);
    std::vector<bool> matching(c, true);
    for (int i = 0; i < c; ++i) {
        shadowed[i] = Insight::shadowedBy(i, rules).has_value();
        matching[i] = FlowChart::matches(rules[i], input.query, lookups);
    }
    const auto selectedIs
        = [&input](ChartSelection::Kind kind) { return input.selection && input.selection->kind == kind; };

    // Rule nodes.
    for (int i = 0; i < c; ++i) {
        const Rule& rule = rules[i];
        RuleNode node;
        node.index = i;
        node.id = rule.id;
        node.from = rule.from;
        node.badge = std::to_string(i + 1);
        node.title = lookups.appName(rule.from);
        node.shadowed = shadowed[i];
        node.subtitle = FlowChart::subtitle(rule, lookups.isInstalled(rule.from), shadowed[i]);
        node.enabled = rule.enabled;
        if (input.counting)
            node.count = countOf(rule.id);
        node.selected = selectedIs(ChartSelection::Kind::rule) && input.selection->ruleID == rule.id;
        node.dim = !input.query.empty() && !matching[i];
        node.lifted = input.drag && input.drag->id == rule.id;
        node.pressed = input.pressedID && *input.pressedID == rule.id;
        node.opacity = node.dim ? 0.3 : rule.enabled ? 1.0 : 0.55;
        node.frame = QRectF(FlowChart::leading, FlowChart::sourceY(i, c, input.drag, m), layout.nodeWidth, m.nodeH);
        layout.rules.push_back(std::move(node));
    }

    // The fallback node.
    layout.fallback.count = input.counting ? std::optional<std::int64_t>(countOf(fallbackKey)) : std::nullopt;
    layout.fallback.selected = selectedIs(ChartSelection::Kind::fallback);
    layout.fallback.dim = !input.query.empty();
    layout.fallback.opacity = layout.fallback.dim ? 0.35 : 1.0;
    layout.fallback.frame = QRectF(FlowChart::leading, m.top0 + m.step * c, layout.nodeWidth, m.nodeH);

    // Destination nodes.
    for (int j = 0; j < d; ++j) {
        const Target& target = layout.destinations[j];
        DestinationNode node;
        node.target = target;
        node.title = lookups.appName(target.app);
        node.subtitle = lookups.profileLabel(target.app, target.profile);
        node.dot = lookups.color(target);
        if (input.counting)
            node.count = lookups.count(target, input.counts);
        node.selected = selectedIs(ChartSelection::Kind::destination) && input.selection->target == target;
        node.frame = QRectF(layout.destinationX, layout.destinationTops[j], layout.nodeWidth, m.nodeH);
        layout.destinationNodes.push_back(std::move(node));
    }

    // Links, the fallback's last.
    for (int row = 0; row < n; ++row) {
        const bool isRule = row < c;
        const Target& target = targetOf(row);
        ChartLink link;
        link.row = row;
        link.target = target;
        link.destination = destinationOf(target);
        const std::vector<int>& band = layout.incoming[link.destination];
        const auto place = std::find(band.begin(), band.end(), row);
        const int k = place == band.end() ? 0 : int(place - band.begin());
        const int bandSize = band.empty() ? 1 : int(band.size());

        const std::int64_t count = isRule ? countOf(rules[row].id) : countOf(fallbackKey);
        link.off = isRule && !rules[row].enabled;
        link.shadowed = isRule && shadowed[row];
        link.key = isRule ? rules[row].id : fallbackKey;
        if (link.off)
            link.key += "-off";
        if (link.shadowed)
            link.key += "-shadowed";

        bool related = false;
        if (input.selection) {
            switch (input.selection->kind) {
            case ChartSelection::Kind::rule:
                related = isRule && rules[row].id == input.selection->ruleID;
                break;
            case ChartSelection::Kind::destination:
                related = target == input.selection->target;
                break;
            case ChartSelection::Kind::fallback:
                related = !isRule;
                break;
            }
        }
        const bool filtered = isRule && !input.query.empty() && !matching[row];

        if (link.off) {
            link.color = Theme::faint;
            link.dashed = true;
            link.width = 2.0;
        } else if (link.shadowed) {
            link.color = Theme::amber;
            link.dashed = true;
            link.width = 2.0;
        } else {
            link.color = lookups.color(target);
            link.width = input.counting && count > 0 ? 2.5 + 18.0 * double(count) / double(layout.maxCount) : 2.5;
        }
        link.opacity = filtered ? 0.08 : related ? 0.85 : link.dashed ? 0.5 : 0.22;

        link.start
            = QPointF(FlowChart::leading + layout.nodeWidth, FlowChart::sourceY(row, c, input.drag, m) + m.nodeH / 2);
        link.end = QPointF(layout.destinationX,
            layout.destinationTops[link.destination] + 8.0 + (k + 0.5) * (m.nodeH - 16.0) / bandSize);
        layout.links.push_back(std::move(link));
    }
    return layout;
}

void ReorderGesture::changed(const std::string& id, int index, int ruleCount, double tx, double ty, double step)
{
    if (!m_drag && std::abs(ty) < FlowChart::dragThreshold && std::abs(tx) < FlowChart::dragThreshold) {
        m_pressedID = id;
        return;
    }
    m_pressedID.reset();
    const double low = -index * step;
    const double high = (ruleCount - 1 - index) * step;
    m_drag = ChartDrag{id, index, std::clamp(ty, low, std::max(low, high))};
}

ReorderGesture::Outcome ReorderGesture::ended(const std::string& id, int index, int ruleCount, double step)
{
    m_pressedID.reset();
    if (m_drag) {
        const int to = FlowChart::dropIndex(m_drag, ruleCount, step).value_or(index);
        m_drag.reset();
        if (to == index)
            return {};
        return {Outcome::Kind::move, id, to};
    }
    return {Outcome::Kind::pick, id, index};
}

void ReorderGesture::reset()
{
    m_drag.reset();
    m_pressedID.reset();
}

} // namespace quarn
