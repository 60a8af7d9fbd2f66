#pragma once

// What the rule inspector decides, apart from its widgets: which rule it
// shows and where that rule stands, its title, header and caption, which of
// its buttons can be used and what is selected after a delete, the warning
// for a rule an earlier one shadows, the "From" menu with its note for an
// app that is gone, and the try section's first link and source.

#include "core/LinkCounts.h"
#include "core/RulesFile.h"
#include "ui/rules/ChartSelection.h"

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
struct Platform;

// What a rule inspector keeps while it shows one rule id: the value being
// typed in the match field and the try section's link and source. A new
// rule id starts them afresh.
struct RuleDrafts {
    std::string draft;
    bool draftFocused = false;
    std::string tryURL;
    // A bundle identifier, or "unknown" for a link without a source app.
    std::string tryFrom;

    bool operator==(const RuleDrafts&) const = default;
};

// The shadow warning for a rule an earlier rule already takes every link of.
struct ShadowWarning {
    static constexpr const char* lead = "This rule never runs. ";

    int position = 0; // the earlier rule's, from 0
    // What follows the lead: "Rule 2 already sends every link to Safari."
    std::string message;
    // "Move above rule 2"
    std::string moveAbove;

    bool operator==(const ShadowWarning&) const = default;
};

// One app of the "From" menu.
struct SourceMenuItem {
    // The rule's own source carries a check mark, an installed app its icon.
    enum class Icon { checkmark, app, none };

    std::string id;
    std::string title;
    Icon icon = Icon::none;
    std::string location{}; // app: the bundle whose icon is shown

    bool operator==(const SourceMenuItem&) const = default;
};

struct SourceMenuSection {
    std::optional<std::string> title{};
    std::vector<SourceMenuItem> items{};

    bool operator==(const SourceMenuSection&) const = default;
};

class RuleInspectorState {
public:
    static constexpr const char* errorNote
        = "Fix rules.json before editing here. Quarn keeps using your last good rules.";
    static constexpr const char* chooseApp = "Choose an App…";

    // The rule with `ruleID` in `file`; while there is none, a stand-in for
    // any link from any app to the fallback, at position 0.
    RuleInspectorState(const RulesFile& file, std::string ruleID);

    const std::string& ruleID() const { return m_rule.id; }
    bool exists() const { return m_exists; }
    int index() const { return m_index; }
    const Rule& rule() const { return m_rule; }

    // "Rule " and the position from 1.
    std::string title() const;
    bool canMoveUp() const { return m_index > 0; }
    bool canMoveDown() const { return m_index < m_count - 1; }
    // The first earlier rule that takes every link this one would take.
    std::optional<int> shadowedBy() const { return m_shadowedBy; }

    // "Off, so it’s skipped", "Never runs right now", or the rule's links in
    // the range: "1 link today", "0 links in the last 30 days".
    std::string caption(const LinkCounts::Table& counts, const std::string& period) const;
    // The source app's name, " to " and the target's label.
    std::string heroName(const AppModel& model) const;
    std::optional<ShadowWarning> shadowWarning(const AppModel& model) const;

    // The selection once the rule with `id`, at `index`, is deleted from
    // `rules` as they stood before: the rule that followed it, else the new
    // last rule, else the fallback.
    static ChartSelection afterDelete(const std::vector<Rule>& rules, const std::string& id, int index);

    // Fills the try fields the user left empty: the source with the rule's
    // app (for an any-app rule the first app of `sourceChoices` after "Any
    // app", else "unknown"), the link with sampleLink.
    void prepareTry(RuleDrafts& drafts, const std::vector<std::string>& sourceChoices) const;
    // A link the rule's match takes.
    static std::string sampleLink(const Match& match);

private:
    Rule m_rule;
    bool m_exists = false;
    int m_index = 0;
    int m_count = 0;
    std::optional<int> m_shadowedBy;
    std::vector<Rule> m_rules;
};

// The "From" menu for a rule from `from`: the model's source sections, each
// app named, the current source checked.
std::vector<SourceMenuSection> sourceMenu(const AppModel& model, const std::string& from);

// The note under the "From" menu while the source app is not installed;
// none for any app or an installed one.
std::optional<std::string> missingAppNote(const Platform& platform, const std::string& from);

} // namespace quarn
