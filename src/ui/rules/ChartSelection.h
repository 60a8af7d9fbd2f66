#pragma once

// What the Rules page's chart highlights and its inspector shows: a rule,
// the fallback (the links no rule takes) or a destination.

#include "core/RulesFile.h"

#include <string>

namespace quarn {

struct ChartSelection {
    enum class Kind { rule, fallback, destination };

    Kind kind = Kind::fallback;
    std::string ruleID{}; // rule only
    Target target{}; // destination only

    static ChartSelection rule(std::string id) { return {Kind::rule, std::move(id), {}}; }
    static ChartSelection fallback() { return {Kind::fallback, {}, {}}; }
    static ChartSelection destination(Target target) { return {Kind::destination, {}, std::move(target)}; }

    bool operator==(const ChartSelection&) const = default;
};

} // namespace quarn
