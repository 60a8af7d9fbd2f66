#pragma once

// The colour that stands for a destination wherever the rules are drawn: the
// chart's links and dots and the inspectors.

#include "core/Browsers.h"
#include "core/RulesFile.h"
#include "ui/theme/Color.h"

#include <string>
#include <vector>

namespace quarn {

class AppModel;
class Theme;

// A named profile of a browser takes a profile colour by its place in the
// browser's list (a guest profile the faint colour); else Safari and Firefox
// have their own colours, any other installed browser the accent, and an app
// that is no browser the secondary text colour. `browsers` are the bundle
// identifiers of the installed browsers.
DynamicColor targetColor(const Target& target, const ProfilesByBrowser& profiles,
    const std::vector<std::string>& browsers, const DynamicColor& accent);

// The same for the model's browsers and profiles and the theme's accent now.
DynamicColor targetColor(const Target& target, const AppModel& model, const Theme& theme);

} // namespace quarn
