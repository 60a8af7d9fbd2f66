#include "ui/rules/OpenInChoices.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "ui/rules/TargetColor.h"

#include <algorithm>

namespace quarn {

namespace {

bool isBrowser(const std::string& id, const std::vector<BrowserApp>& browsers)
{
    return std::any_of(browsers.begin(), browsers.end(), [&](const BrowserApp& browser) { return browser.id == id; });
}

const std::vector<BrowserProfile>& profilesOf(const std::string& id, const ProfilesByBrowser& profiles)
{
    static const std::vector<BrowserProfile> none;
    const auto found = profiles.find(id);
    return found == profiles.end() ? none : found->second;
}

} // namespace

namespace OpenIn {

std::vector<std::string> targetApps(const std::vector<BrowserApp>& browsers, const std::vector<Rule>& rules,
    const Rule& rule, const std::optional<std::string>& standIn)
{
    std::vector<std::string> apps;
    const auto add = [&](const std::string& given) {
        const std::string& id = standIn && given == Target::safari().app ? *standIn : given;
        if (std::find(apps.begin(), apps.end(), id) == apps.end())
            apps.push_back(id);
    };
    for (const BrowserApp& browser : browsers)
        add(browser.id);
    for (const Rule& each : rules)
        add(each.open.app);
    add(rule.open.app);
    return apps;
}

std::string targetSub(const std::string& id, const std::vector<BrowserApp>& browsers, const ProfilesByBrowser& profiles)
{
    if (const auto& list = profilesOf(id, profiles); !list.empty())
        return std::to_string(list.size()) + (list.size() == 1 ? " profile" : " profiles");
    return isBrowser(id, browsers) ? "Last used profile" : "Opens in the app";
}

std::optional<std::string> targetNote(
    const std::string& app, const std::vector<BrowserApp>& browsers, const std::string& appName)
{
    if (app == Target::safari().app)
        return "Apple gives other apps no way to choose a Safari profile, so links open in the one used last.";
    if (isBrowser(app, browsers))
        return std::nullopt;
    return appName + " takes these links itself, so they open in the app instead of a tab.";
}

Target chosenTarget(const std::string& id, const std::vector<BrowserProfile>& profiles)
{
    if (profiles.empty())
        return Target{id, std::nullopt};
    return Target{id, profiles.front().id};
}

} // namespace OpenIn

OpenInChoices OpenInChoices::of(const AppModel& model, const Rule& rule, const Theme& theme)
{
    const auto& browsers = model.browsers();
    const auto& profiles = model.profiles();
    const Platform& platform = model.platform();
    // The system browser's stand-in shows as the browser it stands for: in
    // that browser's row, which is checked for a rule that opens the
    // stand-in. The rule keeps the stand-in until the user picks otherwise.
    const std::optional<std::string> standIn = standsFor(platform, Target::safari().app);
    const bool opensStandIn = standIn && rule.open.app == Target::safari().app;
    const std::string& ruleApp = opensStandIn ? *standIn : rule.open.app;
    OpenInChoices choices;
    bool first = true;
    for (const std::string& id : OpenIn::targetApps(browsers, model.rules().rules, rule, standIn)) {
        TargetChoice row;
        row.id = id;
        row.name = appName(platform, id);
        row.current = id == ruleApp;
        row.divider = !first;
        first = false;
        const auto& list = profilesOf(id, profiles);
        row.target = row.current && opensStandIn ? rule.open : OpenIn::chosenTarget(id, list);
        if (row.current) {
            for (const BrowserProfile& profile : list) {
                const Target target{id, profile.id};
                const bool selected = rule.open.app == id && rule.open.profile == profile.id;
                row.profiles.push_back({profile, selected, targetColor(target, model, theme)});
            }
        } else {
            row.sub = OpenIn::targetSub(id, browsers, profiles);
        }
        choices.rows.push_back(std::move(row));
    }
    // With no browser installed, the stand-in's name says so already.
    if (rule.open.app != Target::safari().app || opensStandIn || appURL(platform, rule.open.app))
        choices.note = OpenIn::targetNote(ruleApp, browsers, appName(platform, ruleApp));
    return choices;
}

} // namespace quarn
