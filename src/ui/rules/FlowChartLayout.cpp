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
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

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
    lookups.standIn = standsFor(platform, Target::safari().app);
    return lookups;
}

namespace FlowChart {

std::vector<Target> destinations(const RulesFile& rules, const std::optional<std::string>& standIn)
{
    std::vector<Target> list;
    std::set<std::pair<std::string, std::optional<std::string>>> seen;
    const auto add = [&](const Target& given) {
        Target target = throughStandIn(given, standIn);
        if (seen.emplace(target.app, target.profile).second)
            list.push_back(std::move(target));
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

LinkCurve linkCurve(QPointF start, QPointF end)
{
    return {start, QPointF(start.x() + curve, start.y()), QPointF(end.x() - curve, end.y()), end};
}

namespace {

// The same curve between two of its parameters (0 to 1, `from` ≤ `to`).
LinkCurve curvePiece(const LinkCurve& c, double from, double to)
{
    // de Casteljau's split, at `to` and then at `from` within what is left.
    const auto split = [](const LinkCurve& whole, double t, bool keepFirst) {
        const auto mix = [t](QPointF a, QPointF b) { return a + (b - a) * t; };
        const QPointF a = mix(whole.p0, whole.p1), b = mix(whole.p1, whole.p2), e = mix(whole.p2, whole.p3);
        const QPointF ab = mix(a, b), be = mix(b, e);
        const QPointF middle = mix(ab, be);
        return keepFirst ? LinkCurve{whole.p0, a, ab, middle} : LinkCurve{middle, be, e, whole.p3};
    };
    LinkCurve part = c;
    if (to < 1.0)
        part = split(part, to, true);
    if (from > 0.0)
        part = split(part, to > 0.0 ? from / to : 0.0, false);
    return part;
}

} // namespace

std::optional<CurvePart> curveWithin(const LinkCurve& c, double top, double bottom)
{
    const double y1 = c.p0.y();
    const double y2 = c.p3.y();
    if (std::max(y1, y2) < top || std::min(y1, y2) > bottom)
        return std::nullopt;
    if (y1 >= top && y1 <= bottom && y2 >= top && y2 <= bottom)
        return CurvePart{c, 0.0, 1.0};
    // The height goes from y1 to y2 as 3t² − 2t³ goes from 0 to 1, whose
    // inverse is ½ − sin(asin(1 − 2u) / 3).
    const auto at = [y1, y2](double y) {
        const double u = std::clamp((y - y1) / (y2 - y1), 0.0, 1.0);
        return std::clamp(0.5 - std::sin(std::asin(1.0 - 2.0 * u) / 3.0), 0.0, 1.0);
    };
    double from = at(y2 > y1 ? top : bottom);
    double to = at(y2 > y1 ? bottom : top);
    if (from > to)
        std::swap(from, to);
    return CurvePart{curvePiece(c, from, to), from, to};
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

ChartFacts ChartFacts::of(const RulesFile& file, const ChartLookups& lookups)
{
    return of(file, lookups, ChartFacts{}, RulesFile{});
}

ChartFacts ChartFacts::of(
    const RulesFile& file, const ChartLookups& lookups, const ChartFacts& earlier, const RulesFile& earlierFile)
{
    const std::vector<Rule>& rules = file.rules;
    const int c = int(rules.size());
    ChartFacts facts;
    facts.destinations = FlowChart::destinations(file, lookups.standIn);
    const int d = int(facts.destinations.size());

    using TargetKey = std::pair<std::string, std::optional<std::string>>;
    std::map<TargetKey, const DestinationFacts*> known;
    for (std::size_t j = 0; j < earlier.destinations.size() && j < earlier.destinationFacts.size(); ++j)
        known.emplace(
            TargetKey(earlier.destinations[j].app, earlier.destinations[j].profile), &earlier.destinationFacts[j]);
    for (const Target& target : facts.destinations) {
        if (const auto found = known.find({target.app, target.profile}); found != known.end()) {
            facts.destinationFacts.push_back(*found->second);
            continue;
        }
        facts.destinationFacts.push_back(
            {lookups.appName(target.app), lookups.profileLabel(target.app, target.profile), lookups.color(target)});
    }

    std::map<TargetKey, int> places;
    for (int j = 0; j < d; ++j)
        places.emplace(TargetKey(facts.destinations[j].app, facts.destinations[j].profile), j);
    facts.incoming.assign(d, {});
    facts.rowDestination.reserve(std::size_t(c) + 1);
    facts.rowBand.reserve(std::size_t(c) + 1);
    for (int row = 0; row <= c; ++row) {
        const Target target = throughStandIn(row < c ? rules[row].open : file.fallback, lookups.standIn);
        const int destination = places.at({target.app, target.profile});
        facts.rowDestination.push_back(destination);
        facts.rowBand.push_back(int(facts.incoming[destination].size()));
        facts.incoming[destination].push_back(row);
    }

    // A rule as it was before keeps its texts; only whether an earlier rule
    // shadows it depends on where it stands.
    std::unordered_map<std::string_view, std::size_t> before;
    for (std::size_t j = 0; j < earlierFile.rules.size() && j < earlier.rules.size(); ++j)
        before.emplace(earlierFile.rules[j].id, j);
    const std::vector<std::optional<int>> shadowed = Insight::shadowedByEach(rules);
    // A thousand rules come from a few apps and go to a few targets: each
    // is looked up once.
    struct AppFacts {
        std::string title;
        std::string searched;
        bool installed = false;
    };
    std::map<std::string, AppFacts, std::less<>> apps;
    std::map<TargetKey, std::string> targets;
    const auto appFacts = [&](const std::string& id) -> const AppFacts& {
        auto found = apps.find(id);
        if (found == apps.end()) {
            AppFacts app{lookups.appName(id), {}, lookups.isInstalled(id)};
            app.searched = Text::lowercased(app.title);
            found = apps.emplace(id, std::move(app)).first;
        }
        return found->second;
    };
    const auto targetSearched = [&](const Target& target) -> const std::string& {
        auto [found, added] = targets.try_emplace(TargetKey(target.app, target.profile));
        if (added)
            found->second = Text::lowercased(lookups.targetLabel(target));
        return found->second;
    };
    facts.rules.reserve(rules.size());
    for (int i = 0; i < c; ++i) {
        const Rule& rule = rules[i];
        RuleFacts each;
        if (const auto found = before.find(rule.id);
            found != before.end() && earlierFile.rules[found->second] == rule) {
            const RuleFacts& old = earlier.rules[found->second];
            each.title = old.title;
            each.installed = old.installed;
            each.searched = old.searched;
        } else {
            const AppFacts& app = appFacts(rule.from);
            each.title = app.title;
            each.installed = app.installed;
            each.searched.push_back(app.searched);
            each.searched.push_back(targetSearched(rule.open));
            if (rule.match.kind != Match::Kind::any) {
                for (const std::string& value : rule.match.values)
                    each.searched.push_back(Text::lowercased(value));
            }
        }
        each.shadowed = shadowed[i].has_value();
        each.subtitle = FlowChart::subtitle(rule, each.installed, each.shadowed);
        facts.rules.push_back(std::move(each));
    }
    return facts;
}

bool ChartFacts::matches(int index, const std::string& query) const
{
    if (query.empty())
        return true;
    const std::vector<std::string>& searched = rules[std::size_t(index)].searched;
    return std::any_of(searched.begin(), searched.end(),
        [&query](const std::string& text) { return text.find(query) != std::string::npos; });
}

ChartLayout ChartLayout::make(const ChartInput& input, double width, const ChartLookups& lookups)
{
    return make(input, width, ChartFacts::of(input.rules, lookups), lookups);
}

std::vector<std::pair<int, Target>> ChartLayout::elsewhereOf(
    const RulesFile& file, bool counting, const LinkCounts::Table& counts, const std::optional<std::string>& standIn)
{
    std::vector<std::pair<int, Target>> found;
    if (!counting)
        return found;
    const std::vector<Rule>& rules = file.rules;
    const int c = int(rules.size());
    for (int row = 0; row <= c; ++row) {
        const Target& open = row < c ? rules[row].open : file.fallback;
        if (open.app != Target::safari().app)
            continue;
        const std::string key = row < c ? rules[row].id : std::string(LinkCounts::fallbackKey);
        for (const auto& [app, count] : LinkCounts::openedElsewhere(counts, key, standIn))
            found.emplace_back(row, Target{app, open.profile});
    }
    return found;
}

ChartLayout ChartLayout::make(
    const ChartInput& input, double width, const ChartFacts& facts, const ChartLookups& lookups)
{
    const ChartMetrics& m = input.metrics;
    const std::vector<Rule>& rules = input.rules.rules;
    const int c = int(rules.size());
    const int n = c + 1;
    const std::string fallbackKey(LinkCounts::fallbackKey);

    ChartLayout layout;
    layout.width = width;
    layout.nodeWidth = FlowChart::nodeWidth(width);
    layout.destinationX = FlowChart::destinationX(width);
    layout.destinations = facts.destinations;
    layout.incoming = facts.incoming;
    std::vector<ChartFacts::DestinationFacts> destinationFacts = facts.destinationFacts;
    // The browsers the system browser stood for before, where its rows'
    // links in the range went: drawn after the rules' own destinations.
    layout.elsewhere = elsewhereOf(input.rules, input.counting, input.counts, lookups.standIn);
    std::vector<std::pair<int, int>> elsewhereEnds; // destination, band
    for (const auto& [row, target] : layout.elsewhere) {
        auto found = std::find(layout.destinations.begin(), layout.destinations.end(), target);
        if (found == layout.destinations.end()) {
            layout.destinations.push_back(target);
            layout.incoming.emplace_back();
            destinationFacts.push_back(
                {lookups.appName(target.app), lookups.profileLabel(target.app, target.profile), lookups.color(target)});
            found = layout.destinations.end() - 1;
        }
        const int j = int(found - layout.destinations.begin());
        elsewhereEnds.emplace_back(j, int(layout.incoming[j].size()));
        layout.incoming[j].push_back(row);
    }
    const int d = int(layout.destinations.size());

    const double gap = m.step - m.nodeH;
    const double left = m.step * n - gap;
    const double right = m.step * d - gap;
    const double y0 = std::max(m.top0, m.top0 + left / 2.0 - right / 2.0);
    for (int j = 0; j < d; ++j)
        layout.destinationTops.push_back(y0 + m.step * j);
    layout.height = heightFor(c, d, m);

    // Rule nodes, at rest until placed below.
    layout.rules.reserve(rules.size());
    for (int i = 0; i < c; ++i) {
        const Rule& rule = rules[i];
        const ChartFacts::RuleFacts& known = facts.rules[i];
        RuleNode node;
        node.index = i;
        node.id = rule.id;
        node.from = rule.from;
        node.badge = std::to_string(i + 1);
        node.title = known.title;
        node.shadowed = known.shadowed;
        node.subtitle = known.subtitle;
        node.enabled = rule.enabled;
        node.frame = QRectF(FlowChart::leading, m.top0 + m.step * i, layout.nodeWidth, m.nodeH);
        layout.rules.push_back(std::move(node));
    }

    layout.fallback.frame = QRectF(FlowChart::leading, m.top0 + m.step * c, layout.nodeWidth, m.nodeH);

    // Destination nodes.
    for (int j = 0; j < d; ++j) {
        const ChartFacts::DestinationFacts& known = destinationFacts[j];
        DestinationNode node;
        node.target = layout.destinations[j];
        node.title = known.title;
        node.subtitle = known.subtitle;
        node.dot = known.color;
        node.frame = QRectF(layout.destinationX, layout.destinationTops[j], layout.nodeWidth, m.nodeH);
        layout.destinationNodes.push_back(std::move(node));
    }

    // Links, the fallback's last, then those that went elsewhere.
    const auto makeLink = [&](int row, int destination, int band, const std::string& suffix) {
        const bool isRule = row < c;
        ChartLink link;
        link.row = row;
        link.destination = destination;
        link.target = layout.destinations[std::size_t(destination)];
        const int bandSize = std::max<int>(1, int(layout.incoming[destination].size()));
        link.off = isRule && !rules[row].enabled;
        link.shadowed = isRule && facts.rules[row].shadowed;
        link.key = isRule ? rules[row].id : fallbackKey;
        if (link.off)
            link.key += "-off";
        if (link.shadowed)
            link.key += "-shadowed";
        link.key += suffix;
        if (link.off) {
            link.color = Theme::faint;
            link.dashed = true;
        } else if (link.shadowed) {
            link.color = Theme::amber;
            link.dashed = true;
        } else {
            link.color = destinationFacts[destination].color;
        }
        link.start = QPointF(FlowChart::leading + layout.nodeWidth, m.top0 + m.step * row + m.nodeH / 2);
        link.end = QPointF(layout.destinationX,
            layout.destinationTops[destination] + 8.0 + (band + 0.5) * (m.nodeH - 16.0) / bandSize);
        layout.links.push_back(std::move(link));
    };
    layout.links.reserve(std::size_t(n) + layout.elsewhere.size());
    for (int row = 0; row < n; ++row)
        makeLink(row, facts.rowDestination[row], facts.rowBand[row], {});
    for (std::size_t e = 0; e < layout.elsewhere.size(); ++e)
        makeLink(layout.elsewhere[e].first, elsewhereEnds[e].first, elsewhereEnds[e].second,
            "@" + layout.elsewhere[e].second.app);
    layout.restyle(input, facts, lookups);
    layout.place(input.drag, input.pressedID, m);
    return layout;
}

void ChartLayout::restyle(
    const ChartInput& input, const ChartFacts& facts, const ChartLookups& lookups, bool countsChanged)
{
    const std::vector<Rule>& file = input.rules.rules;
    const int c = int(file.size());
    const bool searching = !input.query.empty();
    const auto selectedIs
        = [&input](ChartSelection::Kind kind) { return input.selection && input.selection->kind == kind; };

    if (countsChanged) {
        const auto countOf = [&input](const std::string& key) -> std::int64_t {
            const auto found = input.counts.find(key);
            return found == input.counts.end() ? 0 : found->second;
        };
        std::vector<std::int64_t> counts(std::size_t(c) + 1, 0);
        for (int i = 0; i < c; ++i)
            counts[i] = countOf(file[i].id);
        counts[c] = countOf(std::string(LinkCounts::fallbackKey));
        maxCount = std::max<std::int64_t>(*std::max_element(counts.begin(), counts.end()), 1);
        for (int i = 0; i < c; ++i)
            rules[i].count = input.counting ? std::optional<std::int64_t>(counts[i]) : std::nullopt;
        fallback.count = input.counting ? std::optional<std::int64_t>(counts[c]) : std::nullopt;
        for (DestinationNode& node : destinationNodes) {
            node.count
                = input.counting ? std::optional<std::int64_t>(lookups.count(node.target, input.counts)) : std::nullopt;
        }
        for (ChartLink& link : links) {
            // A row on the system browser's stand-in shares its links among
            // the browsers it stood for.
            const Target& open = link.row < c ? file[link.row].open : input.rules.fallback;
            const std::string key = link.row < c ? file[link.row].id : std::string(LinkCounts::fallbackKey);
            const std::int64_t count = open.app == Target::safari().app
                ? LinkCounts::linksTo(input.counts, key, open, link.target, lookups.standIn)
                : counts[link.row];
            if (link.dashed)
                link.width = 2.0;
            else
                link.width = input.counting && count > 0 ? 2.5 + 18.0 * double(count) / double(maxCount) : 2.5;
        }
    }

    for (int i = 0; i < c; ++i) {
        RuleNode& node = rules[i];
        node.selected = selectedIs(ChartSelection::Kind::rule) && input.selection->ruleID == node.id;
        node.dim = searching && !facts.matches(i, input.query);
        node.opacity = node.dim ? 0.3 : node.enabled ? 1.0 : 0.55;
    }

    fallback.selected = selectedIs(ChartSelection::Kind::fallback);
    fallback.dim = searching;
    fallback.opacity = fallback.dim ? 0.35 : 1.0;

    for (DestinationNode& node : destinationNodes)
        node.selected = selectedIs(ChartSelection::Kind::destination) && input.selection->target == node.target;

    for (ChartLink& link : links) {
        const bool isRule = link.row < c;
        bool related = false;
        if (input.selection) {
            switch (input.selection->kind) {
            case ChartSelection::Kind::rule:
                related = isRule && file[link.row].id == input.selection->ruleID;
                break;
            case ChartSelection::Kind::destination:
                related = link.target == input.selection->target;
                break;
            case ChartSelection::Kind::fallback:
                related = !isRule;
                break;
            }
        }
        const bool filtered = isRule && rules[link.row].dim;
        link.opacity = filtered ? 0.08 : related ? 0.85 : link.dashed ? 0.5 : 0.22;
    }
}

void ChartLayout::place(
    const std::optional<ChartDrag>& drag, const std::optional<std::string>& pressedID, const ChartMetrics& metrics)
{
    const int c = int(rules.size());
    for (int i = 0; i < c; ++i) {
        RuleNode& node = rules[i];
        const double y = FlowChart::sourceY(i, c, drag, metrics);
        node.lifted = drag && drag->id == node.id;
        node.pressed = pressedID && *pressedID == node.id;
        node.frame.moveTop(y);
    }
    for (ChartLink& link : links) {
        if (link.row < c)
            link.start.setY(rules[link.row].frame.top() + metrics.nodeH / 2);
    }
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
