#include "core/Insight.h"

#include "core/Router.h"
#include "support/CoreFixtures.h"
#include "support/CorePrinters.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace quarn {

namespace Insight {

static void PrintTo(const Step& step, std::ostream* os)
{
    *os << step.index << ": ";
    if (step.verdict)
        quarn::PrintTo(*step.verdict, os);
    else
        *os << "not tested";
}

} // namespace Insight

namespace {

using test::link;
using test::rule;

TEST(InsightTest, TrialShowsEveryRuleUpToTheOneThatTakesTheLink)
{
    const RulesFile rules{1, Target::safari(), true,
        {
            rule("*", Match::any(), false),
            rule("com.chat", Match::any()),
            rule("*", Match::domains({"other.example"})),
            rule("com.mail", Match::patterns({"*.example.com:8443/docs"})),
            rule("*", Match::any()),
            rule("*", Match::any(), false),
        }};
    const auto trial = Insight::trial(link("https://Docs.Example.com:8443/docs/a?x=1"), Source::app("com.mail"), rules);
    const std::vector<Insight::Step> steps = {
        {0, Verdict::off()},
        {1, Verdict::notFrom("com.chat")},
        {2, Verdict::notMatched()},
        {3, Verdict::match()},
        {4, std::nullopt},
        {5, std::nullopt},
    };
    EXPECT_EQ(trial.steps, steps);
    EXPECT_EQ(trial.matched, 3);
    EXPECT_EQ(trial.unwrappedFrom, std::nullopt);
    EXPECT_EQ(trial.checked, "docs.example.com:8443/docs/a");
}

TEST(InsightTest, TrialTestsTheUnwrappedLink)
{
    const auto redirect = link("https://www.google.com/url?q=https%3A%2F%2FNews.Example%2FStory%3Futm_source%3Dx");
    EXPECT_EQ(Insight::trial(redirect, Source::unknown(), RulesFile{}),
        (Insight::Trial{{}, std::nullopt, "www.google.com", "news.example/Story"}));

    const RulesFile rules{1, Target::safari(), false, {rule("*", Match::patterns({"www.google.com"}))}};
    const auto trial = Insight::trial(redirect, Source::unknown(), rules);
    EXPECT_EQ(trial.steps, (std::vector<Insight::Step>{{0, Verdict::notMatched()}}));
    EXPECT_EQ(trial.matched, std::nullopt);
}

// The explanation names the rule the router would use, for links that are
// neither loop-guarded nor paused; the scanner's own link makes no difference.
TEST(InsightTest, TrialAgreesWithTheRouter)
{
    const RulesFile rules{1, Target::safari(), true,
        {
            rule("com.mail", Match::domains({"mail.example"})),
            rule("*", Match::patterns({"*/login"})),
            rule("*", Match::domains({"example.com"}), false),
            rule("*", Match::domains({"example.com"})),
        }};
    const char* links[] = {
        "https://mail.example/inbox",
        "https://sso.example/login?utm_source=x",
        "https://www.example.com/",
        "https://eu.safelinks.protection.outlook.com/?url=https%3A%2F%2Fwww.example.com%2F",
        "https://nowhere.test/",
        "mailto:someone@example.com",
    };
    for (const auto& source : {Source::app("com.mail"), Source::unknown()}) {
        for (const char* text : links) {
            const auto url = link(text);
            const auto decision = Router::decide(url, source, rules, false, {}, Date{});
            const auto trial = Insight::trial(url, source, rules);
            if (decision.reason.kind == Decision::Reason::Kind::rule)
                EXPECT_EQ(trial.matched, decision.reason.index) << text;
            else
                EXPECT_EQ(trial.matched, std::nullopt) << text;
            EXPECT_EQ(trial.unwrappedFrom, decision.unwrappedFrom) << text;
        }
    }
}

TEST(InsightTest, ShadowedByFindsTheFirstEarlierRuleThatCoversALaterOne)
{
    const auto domains = [](std::vector<std::string> list) { return Match::domains(std::move(list)); };
    const auto patterns = [](std::vector<std::string> list) { return Match::patterns(std::move(list)); };
    const struct {
        const char* name;
        std::vector<Rule> rules;
        int index;
        std::optional<int> expected;
    } cases[] = {
        {"first rule", {rule("*", Match::any()), rule("*", Match::any())}, 0, std::nullopt},
        {"negative position", {rule("*", Match::any()), rule("*", Match::any())}, -1, std::nullopt},
        {"past the end", {rule("*", Match::any()), rule("*", Match::any())}, 2, std::nullopt},
        {"any shadows everything", {rule("*", Match::any()), rule("*", patterns({}))}, 1, 0},
        {"any shadows any", {rule("*", Match::any()), rule("*", Match::any())}, 1, 0},
        {"disabled earlier rule", {rule("*", Match::any(), false), rule("*", Match::any())}, 1, std::nullopt},
        {"later rule's own switch plays no part", {rule("*", Match::any()), rule("*", Match::any(), false)}, 1, 0},
        {"same app", {rule("com.a", Match::any()), rule("com.a", domains({"x.test"}))}, 1, 0},
        {"another app", {rule("com.a", Match::any()), rule("com.b", Match::any())}, 1, std::nullopt},
        {"any app over one app", {rule("*", Match::any()), rule("com.a", Match::any())}, 1, 0},
        {"one app over any app", {rule("com.a", Match::any()), rule("*", Match::any())}, 1, std::nullopt},
        {"same domain", {rule("*", domains({"example.com"})), rule("*", domains({"Example.COM"}))}, 1, 0},
        {"subdomain", {rule("*", domains({" .Example.com. "})), rule("*", domains({"a.b.example.com"}))}, 1, 0},
        {"leading dot", {rule("*", domains({"example.com"})), rule("*", domains({".example.com"}))}, 1, 0},
        {"trailing dot", {rule("*", domains({"example.com"})), rule("*", domains({"example.com."}))}, 1, std::nullopt},
        {"not a label boundary", {rule("*", domains({"example.com"})), rule("*", domains({"myexample.com"}))}, 1,
            std::nullopt},
        {"unrelated entry", {rule("*", domains({"example.com"})), rule("*", domains({"www.example.com", "x.test"}))}, 1,
            std::nullopt},
        {"entries from several",
            {rule("*", domains({"x.test", "", "example.com"})), rule("*", domains({"www.example.com", "x.test"}))}, 1,
            0},
        {"a domain in its own script and in ASCII",
            {rule("*", domains({"bücher.de"})), rule("*", domains({"shop.xn--bcher-kva.de"}))}, 1, 0},
        {"a domain in ASCII and in its own script",
            {rule("*", domains({"XN--BCHER-KVA.de"})), rule("*", domains({"Bücher.de"}))}, 1, 0},
        {"no usable entry", {rule("*", domains({"..", " "})), rule("*", domains({"example.com"}))}, 1, std::nullopt},
        {"empty domain list", {rule("*", domains({"example.com"})), rule("*", domains({}))}, 1, std::nullopt},
        {"same pattern", {rule("*", patterns({"*.EXAMPLE.com"})), rule("*", patterns({"*.example.com"}))}, 1, 0},
        {"star pattern", {rule("*", patterns({"*"})), rule("*", patterns({"*.example.com"}))}, 1, std::nullopt},
        {"empty pattern list", {rule("*", patterns({"*"})), rule("*", patterns({}))}, 1, std::nullopt},
        {"domains against patterns", {rule("*", domains({"example.com"})), rule("*", patterns({"example.com"}))}, 1,
            std::nullopt},
        {"patterns against domains", {rule("*", patterns({"example.com"})), rule("*", domains({"example.com"}))}, 1,
            std::nullopt},
        {"domains against any", {rule("*", domains({"example.com"})), rule("*", Match::any())}, 1, std::nullopt},
        {"first of two",
            {rule("*", domains({"x.test"})), rule("*", domains({"example.com"})), rule("*", Match::any()),
                rule("*", domains({"www.example.com"}))},
            3, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Insight::shadowedBy(c.index, c.rules), c.expected) << c.name;
        const auto each = Insight::shadowedByEach(c.rules);
        ASSERT_EQ(each.size(), c.rules.size()) << c.name;
        if (c.index >= 0 && std::size_t(c.index) < c.rules.size()) {
            EXPECT_EQ(each[std::size_t(c.index)], c.expected) << c.name;
        }
    }
}

// All rules at once give what each rule alone gives, over lists drawn from
// a few apps and entries that cover one another in every way the single
// rule's check knows: equal and parent domains, dots and blanks around
// them, scripts and ASCII, letter case, patterns, rules that are off.
TEST(InsightTest, ShadowedByEachAgreesWithShadowedByForEveryRule)
{
    const std::vector<std::string> sources{"*", "com.a", "com.b"};
    const std::vector<std::string> domains{"example.com", "a.example.com", "B.a.Example.com", " .example.com. ",
        ".example.com", "example.com.", "myexample.com", "bücher.de", "shop.xn--bcher-kva.de", "x.test", "..", ""};
    const std::vector<std::string> patterns{"*.example.com", "*.EXAMPLE.com", "*", "example.com", "*/meet/*"};
    std::mt19937 random(20240611);
    const auto pick
        = [&random](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    for (int list = 0; list < 400; ++list) {
        std::vector<Rule> rules;
        const std::size_t count = 1 + pick(14);
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<std::string> values;
            const std::size_t kind = pick(6);
            const auto& pool = kind < 3 ? domains : patterns;
            for (std::size_t v = pick(4); v > 0; --v)
                values.push_back(pool[pick(pool.size())]);
            const Match match = kind == 5 ? Match::any()
                : kind < 3                ? Match::domains(std::move(values))
                                          : Match::patterns(std::move(values));
            rules.push_back(rule(sources[pick(sources.size())], match, pick(5) != 0));
        }
        const auto each = Insight::shadowedByEach(rules);
        ASSERT_EQ(each.size(), rules.size());
        for (std::size_t i = 0; i < rules.size(); ++i)
            ASSERT_EQ(each[i], Insight::shadowedBy(int(i), rules)) << "list " << list << ", rule " << i;
    }
    EXPECT_TRUE(Insight::shadowedByEach({}).empty());
}

} // namespace
} // namespace quarn
