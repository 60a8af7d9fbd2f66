#include "app/TargetTexts.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/Preferences.h"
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

std::optional<std::string> goneAppsLinksGoTo(const AppModel& model)
{
    for (const std::string& app : {model.rules().fallback.app, Target::safari().app}) {
        if (appURL(model.platform(), app))
            return app;
    }
    return std::nullopt;
}

std::string linksOfGoneApp(const AppModel& model, const Target& target)
{
    if (target.profile && ProfileFailure::read(*model.platform().defaults) == ProfileFailure::picker)
        return "the picker asks where these links open.";
    if (const auto instead = goneAppsLinksGoTo(model))
        return "these links open in " + appName(model.platform(), *instead) + " instead.";
    return "these links don’t open: no web browser is installed either.";
}

std::string AppModel::profileLabel(const std::string& app, const std::optional<std::string>& profile) const
{
    if (!profile) {
        // What a target without profile says when it is not installed, as
        // a rule's source app does; the system browser's stand-in is a
        // browser while there is one for it to stand for.
        if (!appURL(m_platform, app))
            return app == Target::safari().app ? "None is installed" : "Not installed";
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
    // The system browser says which browser it is now, so that it reads
    // apart from that browser chosen for itself.
    if (target.app == Target::safari().app && standsFor(m_platform, target.app))
        label = std::string(systemBrowserName) + " · " + label;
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
    // The system browser's links go to the browser it stood for when they
    // were counted, the others as their rules say.
    const std::optional<std::string> standIn = standsFor(m_platform, Target::safari().app);
    // Asked of the stand-in itself: of the browser it stands for.
    const Target to = throughStandIn(target, standIn);
    std::int64_t total = 0;
    for (const auto& rule : m_rules.rules)
        total += LinkCounts::linksTo(counts, rule.id, rule.open, to, standIn);
    total += LinkCounts::linksTo(counts, std::string(LinkCounts::fallbackKey), m_rules.fallback, to, standIn);
    return total;
}

} // namespace quarn
