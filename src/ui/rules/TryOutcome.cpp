#include "ui/rules/TryOutcome.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/TargetTexts.h"
#include "core/UrlStandard.h"
#include "platform/MainBundle.h"
#include "platform/Processes.h"
#include "ui/theme/AppTile.h"

#include <algorithm>
#include <map>

namespace quarn {

namespace Try {

std::optional<Url> checkedLink(const std::string& text)
{
    // Tried as the link the browser would visit, as links from apps are.
    const auto href = UrlStandard::href(text);
    if (!href)
        return std::nullopt;
    auto url = Url::parse(*href);
    if (!url || !url->host || url->host->empty())
        return std::nullopt;
    const std::string scheme = url->lowercaseScheme();
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return url;
}

Source source(const std::string& from)
{
    return from == unknown ? Source::unknown() : Source::app(from);
}

std::vector<std::string> sources(
    const std::vector<Rule>& rules, const std::vector<std::string>& running, const std::string& from)
{
    std::vector<std::string> list;
    const auto listed
        = [&list](const std::string& id) { return std::find(list.begin(), list.end(), id) != list.end(); };
    for (const Rule& rule : rules) {
        if (rule.from != Rule::anyApp && !listed(rule.from))
            list.push_back(rule.from);
    }
    for (const std::string& id : running) {
        if (!listed(id))
            list.push_back(id);
    }
    if (!from.empty() && from != unknown && !listed(from))
        list.insert(list.begin(), from);
    list.push_back(unknown);
    return list;
}

std::vector<std::string> sources(const AppModel& model, const std::string& from)
{
    const Platform& platform = model.platform();
    const auto own = platform.mainBundle ? platform.mainBundle->identifier : std::nullopt;
    std::vector<std::string> running;
    if (platform.processes) {
        for (const RunningApplication& app : platform.processes->regularApplications()) {
            if (app.bundleIdentifier && app.bundleIdentifier != own)
                running.push_back(*app.bundleIdentifier);
        }
    }
    return sources(model.rules().rules, running, from);
}

std::string sourceTitle(const Platform& platform, const std::string& id)
{
    return id == unknown ? "Unknown app (terminal, scripts…)" : appName(platform, id);
}

std::string reason(const Insight::Trial& trial, int ruleIndex)
{
    if (!trial.matched)
        return "No rule matched, so the fallback";
    if (*trial.matched == ruleIndex)
        return "This rule matched";
    return "Rule " + std::to_string(*trial.matched + 1) + " matched first, not this one";
}

std::string pillText(const Insight::Trial* trial, int position, const Rule& rule, const std::string& sourceName)
{
    if (!trial)
        return "Waiting";
    if (trial->matched == position)
        return "Match";
    // The steps come in rule order, one for each rule.
    const std::vector<Insight::Step>& steps = trial->steps;
    auto step = steps.end();
    if (position >= 0 && std::size_t(position) < steps.size() && steps[std::size_t(position)].index == position)
        step = steps.begin() + position;
    else
        step = std::find_if(
            steps.begin(), steps.end(), [position](const Insight::Step& each) { return each.index == position; });
    if (step == steps.end() || !step->verdict)
        return "Not reached";
    switch (step->verdict->kind) {
    case Verdict::Kind::match:
        return "Match";
    case Verdict::Kind::off:
        return "Off";
    case Verdict::Kind::notFrom:
        return "Not from " + sourceName;
    case Verdict::Kind::notMatched:
        break;
    }
    const auto& values = rule.match.values;
    switch (rule.match.kind) {
    case Match::Kind::any:
        return "Doesn’t match";
    case Match::Kind::domains:
        if (values.empty())
            return "No domains yet";
        break;
    case Match::Kind::patterns:
        if (values.empty())
            return "No patterns yet";
        break;
    }
    // The count is of the list as written, before folding merges anything.
    const std::string first = "Not " + foldLocalhost({values.front()}).front();
    if (rule.match.kind == Match::Kind::domains && values.size() > 1)
        return first + " +" + std::to_string(values.size() - 1);
    return first;
}

} // namespace Try

TryOutcome TryOutcome::of(const AppModel& model, int ruleIndex, const std::string& url, const std::string& from)
{
    const RulesFile& file = model.rules();
    const Platform& platform = model.platform();
    TryOutcome outcome;
    if (const auto link = Try::checkedLink(url))
        outcome.trial = Insight::trial(*link, Try::source(from), file);
    const Insight::Trial* trial = outcome.trial ? &*outcome.trial : nullptr;

    if (trial) {
        const Target target
            = trial->matched ? file.rules[static_cast<std::size_t>(*trial->matched)].open : file.fallback;
        outcome.tile = target.app;
        outcome.title = "Opens in " + model.targetLabel(target);
        outcome.detail = Try::reason(*trial, ruleIndex);
        if (trial->unwrappedFrom)
            outcome.unwrapped = "Unwrapped from " + *trial->unwrappedFrom + ": " + trial->checked;
    } else {
        outcome.tile = AppTile::everythingElse;
        outcome.title = "Type a full link";
        outcome.detail = "Starting with https://";
    }

    const bool fellThrough = trial && !trial->matched;
    // A list of a thousand rules comes from a few apps: each is named once.
    std::map<std::string, std::string> names;
    const auto nameOf = [&](const std::string& id) -> const std::string& {
        const auto [place, added] = names.try_emplace(id);
        if (added)
            place->second = appName(platform, id);
        return place->second;
    };
    outcome.gates.reserve(file.rules.size() + 1);
    for (std::size_t i = 0; i < file.rules.size(); ++i) {
        const Rule& rule = file.rules[i];
        const int position = static_cast<int>(i);
        const std::string& name = nameOf(rule.from);
        Gate gate;
        gate.number = std::to_string(position + 1);
        gate.app = rule.from;
        gate.label = position == ruleIndex ? name + " · this rule" : name;
        gate.pill = Try::pillText(trial, position, rule, name);
        gate.hit = gate.good = trial && trial->matched == position;
        gate.railOn = trial && (fellThrough || position < *trial->matched);
        if (trial && !fellThrough && *trial->matched < position)
            gate.opacity = 0.4;
        else if (trial && !rule.enabled)
            gate.opacity = 0.55;
        outcome.gates.push_back(std::move(gate));
    }
    Gate rest;
    rest.number = "–";
    rest.app = AppTile::everythingElse;
    rest.label = "Everything else";
    rest.pill = fellThrough ? "Opens here" : "Not reached";
    rest.hit = rest.good = fellThrough;
    rest.rail = false;
    rest.opacity = trial && trial->matched ? 0.4 : 1.0;
    outcome.gates.push_back(std::move(rest));
    return outcome;
}

} // namespace quarn
