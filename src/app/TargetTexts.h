#pragma once

// The words every window uses for apps, targets, profiles and rules: the
// one-line text of a match, the list of source apps a rule's "From" choice
// offers, and choosing any other application. The texts that need the
// model's browsers and profiles are operations of AppModel (targetLabel,
// profileLabel, sourceSections, sourceChoices, count).

#include "core/RulesFile.h"

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
struct Platform;

// One group of source apps: a heading (none for the first group) and the
// bundle identifiers under it.
struct SourceSection {
    std::optional<std::string> title{};
    std::vector<std::string> items{};

    bool operator==(const SourceSection&) const = default;
};

// The texts for display: each beginning with "127.0.0.1" or "localhost"
// reads "localhost", and a text equal to an earlier one is dropped.
std::vector<std::string> foldLocalhost(const std::vector<std::string>& texts);

// The one-line text of a match: its domains joined by ", " (or "No domains
// yet"), its patterns folded and joined (or "No patterns yet"), or "Any link".
std::string summary(const Match& match);

// Lets the user pick an application in the open panel; its bundle
// identifier, none when cancelled or when the choice has no identifier.
std::optional<std::string> chooseApplication(const Platform& platform);

// The installed apps of the known-app tables, each once, sorted by their
// names; looked up on the first call and kept for the model's life.
const std::vector<std::string>& knownAppsOnThisMac(const AppModel& model);

// Where the links of an app that is not installed open instead: the
// fallback's app, else the system browser, the last resort; none while
// neither is installed.
std::optional<std::string> goneAppsLinksGoTo(const AppModel& model);
// What becomes of the links of `target`, whose app is not installed, said
// after "…isn’t installed, so ": they open in the app they go to instead,
// the picker asks where (a profile was named, and the picker asks when a
// profile can't be used), or they don't open at all.
std::string linksOfGoneApp(const AppModel& model, const Target& target);

} // namespace quarn
