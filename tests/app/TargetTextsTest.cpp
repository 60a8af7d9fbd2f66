#include "app/TargetTexts.h"

#include "app/AppLookup.h"
#include "app/Problems.h"
#include "support/CorePrinters.h"
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Items = std::vector<std::string>;

inline void PrintTo(const SourceSection& section, std::ostream* out)
{
    *out << (section.title ? *section.title : "(untitled)") << ":";
    for (const auto& item : section.items)
        *out << " " << item;
}

RunningApplication running(std::optional<std::string> bundleID)
{
    return {.pid = 100, .bundleLocation = "/x.app", .bundleIdentifier = std::move(bundleID)};
}

class TargetTextsTest : public ::testing::Test {
protected:
    void loadRules(const std::string& json)
    {
        h.writeRules(json);
        model->reloadRules();
        ASSERT_FALSE(model->rulesError()) << *model->rulesError();
    }

    test::ModelHarness h;
    std::unique_ptr<AppModel> model = h.makeModel();
};

TEST_F(TargetTextsTest, TargetAndProfileLabels)
{
    h.makeBrowser("Google Chrome", "com.google.Chrome");
    h.makeBrowser("Brave Browser", "com.brave.Browser"); // no profile store
    h.machine.makeApp({.name = "Slack", .identifier = "com.tinyspeck.slackmacgap"});
    h.writeInAppSupport("Google/Chrome/Local State",
        R"({"profile": {"info_cache": {"Default": {"name": "Personal"}, "Profile 1": {"name": "Work"}}}})");
    model->refreshBrowsers();

    const struct {
        Target target;
        const char* label;
    } cases[] = {
        {{"com.google.Chrome", "Profile 1"}, "Google Chrome · Work"},
        {{"com.google.Chrome", "Profile 7"}, "Google Chrome · Profile 7"}, // deleted since
        {{"com.google.Chrome", std::nullopt}, "Google Chrome"},
        {{"com.brave.Browser", "Default"}, "Brave Browser · Default"},
        {{"com.tinyspeck.slackmacgap", "Default"}, "Slack · Default"},
        {{"com.example.gone", std::nullopt}, "com.example.gone"},
        {{"com.example.gone", ""}, "com.example.gone · "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->targetLabel(c.target), c.label);

    EXPECT_EQ(model->profileLabel("com.google.Chrome", std::nullopt), "Last used profile");
    EXPECT_EQ(model->profileLabel("com.brave.Browser", std::nullopt), "Last used profile");
    EXPECT_EQ(model->profileLabel("com.tinyspeck.slackmacgap", std::nullopt), "Opens in the app");
    // An app that is not installed takes no links: it says so.
    EXPECT_EQ(model->profileLabel("com.example.gone", std::nullopt), "Not installed");
}

TEST_F(TargetTextsTest, TheSystemBrowserIsNamedAsTheBrowserItStandsFor)
{
    const std::string safari = Target::safari().app;
    // With no browser to stand for, its name and its problem say so.
    EXPECT_EQ(standsFor(h.platform, safari), std::nullopt);
    EXPECT_EQ(appName(h.platform, safari), "No browser");
    EXPECT_EQ(model->targetLabel(Target::safari()), "No browser");
    EXPECT_EQ(model->profileLabel(safari, std::nullopt), "None is installed");
    EXPECT_EQ(Problem::browserGone(safari).title(*model), "No browser is installed");
    EXPECT_EQ(Problem::browserGone("com.example.gone").title(*model), "com.example.gone isn’t on this computer");

    h.makeBrowser("Chromium", "org.chromium.Chromium");
    h.makeBrowser("Firefox ESR", "org.mozilla.firefox");
    model->refreshBrowsers();
    EXPECT_EQ(standsFor(h.platform, safari), "org.mozilla.firefox");
    EXPECT_EQ(standsFor(h.platform, "org.mozilla.firefox"), std::nullopt);
    // Named apart from Firefox ESR chosen for itself.
    EXPECT_EQ(appName(h.platform, safari), "Firefox ESR");
    EXPECT_EQ(model->targetLabel(Target::safari()), "System browser · Firefox ESR");
    EXPECT_EQ(model->targetLabel({"org.mozilla.firefox", std::nullopt}), "Firefox ESR");
    EXPECT_EQ(model->profileLabel(safari, std::nullopt), "Last used profile");

    // An app that really has the identifier is itself.
    h.makeBrowser("Safari", safari);
    model->refreshBrowsers();
    EXPECT_EQ(standsFor(h.platform, safari), std::nullopt);
    EXPECT_EQ(appName(h.platform, safari), "Safari");
}

TEST_F(TargetTextsTest, MatchSummaries)
{
    const struct {
        Match match;
        const char* summary;
    } cases[] = {
        {Match::any(), "Any link"},
        {Match::domains({}), "No domains yet"},
        {Match::patterns({}), "No patterns yet"},
        {Match::domains({"example.com", "localhost", "127.0.0.1", "example.com"}),
            "example.com, localhost, 127.0.0.1, example.com"},
        {Match::patterns({"localhost:3000/app/*", "127.0.0.1:8080", "localhost"}), "localhost"},
        {Match::patterns({"*.example.com/*", "*.example.com/*"}), "*.example.com/*"},
        {Match::patterns({"a.com", "localhost:1", "b.com", "127.0.0.1", "a.com"}), "a.com, localhost, b.com"},
        // Only the start counts.
        {Match::patterns({"my.localhost", "x127.0.0.1"}), "my.localhost, x127.0.0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summary(c.match), c.summary);
    EXPECT_EQ(foldLocalhost({"LOCALHOST", "localhost.dev", "localhost"}), (Items{"LOCALHOST", "localhost"}));
}

TEST_F(TargetTextsTest, SourceSections)
{
    h.machine.makeApp({.name = "Slack", .identifier = "com.tinyspeck.slackmacgap"});
    h.machine.makeApp({.name = "Terminal", .identifier = "com.apple.Terminal"});
    h.machine.makeApp({.name = "obsidian", .identifier = "md.obsidian"});
    h.machine.makeApp({.name = "Mail", .identifier = "com.apple.mail"});
    h.machine.makeApp({.name = "Zed", .identifier = "dev.zed.Zed"});
    h.machine.makeApp({.name = "beta", .identifier = "com.example.beta"});
    h.machine.makeApp({.name = "Notes", .identifier = "com.example.notes"}); // not a known app
    loadRules(R"({"rules": [
        {"from": "com.apple.mail", "match": {"kind": "any"}, "open": {"app": "a"}},
        {"from": "*", "match": {"kind": "any"}, "open": {"app": "a"}},
        {"from": "com.example.gone", "match": {"kind": "any"}, "open": {"app": "a"}},
        {"from": "com.apple.mail", "match": {"kind": "any"}, "open": {"app": "a"}}]})");
    h.processes.regular = {
        running("com.example.beta"),
        running(test::ModelHarness::bundleID), // this program
        running("dev.zed.Zed"), running(std::nullopt),
        running("com.apple.mail"), // named by a rule
        running("dev.zed.Zed"),
        running("com.example.unnamed"), // not installed: named by its identifier
    };

    const std::vector<SourceSection> expected{
        {std::nullopt, {"*", "com.apple.mail", "com.example.gone", "com.example.editing"}},
        // Plain text order: capitals first.
        {"Running now", {"dev.zed.Zed", "com.example.beta", "com.example.unnamed"}},
        // Known apps by name for people; those listed above are left out.
        {"On this computer", {"md.obsidian", "com.tinyspeck.slackmacgap", "com.apple.Terminal"}},
    };
    EXPECT_EQ(model->sourceSections("com.example.editing"), expected);
    EXPECT_EQ(model->sourceChoices("com.example.editing"),
        (Items{"*", "com.apple.mail", "com.example.gone", "com.example.editing", "dev.zed.Zed", "com.example.beta",
            "com.example.unnamed", "md.obsidian", "com.tinyspeck.slackmacgap", "com.apple.Terminal"}));
    // The source of the rule being edited is offered first, and only there.
    const auto editing = model->sourceSections("com.example.beta");
    EXPECT_EQ(editing[0].items, (Items{"*", "com.apple.mail", "com.example.gone", "com.example.beta"}));
    EXPECT_EQ(editing[1].items, (Items{"dev.zed.Zed", "com.example.unnamed"}));
}

TEST_F(TargetTextsTest, OnlyAnyAppWhenNothingElseIsThere)
{
    EXPECT_EQ(model->sourceSections(std::nullopt), (std::vector<SourceSection>{{std::nullopt, {"*"}}}));
    EXPECT_EQ(model->sourceSections("*"), (std::vector<SourceSection>{{std::nullopt, {"*"}}}));
}

TEST_F(TargetTextsTest, KnownAppsAreLookedUpOncePerRun)
{
    EXPECT_TRUE(knownAppsOnThisMac(*model).empty());
    h.machine.makeApp({.name = "Slack", .identifier = "com.tinyspeck.slackmacgap"});
    EXPECT_TRUE(knownAppsOnThisMac(*model).empty());
    EXPECT_EQ(model->sourceSections(std::nullopt).size(), 1u);
    // The next run sees it.
    const auto next = h.makeModel();
    EXPECT_EQ(knownAppsOnThisMac(*next), Items{"com.tinyspeck.slackmacgap"});
}

TEST_F(TargetTextsTest, ChoosingAnApplication)
{
    const auto slack = h.machine.makeApp({.name = "Slack", .identifier = "com.tinyspeck.slackmacgap"});
    const auto anonymous = h.machine.makeApp({.name = "Anonymous"});
    h.filePanels.answers = {slack.string(), std::nullopt, anonymous.string(), (h.machine.scratch() / "x.app").string()};
    EXPECT_EQ(chooseApplication(h.platform), "com.tinyspeck.slackmacgap");
    EXPECT_EQ(chooseApplication(h.platform), std::nullopt); // cancelled
    EXPECT_EQ(chooseApplication(h.platform), std::nullopt); // no identifier
    EXPECT_EQ(chooseApplication(h.platform), std::nullopt); // no bundle there
}

TEST_F(TargetTextsTest, CountOfADestination)
{
    loadRules(R"({"fallback": {"app": "com.apple.Safari"}, "rules": [
        {"id": "A", "from": "*", "match": {"kind": "any"}, "open": {"app": "com.google.Chrome", "profile": "Work"}},
        {"id": "B", "from": "*", "match": {"kind": "any"}, "open": {"app": "com.google.Chrome"}},
        {"id": "C", "from": "*", "match": {"kind": "any"}, "open": {"app": "com.apple.Safari"}},
        {"id": "D", "enabled": false, "from": "*", "match": {"kind": "any"},
         "open": {"app": "com.google.Chrome", "profile": "Work"}}]})");
    const LinkCounts::Table counts{{"A", 3}, {"B", 5}, {"C", 7}, {"D", 11}, {"fallback", 13}, {"Z", 17}};
    const struct {
        Target target;
        std::int64_t count;
    } cases[] = {
        {{"com.google.Chrome", "Work"}, 14}, // disabled rules count too
        {{"com.google.Chrome", std::nullopt}, 5}, // no profile is not any profile
        {{"com.apple.Safari", std::nullopt}, 20}, // a rule opening the fallback, and the fallback
        {{"com.apple.Safari", ""}, 0},
        {{"org.mozilla.firefox", std::nullopt}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->count(c.target, counts), c.count) << c.target.app;
    EXPECT_EQ(model->count({"com.apple.Safari", std::nullopt}, {}), 0);

    // The system browser's stand-in and the browser it stands for are one.
    h.makeBrowser("Google Chrome", "com.google.Chrome");
    EXPECT_EQ(model->count({"com.google.Chrome", std::nullopt}, counts), 25);
    EXPECT_EQ(model->count({"com.apple.Safari", std::nullopt}, counts), 25);
    EXPECT_EQ(model->count({"com.google.Chrome", "Work"}, counts), 14);
}

} // namespace
} // namespace quarn
