/*
 * Checks ImportMatcher, which compares an imported RulesFile with the installed apps and known
 * browser profiles, reports each missing app, profile or source as an ImportGap, and then writes
 * the user's choices back into the rules. The two steps are linked by ImportGap::id, the key
 * ImportChoices use, and by the rule positions each gap records.
 */
#include "core/ImportMatcher.h"

#include "support/CorePrinters.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Kind = ImportGap::Kind;

const char* const chrome = "com.google.Chrome";
const char* const firefox = "org.mozilla.firefox";
const char* const slack = "com.tinyspeck.slackmacgap";
const char* const mail = "com.apple.mail";

// Every test rule matches example.com and gets an id built from its source and target app; the two
// flags after enabled are the same for all of them.
Rule rule(std::string from, Target open, bool enabled = true)
{
    return {"id-" + from + "-" + open.app, std::move(from), Match::domains({"example.com"}), std::move(open), enabled,
        false, true};
}

// The fallback target is Firefox's Personal profile; gaps never reports it, even with nothing
// installed.
RulesFile file(std::vector<Rule> rules)
{
    return {7, {firefox, "Personal"}, false, std::move(rules)};
}

TEST(ImportMatcherTest, GapIds)
{
    // Ids take the form kind:bundle, and kind:bundle/profile for profiles.
    EXPECT_EQ((ImportGap{Kind::missingApp, chrome, {}, {0}}.id()), "app:com.google.Chrome");
    EXPECT_EQ((ImportGap{Kind::missingProfile, chrome, "Profile 1", {0}}.id()), "profile:com.google.Chrome/Profile 1");
    EXPECT_EQ((ImportGap{Kind::missingSource, slack, {}, {0}}.id()), "source:com.tinyspeck.slackmacgap");
}

TEST(ImportMatcherTest, Gaps)
{
    // Only Chrome has a profile list, so rules naming Firefox profiles raise no profile gap.
    const ProfilesByBrowser profiles = {{chrome, {{"Default", "Me", true}, {"Profile 1", "Home", false}}}};
    const std::set<std::string> installed = {chrome, firefox, slack};

    const struct {
        const char* name;
        std::vector<Rule> rules;
        std::set<std::string> installed;
        ProfilesByBrowser profiles;
        std::vector<ImportGap> expected;
    } cases[] = {
        {"no rules", {}, {}, {}, {}},
        {"nothing installed: targets and sources but any app",
            {rule("*", {chrome, std::nullopt}), rule(slack, {firefox, std::nullopt})}, {}, {},
            {{Kind::missingApp, chrome, {}, {0}}, {Kind::missingApp, firefox, {}, {1}},
                {Kind::missingSource, slack, {}, {1}}}},
        {"one gap per missing item, in first-need order",
            {rule(mail, {"com.example.Gone", std::nullopt}), rule("*", {"com.example.Gone", "x"}),
                rule(mail, {chrome, std::nullopt}), rule(slack, {"com.example.Gone", std::nullopt})},
            installed, profiles,
            {{Kind::missingApp, "com.example.Gone", {}, {0, 1, 3}}, {Kind::missingSource, mail, {}, {0, 2}}}},
        {"a profile the browser's list lacks",
            {rule("*", {chrome, "Work"}), rule("*", {chrome, "Profile 1"}), rule("*", {chrome, std::nullopt}),
                rule("*", {chrome, "Work"})},
            installed, profiles, {{Kind::missingProfile, chrome, "Work", {0, 3}}}},
        {"profile ids compare exactly", {rule("*", {chrome, "default"})}, installed, profiles,
            {{Kind::missingProfile, chrome, "default", {0}}}},
        {"no profile list, no profile gap", {rule("*", {firefox, "Work"}), rule("*", {slack, "Work"})}, installed,
            profiles, {}},
        {"a missing app hides its profile", {rule("*", {"com.brave.Browser", "Work"})}, installed,
            {{"com.brave.Browser", {}}}, {{Kind::missingApp, "com.brave.Browser", {}, {0}}}},
        {"disabled rules count, and one rule can need two gaps", {rule(mail, {chrome, "Work"}, false)}, installed,
            profiles, {{Kind::missingProfile, chrome, "Work", {0}}, {Kind::missingSource, mail, {}, {0}}}},
    };
    // Gaps come in order of first need, each listing every rule position that needs it, with a
    // rule's target gap before its source gap. A "*" source is never missing, a profile is checked
    // only when its app is installed and has a list, and ids compare exactly, so "default" misses
    // "Default". Disabled rules count too.
    for (const auto& c : cases)
        EXPECT_EQ(ImportMatcher::gaps(file(c.rules), c.installed, c.profiles), c.expected) << c.name;

    // The fallback is never looked at.
    EXPECT_EQ(ImportMatcher::gaps(file({}), {}, {}), std::vector<ImportGap>{});
}

TEST(ImportMatcherTest, Apply)
{
    const RulesFile imported = file({rule(mail, {"com.example.Gone", "Work"}), rule("*", {chrome, "Work"}),
        rule(slack, {"com.example.Gone", std::nullopt})});
    const std::vector<ImportGap> gaps = {
        {Kind::missingApp, "com.example.Gone", {}, {0, 2}},
        {Kind::missingSource, mail, {}, {0}},
        {Kind::missingProfile, chrome, "Work", {1}},
    };
    const Target chromeHome{chrome, "Profile 1"};
    const Target plainFirefox{firefox, std::nullopt};

    // Copies the import and edits its rules, so each expected file differs only where shown.
    const auto with = [&](auto change) {
        RulesFile out = imported;
        change(out.rules);
        return out;
    };

    const struct {
        const char* name;
        ImportChoices choices;
        std::vector<ImportGap> gaps;
        RulesFile expected;
    } cases[] = {
        {"no choices", {}, gaps, imported},
        {"no gaps", {{"app:com.example.Gone", std::nullopt}}, {}, imported},
        {"an app retargeted, the profile cleared", {{"app:com.example.Gone", plainFirefox}}, gaps,
            with([&](auto& rules) {
                // The whole Target is replaced, so the Work profile goes along with the app.
                rules[0].open = plainFirefox;
                rules[2].open = plainFirefox;
            })},
        {"an app left out", {{"app:com.example.Gone", std::nullopt}}, gaps, with([](auto& rules) {
             rules[0].enabled = false;
             rules[2].enabled = false;
         })},
        {"a profile replaced, app and profile", {{"profile:com.google.Chrome/Work", Target{firefox, "Home"}}}, gaps,
            with([&](auto& rules) {
                rules[1].open = Target{firefox, "Home"};
            })},
        {"a source with a target stays", {{"source:com.apple.mail", chromeHome}}, gaps, imported},
        {"a source left out", {{"source:com.apple.mail", std::nullopt}}, gaps,
            with([](auto& rules) { rules[0].enabled = false; })},
        {"gap by gap: retargeted, then turned off",
            {{"app:com.example.Gone", chromeHome}, {"source:com.apple.mail", std::nullopt}}, gaps,
            with([&](auto& rules) {
                rules[0].open = chromeHome;
                // The source gap comes after the app gap, so rule 0 keeps its new target yet ends
                // disabled.
                rules[0].enabled = false;
                rules[2].open = chromeHome;
            })},
        {"positions outside the rules are skipped", {{"app:com.example.Gone", std::nullopt}},
            {{Kind::missingApp, "com.example.Gone", {}, {-1, 2, 3, 99}}},
            with([](auto& rules) { rules[2].enabled = false; })},
        {"choices for unknown gaps change nothing", {{"app:com.example.Other", std::nullopt}}, gaps, imported},
    };
    // A target chosen for an app or profile gap replaces the open target of each listed rule, and
    // nullopt disables them instead. For a source gap only nullopt changes anything. Positions
    // below zero or past the end are skipped, and choices naming no given gap do nothing.
    for (const auto& c : cases)
        EXPECT_EQ(ImportMatcher::apply(c.choices, c.gaps, imported), c.expected) << c.name;
}

} // namespace
} // namespace quarn
