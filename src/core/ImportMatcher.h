#pragma once

// What an imported rules file names that this machine lacks (target apps,
// browser profiles, source apps), and the file rewritten by the user's
// choice for each missing item.

#include "core/Browsers.h"
#include "core/RulesFile.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarn {

// One missing item and the rules that need it.
struct ImportGap {
    enum class Kind {
        missingApp, // `app` is a rule's target app, not installed
        missingProfile, // the installed browser `app` lacks `profile`
        missingSource, // `app` is a rule's source app, not installed
    };

    Kind kind = Kind::missingApp;
    std::string app;
    std::string profile; // missingProfile only
    std::vector<int> rules; // positions in the imported rules, ascending, each once

    bool operator==(const ImportGap&) const = default;

    // "app:<app>", "profile:<app>/<profile>" or "source:<app>": the key of
    // the user's choice for this gap.
    std::string id() const;
};

// The user's choice per ImportGap::id(): a target retargets the rules of an
// app or profile gap (and leaves those of a source gap as they are), none
// turns the rules off; without an entry the rules stay as imported.
using ImportChoices = std::map<std::string, std::optional<Target>>;

namespace ImportMatcher {

// The missing items in the order a rule first needs them. `installed` holds
// the bundle identifiers of the installed apps, `profiles` the profile lists
// of the installed known browsers whose stores could be read.
std::vector<ImportGap> gaps(
    const RulesFile& file, const std::set<std::string>& installed, const ProfilesByBrowser& profiles);

// `file` with the choices applied gap by gap, in the order of `gaps`.
RulesFile apply(const ImportChoices& choices, const std::vector<ImportGap>& gaps, const RulesFile& file);

} // namespace ImportMatcher
} // namespace quarn
