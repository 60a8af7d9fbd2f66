#include "ui/rules/RuleInspectorState.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "core/Insight.h"
#include "ui/rules/InspectorState.h"

#include <algorithm>

namespace quarn {

namespace {

std::int64_t countOf(const LinkCounts::Table& counts, const std::string& key)
{
    const auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

RuleInspectorState::RuleInspectorState(const RulesFile& file, std::string ruleID)
    : m_rule{ruleID, Rule::anyApp, Match::any(), file.fallback, true, true, false}
    , m_count(static_cast<int>(file.rules.size()))
    , m_rules(file.rules)
{
    const auto found
        = std::find_if(file.rules.begin(), file.rules.end(), [&](const Rule& rule) { return rule.id == ruleID; });
    if (found != file.rules.end()) {
        m_rule = *found;
        m_exists = true;
        m_index = static_cast<int>(found - file.rules.begin());
    }
    m_shadowedBy = Insight::shadowedBy(m_index, file.rules);
}

std::string RuleInspectorState::title() const
{
    return "Rule " + std::to_string(m_index + 1);
}

std::string RuleInspectorState::caption(const LinkCounts::Table& counts, const std::string& period) const
{
    if (!m_rule.enabled)
        return "Off, so it’s skipped";
    if (m_shadowedBy)
        return "Never runs right now";
    return linksCaption(countOf(counts, m_rule.id), period);
}

std::string RuleInspectorState::heroName(const AppModel& model) const
{
    return appName(model.platform(), m_rule.from) + " to " + model.targetLabel(m_rule.open);
}

std::optional<ShadowWarning> RuleInspectorState::shadowWarning(const AppModel& model) const
{
    if (!m_shadowedBy)
        return std::nullopt;
    const int position = *m_shadowedBy;
    const Rule& earlier = m_rules[static_cast<std::size_t>(position)];
    const std::string number = std::to_string(position + 1);
    const std::string app = earlier.from == Rule::anyApp ? "" : appName(model.platform(), earlier.from) + " ";
    return ShadowWarning{position,
        "Rule " + number + " already sends every " + app + "link to " + appName(model.platform(), earlier.open.app)
            + ".",
        "Move above rule " + number};
}

ChartSelection RuleInspectorState::afterDelete(const std::vector<Rule>& rules, const std::string& id, int index)
{
    std::vector<const Rule*> rest;
    for (const Rule& rule : rules) {
        if (rule.id != id)
            rest.push_back(&rule);
    }
    if (rest.empty())
        return ChartSelection::fallback();
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), rest.size() - 1);
    return ChartSelection::rule(rest[at]->id);
}

void RuleInspectorState::prepareTry(RuleDrafts& drafts, const std::vector<std::string>& sourceChoices) const
{
    if (drafts.tryFrom.empty()) {
        if (m_rule.from == Rule::anyApp)
            drafts.tryFrom = sourceChoices.size() > 1 ? sourceChoices[1] : "unknown";
        else
            drafts.tryFrom = m_rule.from;
    }
    if (drafts.tryURL.empty())
        drafts.tryURL = sampleLink(m_rule.match);
}

std::string RuleInspectorState::sampleLink(const Match& match)
{
    switch (match.kind) {
    case Match::Kind::domains:
        return "https://" + (match.values.empty() ? std::string("example.com") : match.values.front()) + "/";
    case Match::Kind::patterns: {
        std::string pattern = match.values.empty() ? std::string("localhost:*") : match.values.front();
        replaceAll(pattern, "*", "3000");
        return "http://" + pattern + "/";
    }
    case Match::Kind::any:
        break;
    }
    return "https://example.com/page";
}

std::vector<SourceMenuSection> sourceMenu(const AppModel& model, const std::string& from)
{
    std::vector<SourceMenuSection> menu;
    for (const SourceSection& section : model.sourceSections(from)) {
        SourceMenuSection shown{section.title, {}};
        for (const std::string& id : section.items) {
            SourceMenuItem item{id, appName(model.platform(), id)};
            if (id == from) {
                item.icon = SourceMenuItem::Icon::checkmark;
            } else if (const auto location = appURL(model.platform(), id)) {
                item.icon = SourceMenuItem::Icon::app;
                item.location = *location;
            }
            shown.items.push_back(std::move(item));
        }
        menu.push_back(std::move(shown));
    }
    return menu;
}

std::optional<std::string> missingAppNote(const Platform& platform, const std::string& from)
{
    if (from == Rule::anyApp || appURL(platform, from))
        return std::nullopt;
    return appName(platform, from) + " isn’t on this computer anymore. The rule stays, unused, until you delete it.";
}

} // namespace quarn
