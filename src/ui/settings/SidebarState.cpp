#include "ui/settings/SidebarState.h"

#include "ui/theme/Animation.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace quarn {

std::string_view sidebarSymbol(SettingsPage page)
{
    switch (page) {
    case SettingsPage::rules:
        return "shuffle";
    case SettingsPage::browsers:
        return "globe";
    case SettingsPage::picker:
        return "cursorarrow";
    case SettingsPage::menuBar:
        return "menubar.rectangle";
    case SettingsPage::general:
        return "slider.horizontal.3";
    }
    return {};
}

std::string_view sidebarTitle(SettingsPage page)
{
    switch (page) {
    case SettingsPage::rules:
        return "Rules";
    case SettingsPage::browsers:
        return "Browsers";
    case SettingsPage::picker:
        return "Picker";
    case SettingsPage::menuBar:
        return "Tray";
    case SettingsPage::general:
        return "General";
    }
    return {};
}

SidebarMarker SidebarMarker::of(
    SettingsPage page, const std::vector<Problem>& problems, std::size_t rules, std::size_t browsers)
{
    const bool problem = std::any_of(
        problems.begin(), problems.end(), [page](const Problem& held) { return held.settingsPage() == page; });
    if (problem)
        return {Kind::problem, 0};
    if (page == SettingsPage::rules)
        return {Kind::count, rules};
    if (page == SettingsPage::browsers)
        return {Kind::count, browsers};
    return {};
}

StatusPill StatusPill::of(bool paused, bool isDefault)
{
    if (paused)
        return {Theme::amber, Theme::amberHalo, "Paused"};
    if (isDefault)
        return {Theme::green, Theme::greenTint, "Default browser"};
    return {Theme::amber, Theme::amberHalo, "Not the default browser"};
}

Breath Breath::at(double seconds)
{
    // Out in one period, back in the next.
    const double phase = std::fmod(std::max(0.0, seconds), 2.0 * period);
    const Animation curve = Animation::easeInOut(period);
    const double out = phase < period ? curve.fraction(phase) : 1.0 - curve.fraction(phase - period);
    return {0.85 + (1.35 - 0.85) * out, 1.0 - (1.0 - 0.25) * out};
}

double Breath::restsAt(double changed)
{
    // A hair of slack, so that a change on a breath's end counts whole breaths from there.
    const double breaths = std::ceil((std::max(0.0, changed) + breathsAfterChange * breath) / breath - 1e-9);
    return breaths * breath;
}

double Breath::untilStep(double seconds)
{
    // Both ways follow the one curve, so its steps serve both.
    return Animation::easeInOut(period).untilStep(steps, seconds);
}

} // namespace quarn
