#pragma once

// What the rule inspector's "Try a link" section shows, apart from its
// widgets: whether the typed link can be tried, the apps it can come from,
// where it would open and why, and one row per rule (and one for everything
// else) saying how that rule judged it, with the way the link travelled.

#include "core/Insight.h"
#include "core/RulesFile.h"
#include "core/Url.h"

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
struct Platform;

// One row of the section's rule list.
struct Gate {
    std::string number; // the rule's position from 1; "–" for everything else
    std::string app; // whose tile is shown
    std::string label;
    std::string pill; // the verdict
    bool hit = false; // the link lands here
    bool good = false; // the pill is in the success colours
    bool railOn = false; // the link passed this row on its way down
    bool rail = true; // a rail runs behind the badge
    double opacity = 1.0;

    bool operator==(const Gate&) const = default;
};

struct TryOutcome {
    // None while the typed text is no full web link.
    std::optional<Insight::Trial> trial;
    // The tile and the two lines of the result.
    std::string tile;
    std::string title;
    std::string detail;
    // "Unwrapped from " the redirector, ": " and what was checked; only for
    // a link that was unwrapped.
    std::optional<std::string> unwrapped;
    std::vector<Gate> gates; // one per rule, then everything else

    // The link `url` from `from` (an app's identifier, or "unknown") tried
    // against the model's rules, for the rule at `ruleIndex`.
    static TryOutcome of(const AppModel& model, int ruleIndex, const std::string& url, const std::string& from);

    bool operator==(const TryOutcome&) const = default;
};

namespace Try {

// The source of a link without a source app.
inline constexpr const char* unknown = "unknown";

// The link typed as a browser reads it (the link it would visit), when
// that is an http or https link with a host; none otherwise.
std::optional<Url> checkedLink(const std::string& text);

// "unknown" is the unknown source; anything else an app's identifier.
Source source(const std::string& from);

// The apps a link can be tried from: the rules' source apps (not any app),
// then the apps running now (`running`, in the system's order), each once;
// the current source first when it is neither; "unknown" last.
std::vector<std::string> sources(
    const std::vector<Rule>& rules, const std::vector<std::string>& running, const std::string& from);
// The same with the apps running now on the model's machine, this program left out.
std::vector<std::string> sources(const AppModel& model, const std::string& from);

// The menu's text for a source.
std::string sourceTitle(const Platform& platform, const std::string& id);

// "This rule matched", "Rule 2 matched first, not this one", or "No rule
// matched, so the fallback".
std::string reason(const Insight::Trial& trial, int ruleIndex);

// What the row of `rule`, at `position`, says of the trial; "Waiting" without
// one. `sourceName` names the app the rule is for.
std::string pillText(const Insight::Trial* trial, int position, const Rule& rule, const std::string& sourceName);

} // namespace Try

} // namespace quarn
