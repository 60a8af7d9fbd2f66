// What the rule inspector's match, open-in and try sections decide without
// their widgets: typed text becoming a value, the kinds, Backspace and focus
// loss; the target list, its texts, notes and profiles, with the system
// browser's stand-in as a row of its own beside the browser it stands for
// (down to a click on either); and the try section's link check, sources,
// reason, pills, rails and opacities.

#include "ui/rules/InspectorMotion.h"
#include "ui/rules/InspectorState.h"
#include "ui/rules/MatchEditing.h"
#include "ui/rules/OpenInChoices.h"
#include "ui/rules/OpenInSection.h"
#include "ui/rules/TryOutcome.h"

#include "app/AppModel.h"
#include "support/DiskFiles.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/RulesPageFixture.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using test::makeRule;

TEST(MatchEditingTest, TypedDomainsBecomeBareHosts)
{
    struct Case {
        std::string typed;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases{
        {"https://WWW.Example.COM/Path?q=1", "example.com"},
        {"Docs.Example.org", "docs.example.org"},
        {"  docs.example.org \n", "docs.example.org"},
        // One "www." goes, not two.
        {"www.www.example.com", "www.example.com"},
        // A port, a path and a user are not part of the host.
        {"example.com:8080/x", "example.com"},
        {"http://me@Host.Example:99/", "host.example"},
        // Percent-encoded hosts stay encoded.
        {"https://b%C3%BCcher.example/", "b%c3%bccher.example"},
        // No link with a host: the text itself, lower-cased, without "www.".
        {"WWW.Bücher.Example", "bücher.example"},
        {"Not A Host/with space", "not a host/with space"},
        {" \t ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchEditing::valueOf(Match::Kind::domains, c.typed), c.value) << c.typed;

    // Patterns are kept as typed, but for the spaces around them.
    EXPECT_EQ(MatchEditing::valueOf(Match::Kind::patterns, "  *.Example.com/Meet/* "), "*.Example.com/Meet/*");
    EXPECT_EQ(MatchEditing::valueOf(Match::Kind::patterns, "https://WWW.x.com"), "https://WWW.x.com");
}

TEST(MatchEditingTest, CommitsAddRemovesAndKindsChangeTheList)
{
    const Match domains = Match::domains({"a.example", "b.example"});
    EXPECT_EQ(MatchEditing::committing(domains, "https://www.C.example/x"),
        Match::domains({"a.example", "b.example", "c.example"}));
    // Already there, nothing typed, or a rule for any link: nothing to add.
    EXPECT_EQ(MatchEditing::committing(domains, "A.example"), std::nullopt);
    EXPECT_EQ(MatchEditing::committing(domains, "   "), std::nullopt);
    EXPECT_EQ(MatchEditing::committing(Match::any(), "a.example"), std::nullopt);
    EXPECT_EQ(MatchEditing::committing(Match::patterns({}), " Localhost:* "), Match::patterns({"Localhost:*"}));

    // Every equal value goes; a value not there changes nothing.
    EXPECT_EQ(MatchEditing::removing(Match::domains({"a", "b", "a"}), "a"), Match::domains({"b"}));
    EXPECT_EQ(MatchEditing::removing(domains, "c.example"), std::nullopt);

    // Backspace takes the last value only while nothing at all is typed.
    EXPECT_EQ(MatchEditing::valueToDelete(domains, ""), "b.example");
    EXPECT_EQ(MatchEditing::valueToDelete(domains, " "), std::nullopt);
    EXPECT_EQ(MatchEditing::valueToDelete(Match::domains({}), ""), std::nullopt);
    EXPECT_EQ(MatchEditing::valueToDelete(Match::any(), ""), std::nullopt);

    // Leaving the field adds anything but spaces and tabs.
    EXPECT_TRUE(MatchEditing::commitsOnFocusLoss(" a.example"));
    EXPECT_FALSE(MatchEditing::commitsOnFocusLoss(" \t "));
    EXPECT_FALSE(MatchEditing::commitsOnFocusLoss(""));

    // A new kind starts empty; the kind already shown changes nothing.
    EXPECT_EQ(MatchEditing::kindPosition(domains), 1);
    EXPECT_EQ(MatchEditing::switchedKind(domains, 2), Match::patterns({}));
    EXPECT_EQ(MatchEditing::switchedKind(Match::patterns({"x"}), 1), Match::domains({}));
    EXPECT_EQ(MatchEditing::switchedKind(domains, 0), Match::any());
    EXPECT_EQ(MatchEditing::switchedKind(domains, 1), std::nullopt);
    EXPECT_EQ(MatchEditing::switchedKind(Match::any(), 0), std::nullopt);

    EXPECT_EQ(MatchEditing::placeholder(Match::Kind::patterns), "Add a pattern, like *.example.com");
    EXPECT_EQ(MatchEditing::anySentence("com.apple.mail", "Mail"), "Every link Mail opens, whatever the address.");
    EXPECT_EQ(MatchEditing::anySentence("*", "Any app"), "Every link any app opens, whatever the address.");
}

TEST(OpenInTest, ListsBrowsersThenTheRulesAppsWithTheirTexts)
{
    const std::vector<BrowserApp> browsers{
        {"com.example.a", "Alpha", "/A.app", "1"}, {"org.mozilla.firefox", "Firefox", "/F.app", "1"}};
    const ProfilesByBrowser profiles{{"org.mozilla.firefox", {{"w", "Work", false}, {"p", "Personal", true}}},
        {"com.example.one", {{"x", "Only", true}}}};
    const std::vector<Rule> rules{makeRule("1", "*", {"com.example.notes", std::nullopt}),
        makeRule("2", "*", {"org.mozilla.firefox", "w"}), makeRule("3", "*", {"com.example.gone", std::nullopt})};

    EXPECT_EQ(OpenIn::targetApps(browsers, rules, rules[0]),
        (std::vector<std::string>{"com.example.a", "org.mozilla.firefox", "com.example.notes", "com.example.gone"}));
    // The shown rule's own app comes last when no rule lists it yet.
    const Rule other = makeRule("x", "*", {"com.example.new", std::nullopt});
    EXPECT_EQ(OpenIn::targetApps(browsers, {}, other),
        (std::vector<std::string>{"com.example.a", "org.mozilla.firefox", "com.example.new"}));

    EXPECT_EQ(OpenIn::targetSub("org.mozilla.firefox", browsers, profiles), "2 profiles");
    EXPECT_EQ(OpenIn::targetSub("com.example.one", browsers, profiles), "1 profile");
    EXPECT_EQ(OpenIn::targetSub("com.example.a", browsers, profiles), "Last used profile");
    EXPECT_EQ(OpenIn::targetSub("com.example.notes", browsers, profiles), "Opens in the app");
    // An app that is not installed says so, as a rule's source app does.
    EXPECT_EQ(OpenIn::targetSub("com.example.gone", browsers, profiles, false), "Not installed");
    EXPECT_EQ(OpenIn::targetSub(Target::safari().app, browsers, profiles, false), "None is installed");
    EXPECT_EQ(OpenIn::targetSub(Target::safari().app, browsers, profiles), "") << "its name says which browser";

    const auto note = [&](const std::string& app, const std::string& name, bool installed = true,
                          std::optional<std::string> standIn = std::nullopt, std::string instead = {}) {
        return OpenIn::targetNote({app, name, installed, std::move(standIn), std::move(instead)}, browsers);
    };
    EXPECT_EQ(note(Target::safari().app, "Safari"),
        "Apple gives other apps no way to choose a Safari profile, so links open in the one used last.");
    EXPECT_EQ(note(Target::safari().app, "Firefox", true, "org.mozilla.firefox"),
        "The system browser is Firefox for now. These links open in the profile it used last, and follow the "
        "system browser when it changes.");
    EXPECT_EQ(note(Target::safari().app, "No browser", false),
        "No web browser is installed, so these links don’t open. Once one is, they open in it.");
    EXPECT_EQ(note("com.example.a", "Alpha"), std::nullopt);
    EXPECT_EQ(note("com.example.notes", "Notes"),
        "Notes takes these links itself, so they open in the app instead of a tab.");
    EXPECT_EQ(note("org.chromium.Chromium", "org.chromium.Chromium", false, std::nullopt,
                  "these links open in Firefox instead."),
        "org.chromium.Chromium isn’t installed, so these links open in Firefox instead.");

    // The first profile, whichever is the browser's default.
    EXPECT_EQ(OpenIn::chosenTarget("org.mozilla.firefox", profiles.at("org.mozilla.firefox")),
        (Target{"org.mozilla.firefox", "w"}));
    EXPECT_EQ(OpenIn::chosenTarget("com.example.a", {}), (Target{"com.example.a", std::nullopt}));
}

// The sections' texts that name apps, on a machine with a few apps.
class RuleSectionsTextsTest : public test::WidgetTest {
protected:
    test::RulesMachine machine;
    test::UiTheme ui;
};

TEST_F(RuleSectionsTextsTest, TheRulesAppUnfoldsItsProfilesInTheirColours)
{
    machine.harness.writeInAppSupport("Firefox/profiles.ini",
        "[Profile0]\nName=Work\nPath=w\n[Profile1]\nName=GUEST visits\nPath=g\n[Profile2]\nName=Home\nPath=h\n"
        "[Profile3]\nName=Extra\nPath=e\nDefault=1\n");
    AppModel& model = machine.start({makeRule("a", "*", {test::firefox.app, "Home"}), makeRule("b", "*", test::notes),
        makeRule("c", "*", {"com.example.gone", std::nullopt})});

    const auto choices = OpenInChoices::of(model, model.rules().rules[0], ui.theme);
    std::vector<std::string> names;
    for (const TargetChoice& row : choices.rows)
        names.push_back(row.name);
    // This machine's own desktop may list browsers of its own before ours.
    const auto at
        = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_LT(at("Firefox"), static_cast<long>(names.size()));
    EXPECT_LT(at("Red Browser"), at("Notes"));
    EXPECT_EQ(names.back(), "com.example.gone");
    EXPECT_FALSE(choices.rows.front().divider);
    EXPECT_TRUE(choices.rows.back().divider);

    const TargetChoice& firefox = choices.rows[static_cast<std::size_t>(at("Firefox"))];
    EXPECT_TRUE(firefox.current);
    EXPECT_EQ(firefox.sub, "");
    ASSERT_EQ(firefox.profiles.size(), 4u);
    const std::vector<DynamicColor> colours{
        Theme::profileColors[0], Theme::faint, Theme::profileColors[2], Theme::profileColors[0]};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(firefox.profiles[k].color, colours[k]) << k;
        EXPECT_EQ(firefox.profiles[k].selected, firefox.profiles[k].profile.id == "Home") << k;
    }
    // Other rows say what they offer and unfold nothing; one that is not
    // installed says so.
    const TargetChoice& notes = choices.rows[static_cast<std::size_t>(at("Notes"))];
    EXPECT_EQ(notes.sub, "Opens in the app");
    EXPECT_TRUE(notes.profiles.empty());
    EXPECT_EQ(choices.rows.back().sub, "Not installed");
    EXPECT_EQ(choices.note, std::nullopt);

    // An app that is no longer installed is named by its identifier, and
    // its links go to the fallback (the system browser, Safari here).
    EXPECT_EQ(OpenInChoices::of(model, model.rules().rules[2], ui.theme).note,
        "com.example.gone isn’t installed, so these links open in Safari instead.");
    // With a profile named, the picker asks where they open, unless told otherwise.
    model.updateRule("c", [](Rule& rule) { rule.open.profile = "Work"; });
    EXPECT_EQ(OpenInChoices::of(model, model.rules().rules[2], ui.theme).note,
        "com.example.gone isn’t installed, so the picker asks where these links open.");
    machine.harness.defaults.set("profileFailure", "fallback");
    EXPECT_EQ(OpenInChoices::of(model, model.rules().rules[2], ui.theme).note,
        "com.example.gone isn’t installed, so these links open in Safari instead.");
}

// A long Firefox profile: its name, which is its identifier too, is said
// once; an identifier of its own takes no more than half the row and
// leaves the name its room.
TEST_F(RuleSectionsTextsTest, ALongProfileNameKeepsItsRow)
{
    const std::string longName(65, 'x');
    machine.harness.writeInAppSupport(
        "Firefox/profiles.ini", "[Profile0]\nName=" + longName + "\nPath=l\n[Profile1]\nName=home\nPath=h\n");
    AppModel& model = machine.start({makeRule("a", "*", {test::firefox.app, "home"})});
    const auto choices = OpenInChoices::of(model, model.rules().rules[0], ui.theme);
    const auto firefox = std::find_if(
        choices.rows.begin(), choices.rows.end(), [](const TargetChoice& row) { return row.id == test::firefox.app; });
    ASSERT_NE(firefox, choices.rows.end());
    ASSERT_EQ(firefox->profiles.size(), 2u);
    EXPECT_EQ(firefox->profiles[0].shownID, "") << "the name again";
    EXPECT_EQ(firefox->profiles[1].shownID, "");

    // A row 300 wide whose name starts at 40: a name that fills it leaves
    // an identifier of its own a third, cut in its middle; a short name
    // leaves it the rest, and where not even a few letters fit, none.
    const QString id = QString::fromStdString("Profile " + longName);
    const TrailingText cut = TrailingText::of(id, 400, 40, 292, 32);
    EXPECT_GE(cut.box.left(), 40 + (292 - 40) * 2.0 / 3.0 - 1);
    EXPECT_EQ(cut.box.right(), 292);
    EXPECT_TRUE(cut.text.contains(QChar(0x2026))) << cut.text.toStdString();
    EXPECT_TRUE(cut.text.startsWith("Prof")) << cut.text.toStdString();
    const TrailingText roomy = TrailingText::of(id, 60, 40, 292, 32);
    EXPECT_GE(roomy.box.left(), 40 + 60 + TrailingText::gap - 1);
    EXPECT_EQ(TrailingText::of("Default", 400, 40, 292, 32).text, "Default");
    EXPECT_TRUE(TrailingText::of("Last used profile", 400, 40, 80, 32).text.isEmpty()) << "no lone ellipsis";

    // Drawn, the row's name shows where the identifier would have covered it.
    ProfileRowButton row(ui.theme, firefox->profiles[0]);
    row.resize(300, 32);
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    row.render(&image);
    int inked = 0;
    for (int x = 40; x < 150; ++x)
        for (int y = 0; y < 32; ++y)
            inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(inked, 50) << "the name is drawn";
}

// A machine where no app has the system browser's identifier: it stands
// for Firefox ESR, the first of the common browsers installed, which has
// two profiles.
class StandInTest : public test::WidgetTest {
protected:
    StandInTest()
    {
        harness.makeBrowser("Firefox ESR", test::firefox.app);
        harness.makeBrowser("Red", test::redBrowser.app);
        harness.machine.makeApp({.name = "Notes", .identifier = test::notes.app});
        harness.writeInAppSupport(
            "Firefox/profiles.ini", "[Profile0]\nName=Work\nPath=w\n[Profile1]\nName=Home\nPath=h\n");
        model = harness.makeModel();
        model->start();
        RulesFile file;
        file.rules = {makeRule("system", "*", Target::safari()), makeRule("notes", "*", test::notes)};
        model->replaceRules(std::move(file));
    }

    std::vector<std::string> names(const OpenInChoices& choices) const
    {
        std::vector<std::string> list;
        for (const TargetChoice& row : choices.rows)
            list.push_back(row.name);
        return list;
    }
    const TargetChoice& row(const OpenInChoices& choices, const std::string& id) const
    {
        const auto found = std::find_if(
            choices.rows.begin(), choices.rows.end(), [&](const TargetChoice& each) { return each.id == id; });
        EXPECT_NE(found, choices.rows.end()) << id;
        return *found;
    }

    test::ModelHarness harness;
    std::unique_ptr<AppModel> model;
    test::UiTheme ui;
};

TEST_F(StandInTest, TheSystemBrowserIsARowOfItsOwnBesideTheBrowserItStandsFor)
{
    const std::vector<std::string> listed{"Firefox ESR", "System browser · Firefox ESR", "Red", "Notes"};

    // Opening the stand-in checks its own row, which unfolds no profiles
    // and says which browser it is; the browser's own row is another choice.
    const auto system = OpenInChoices::of(*model, model->rules().rules[0], ui.theme);
    EXPECT_EQ(names(system), listed);
    const TargetChoice& standIn = row(system, Target::safari().app);
    EXPECT_TRUE(standIn.current);
    EXPECT_TRUE(standIn.profiles.empty());
    EXPECT_EQ(standIn.target, Target::safari());
    EXPECT_EQ(system.note,
        "The system browser is Firefox ESR for now. These links open in the profile it used last, and follow the "
        "system browser when it changes.");
    const TargetChoice& firefox = row(system, test::firefox.app);
    EXPECT_FALSE(firefox.current);
    EXPECT_EQ(firefox.sub, "2 profiles");
    EXPECT_EQ(firefox.target, (Target{test::firefox.app, "Work"}));

    // For a rule that opens another app, both are there to choose.
    const auto notes = OpenInChoices::of(*model, model->rules().rules[1], ui.theme);
    EXPECT_EQ(names(notes), listed);
    EXPECT_EQ(row(notes, Target::safari().app).sub, "");
    EXPECT_EQ(row(notes, Target::safari().app).target, Target::safari());

    // The fallback offers it too, beside its browser.
    const auto choices = fallbackChoices(model->browsers(), model->profiles(), model->systemBrowser());
    std::vector<std::string> titles;
    for (const FallbackChoice& choice : choices)
        titles.push_back(choice.title);
    EXPECT_EQ(titles,
        (std::vector<std::string>{
            "Firefox ESR", "Firefox ESR · Work", "Firefox ESR · Home", "System browser · Firefox ESR", "Red"}));
    EXPECT_EQ(choices[3].target, Target::safari());
}

TEST_F(StandInTest, ClickingABrowsersRowPinsThatBrowser)
{
    ChangeAnimation changes;
    OpenInSection section(ui.theme, *model, changes, {});
    section.setRule(model->rules().rules[0]);
    const std::string before = test::readFile(harness.rulesPath());

    const auto click = [&](const std::string& id) {
        for (TargetRowButton* button : section.rows()) {
            if (button->choice().id == id)
                return button->click();
        }
        ADD_FAILURE() << "no row " << id;
    };
    // The checked row changes nothing.
    click(Target::safari().app);
    EXPECT_EQ(model->rules().rules[0].open, Target::safari());
    EXPECT_EQ(test::readFile(harness.rulesPath()), before);

    // The browser's own row keeps to that browser, whatever the system browser becomes.
    click(test::firefox.app);
    EXPECT_EQ(model->rules().rules[0].open, (Target{test::firefox.app, "Work"}));
    EXPECT_NE(test::readFile(harness.rulesPath()).find("org.mozilla.firefox"), std::string::npos);
    // The inspector hands the section the rule as it is now.
    section.setRule(model->rules().rules[0]);
    ASSERT_EQ(section.profileRows().size(), 2u);
    section.profileRows()[1]->click();
    EXPECT_EQ(model->rules().rules[0].open, (Target{test::firefox.app, "Home"}));

    // And back to the system browser.
    section.setRule(model->rules().rules[0]);
    click(Target::safari().app);
    EXPECT_EQ(model->rules().rules[0].open, Target::safari());
}

TEST(TryTest, OnlyWebLinksAreTriedAsTheBrowserWouldVisitThem)
{
    const struct {
        const char* typed;
        const char* host; // none: not tried
    } cases[] = {
        {"https://example.com/", "example.com"},
        {"HTTP://Example.com", "example.com"},
        {"http://localhost:3000/x", "localhost"},
        // The host the browser visits, however it is written.
        {"http://127.1/", "127.0.0.1"},
        {"http://0x7f.0.0.1/", "127.0.0.1"},
        {"https://ex%61mple.com/", "example.com"},
        {" https://example.com/", "example.com"},
        {"https:///path", "path"},
        {"", nullptr},
        {"example.com", nullptr},
        {"ftp://example.com/", nullptr},
        {"mailto:me@example.com", nullptr},
        {"http://256.256.256.256/", nullptr},
    };
    for (const auto& tried : cases) {
        const auto link = Try::checkedLink(tried.typed);
        if (!tried.host) {
            EXPECT_FALSE(link) << tried.typed;
            continue;
        }
        ASSERT_TRUE(link) << tried.typed;
        EXPECT_EQ(link->host, tried.host) << tried.typed;
    }
    EXPECT_EQ(Try::source("unknown"), Source::unknown());
    EXPECT_EQ(Try::source(""), Source::app(""));
}

TEST(TryTest, SourcesAreTheRulesAppsThenTheRunningOnesThenUnknown)
{
    const std::vector<Rule> rules{makeRule("1", "com.example.mail", Target::safari()),
        makeRule("2", "*", Target::safari()), makeRule("3", "com.example.chat", Target::safari()),
        makeRule("4", "com.example.mail", Target::safari())};
    const std::vector<std::string> running{"com.example.chat", "com.example.music"};
    using List = std::vector<std::string>;
    const List usual{"com.example.mail", "com.example.chat", "com.example.music", "unknown"};
    EXPECT_EQ(Try::sources(rules, running, ""), usual);
    EXPECT_EQ(Try::sources(rules, running, "unknown"), usual);
    EXPECT_EQ(Try::sources(rules, running, "com.example.music"), usual);
    // An app that has quit comes first.
    EXPECT_EQ(Try::sources(rules, running, "com.example.quit"),
        (List{"com.example.quit", "com.example.mail", "com.example.chat", "com.example.music", "unknown"}));
    EXPECT_EQ(Try::sources({}, {}, ""), List{"unknown"});
}

TEST(TryTest, TheReasonNamesTheRuleThatMatched)
{
    Insight::Trial trial;
    EXPECT_EQ(Try::reason(trial, 1), "No rule matched, so the fallback");
    trial.matched = 1;
    EXPECT_EQ(Try::reason(trial, 1), "This rule matched");
    EXPECT_EQ(Try::reason(trial, 3), "Rule 2 matched first, not this one");
    EXPECT_EQ(Try::reason(trial, 0), "Rule 2 matched first, not this one");
}

struct Rows {
    std::vector<std::string> pills;
    std::vector<double> opacity;
    std::vector<bool> railOn;
    std::vector<bool> hit;
};

Rows rowsOf(const TryOutcome& outcome)
{
    Rows rows;
    for (const Gate& gate : outcome.gates) {
        rows.pills.push_back(gate.pill);
        rows.opacity.push_back(gate.opacity);
        rows.railOn.push_back(gate.railOn);
        rows.hit.push_back(gate.hit);
        EXPECT_EQ(gate.hit, gate.good);
    }
    return rows;
}

TEST_F(RuleSectionsTextsTest, EachRuleSaysHowItJudgedTheLink)
{
    AppModel& model = machine.start({
        makeRule("mail", "com.example.mail", test::redBrowser, Match::domains({"docs.example.com"})),
        makeRule("off", "*", test::firefox, Match::domains({"news.example.org"}), false),
        makeRule("local", "*", Target::safari(), Match::patterns({"127.0.0.1:*", "localhost:*", "x"})),
        makeRule("multi", "*", test::notes, Match::domains({"127.0.0.1", "a.example", "b.example"})),
        makeRule("nodomains", "*", test::notes, Match::domains({})),
        makeRule("nopatterns", "*", test::notes, Match::patterns({})),
        makeRule("chat", "com.example.chat", test::firefox, Match::any()),
        makeRule("github", "*", test::redBrowser, Match::domains({"github.com"})),
    });

    // Nothing takes it: every rule was tested, the link went all the way down.
    const auto fallback = TryOutcome::of(model, 3, "https://example.net/", "unknown");
    ASSERT_TRUE(fallback.trial);
    EXPECT_EQ(fallback.title, "Opens in Safari");
    EXPECT_EQ(fallback.detail, "No rule matched, so the fallback");
    EXPECT_EQ(fallback.tile, Target::safari().app);
    EXPECT_EQ(fallback.unwrapped, std::nullopt);
    const Rows down = rowsOf(fallback);
    EXPECT_EQ(down.pills,
        (std::vector<std::string>{"Not from Mail", "Off", "Not localhost", "Not localhost +2", "No domains yet",
            "No patterns yet", "Not from Chat", "Not github.com", "Opens here"}));
    EXPECT_EQ(down.opacity, (std::vector<double>{1, 0.55, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(down.railOn, (std::vector<bool>{true, true, true, true, true, true, true, true, false}));
    EXPECT_EQ(down.hit, (std::vector<bool>{false, false, false, false, false, false, false, false, true}));
    EXPECT_EQ(fallback.gates[3].label, "Any app · this rule");
    EXPECT_EQ(fallback.gates[3].number, "4");
    EXPECT_EQ(fallback.gates.back().number, "–");
    EXPECT_EQ(fallback.gates.back().app, AppTile::everythingElse);
    EXPECT_FALSE(fallback.gates.back().rail);

    // A later rule takes it first: the rest are not reached and fade.
    const auto later = TryOutcome::of(model, 3, "https://github.com/quarn", "com.example.chat");
    EXPECT_EQ(later.title, "Opens in Firefox");
    EXPECT_EQ(later.detail, "Rule 7 matched first, not this one");
    const Rows taken = rowsOf(later);
    EXPECT_EQ(taken.pills[6], "Match");
    EXPECT_EQ(taken.pills[7], "Not reached");
    EXPECT_EQ(taken.pills[8], "Not reached");
    EXPECT_EQ(taken.opacity, (std::vector<double>{1, 0.55, 1, 1, 1, 1, 1, 0.4, 0.4}));
    // The rail is lit down to the rule that took the link, not through it.
    EXPECT_EQ(taken.railOn, (std::vector<bool>{true, true, true, true, true, true, false, false, false}));
    EXPECT_EQ(taken.hit[6], true);

    // An earlier rule takes it: the edited rule below is not reached.
    const auto earlier = TryOutcome::of(model, 7, "https://github.com/quarn", "com.example.chat");
    EXPECT_EQ(earlier.detail, "Rule 7 matched first, not this one");
    EXPECT_EQ(earlier.gates[7].label, "Any app · this rule");
    EXPECT_EQ(earlier.gates[7].pill, "Not reached");
    EXPECT_EQ(earlier.gates[7].opacity, 0.4);

    // The edited rule takes it; a disabled rule after the match is not reached.
    const auto own = TryOutcome::of(model, 0, "https://docs.example.com/", "com.example.mail");
    EXPECT_EQ(own.title, "Opens in Red Browser");
    EXPECT_EQ(own.detail, "This rule matched");
    EXPECT_EQ(own.gates[0].label, "Mail · this rule");
    EXPECT_EQ(rowsOf(own).pills[1], "Not reached");
    EXPECT_EQ(rowsOf(own).opacity[1], 0.4);
    EXPECT_FALSE(own.gates[0].railOn);

    // A redirector's link is unwrapped first.
    const auto unwrapped
        = TryOutcome::of(model, 3, "https://slack-redir.net/link?url=https%3A%2F%2Fgithub.com%2Fquarn", "unknown");
    EXPECT_EQ(unwrapped.unwrapped, "Unwrapped from slack-redir.net: github.com/quarn");
    EXPECT_EQ(unwrapped.detail, "Rule 8 matched first, not this one");

    // No full link: every rule waits at full opacity, nothing is lit.
    const auto waiting = TryOutcome::of(model, 3, "github.com", "unknown");
    EXPECT_FALSE(waiting.trial);
    EXPECT_EQ(waiting.tile, AppTile::everythingElse);
    EXPECT_EQ(waiting.title, "Type a full link");
    EXPECT_EQ(waiting.detail, "Starting with https://");
    const Rows idle = rowsOf(waiting);
    EXPECT_EQ(idle.pills,
        (std::vector<std::string>{
            "Waiting", "Waiting", "Waiting", "Waiting", "Waiting", "Waiting", "Waiting", "Waiting", "Not reached"}));
    EXPECT_EQ(idle.opacity, std::vector<double>(9, 1.0));
    EXPECT_EQ(idle.railOn, std::vector<bool>(9, false));
    EXPECT_EQ(idle.hit, std::vector<bool>(9, false));
}

TEST_F(RuleSectionsTextsTest, NoRulesLeaveOnlyEverythingElse)
{
    const auto running = [](const std::string& id) { return RunningApplication{1, "", id}; };
    machine.harness.processes.regular = {running(test::ModelHarness::bundleID), running("com.example.chat")};
    AppModel& model = machine.start({}, test::firefox);
    const auto outcome = TryOutcome::of(model, 0, "https://example.com/", "com.example.chat");
    EXPECT_EQ(outcome.title, "Opens in Firefox");
    ASSERT_EQ(outcome.gates.size(), 1u);
    EXPECT_EQ(outcome.gates[0].pill, "Opens here");
    EXPECT_TRUE(outcome.gates[0].hit);

    // This program is never a source to try from.
    EXPECT_EQ(Try::sources(model, "com.example.chat"), (std::vector<std::string>{"com.example.chat", "unknown"}));
    EXPECT_EQ(Try::sourceTitle(model.platform(), "unknown"), "Unknown app (terminal, scripts…)");
    EXPECT_EQ(Try::sourceTitle(model.platform(), "com.example.chat"), "Chat");
}

} // namespace
} // namespace quarn
