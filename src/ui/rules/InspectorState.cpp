#include "ui/rules/InspectorState.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Theme.h"

#include <algorithm>

namespace quarn {

namespace {

std::int64_t countOf(const LinkCounts::Table& counts, const std::string& key)
{
    const auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

} // namespace

std::string linksCaption(std::int64_t count, const std::string& period)
{
    return std::to_string(count) + (count == 1 ? " link " : " links ") + period;
}

InspectorChoice InspectorChoice::of(
    const ChartSelection& selection, const std::vector<Rule>& rules, const LinkCounts::Table& counts)
{
    switch (selection.kind) {
    case ChartSelection::Kind::rule:
        if (std::any_of(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.id == selection.ruleID; }))
            return {Kind::rule, selection.ruleID};
        break;
    case ChartSelection::Kind::destination:
        return {Kind::destination, {}, selection.target};
    case ChartSelection::Kind::fallback:
        break;
    }
    return {Kind::fallback, {}, {}, countOf(counts, std::string(LinkCounts::fallbackKey))};
}

bool InspectorChoice::sameInspector(const InspectorChoice& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::rule:
        return ruleID == other.ruleID;
    case Kind::destination:
        return target == other.target;
    case Kind::fallback:
        return true;
    }
    return false;
}

DestinationSummary DestinationSummary::of(
    const AppModel& model, const Target& target, const LinkCounts::Table& counts, const std::string& period)
{
    DestinationSummary summary;
    summary.label = model.targetLabel(target);
    summary.total = model.count(target, counts);
    summary.caption = linksCaption(summary.total, period);
    const double scale = static_cast<double>(std::max<std::int64_t>(summary.total, 1));
    // The system browser's stand-in and the browser it stands for are one;
    // a rule that opened this browser through the system browser before it
    // stood for another is listed with the links it sent here then.
    const std::optional<std::string> standIn = standsFor(model.platform(), Target::safari().app);
    const Target to = throughStandIn(target, standIn);
    const auto opens = [&](const Target& open) { return throughStandIn(open, standIn) == to; };
    const auto& rules = model.rules().rules;
    for (std::size_t position = 0; position < rules.size(); ++position) {
        const Rule& rule = rules[position];
        const std::int64_t count = LinkCounts::linksTo(counts, rule.id, rule.open, to, standIn);
        if (!opens(rule.open) && count == 0)
            continue;
        summary.rows.push_back({ChartSelection::rule(rule.id), rule.from,
            appName(model.platform(), rule.from) + " · rule " + std::to_string(position + 1), count,
            static_cast<double>(count) / scale});
    }
    const Target& fallback = model.rules().fallback;
    const std::int64_t fallbackCount
        = LinkCounts::linksTo(counts, std::string(LinkCounts::fallbackKey), fallback, to, standIn);
    if (opens(fallback) || fallbackCount > 0) {
        summary.rows.push_back({ChartSelection::fallback(), AppTile::everythingElse, "Everything else", fallbackCount,
            static_cast<double>(fallbackCount) / scale});
    }
    return summary;
}

FallbackSummary FallbackSummary::of(const AppModel& model, std::int64_t count, const std::string& period)
{
    return {"Everything else to " + appName(model.platform(), model.rules().fallback.app), linksCaption(count, period)};
}

std::vector<FallbackChoice> fallbackChoices(const std::vector<BrowserApp>& browsers, const ProfilesByBrowser& profiles,
    const std::optional<std::string>& standIn)
{
    std::vector<FallbackChoice> choices;
    for (const BrowserApp& browser : browsers) {
        choices.push_back({browser.name, {browser.id, std::nullopt}});
        if (const auto list = profiles.find(browser.id); list != profiles.end()) {
            for (const BrowserProfile& profile : list->second)
                choices.push_back({browser.name + " · " + profile.name, {browser.id, profile.id}});
        }
        if (standIn && browser.id == *standIn)
            choices.push_back({std::string(systemBrowserName) + " · " + browser.name, Target::safari()});
    }
    return choices;
}

IconActionLook IconActionLook::of(bool hover, bool enabled, bool danger)
{
    const bool shown = hover && enabled;
    const DynamicColor symbol = shown ? (danger ? Theme::danger : Theme::ink) : Theme::label;
    return {symbol, shown, enabled ? 1.0 : 0.35};
}

} // namespace quarn
