// What the inspectors decide without their widgets: which inspector a
// selection shows, the rule inspector's numbers, buttons, caption, warning,
// selection after a delete and try defaults, the source menu and its note,
// the destination's rows and shares, the fallback's texts and choices, and
// the icon buttons' look.

#include "ui/rules/InspectorState.h"
#include "ui/rules/RuleInspectorState.h"

#include "app/AppModel.h"
#include "support/WidgetHarness.h"
#include "ui/RulesPageFixture.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quarn {
namespace {

using test::makeRule;
using Kind = InspectorChoice::Kind;
using Icon = SourceMenuItem::Icon;

// Every rule built here goes from Mail to Safari and matches one domain named after its id, so "a"
// matches only "a.com" and the list order is the only thing that tells the rules apart.
std::vector<Rule> rulesNamed(std::initializer_list<const char*> ids)
{
    std::vector<Rule> rules;
    for (const char* id : ids)
        rules.push_back(makeRule(id, "com.example.mail", Target::safari(), Match::domains({std::string(id) + ".com"})));
    return rules;
}

// The fallback is test::firefox, which the rule built for an id that is not in the file is
// expected to open (see the check on `gone` below).
RulesFile fileOf(std::vector<Rule> rules)
{
    RulesFile file;
    file.fallback = test::firefox;
    file.rules = std::move(rules);
    return file;
}

TEST(InspectorStateTest, EachSelectionShowsItsInspector)
{
    const auto rules = rulesNamed({"a", "b"});
    // "b" has no entry on purpose, and only the "fallback" key feeds the fallback inspector's
    // count.
    const LinkCounts::Table counts{{"a", 3}, {"fallback", 7}};
    struct Case {
        ChartSelection selection;
        LinkCounts::Table counts;
        InspectorChoice choice;
    };
    const std::vector<Case> cases{
        {ChartSelection::rule("b"), counts, {Kind::rule, "b"}},
        // A rule that is gone shows the fallback with the page's count.
        {ChartSelection::rule("deleted"), counts, {Kind::fallback, {}, {}, 7}},
        {ChartSelection::destination(test::redBrowser), counts, {Kind::destination, {}, test::redBrowser}},
        {ChartSelection::fallback(), counts, {Kind::fallback, {}, {}, 7}},
        // Links not counted: no entry, a count of 0.
        {ChartSelection::fallback(), {}, {Kind::fallback, {}, {}, 0}},
    };
    // InspectorChoice::of looks the selected rule id up in `rules`. An id it cannot find turns
    // into the fallback choice, not a rule choice for a missing rule.
    for (const Case& c : cases)
        EXPECT_EQ(InspectorChoice::of(c.selection, rules, c.counts), c.choice);

    // Only another rule id, or another kind, makes a new inspector.
    const InspectorChoice a{Kind::rule, "a"};
    EXPECT_TRUE(a.sameInspector({Kind::rule, "a"}));
    EXPECT_FALSE(a.sameInspector({Kind::rule, "b"}));
    EXPECT_FALSE(a.sameInspector({Kind::fallback}));
    // The count is not part of the comparison: a fallback with 9 links and one with none are the
    // same inspector, so a new count alone does not rebuild it.
    EXPECT_TRUE(InspectorChoice{Kind::fallback}.sameInspector({Kind::fallback, {}, {}, 9}));
    // For destinations the whole target is compared, profile included: Firefox and Firefox's
    // "Work" profile get different inspectors.
    EXPECT_FALSE(InspectorChoice({Kind::destination, {}, test::firefox})
                     .sameInspector({Kind::destination, {}, Target{test::firefox.app, "Work"}}));
}

TEST(InspectorStateTest, TheRulesPlaceSetsItsTitleAndWhichWayItCanMove)
{
    struct Case {
        std::vector<Rule> rules;
        std::string id;
        int index;
        bool exists;
        bool up;
        bool down;
    };
    const std::vector<Case> cases{
        {rulesNamed({"a"}), "a", 0, true, false, false},
        {rulesNamed({"a", "b", "c"}), "a", 0, true, false, true},
        {rulesNamed({"a", "b", "c"}), "b", 1, true, true, true},
        {rulesNamed({"a", "b", "c"}), "c", 2, true, true, false},
        // Gone: a stand-in at position 0 that opens in the fallback.
        {rulesNamed({"a", "b"}), "gone", 0, false, false, true},
    };
    // The title is always "Rule " followed by index + 1. A missing id sits at index 0, so it reads
    // "Rule 1", and with two rules it can move down but not up.
    for (const Case& c : cases) {
        const RuleInspectorState state(fileOf(c.rules), c.id);
        EXPECT_EQ(state.index(), c.index) << c.id;
        EXPECT_EQ(state.exists(), c.exists) << c.id;
        EXPECT_EQ(state.title(), "Rule " + std::to_string(c.index + 1));
        EXPECT_EQ(state.canMoveUp(), c.up) << c.id;
        EXPECT_EQ(state.canMoveDown(), c.down) << c.id;
        EXPECT_EQ(state.rule().id, c.id);
    }
    const RuleInspectorState gone(fileOf(rulesNamed({"a"})), "gone");
    // The rule made for a missing id is from any app, matches any link and opens the file's
    // fallback, here test::firefox. It is never reported as shadowed.
    EXPECT_EQ(gone.rule(), (Rule{"gone", Rule::anyApp, Match::any(), test::firefox, true, true, false}));
    EXPECT_FALSE(gone.shadowedBy());
}

TEST(InspectorStateTest, TheCaptionSaysOffNeverRunsOrTheLinks)
{
    // "all" comes first and takes every link from any app. The enabled "shadowed" rule after it
    // therefore never runs, and "off" is both disabled and covered.
    const std::vector<Rule> rules{
        makeRule("all", "*", Target::safari()),
        makeRule("shadowed", "com.example.mail", Target::safari(), Match::domains({"a.com"})),
        makeRule("off", "com.example.mail", Target::safari(), Match::domains({"b.com"}), false),
    };
    const std::vector<Rule> free{makeRule("one", "*", Target::safari(), Match::domains({"a.com"}))};
    struct Case {
        std::vector<Rule> rules;
        std::string id;
        LinkCounts::Table counts;
        std::string period;
        std::string caption;
    };
    // The order the caption is chosen in: off first, then never-runs, then the link count. The
    // count is singular only at exactly 1, and a rule with no entry in the table reads 0.
    const std::vector<Case> cases{
        // Off wins over never running.
        {rules, "off", {{"off", 4}}, "today", "Off, so it’s skipped"},
        {rules, "shadowed", {{"shadowed", 4}}, "today", "Never runs right now"},
        {free, "one", {{"one", 1}}, "today", "1 link today"},
        {free, "one", {{"one", 0}}, "in the last 30 days", "0 links in the last 30 days"},
        {free, "one", {{"one", 2}}, "in the last 7 days", "2 links in the last 7 days"},
        {free, "one", {}, "in the last 7 days", "0 links in the last 7 days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RuleInspectorState(fileOf(c.rules), c.id).caption(c.counts, c.period), c.caption) << c.id;
}

TEST(InspectorStateTest, DeletingSelectsTheNextRuleTheNewLastOrTheFallback)
{
    const auto five = rulesNamed({"r1", "r2", "r3", "r4", "r5"});
    struct Case {
        std::vector<Rule> rules;
        std::string id;
        int index;
        ChartSelection after;
    };
    // `twice` holds the id "x" at indices 1 and 3, so deleting it must drop both copies before the
    // next selection is picked.
    auto twice = rulesNamed({"a", "x", "b", "x"});
    const std::vector<Case> cases{
        {five, "r3", 2, ChartSelection::rule("r4")},
        {five, "r1", 0, ChartSelection::rule("r2")},
        {five, "r5", 4, ChartSelection::rule("r4")},
        {rulesNamed({"only"}), "only", 0, ChartSelection::fallback()},
        // Every rule with the id goes.
        {twice, "x", 1, ChartSelection::rule("b")},
        {rulesNamed({"x", "x"}), "x", 0, ChartSelection::fallback()},
    };
    // afterDelete selects the rule that moves into `index` once every rule with the id is removed.
    // If that index is past the end it selects the new last rule, and if no rule is left it
    // selects the fallback. Example: deleting "x" from {a, x, b, x} at 1 leaves {a, b}, and index
    // 1 is "b".
    for (const Case& c : cases)
        EXPECT_EQ(RuleInspectorState::afterDelete(c.rules, c.id, c.index), c.after) << c.id;
}

TEST(InspectorStateTest, TryDefaultsFollowTheRule)
{
    struct LinkCase {
        Match match;
        std::string link;
    };
    const std::vector<LinkCase> links{
        {Match::domains({"docs.example.org", "b.com"}), "https://docs.example.org/"},
        {Match::domains({}), "https://example.com/"},
        {Match::patterns({"localhost:*", "x"}), "http://localhost:3000/"},
        {Match::patterns({"*.corp.example/*/a"}), "http://3000.corp.example/3000/a/"},
        {Match::patterns({}), "http://localhost:3000/"},
        {Match::any(), "https://example.com/page"},
    };
    for (const LinkCase& c : links)
        EXPECT_EQ(RuleInspectorState::sampleLink(c.match), c.link);

    const RulesFile file = fileOf({makeRule("any", "*", Target::safari(), Match::domains({"a.com"})),
        makeRule("app", "com.example.mail", Target::safari())});
    struct FromCase {
        std::string id;
        std::vector<std::string> choices;
        std::string from;
    };
    // For an any-app rule, the try source is the first choice that is not "*", or "unknown" when
    // "*" is the only choice. An app rule always uses its own source, even when that source is
    // missing from the choices.
    const std::vector<FromCase> froms{
        {"any", {"*", "com.example.chat", "com.example.mail"}, "com.example.chat"},
        {"any", {"*"}, "unknown"},
        {"app", {"*", "com.example.chat"}, "com.example.mail"},
    };
    for (const FromCase& c : froms) {
        RuleDrafts drafts;
        RuleInspectorState(file, c.id).prepareTry(drafts, c.choices);
        EXPECT_EQ(drafts.tryFrom, c.from) << c.id;
    }

    // What the user typed stays.
    RuleDrafts typed{"draft", true, "https://typed.example/", "com.example.typed"};
    // prepareTry fills only empty fields. A drafts value with every field set comes back
    // unchanged, and an empty one gets the rule's sample link.
    RuleInspectorState(file, "any").prepareTry(typed, {"*", "com.example.chat"});
    EXPECT_EQ(typed, (RuleDrafts{"draft", true, "https://typed.example/", "com.example.typed"}));
    RuleDrafts empty;
    RuleInspectorState(file, "any").prepareTry(empty, {"*"});
    EXPECT_EQ(empty.tryURL, "https://a.com/");
}

TEST(InspectorStateTest, IconButtonsShowThePointerOnlyWhenEnabled)
{
    struct Case {
        bool hover;
        bool enabled;
        bool danger;
        IconActionLook look;
    };
    // The danger colour shows only on hover. A disabled button ignores both hover and danger:
    // label colour, no pointer, and opacity 0.35 instead of 1.0.
    const std::vector<Case> cases{
        {false, true, false, {Theme::label, false, 1.0}},
        {true, true, false, {Theme::ink, true, 1.0}},
        {false, true, true, {Theme::label, false, 1.0}},
        {true, true, true, {Theme::danger, true, 1.0}},
        {true, false, false, {Theme::label, false, 0.35}},
        {true, false, true, {Theme::label, false, 0.35}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconActionLook::of(c.hover, c.enabled, c.danger), c.look);
}

TEST(InspectorStateTest, FallbackChoicesListEachBrowserThenItsProfiles)
{
    const std::vector<BrowserApp> browsers{{"com.example.a", "Alpha", "/A.app", "1"},
        {"org.mozilla.firefox", "Firefox", "/F.app", "1"}, {"com.example.c", "Gamma", "/C.app", "1"}};
    const ProfilesByBrowser profiles{
        {"org.mozilla.firefox", {{"w", "Work", false}, {"p", "Personal", true}, {"x", "Extra", false}}}};
    // Browsers keep the order they were given. Each browser is followed by its profiles in the
    // order listed, titled "Browser · Profile" and targeting the profile's id. The third profile
    // field does not change the order.
    const std::vector<FallbackChoice> expected{
        {"Alpha", {"com.example.a", std::nullopt}},
        {"Firefox", {"org.mozilla.firefox", std::nullopt}},
        {"Firefox · Work", {"org.mozilla.firefox", "w"}},
        {"Firefox · Personal", {"org.mozilla.firefox", "p"}},
        {"Firefox · Extra", {"org.mozilla.firefox", "x"}},
        {"Gamma", {"com.example.c", std::nullopt}},
    };
    EXPECT_EQ(fallbackChoices(browsers, profiles), expected);
    // Profiles alone give no choices: a profile is listed only under a browser it belongs to.
    EXPECT_TRUE(fallbackChoices({}, profiles).empty());
}

// The texts that name apps, on a machine with a few apps.
class InspectorTextsTest : public test::WidgetTest {
protected:
    test::RulesMachine machine;
};

TEST_F(InspectorTextsTest, TheWarningNamesTheRuleThatShadowsAndItsApp)
{
    // "off" is disabled, so it covers nothing, yet it still takes index 0 and "Rule 1". Every
    // later rule's number counts it.
    AppModel& model = machine.start({
        makeRule("off", "*", test::notes, Match::any(), false), // off: shadows nothing
        makeRule("mail", "com.example.mail", test::redBrowser, Match::domains({"example.com"})),
        makeRule("all", "*", Target::safari()),
        makeRule("sub", "com.example.mail", test::firefox, Match::domains({"docs.example.com"})),
        makeRule("chat", "com.example.chat", test::firefox, Match::domains({"chat.example"})),
    });
    const auto warning
        = [&](const std::string& id) { return RuleInspectorState(model.rules(), id).shadowWarning(model); };
    EXPECT_FALSE(warning("mail"));
    EXPECT_FALSE(warning("all"));
    // An earlier rule from the same app names it before "link".
    EXPECT_EQ(warning("sub"),
        (ShadowWarning{1, "Rule 2 already sends every Mail link to Red Browser.", "Move above rule 2"}));
    // An earlier rule for any app names no app.
    EXPECT_EQ(warning("chat"), (ShadowWarning{2, "Rule 3 already sends every link to Safari.", "Move above rule 3"}));

    // The hero name is "<source> to <destination app>": an any-app source reads "Any app" and a
    // profile is left out.
    EXPECT_EQ(RuleInspectorState(model.rules(), "all").heroName(model), "Any app to Safari");
    EXPECT_EQ(RuleInspectorState(model.rules(), "sub").heroName(model), "Mail to Firefox");
}

TEST_F(InspectorTextsTest, TheSourceMenuListsEachAppOnceAndChecksTheSource)
{
    machine.harness.machine.makeApp({.name = "Slack", .identifier = "com.tinyspeck.slackmacgap"});
    machine.harness.machine.makeApp({.name = "Terminal", .identifier = "com.apple.Terminal"});
    const auto running = [](const std::string& id) { return RunningApplication{1, "", id}; };
    // Mail is a rule's source, Terminal a known app: each is listed once, where it comes first.
    machine.harness.processes.regular = {running("com.example.mail"), running("com.apple.Terminal"),
        running(test::ModelHarness::bundleID), running("com.example.chat")};
    AppModel& model = machine.start({makeRule("a", "com.example.mail", Target::safari()),
        makeRule("b", "*", Target::safari()), makeRule("c", "com.example.gone", Target::safari())});

    // The first section has no title. It holds "Any app", then each rule's source once, and the
    // current source even when it is not installed, shown by its id and checked. The any-app rule
    // "b" adds no second "Any app".
    const auto menu = sourceMenu(model, "com.example.gone");
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].title, std::nullopt);
    const std::vector<std::pair<std::string, Icon>> first{
        {"Any app", Icon::none}, {"Mail", Icon::app}, {"com.example.gone", Icon::checkmark}};
    ASSERT_EQ(menu[0].items.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(menu[0].items[i].title, first[i].first);
        EXPECT_EQ(menu[0].items[i].icon, first[i].second);
    }
    // An installed source carries a location; the missing source in row 2 is not checked for one.
    EXPECT_FALSE(menu[0].items[1].location.empty());
    EXPECT_EQ(menu[1].title, "Running now");
    ASSERT_EQ(menu[1].items.size(), 2u);
    // Mail is already in the first section and the app's own bundle id is left out, so only Chat
    // and Terminal remain, Chat before Terminal even though Terminal was running first.
    EXPECT_EQ(menu[1].items[0].title, "Chat");
    EXPECT_EQ(menu[1].items[1].title, "Terminal");
    EXPECT_EQ(menu[2].title, "On this computer");
    // This machine's own desktop may add known apps of its own; Terminal is
    // listed above already.
    std::vector<std::string> known;
    for (const SourceMenuItem& item : menu[2].items)
        known.push_back(item.title);
    EXPECT_NE(std::find(known.begin(), known.end(), "Slack"), known.end());
    // An app already listed under "Running now" is not repeated in the installed section, while
    // Slack, which is not running, is.
    EXPECT_EQ(std::find(known.begin(), known.end(), "Terminal"), known.end());

    // For any app, "Any app" carries the check mark.
    EXPECT_EQ(sourceMenu(model, Rule::anyApp)[0].items[0].icon, Icon::checkmark);

    EXPECT_EQ(missingAppNote(model.platform(), "com.example.gone"),
        "com.example.gone isn’t on this computer anymore. The rule stays, unused, until you delete it.");
    // The note is only for a source that is not installed: an installed app and any app both get
    // none.
    EXPECT_FALSE(missingAppNote(model.platform(), "com.example.mail"));
    EXPECT_FALSE(missingAppNote(model.platform(), Rule::anyApp));
}

TEST_F(InspectorTextsTest, ADestinationListsItsRulesWithTheirShares)
{
    const Target redWork{test::redBrowser.app, "Work"};
    AppModel& model = machine.start(
        {
            makeRule("r1", "com.example.mail", test::redBrowser),
            makeRule("r2", "*", redWork),
            makeRule("r3", "com.example.chat", test::redBrowser, Match::any(), false), // off, listed all the same
            makeRule("r4", "com.example.mail", Target::safari()),
        },
        test::redBrowser);
    // The table has an r4 entry (9) and an r2 entry (5), and neither may leak into the Red Browser
    // total.
    const LinkCounts::Table counts{{"r1", 6}, {"r2", 5}, {"fallback", 2}, {"r4", 9}};

    const auto red = DestinationSummary::of(model, test::redBrowser, counts, "today");
    EXPECT_EQ(red.label, "Red Browser");
    // 8 = r1's 6 + r3's 0 + the fallback's 2. r2 opens the Work profile, a different target, and
    // r4 opens Safari.
    EXPECT_EQ(red.total, 8);
    EXPECT_EQ(red.caption, "8 links today");
    // Rows follow rule order, each numbered by its list position. The fallback row comes last. The
    // disabled r3 still gets a row with 0 links and a fraction of 0.
    const std::vector<DestinationRow> rows{
        {ChartSelection::rule("r1"), "com.example.mail", "Mail · rule 1", 6, 6.0 / 8.0},
        {ChartSelection::rule("r3"), "com.example.chat", "Chat · rule 3", 0, 0.0},
        {ChartSelection::fallback(), AppTile::everythingElse, "Everything else", 2, 2.0 / 8.0},
    };
    EXPECT_EQ(red.rows, rows);

    // A profile is another destination; the one rule there has every link.
    const auto work = DestinationSummary::of(model, redWork, counts, "today");
    EXPECT_EQ(work.label, "Red Browser · Work");
    ASSERT_EQ(work.rows.size(), 1u);
    EXPECT_EQ(work.rows[0].title, "Any app · rule 2");
    // r2 alone has all 5 of Work's links, so 5 / 5 gives a fraction of 1.0.
    EXPECT_EQ(work.rows[0].fraction, 1.0);

    // The fourth rule keeps its number; nothing counted reads 0 links, empty bars.
    const auto safari = DestinationSummary::of(model, Target::safari(), {}, "in the last 7 days");
    EXPECT_EQ(safari.caption, "0 links in the last 7 days");
    ASSERT_EQ(safari.rows.size(), 1u);
    EXPECT_EQ(safari.rows[0].title, "Mail · rule 4");
    // With no counts the total is 0 and the fraction reads 0.0 rather than coming from a division
    // by zero. r4 keeps its list number 4 in the title.
    EXPECT_EQ(safari.rows[0].fraction, 0.0);

    // One link reads "link"; a destination only the fallback reaches has its row alone.
    model.editRules([](RulesFile& file) { file.fallback = test::notes; });
    // No rule opens Notes, so the fallback row is the only row. Its 1 link out of a total of 1
    // fills the bar.
    const auto notes = DestinationSummary::of(model, test::notes, {{"fallback", 1}}, "today");
    EXPECT_EQ(notes.caption, "1 link today");
    ASSERT_EQ(notes.rows.size(), 1u);
    EXPECT_EQ(notes.rows[0].selects, ChartSelection::fallback());
    EXPECT_EQ(notes.rows[0].fraction, 1.0);

    // FallbackSummary takes the count directly instead of a table. The hero name uses the
    // fallback's app, and the caption uses the same link wording as the rule captions.
    const auto fallback = FallbackSummary::of(model, 1, "today");
    EXPECT_EQ(fallback.heroName, "Everything else to Notes");
    EXPECT_EQ(fallback.caption, "1 link today");
    EXPECT_EQ(FallbackSummary::of(model, 1, "in the last 7 days").caption, "1 link in the last 7 days");
}

} // namespace
} // namespace quarn
