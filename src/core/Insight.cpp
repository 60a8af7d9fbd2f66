#include "core/Insight.h"

#include "core/LinkCleaner.h"
#include "core/Text.h"

#include <algorithm>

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
