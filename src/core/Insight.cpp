/*
 * Explains routing. trial replays the rule list against one link, and the shadowing functions find
 * earlier rules that make a later rule unreachable. trial first unwraps redirectors and, if the
 * file asks, strips tracking. It then asks the matcher about each rule until one matches.
 * shadowedBy tests one rule against every earlier rule with covers. shadowedByEach answers for
 * every rule in one pass, indexing the enabled rules seen so far by source app and by their
 * domains and patterns.
 */
#include "core/Insight.h"

#include "core/LinkCleaner.h"
#include "core/Text.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

namespace quarn::Insight {

namespace {

// Strips dots and spaces from both ends together, so " .example.com. " becomes "example.com". A
// text made only of those characters becomes empty.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(". ");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(". ");
    return text.substr(first, last - first + 1);
}

// In the form the matcher compares domains in, so that a domain written in
// its own script and in ASCII is one domain here too.
std::string trimmedDomain(std::string_view entry)
{
    // Trimming both before and after comparableDomain keeps the result free of end dots and
    // spaces, whatever the conversion returns.
    return trimmed(Matcher::comparableDomain(trimmed(std::string(entry))));
}

// Earlier entries that trim to nothing are dropped. A later domain is covered by an equal domain,
// or by one it ends in after a dot. So "example.com" covers "mail.example.com" but not
// "badexample.com". Later entries are converted but not trimmed.
bool domainsCover(const std::vector<std::string>& earlier, const std::vector<std::string>& later)
{
    std::vector<std::string> usable;
    for (const auto& entry : earlier) {
        if (auto trimmed = trimmedDomain(entry); !trimmed.empty())
            usable.push_back(std::move(trimmed));
    }
    return std::all_of(later.begin(), later.end(), [&](const std::string& entry) {
        const auto lower = Matcher::comparableDomain(entry);
        return std::any_of(usable.begin(), usable.end(), [&](const std::string& domain) {
            return lower == domain
                || (lower.size() > domain.size() && lower.ends_with(domain)
                    && lower[lower.size() - domain.size() - 1] == '.');
        });
    });
}

// Exact text equality without regard to case: every later pattern must appear among the earlier
// ones.
bool patternsCover(const std::vector<std::string>& earlier, const std::vector<std::string>& later)
{
    std::vector<std::string> lowerEarlier;
    for (const auto& pattern : earlier)
        lowerEarlier.push_back(Text::lowercased(pattern));
    return std::all_of(later.begin(), later.end(), [&](const std::string& pattern) {
        return std::find(lowerEarlier.begin(), lowerEarlier.end(), Text::lowercased(pattern)) != lowerEarlier.end();
    });
}

} // namespace

// Every rule gets a Step, so steps has one entry per rule. Rules after the match get no verdict.
Trial trial(const Url& url, const Source& from, const RulesFile& rules)
{
    auto [tested, wrapper] = LinkCleaner::unwrap(url);
    if (rules.cleanLinks)
        tested = LinkCleaner::stripTracking(std::move(tested));

    Trial result;
    // Built once from the tested link, so every rule sees the unwrapped and possibly stripped
    // link, not the original.
    const Matcher::Subject subject(from, tested);
    for (std::size_t i = 0; i < rules.rules.size(); ++i) {
        Step step{static_cast<int>(i), std::nullopt};
        if (!result.matched) {
            step.verdict = Matcher::check(rules.rules[i], subject);
            // Only the first match is recorded; once matched is set, later rules are no longer
            // checked.
            if (step.verdict->kind == Verdict::Kind::match)
                result.matched = step.index;
        }
        result.steps.push_back(std::move(step));
    }
    result.unwrappedFrom = std::move(wrapper);
    result.checked = subject.target();
    return result;
}

// Only enabled earlier rules count, and only those for any app or for the same source app. The
// first in list order that covers the match is returned. The rule at `index` is judged even when
// it is disabled.
std::optional<int> shadowedBy(int index, const std::vector<Rule>& rules)
{
    if (index <= 0 || static_cast<std::size_t>(index) >= rules.size())
        return std::nullopt;
    const auto& rule = rules[static_cast<std::size_t>(index)];
    for (int j = 0; j < index; ++j) {
        const auto& earlier = rules[static_cast<std::size_t>(j)];
        if (earlier.enabled && (earlier.from == Rule::anyApp || earlier.from == rule.from)
            && covers(earlier.match, rule.match))
            return j;
    }
    return std::nullopt;
}

std::vector<std::optional<int>> shadowedByEach(const std::vector<Rule>& rules)
{
    // The enabled rules seen so far of each source app ("*" for any app):
    // the first that takes any link, and those that list each usable domain
    // or each lower-cased pattern, in rule order. Looked up by views of the
    // later rule's texts, so that a lookup makes no copies.
    using Lists = std::map<std::string, std::vector<int>, std::less<>>;
    struct Seen {
        std::optional<int> firstAny;
        Lists domains;
        Lists patterns;
    };
    std::map<std::string, Seen, std::less<>> bySource;

    // The first rule of `lists` that covers every entry of a later rule,
    // each entry given as the keys a covering rule lists it under.
    std::vector<std::vector<int>> each;
    // For each later entry, gathers and sorts the rules listing any of its keys, then returns the
    // smallest rule in the first entry's list that appears in every other list. With entries whose
    // lists are {2,5} and {5,7} the answer is 5. A rule with no entries is never covered, and one
    // entry without candidates ends the search early.
    const auto firstInAll
        = [&each](const Lists& lists, const std::vector<std::vector<std::string_view>>& entries) -> std::optional<int> {
        if (entries.empty())
            return std::nullopt;
        each.clear();
        for (const auto& keys : entries) {
            std::vector<int> found;
            for (const std::string_view key : keys) {
                if (const auto list = lists.find(key); list != lists.end())
                    found.insert(found.end(), list->second.begin(), list->second.end());
            }
            if (found.empty())
                return std::nullopt;
            std::sort(found.begin(), found.end());
            each.push_back(std::move(found));
        }
        // each.front() is sorted, so the first rule found in all lists is the earliest one.
        for (const int rule : each.front()) {
            const bool inAll = std::all_of(each.begin() + 1, each.end(),
                [rule](const std::vector<int>& list) { return std::binary_search(list.begin(), list.end(), rule); });
            if (inAll)
                return rule;
        }
        return std::nullopt;
    };

    std::vector<std::optional<int>> result(rules.size());
    std::vector<std::string> lowered;
    std::vector<std::vector<std::string_view>> entries;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Rule& rule = rules[i];
        // A later domain is covered by a usable domain equal to it, or one it
        // ends in after a "."; a later pattern by the same pattern.
        lowered.clear();
        entries.clear();
        // A rule that takes any link yields no entries, so only a firstAny rule can shadow it.
        if (rule.match.kind != Match::Kind::any) {
            for (const auto& entry : rule.match.values) {
                lowered.push_back(rule.match.kind == Match::Kind::domains ? Matcher::comparableDomain(entry)
                                                                          : Text::lowercased(entry));
            }
        }
        for (const std::string& lower : lowered) {
            std::vector<std::string_view> keys{lower};
            // The keys are the domain itself and each suffix after a dot, which are the usable
            // domains that would cover it: "a.b.com" gives "a.b.com", "b.com" and "com".
            if (rule.match.kind == Match::Kind::domains) {
                for (auto dot = lower.find('.'); dot != std::string::npos; dot = lower.find('.', dot + 1))
                    keys.push_back(std::string_view(lower).substr(dot + 1));
            }
            entries.push_back(std::move(keys));
        }

        // Keeps the smallest position offered, since the same-source lists and the any-app lists
        // are searched separately.
        std::optional<int> first;
        const auto consider = [&first](std::optional<int> earlier) {
            if (earlier && (!first || *earlier < *first))
                first = earlier;
        };
        // A rule for one source app is compared with its own app's rules and the any-app rules. A
        // rule for any app is compared only with the any-app rules, hence the break after the
        // first round.
        for (const std::string_view source : {std::string_view(rule.from), std::string_view(Rule::anyApp)}) {
            const auto seen = bySource.find(source);
            if (seen == bySource.end())
                continue;
            consider(seen->second.firstAny);
            if (rule.match.kind == Match::Kind::domains)
                consider(firstInAll(seen->second.domains, entries));
            else if (rule.match.kind == Match::Kind::patterns)
                consider(firstInAll(seen->second.patterns, entries));
            if (rule.from == Rule::anyApp)
                break;
        }
        result[i] = first;

        // A disabled rule still gets its answer but is never indexed, matching shadowedBy's skip
        // of disabled earlier rules.
        if (!rule.enabled)
            continue;
        const int index = static_cast<int>(i);
        // A rule that lists one key twice is stored once. Lists stay ascending because rules are
        // added in order.
        const auto add = [index](std::vector<int>& list) {
            if (list.empty() || list.back() != index)
                list.push_back(index);
        };
        // Creates the source's entry on first use.
        Seen& mine = bySource[rule.from];
        switch (rule.match.kind) {
        case Match::Kind::any:
            if (!mine.firstAny)
                mine.firstAny = index;
            break;
        case Match::Kind::domains:
            // Indexes only usable domains, trimmed the same way as in domainsCover, so both
            // functions count the same entries.
            for (const auto& entry : rule.match.values) {
                if (auto usable = trimmedDomain(entry); !usable.empty())
                    add(mine.domains[std::move(usable)]);
            }
            break;
        case Match::Kind::patterns:
            // Lower-cased, like the later patterns' keys, so lookups ignore case as patternsCover
            // does.
            for (const auto& entry : rule.match.values)
                add(mine.patterns[Text::lowercased(entry)]);
            break;
        }
    }
    return result;
}

// An earlier match for any link covers everything, a later any included. A domain or pattern match
// covers only the same kind with at least one value, because an empty later list would pass all_of
// trivially.
bool covers(const Match& earlier, const Match& later)
{
    switch (earlier.kind) {
    case Match::Kind::any:
        return true;
    case Match::Kind::domains:
        return later.kind == Match::Kind::domains && !later.values.empty()
            && domainsCover(earlier.values, later.values);
    case Match::Kind::patterns:
        return later.kind == Match::Kind::patterns && !later.values.empty()
            && patternsCover(earlier.values, later.values);
    }
    return false;
}

} // namespace quarn::Insight
