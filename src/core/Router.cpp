#include "core/Router.h"

#include "core/LinkCleaner.h"
#include "core/Matcher.h"

namespace quarn {

Decision Router::decide(const Url& url, const Source& from, const RulesFile& rules, bool paused,
    const std::vector<RecentOpen>& recent, Date now)
{
    if (const auto source = from.bundleID()) {
        for (const auto& open : recent) {
            if (open.app != *source)
                continue;
            // An entry dated after now (a clock set back) says nothing about a bounce.
            const auto age = now - open.at;
            if (age >= Date::duration::zero() && age < loopWindow)
                return {url, Target{*source, std::nullopt}, Decision::Reason::loopGuard(), true, false, std::nullopt};
        }
    }

    auto [tested, wrapper] = LinkCleaner::unwrap(url);
    if (rules.cleanLinks)
        tested = LinkCleaner::stripTracking(std::move(tested));
    // The scanner must see the click, so its link opens as received; the
    // rules still judge the link inside it.
    const bool opensAsReceived = wrapper && LinkCleaner::isScanner(*wrapper);

    const auto decision = [&](Target target, Decision::Reason reason, bool bringForward, bool newWindow) {
        return Decision(opensAsReceived ? url : std::move(tested), std::move(target), std::move(reason), bringForward,
            newWindow, std::move(wrapper));
    };
    if (paused)
        return decision(rules.fallback, Decision::Reason::paused(), true, false);

    const Matcher::Subject subject(from, tested);
    for (std::size_t i = 0; i < rules.rules.size(); ++i) {
        const auto& rule = rules.rules[i];
        if (Matcher::takes(rule, subject))
            return decision(
                rule.open, Decision::Reason::rule(static_cast<int>(i), rule.id), rule.bringForward, rule.newWindow);
    }
    return decision(rules.fallback, Decision::Reason::fallback(), true, false);
}

int LinkBatcher::add(const Source& from, Date at)
{
    // A negative gap (a clock set back) counts as close.
    const bool joins = last && last->source == from && at - last->at < window;
    if (!joins)
        ++batch;
    last = Previous{from, at};
    return batch;
}

} // namespace quarn
