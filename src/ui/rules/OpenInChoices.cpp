#include "ui/rules/OpenInChoices.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/TargetTexts.h"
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
    const std::string& system = Target::safari().app;
    std::vector<std::string> apps;
    const auto add = [&](const std::string& id) {
        if (std::find(apps.begin(), apps.end(), id) == apps.end())
            apps.push_back(id);
    };
    for (const BrowserApp& browser : browsers) {
        add(browser.id);
        if (standIn && browser.id == *standIn)
            add(system);
    }
    if (standIn)
        add(system);
    for (const Rule& each : rules)
        add(each.open.app);
    add(rule.open.app);
    return apps;
}

std::string targetSub(
    const std::string& id, const std::vector<BrowserApp>& browsers, const ProfilesByBrowser& profiles, bool installed)
{
    if (const auto& list = profilesOf(id, profiles); !list.empty())
        return std::to_string(list.size()) + (list.size() == 1 ? " profile" : " profiles");
    if (!installed)
        return id == Target::safari().app ? "None is installed" : "Not installed";
    // The system browser's name says which browser it is: nothing to add.
    if (id == Target::safari().app && !isBrowser(id, browsers))
        return {};
    return isBrowser(id, browsers) ? "Last used profile" : "Opens in the app";
}

std::optional<std::string> targetNote(const NoteFacts& facts, const std::vector<BrowserApp>& browsers)
{
    if (facts.app == Target::safari().app) {
        if (facts.standIn)
            return "The system browser is " + facts.appName
                + " for now. These links open in the profile it used last, and follow the system browser when it "
                  "changes.";
        if (!facts.installed)
            return std::string("No web browser is installed, so these links don’t open. Once one is, they open in it.");
        return "Apple gives other apps no way to choose a Safari profile, so links open in the one used last.";
    }
    if (!facts.installed)
        return facts.appName + " isn’t installed, so " + facts.instead;
    if (isBrowser(facts.app, browsers))
        return std::nullopt;
    return facts.appName + " takes these links itself, so they open in the app instead of a tab.";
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
    // The system browser's stand-in is a row of its own, named for the
    // browser it stands for, beside that browser's row: a rule keeps to the
    // one the user picks.
    const std::optional<std::string> standIn = standsFor(platform, Target::safari().app);
    OpenInChoices choices;
    bool first = true;
    for (const std::string& id : OpenIn::targetApps(browsers, model.rules().rules, rule, standIn)) {
        TargetChoice row;
        row.id = id;
        row.name = model.targetLabel(Target{id, std::nullopt});
        row.current = id == rule.open.app;
        row.divider = !first;
        first = false;
        const auto& list = profilesOf(id, profiles);
        row.target = OpenIn::chosenTarget(id, list);
        if (row.current) {
            for (const BrowserProfile& profile : list) {
                const Target target{id, profile.id};
                const bool selected = rule.open.profile == profile.id;
                row.profiles.push_back({profile, selected, targetColor(target, model, theme),
                    profile.id == profile.name ? std::string() : profile.id});
            }
        } else {
            row.sub = OpenIn::targetSub(id, browsers, profiles, appURL(platform, id).has_value());
        }
        choices.rows.push_back(std::move(row));
    }
    const std::string& app = rule.open.app;
    OpenIn::NoteFacts facts{
        .app = app,
        .appName = appName(platform, app),
        .installed = appURL(platform, app).has_value(),
        .standIn = app == Target::safari().app ? standIn : std::nullopt,
    };
    if (!facts.installed)
        facts.instead = linksOfGoneApp(model, rule.open);
    choices.note = OpenIn::targetNote(facts, browsers);
    return choices;
}

} // namespace quarn
