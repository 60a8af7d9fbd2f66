/*
 * Every change to the rules goes through editRules. It edits a copy of the rules, does nothing
 * when the copy is unchanged or rules.json has an error, and otherwise publishes the copy with
 * setRules and saves it through m_store. The insert, move, update, delete and duplicate helpers
 * find rules by id. Export encodes the current rules and writes them to a chosen file. Import
 * decodes a chosen file and either applies it at once or holds it as a pending import until
 * applyImport receives the user's choices.
 */
#include "app/AppModel.h"

#include "app/AppLookup.h"
#include "core/Browsers.h"
#include "core/KnownApps.h"
#include "core/RulesCoding.h"
#include "core/Uuid.h"
#include "platform/FileIO.h"
#include "platform/FilePanels.h"

#include <algorithm>
#include <utility>

namespace quarn {

namespace {

// The file name offered in the save panel.
constexpr const char* exportName = "quarn-rules.json";
// The file types allowed in both the save and the open panel.
const std::vector<std::string> jsonOnly{"json"};

// Returns the first rule whose id is exactly `id`, or end() when there is none.
std::vector<Rule>::iterator firstWithID(std::vector<Rule>& rules, const std::string& id)
{
    return std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.id == id; });
}

} // namespace

void AppModel::editRules(const std::function<void(RulesFile&)>& change)
{
    // Saving now would replace the user's broken file with the last good
    // rules and lose the hand edit.
    if (m_rulesError) {
        m_log.error("Not saved: rules.json has an error to fix first");
        return;
    }
    RulesFile copy = m_rules;
    change(copy);
    // An edit that changes nothing, such as deleting an unknown id, is neither published nor
    // saved.
    if (copy == m_rules)
        return;
    setRules(std::move(copy));
    m_store.save(m_rules);
}

void AppModel::insertRule(Rule rule, std::optional<int> at)
{
    editRules([&](RulesFile& file) {
        auto& rules = file.rules;
        const auto size = static_cast<int>(rules.size());
        // A requested position is clamped into range. With 4 rules, at = -3 inserts at 0 and at =
        // 10 inserts at 4. No position appends.
        const int position = at ? std::clamp(*at, 0, size) : size;
        rules.insert(rules.begin() + position, std::move(rule));
    });
}

void AppModel::prependRule(Rule rule)
{
    editRules([&](RulesFile& file) { file.rules.insert(file.rules.begin(), std::move(rule)); });
}

void AppModel::appendRule(Rule rule)
{
    editRules([&](RulesFile& file) { file.rules.push_back(std::move(rule)); });
}

void AppModel::replaceRules(RulesFile file)
{
    editRules([&](RulesFile& current) { current = std::move(file); });
}

void AppModel::appendRulesWithNewIDs(const std::vector<Rule>& rules)
{
    editRules([&](RulesFile& file) {
        // Each rule is taken by value, so the caller's rules keep their ids.
        for (Rule rule : rules) {
            rule.id = Uuid::random();
            file.rules.push_back(std::move(rule));
        }
    });
}

void AppModel::setCleanLinks(bool on)
{
    editRules([&](RulesFile& file) { file.cleanLinks = on; });
}

void AppModel::updateRule(const std::string& id, const std::function<void(Rule&)>& change)
{
    editRules([&](RulesFile& file) {
        // For an unknown id, `change` never runs, so the copy is unchanged and nothing is saved.
        const auto rule = firstWithID(file.rules, id);
        if (rule != file.rules.end())
            change(*rule);
    });
}

void AppModel::moveRule(const std::string& id, int to)
{
    editRules([&](RulesFile& file) {
        auto& rules = file.rules;
        const auto rule = firstWithID(rules, id);
        // `to` must be an index into the list as it stands before the move. With A, B, C, moving A
        // to 2 gives B, C, A.
        if (rule == rules.end() || to < 0 || to >= static_cast<int>(rules.size()))
            return;
        Rule moving = std::move(*rule);
        rules.erase(rule);
        rules.insert(rules.begin() + to, std::move(moving));
    });
}

void AppModel::deleteRule(const std::string& id)
{
    // Removes every rule with this id, not only the first.
    editRules([&](RulesFile& file) { std::erase_if(file.rules, [&](const Rule& rule) { return rule.id == id; }); });
}

std::string AppModel::addRule()
{
    // A new rule matches any link from any app and opens it in the current fallback target.
    Rule rule{
        .id = Uuid::random(),
        .from = Rule::anyApp,
        .match = Match::any(),
        .open = m_rules.fallback,
        .enabled = true,
        .bringForward = true,
        .newWindow = false,
    };
    // The id is kept before the rule is moved away.
    std::string id = rule.id;
    appendRule(std::move(rule));
    return id;
}

std::optional<std::string> AppModel::duplicateRule(const std::string& id)
{
    auto& rules = m_rules.rules;
    const auto original = std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.id == id; });
    if (original == rules.end())
        return std::nullopt;
    // The index comes from the rules in use, which match the copy that editRules makes, so the
    // duplicate lands right after its original.
    const auto index = original - rules.begin();
    Rule copy = *original;
    copy.id = Uuid::random();
    std::string copyID = copy.id;
    editRules([&](RulesFile& file) { file.rules.insert(file.rules.begin() + index + 1, std::move(copy)); });
    // The new id is returned even when editRules refuses the change because of a rules error.
    return copyID;
}

void AppModel::addRules(const std::vector<Rule>& rules)
{
    if (rules.empty())
        return;
    appendRulesWithNewIDs(rules);
}

void AppModel::exportRules()
{
    FilePanels* panels = m_platform.filePanels;
    if (!panels)
        return;
    const auto location = panels->chooseSaveLocation(exportName, jsonOnly);
    // Cancelling the panel, or an empty path, writes nothing.
    if (!location || location->empty())
        return;
    // Nothing rather than a stand-in document when the rules cannot be written.
    const auto bytes = RulesCoding::encode(m_rules);
    if (!bytes)
        return;
    FileIO::writeAtomically(*location, *bytes);
}

std::optional<std::string> AppModel::importRules()
{
    FilePanels* panels = m_platform.filePanels;
    if (!panels)
        return std::nullopt;
    const auto location = panels->chooseFile(jsonOnly);
    if (!location || location->empty())
        return std::nullopt;
    const auto bytes = FileIO::readAll(*location);
    if (!bytes)
        return std::nullopt;
    auto decoded = RulesCoding::decode(*bytes);
    if (!decoded) {
        const RulesFileError& error = decoded.error();
        if (error.line)
            return "Line " + std::to_string(*error.line) + ": " + error.message;
        return error.message;
    }
    RulesFile file = std::move(decoded).value();
    // Ids are filled in before the gaps are worked out and before anything is saved.
    file.fillMissingIDs();

    // Apps count as installed when the platform finds them. They are drawn from the known browsers
    // and from the apps each imported rule names as source or target. Browsers already listed are
    // added without that lookup.
    std::set<std::string> installed;
    for (const auto& [bundleID, info] : Browsers::known()) {
        if (appURL(m_platform, bundleID))
            installed.insert(bundleID);
    }
    for (const auto& browser : m_browsers)
        installed.insert(browser.id);
    for (const auto& rule : file.rules) {
        for (const std::string* app : {&rule.from, &rule.open.app}) {
            if (appURL(m_platform, *app))
                installed.insert(*app);
        }
    }

    // When gaps are left after matching the installed apps and m_profiles, the file waits as a
    // pending import for applyImport.
    auto gaps = ImportMatcher::gaps(file, installed, m_profiles);
    if (gaps.empty()) {
        // The rules-error check is made here because this path saves directly rather than through
        // editRules.
        if (m_rulesError)
            return "Fix rules.json before importing";
        // The user asked for exactly this file: it is written even when it
        // equals the rules in use.
        setRules(std::move(file));
        m_store.save(m_rules);
        return std::nullopt;
    }
    setPendingImport(PendingImport{.id = Uuid::random(), .file = std::move(file), .gaps = std::move(gaps)});
    return std::nullopt;
}

void AppModel::applyImport(const PendingImport& pending, const ImportChoices& choices)
{
    RulesFile file = ImportMatcher::apply(choices, pending.gaps, pending.file);
    file.fillMissingIDs();
    // The pending import is cleared before replaceRules. That call goes through editRules, so a
    // rules error or an unchanged result leaves nothing saved.
    setPendingImport(std::nullopt);
    replaceRules(std::move(file));
}

std::set<std::string> AppModel::installedKnownAppIDs() const
{
    std::vector<std::string> candidates;
    for (const auto& [bundleID, kind] : KnownApps::kinds())
        candidates.push_back(bundleID);
    for (const auto& site : KnownApps::site)
        candidates.emplace_back(site.app);
    std::set<std::string> installed;
    // Apps named by both lists collapse into one entry of the set.
    for (auto& candidate : candidates) {
        if (appURL(m_platform, candidate))
            installed.insert(std::move(candidate));
    }
    return installed;
}

} // namespace quarn
