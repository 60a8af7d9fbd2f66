#include "app/TargetTexts.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "core/Collation.h"
#include "core/KnownApps.h"
#include "platform/Apps.h"
#include "platform/FilePanels.h"
#include "platform/MainBundle.h"
#include "platform/Processes.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace quarn {

namespace {

std::string joined(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += texts[i];
    }
    return out;
}

} // namespace

std::vector<std::string> foldLocalhost(const std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    for (const auto& text : texts) {
        std::string shown = text.starts_with("127.0.0.1") || text.starts_with("localhost") ? "localhost" : text;
        if (std::find(out.begin(), out.end(), shown) == out.end())
            out.push_back(std::move(shown));
    }
    return out;
}

std::string summary(const Match& match)
{
    switch (match.kind) {
    case Match::Kind::domains:
        return match.values.empty() ? "No domains yet" : joined(match.values, ", ");
    case Match::Kind::patterns:
        return match.values.empty() ? "No patterns yet" : joined(foldLocalhost(match.values), ", ");
    case Match::Kind::any:
        return "Any link";
    }
    return "Any link";
}

std::optional<std::string> chooseApplication(const Platform& platform)
{
    if (!platform.filePanels)
        return std::nullopt;
    const auto location = platform.filePanels->chooseApplication();
    if (!location)
        return std::nullopt;
    const auto bundle = platform.apps->bundleAt(*location);
    return bundle ? bundle->identifier : std::nullopt;
}

const std::vector<std::string>& knownAppsOnThisMac(const AppModel& model)
{
    if (model.m_knownAppsOnThisMac)
        return *model.m_knownAppsOnThisMac;
    const Platform& platform = model.platform();
    std::vector<std::pair<std::string, std::string>> named; // identifier, name
    std::set<std::string> seen;
    const auto take = [&](const auto& table) {
        for (const std::string_view id : table) {
            const std::string bundleID(id);
            if (seen.contains(bundleID) || !appURL(platform, bundleID))
                continue;
            seen.insert(bundleID);
            named.emplace_back(bundleID, appName(platform, bundleID));
        }
    };
    take(KnownApps::work);
    take(KnownApps::either);
    take(KnownApps::personal);
    take(KnownApps::developer);
    const Collation::LocalizedStandard order;
    std::stable_sort(named.begin(), named.end(),
        [&](const auto& a, const auto& b) { return order.compare(a.second, b.second) < 0; });
    std::vector<std::string> ids;
    for (auto& [id, name] : named)
        ids.push_back(std::move(id));
    model.m_knownAppsOnThisMac = std::move(ids);
    return *model.m_knownAppsOnThisMac;
}

std::string AppModel::profileLabel(const std::string& app, const std::optional<std::string>& profile) const
{
    if (!profile) {
        // The system browser's stand-in is the browser it stands for.
        const std::string shown = standsFor(m_platform, app).value_or(app);
        const bool browser = std::any_of(
            m_browsers.begin(), m_browsers.end(), [&](const BrowserApp& installed) { return installed.id == shown; });
        return browser ? "Last used profile" : "Opens in the app";
    }
    const auto list = m_profiles.find(app);
    if (list != m_profiles.end()) {
        for (const auto& known : list->second) {
            if (known.id == *profile)
                return known.name;
        }
    }
    return *profile;
}

std::string AppModel::targetLabel(const Target& target) const
{
    std::string label = appName(m_platform, target.app);
    if (target.profile)
        label += " · " + profileLabel(target.app, target.profile);
    return label;
}

std::vector<SourceSection> AppModel::sourceSections(const std::optional<std::string>& including) const
{
    std::set<std::string> listed;
    const auto list = [&](std::vector<std::string>& items, const std::string& id) {
        if (listed.insert(id).second)
            items.push_back(id);
    };

    SourceSection rules;
    list(rules.items, Rule::anyApp);
    for (const auto& rule : m_rules.rules)
        list(rules.items, rule.from);
    if (including)
        list(rules.items, *including);

    SourceSection running{.title = "Running now"};
    const auto ownID = m_platform.mainBundle ? m_platform.mainBundle->identifier : std::nullopt;
    if (m_platform.processes) {
        for (const auto& app : m_platform.processes->regularApplications()) {
            if (app.bundleIdentifier && app.bundleIdentifier != ownID)
                list(running.items, *app.bundleIdentifier);
        }
    }
    std::vector<std::pair<std::string, std::string>> named; // name, identifier
    for (const auto& id : running.items)
        named.emplace_back(appName(m_platform, id), id);
    // Plain text order of the names, as the menu has always listed them.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    running.items.clear();
    for (auto& [name, id] : named)
        running.items.push_back(std::move(id));

    SourceSection known{.title = "On this computer"};
    for (const auto& id : knownAppsOnThisMac(*this))
        list(known.items, id);

    std::vector<SourceSection> sections;
    for (auto* section : {&rules, &running, &known}) {
        if (!section->items.empty())
            sections.push_back(std::move(*section));
    }
    return sections;
}

std::vector<std::string> AppModel::sourceChoices(const std::optional<std::string>& including) const
{
    std::vector<std::string> choices;
    for (const auto& section : sourceSections(including))
        choices.insert(choices.end(), section.items.begin(), section.items.end());
    return choices;
}

std::int64_t AppModel::count(const Target& target, const LinkCounts::Table& counts) const
{
    const auto countOf = [&](std::string_view key) -> std::int64_t {
        const auto found = counts.find(std::string(key));
        return found == counts.end() ? 0 : found->second;
    };
    // The system browser's stand-in and the browser it stands for are one.
    const std::optional<std::string> standIn = standsFor(m_platform, Target::safari().app);
    const Target wanted = throughStandIn(target, standIn);
    const auto opens = [&](const Target& open) { return throughStandIn(open, standIn) == wanted; };
    std::int64_t total = 0;
    for (const auto& rule : m_rules.rules) {
        if (opens(rule.open))
            total += countOf(rule.id);
    }
    if (opens(m_rules.fallback))
        total += countOf(LinkCounts::fallbackKey);
    return total;
}

} // namespace quarn
