#pragma once

// Explanations of routing for the user: how a link would be routed, step by
// step, and which earlier rule keeps a rule from ever taking a link.

#include "core/Matcher.h"
#include "core/RulesFile.h"
#include "core/Url.h"

#include <optional>
#include <string>
#include <vector>

namespace quarn::Insight {

struct Step {
    int index = 0; // the rule's position, from 0
    std::optional<Verdict> verdict; // none when an earlier rule took the link

    bool operator==(const Step&) const = default;
};

struct Trial {
    std::vector<Step> steps; // one per rule, in rule order
    std::optional<int> matched; // the rule that took the link; none for the fallback
    std::optional<std::string> unwrappedFrom; // lower-cased host of the outermost redirector removed
    std::string checked; // the match target of the tested link

    bool operator==(const Trial&) const = default;
};

// How `url` from `from` would be routed by `rules`, leaving out what depends
// on the moment (the loop guard and pause).
Trial trial(const Url& url, const Source& from, const RulesFile& rules);

// The position of the first earlier rule that takes every link the rule at
// `index` would take, so that rule never fires; none for the first rule, a
// position outside the list, or a rule nothing shadows.
std::optional<int> shadowedBy(int index, const std::vector<Rule>& rules);

// shadowedBy for every rule of the list at once, in rule order. Each rule
// is compared only with the earlier rules that could cover it, so that a
// list of a thousand rules takes no longer than its length makes necessary.
std::vector<std::optional<int>> shadowedByEach(const std::vector<Rule>& rules);

// True when `earlier` surely takes every link that `later` takes. Patterns
// are compared as texts, not by what they match, so some coverage goes
// unnoticed, but none is claimed that is not there.
bool covers(const Match& earlier, const Match& later);

} // namespace quarn::Insight
