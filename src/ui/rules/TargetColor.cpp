#include "ui/rules/TargetColor.h"

#include "app/AppModel.h"
#include "core/Text.h"
#include "ui/theme/Theme.h"

#include <algorithm>

namespace quarn {

DynamicColor targetColor(const Target& target, const ProfilesByBrowser& profiles,
    const std::vector<std::string>& browsers, const DynamicColor& accent)
{
    if (target.profile) {
        if (const auto list = profiles.find(target.app); list != profiles.end()) {
            const auto& all = list->second;
            const auto found = std::find_if(
                all.begin(), all.end(), [&](const BrowserProfile& profile) { return profile.id == *target.profile; });
            if (found != all.end()) {
                if (Text::lowercased(found->name).find("guest") != std::string::npos)
                    return Theme::faint;
                const auto position = std::size_t(found - all.begin());
                return Theme::profileColors[position % Theme::profileColors.size()];
            }
        }
    }
    if (target.app == Target::safari().app)
        return Theme::safari;
    if (target.app == "org.mozilla.firefox" || target.app == "org.mozilla.firefoxdeveloperedition")
        return Theme::firefox;
    if (std::find(browsers.begin(), browsers.end(), target.app) != browsers.end())
        return accent;
    return Theme::secondary;
}

DynamicColor targetColor(const Target& target, const AppModel& model, const Theme& theme)
{
    std::vector<std::string> browsers;
    browsers.reserve(model.browsers().size());
    for (const BrowserApp& browser : model.browsers())
        browsers.push_back(browser.id);
    return targetColor(target, model.profiles(), browsers, theme.accentColors().base);
}

} // namespace quarn
