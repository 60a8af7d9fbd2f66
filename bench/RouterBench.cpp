// The cost of deciding one link against rules files of growing size. The
// link is taken by no rule, so every rule is tested: the worst case.

#include "core/Router.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace quarn;

// A mix of what users write: domain lists, patterns, rules for one app only
// (some of them for any link), and a few switched off.
RulesFile rulesOf(int count)
{
    RulesFile file;
    for (int i = 0; i < count; ++i) {
        const auto n = std::to_string(i);
        Rule rule{"rule-" + n, Rule::anyApp, Match::any(), Target{"org.browser", "Profile " + n}, true, true, false};
        switch (i % 5) {
        case 0:
            rule.match
                = Match::domains({"site" + n + ".example", "Docs.Site" + n + ".test", ".mail" + n + ".example."});
            break;
        case 1:
            rule.match = Match::patterns({"*.site" + n + ".example/*/login", "localhost:" + std::to_string(3000 + i)});
            break;
        case 2:
            rule.from = "com.example.app" + n;
            break;
        case 3:
            rule.from = "com.example.app" + n;
            rule.match = Match::domains({"work" + n + ".example"});
            break;
        case 4:
            rule.match = Match::patterns({"intranet" + n + ".example/*"});
            rule.enabled = i % 2 == 0;
            break;
        }
        file.rules.push_back(std::move(rule));
    }
    return file;
}

void decide(benchmark::State& state, const char* text)
{
    const auto url = *Url::parse(text);
    const auto rules = rulesOf(static_cast<int>(state.range(0)));
    const auto source = Source::app("com.example.mail");
    const std::vector<RecentOpen> recent = {{"org.browser", Date{}}};
    const Date now = dateFromSeconds1970(1'700'000'000);
    for (auto _ : state) {
        auto decision = Router::decide(url, source, rules, false, recent, now);
        benchmark::DoNotOptimize(decision);
    }
    state.SetComplexityN(state.range(0));
}

void plainLink(benchmark::State& state)
{
    decide(state, "https://www.nowhere.example/some/path/page?id=42");
}

void wrappedTrackedLink(benchmark::State& state)
{
    decide(state,
        "https://www.google.com/url?sa=t&q=https%3A%2F%2Fwww.nowhere.example%2Fsome%2Fpath%2Fpage%3Fid%3D42"
        "%26utm_source%3Dnews%26utm_medium%3Demail%26fbclid%3Dabc&usg=AOvVaw0");
}

} // namespace

BENCHMARK(plainLink)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);
BENCHMARK(wrappedTrackedLink)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);
