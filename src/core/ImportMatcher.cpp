/*
 * Finds what an imported rules file needs that this machine lacks, and rewrites the file by the
 * user's answers. gaps walks the rules once and merges each need into any gap with the same kind,
 * app and profile, so one choice covers all its rules. apply copies the file and edits only the
 * rules that a chosen gap lists.
 */
#include "core/ImportMatcher.h"

#include <algorithm>

namespace quarn {

std::string ImportGap::id() const
{
    switch (kind) {
    case Kind::missingApp:
        return "app:" + app;
    case Kind::missingProfile:
        return "profile:" + app + "/" + profile;
    case Kind::missingSource:
        return "source:" + app;
    }
    // Reached only for a kind value outside the enum, which gets an empty key.
    return {};
}

namespace ImportMatcher {

std::vector<ImportGap> gaps(
    const RulesFile& file, const std::set<std::string>& installed, const ProfilesByBrowser& profiles)
{
    std::vector<ImportGap> out;
    // Searching the gaps found so far keeps them in first-need order. Positions arrive ascending,
    // so each gap's list stays sorted.
    const auto need = [&](ImportGap::Kind kind, const std::string& app, const std::string& profile, int position) {
        const auto it = std::find_if(out.begin(), out.end(),
            [&](const ImportGap& gap) { return gap.kind == kind && gap.app == app && gap.profile == profile; });
        if (it != out.end())
            it->rules.push_back(position);
        else
            out.push_back({kind, app, profile, {position}});
    };

    for (std::size_t i = 0; i < file.rules.size(); ++i) {
        const Rule& rule = file.rules[i];
        const int position = static_cast<int>(i);
        const Target& target = rule.open;
        // A profile is checked only for an installed app whose profile list was read. A browser
        // without a list gives no profile gap.
        if (!installed.contains(target.app)) {
            need(ImportGap::Kind::missingApp, target.app, {}, position);
        } else if (target.profile) {
            const auto list = profiles.find(target.app);
            if (list != profiles.end()
                && std::none_of(list->second.begin(), list->second.end(),
                    [&](const BrowserProfile& profile) { return profile.id == *target.profile; }))
                need(ImportGap::Kind::missingProfile, target.app, *target.profile, position);
        }
        // Checked independently of the target, so one rule can sit in both a target gap and a
        // source gap.
        if (rule.from != Rule::anyApp && !installed.contains(rule.from))
            need(ImportGap::Kind::missingSource, rule.from, {}, position);
    }
    return out;
}

RulesFile apply(const ImportChoices& choices, const std::vector<ImportGap>& gaps, const RulesFile& file)
{
    RulesFile out = file;
    for (const auto& gap : gaps) {
        const auto choice = choices.find(gap.id());
        if (choice == choices.end())
            continue;
        for (const int position : gap.rules) {
            if (position < 0 || static_cast<std::size_t>(position) >= out.rules.size())
                continue;
            Rule& rule = out.rules[static_cast<std::size_t>(position)];
            // A choice of none disables the rule, whatever the gap's kind. When a rule sits in
            // several chosen gaps, a later gap's target replaces an earlier one's.
            if (!choice->second)
                rule.enabled = false;
            else if (gap.kind != ImportGap::Kind::missingSource)
                rule.open = *choice->second;
        }
    }
    return out;
}

} // namespace ImportMatcher
} // namespace quarn
