#pragma once

// What the Rules page's inspector decides, apart from its widgets: which of
// the three inspectors a selection shows, what the destination inspector
// lists with each rule's share of the links, the fallback inspector's texts
// and the fallback picker's choices, and how an icon button looks.

#include "core/Browsers.h"
#include "core/LinkCounts.h"
#include "core/RulesFile.h"
#include "ui/rules/ChartSelection.h"
#include "ui/theme/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
struct BrowserApp;

// A count of links in a range: "1 link today", "12 links in the last 7 days".
std::string linksCaption(std::int64_t count, const std::string& period);

// The inspector a selection shows.
struct InspectorChoice {
    enum class Kind { rule, destination, fallback };

    Kind kind = Kind::fallback;
    std::string ruleID{}; // rule
    Target target{}; // destination
    std::int64_t fallbackCount = 0; // fallback: the links that took it in the range

    // A rule that exists shows its inspector; a rule id that no rule has
    // (deleted, or gone from rules.json) shows the fallback, as the fallback
    // itself does.
    static InspectorChoice of(
        const ChartSelection& selection, const std::vector<Rule>& rules, const LinkCounts::Table& counts);

    // Whether `other` shows in the same inspector: a rule inspector keeps
    // what is being typed only while its rule id stays.
    bool sameInspector(const InspectorChoice& other) const;

    bool operator==(const InspectorChoice&) const = default;
};

// One row of the destination inspector: a rule that opens there, or the
// links no rule took when the destination is the fallback.
struct DestinationRow {
    ChartSelection selects; // what clicking the row selects
    std::string tileApp;
    std::string title;
    std::int64_t count = 0;
    // The row's share of the destination's links, 0 to 1.
    double fraction = 0.0;

    bool operator==(const DestinationRow&) const = default;
};

struct DestinationSummary {
    std::string label;
    std::int64_t total = 0;
    // The total and the period (linksCaption).
    std::string caption;
    std::vector<DestinationRow> rows;

    static DestinationSummary of(
        const AppModel& model, const Target& target, const LinkCounts::Table& counts, const std::string& period);

    bool operator==(const DestinationSummary&) const = default;
};

struct FallbackSummary {
    static constexpr const char* title = "Fallback";
    static constexpr const char* section = "When no rule matches";
    static constexpr const char* note = "Links that no rule catches open here. The same setting is in General.";

    // "Everything else to " and the fallback app's name.
    std::string heroName;
    std::string caption;

    static FallbackSummary of(const AppModel& model, std::int64_t count, const std::string& period);

    bool operator==(const FallbackSummary&) const = default;
};

// An item of the fallback picker.
struct FallbackChoice {
    std::string title;
    Target target;

    bool operator==(const FallbackChoice&) const = default;
};

// Every browser in the order given, each followed by its profiles:
// "Firefox", "Firefox · Work", ...; the browser the system browser stands
// for (`standIn`) then by the system browser: "System browser · Firefox".
std::vector<FallbackChoice> fallbackChoices(const std::vector<BrowserApp>& browsers, const ProfilesByBrowser& profiles,
    const std::optional<std::string>& standIn = std::nullopt);

// How an inspector's icon button is drawn: a disabled one never shows the
// pointer; a destructive one turns red only under it.
struct IconActionLook {
    DynamicColor symbol;
    bool wash = false;
    double opacity = 1.0;

    static IconActionLook of(bool hover, bool enabled, bool danger);

    bool operator==(const IconActionLook&) const = default;
};

} // namespace quarn
