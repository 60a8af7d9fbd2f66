#include "core/Insight.h"

#include "core/LinkCleaner.h"
#include "core/Text.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quarn::Insight {

namespace {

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
    return trimmed(Matcher::comparableDomain(trimmed(std::string(entry))));
}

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

Trial trial(const Url& url, const Source& from, const RulesFile& rules)
{
    auto [tested, wrapper] = LinkCleaner::unwrap(url);
    if (rules.cleanLinks)
        tested = LinkCleaner::stripTracking(std::move(tested));

    Trial result;
    const Matcher::Subject subject(from, tested);
    for (std::size_t i = 0; i < rules.rules.size(); ++i) {
        Step step{static_cast<int>(i), std::nullopt};
        if (!result.matched) {
            step.verdict = Matcher::check(rules.rules[i], subject);
            if (step.verdict->kind == Verdict::Kind::match)
                result.matched = step.index;
        }
        result.steps.push_back(std::move(step));
    }
    result.unwrappedFrom = std::move(wrapper);
    result.checked = subject.target();
    return result;
}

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
    // The enabled rules seen so far, by their source app ("*" for any app):
    // the first that takes any link, and those that list each usable domain
    // or each lower-cased pattern, in rule order.
    using Index = std::map<std::pair<std::string, std::string>, std::vector<int>>;
    std::map<std::string, int> firstAny;
    Index byDomain;
    Index byPattern;

    // The first earlier rule of `source` that covers every entry of a later
    // rule, each entry given as the keys a covering rule lists it under.
    const auto firstInAll = [](const Index& index, const std::string& source,
                                const std::vector<std::vector<std::string>>& entries) -> std::optional<int> {
        if (entries.empty())
            return std::nullopt;
        std::vector<std::vector<int>> each;
        for (const auto& keys : entries) {
            std::vector<int> found;
            for (const std::string& key : keys) {
                if (const auto list = index.find({source, key}); list != index.end())
                    found.insert(found.end(), list->second.begin(), list->second.end());
            }
            if (found.empty())
                return std::nullopt;
            std::sort(found.begin(), found.end());
            each.push_back(std::move(found));
        }
        for (const int rule : each.front()) {
            const bool inAll = std::all_of(each.begin() + 1, each.end(),
                [rule](const std::vector<int>& list) { return std::binary_search(list.begin(), list.end(), rule); });
            if (inAll)
                return rule;
        }
        return std::nullopt;
    };

    std::vector<std::optional<int>> result(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Rule& rule = rules[i];
        // A later domain is covered by a usable domain equal to it, or one it
        // ends in after a "."; a later pattern by the same pattern.
        std::vector<std::vector<std::string>> entries;
        for (const auto& entry : rule.match.values) {
            if (rule.match.kind == Match::Kind::domains) {
                const std::string lower = Matcher::comparableDomain(entry);
                std::vector<std::string> keys{lower};
                for (auto dot = lower.find('.'); dot != std::string::npos; dot = lower.find('.', dot + 1))
                    keys.push_back(lower.substr(dot + 1));
                entries.push_back(std::move(keys));
            } else if (rule.match.kind == Match::Kind::patterns) {
                entries.push_back({Text::lowercased(entry)});
            }
        }
        std::optional<int> first;
        const auto consider = [&first](std::optional<int> earlier) {
            if (earlier && (!first || *earlier < *first))
                first = earlier;
        };
        std::vector<std::string> sources{rule.from};
        if (rule.from != Rule::anyApp)
            sources.push_back(Rule::anyApp);
        for (const std::string& source : sources) {
            if (const auto found = firstAny.find(source); found != firstAny.end())
                consider(found->second);
            if (rule.match.kind == Match::Kind::domains)
                consider(firstInAll(byDomain, source, entries));
            else if (rule.match.kind == Match::Kind::patterns)
                consider(firstInAll(byPattern, source, entries));
        }
        result[i] = first;

        if (!rule.enabled)
            continue;
        const int index = static_cast<int>(i);
        const auto add = [index](std::vector<int>& list) {
            if (list.empty() || list.back() != index)
                list.push_back(index);
        };
        switch (rule.match.kind) {
        case Match::Kind::any:
            firstAny.try_emplace(rule.from, index);
            break;
        case Match::Kind::domains:
            for (const auto& entry : rule.match.values) {
                if (auto usable = trimmedDomain(entry); !usable.empty())
                    add(byDomain[{rule.from, std::move(usable)}]);
            }
            break;
        case Match::Kind::patterns:
            for (const auto& entry : rule.match.values)
                add(byPattern[{rule.from, Text::lowercased(entry)}]);
            break;
        }
    }
    return result;
}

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
