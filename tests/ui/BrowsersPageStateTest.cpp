// What the Browsers page decides without its widgets: version and usage
// texts, the status card, what shows under each app, profile rows and
// their switch over "pickerHidden", the profile-failure choice, and the
// rescan's phases on virtual time.

#include "ui/pages/BrowsersPageState.h"

#include "support/FakeDefaults.h"
#include "support/FakeTime.h"
#include "ui/pages/PickerLists.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <memory>

namespace quarn {
namespace {

namespace Texts = BrowsersPageTexts;
using Phase = Rescan::Phase;
using namespace std::chrono_literals;

const std::string chrome = "com.google.Chrome";
const std::string firefox = "org.mozilla.firefox";

Rule rule(std::string id, Target open, bool enabled = true)
{
    return {std::move(id), "*", Match::any(), std::move(open), enabled, true, false};
}

TEST(BrowsersPageStateTest, VersionsShowTheirFirstNumberOnlyFromThreePartsOn)
{
    const struct {
        const char* version;
        const char* shown;
    } cases[] = {
        {"128.0.6613.120", "128"},
        {"17.4.1", "17"},
        {"1.2", "1.2"},
        {"120", "120"},
        {"1..2", "1..2"}, // two parts once the empty one is dropped
        {".5.6.7", "5"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts::shortVersion(c.version), c.shown) << c.version;
}

TEST(BrowsersPageStateTest, UsageCountsEveryRuleThatOpensTheAppAndTheFallback)
{
    RulesFile rules;
    rules.fallback = Target{firefox, std::nullopt};
    EXPECT_EQ(Texts::usage(rules, firefox), "Used by 1 rule") << "the fallback alone";
    EXPECT_EQ(Texts::usage(rules, chrome), "Not used");

    rules.rules = {rule("a", Target{firefox, "Work"}), rule("b", Target{firefox, std::nullopt}, false),
        rule("c", Target{chrome, std::nullopt})};
    EXPECT_EQ(Texts::usage(rules, firefox), "Used by 3 rules") << "any profile, switched off or not";
    EXPECT_EQ(Texts::usage(rules, chrome), "Used by 1 rule");
    EXPECT_EQ(Texts::usage(rules, "org.mozilla"), "Not used") << "whole identifiers only";

    // A target on the system browser's stand-in opens the browser it stands for.
    rules.fallback = Target::safari();
    rules.rules.push_back(rule("d", Target{Target::safari().app, "Work"}));
    EXPECT_EQ(Texts::usage(rules, chrome, chrome), "Used by 3 rules");
    EXPECT_EQ(Texts::usage(rules, firefox, chrome), "Used by 2 rules");
    EXPECT_EQ(Texts::usage(rules, Target::safari().app, chrome), "Not used");
    EXPECT_EQ(Texts::usage(rules, Target::safari().app), "Used by 2 rules") << "standing for none";
}

TEST(BrowsersPageStateTest, TheStatusCardOffersMakeDefaultOnlyWhileQuarnIsNotTheDefault)
{
    EXPECT_EQ(Texts::defaultStatus(true),
        (Texts::DefaultStatus{true, "checkmark", "Quarn is the default browser",
            "Every link on this computer comes here first.", false}));
    EXPECT_EQ(Texts::defaultStatus(false),
        (Texts::DefaultStatus{
            false, "exclamationmark", "Quarn isn’t the default browser", "Links skip your rules until it is.", true}));
}

TEST(BrowsersPageStateTest, UnderTheHeaderComeProfilesANoteOrNothing)
{
    using Kind = Texts::TileBody::Kind;
    const ProfilesByBrowser profiles{{chrome, {{"Default", "Work", true}}}, {firefox, {}}};
    const std::string safariNote
        = "Apple gives other apps no way to choose a Safari profile, so links open in the one used last.";
    const std::string appNote
        = "An app, not a browser. It takes web links, so a rule can open them here instead of in a tab.";
    const auto app = [](const std::string& id, bool webBrowser = false) {
        return BrowserApp{
            .id = id, .name = id, .url = "/Applications/" + id + ".app", .version = "", .webBrowser = webBrowser};
    };
    EXPECT_EQ(Texts::tileBody(app(chrome), profiles), (Texts::TileBody{Kind::profiles}));
    EXPECT_EQ(Texts::tileBody(app(firefox), profiles), (Texts::TileBody{Kind::nothing})) << "known, no profiles read";
    EXPECT_EQ(Texts::tileBody(app("com.brave.Browser"), profiles), (Texts::TileBody{Kind::nothing}));
    EXPECT_EQ(Texts::tileBody(app(Target::safari().app), profiles), (Texts::TileBody{Kind::note, safariNote}));
    EXPECT_EQ(Texts::tileBody(app("com.example.chat"), profiles), (Texts::TileBody{Kind::note, appNote}));
    // A browser whose desktop entry says so is one, known or not.
    EXPECT_EQ(Texts::tileBody(app("org.kde.falkon", true), profiles), (Texts::TileBody{Kind::nothing}));
}

TEST(BrowsersPageStateTest, ProfileRowsReadPickerHiddenAndColourTheirDots)
{
    const std::vector<BrowserProfile> list{{"1", "Work"}, {"2", "Personal"}, {"3", "GUEST session"}, {"4", "School"}};
    const std::string hidden = "b/1\n\na/2";
    const auto personal = Texts::profileRow("a", list[1], 1, hidden);
    EXPECT_EQ(personal,
        (Texts::ProfileRow{
            "a/2", "Personal", "2", Theme::profileColors[1], false, "Hidden", "Show Personal in the picker", 0.45}));
    const auto work = Texts::profileRow("a", list[0], 0, hidden);
    EXPECT_TRUE(work.shown);
    EXPECT_EQ(work.status, "In picker");
    EXPECT_EQ(work.accessibleName, "Hide Work in the picker");
    EXPECT_EQ(work.opacity, 1.0);
    EXPECT_TRUE(Texts::profileRow("b", list[1], 1, hidden).shown) << "b/2 is not b/1";
    // A Firefox profile goes by its name: its identifier would say it twice.
    EXPECT_EQ(Texts::profileRow("f", {"default-esr", "default-esr"}, 0, hidden).id, "");

    EXPECT_EQ(Texts::profileDot(list[2], 2), Theme::faint) << "guest in any letter case";
    EXPECT_EQ(Texts::profileDot(list[3], 3), Theme::profileColors[0]) << "the fourth starts the colours again";
}

TEST(BrowsersPageStateTest, TheShownSwitchWritesASortedListWithEachKeyOnce)
{
    const struct {
        const char* what;
        const char* hidden;
        const char* key;
        bool shown;
        const char* written;
    } cases[] = {
        {"hiding adds and sorts", "b/1\n\na/2", "c/3", false, "a/2\nb/1\nc/3"},
        {"showing the only hidden key", "a/2", "a/2", true, ""},
        {"hiding a hidden key", "a/2\na/2", "a/2", false, "a/2"},
        {"showing a shown key tidies the text", "\nb\n\na\n", "c", true, "a\nb"},
        {"an app key", "", "com.example.chat", false, "com.example.chat"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PickerLists::withShown(c.hidden, c.key, c.shown), c.written) << c.what;
        EXPECT_EQ(PickerLists::isShown(PickerLists::withShown(c.hidden, c.key, c.shown), c.key), c.shown) << c.what;
    }

    test::FakeDefaults defaults;
    PickerLists::setShown(defaults, "a/1", false);
    PickerLists::setShown(defaults, "0/9", false);
    EXPECT_EQ(defaults.text("pickerHidden"), "0/9\na/1");
    PickerLists::setShown(defaults, "a/1", true);
    PickerLists::setShown(defaults, "0/9", true);
    EXPECT_EQ(defaults.text("pickerHidden"), "");
}

TEST(BrowsersPageStateTest, TheProfileFailureChoiceNamesTheFirstBrowserWithReadableProfiles)
{
    const std::vector<BrowserApp> browsers{{"com.example.chat", "Chat", "", ""},
        {Target::safari().app, "Safari", "", ""}, {firefox, "Firefox", "", ""}, {chrome, "Google Chrome", "", ""}};
    const auto block = Texts::profileFailureBlock(browsers, ProfileFailure::anyway, "Safari");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->browser, "Firefox");
    EXPECT_EQ(block->label, "Open Firefox anyway");
    EXPECT_EQ(block->detail, "Quietest. Firefox opens in whichever profile it used last.");
    const std::vector<Texts::ProfileFailureBlock::Item> items{
        {ProfileFailure::picker, "Ask with the picker", false},
        {ProfileFailure::anyway, "Open Firefox anyway", true},
        {ProfileFailure::fallback, "Use the fallback", false},
    };
    EXPECT_EQ(block->items, items);

    EXPECT_EQ(Texts::profileFailureBlock(browsers, ProfileFailure::fallback, "Chat")->detail,
        "The link goes to Chat, your fallback, as if no rule matched.");
    EXPECT_EQ(Texts::profileFailureBlock(browsers, ProfileFailure::picker, "Safari")->detail,
        "Safest. You see the picker instead of a link landing in the wrong profile, like a work link in your "
        "personal Firefox.");
    EXPECT_FALSE(Texts::profileFailureBlock({browsers[0], browsers[1]}, ProfileFailure::picker, "Safari"))
        << "no browser whose profiles can be read";
}

// A rescan on virtual time, recording the phases it goes through.
struct RescanScene {
    test::FakeClock clock;
    test::FakeScheduler scheduler{&clock};
    int refreshes = 0;
    std::vector<Phase> phases;
    std::unique_ptr<Rescan> rescan = std::make_unique<Rescan>(scheduler, [this] { ++refreshes; });

    RescanScene()
    {
        rescan->setOnChange([this](Phase phase) { phases.push_back(phase); });
    }
};

TEST(BrowsersPageStateTest, ARescanRefreshesAtOnceThenShowsDoneAndComesToRest)
{
    RescanScene scene;
    EXPECT_EQ(scene.rescan->phase(), Phase::idle);
    scene.rescan->press();
    EXPECT_EQ(scene.refreshes, 1) << "the listing runs before any wait";
    EXPECT_EQ(scene.rescan->phase(), Phase::scanning);
    EXPECT_FALSE(scene.rescan->isEnabled());
    scene.rescan->press();
    EXPECT_EQ(scene.refreshes, 1) << "no second press while scanning";

    scene.scheduler.advance(899ms);
    EXPECT_EQ(scene.rescan->phase(), Phase::scanning);
    scene.scheduler.advance(1ms);
    EXPECT_EQ(scene.rescan->phase(), Phase::done);
    EXPECT_TRUE(scene.rescan->isEnabled());
    scene.scheduler.advance(1399ms);
    EXPECT_EQ(scene.rescan->phase(), Phase::done);
    scene.scheduler.advance(1ms);
    EXPECT_EQ(scene.rescan->phase(), Phase::idle);
    EXPECT_EQ(scene.phases, (std::vector<Phase>{Phase::scanning, Phase::done, Phase::idle}));

    EXPECT_EQ(Rescan::label(Phase::idle), (Rescan::Label{"arrow.clockwise", false, "Scan again"}));
    EXPECT_EQ(Rescan::label(Phase::scanning), (Rescan::Label{std::nullopt, false, "Scanning…"}));
    EXPECT_EQ(Rescan::label(Phase::done), (Rescan::Label{"checkmark", true, "Up to date"}));
}

TEST(BrowsersPageStateTest, APressWhileDoneStartsARunThatNoOtherCancels)
{
    RescanScene scene;
    scene.rescan->press(); // first run: done at 0.9 s, idle at 2.3 s
    scene.scheduler.advance(1000ms);
    scene.rescan->press(); // second run: done at 1.9 s, idle at 3.3 s
    EXPECT_EQ(scene.refreshes, 2);
    scene.scheduler.advance(900ms);
    EXPECT_EQ(scene.rescan->phase(), Phase::done);
    scene.scheduler.advance(400ms);
    EXPECT_EQ(scene.rescan->phase(), Phase::idle) << "the first run comes to rest on time";
    scene.scheduler.advance(1000ms);
    EXPECT_EQ(scene.phases,
        (std::vector<Phase>{Phase::scanning, Phase::done, Phase::scanning, Phase::done, Phase::idle, Phase::idle}));
}

TEST(BrowsersPageStateTest, ARunOutlivingItsPageDoesNothing)
{
    RescanScene scene;
    scene.rescan->press();
    scene.rescan.reset();
    scene.scheduler.advance(5s);
    EXPECT_EQ(scene.phases, std::vector<Phase>{Phase::scanning});
}

} // namespace
} // namespace quarn
