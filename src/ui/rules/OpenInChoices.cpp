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

std::vector<std::string> targetApps(
    const std::vector<BrowserApp>& browsers, const std::vector<Rule>& rules, const Rule& rule)
{
    std::vector<std::string> apps;
    const auto add = [&apps](const std::string& id) {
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
    OpenInChoices choices;
    bool first = true;
    for (const std::string& id : OpenIn::targetApps(browsers, model.rules().rules, rule)) {
        TargetChoice row;
        row.id = id;
        row.name = appName(model.platform(), id);
        row.current = id == rule.open.app;
        row.divider = !first;
        first = false;
        if (row.current) {
            for (const BrowserProfile& profile : profilesOf(id, profiles)) {
                const Target target{id, profile.id};
                row.profiles.push_back({profile, rule.open.profile == profile.id, targetColor(target, model, theme)});
            }
        } else {
            row.sub = OpenIn::targetSub(id, browsers, profiles);
        }
        choices.rows.push_back(std::move(row));
    }
    choices.note = OpenIn::targetNote(rule.open.app, browsers, appName(model.platform(), rule.open.app));
    return choices;
}

} // namespace quarn
