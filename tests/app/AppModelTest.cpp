/*
 * Tests AppModel through a test::ModelHarness that supplies its clock, scheduler, file events,
 * defaults, notifications, windows and machine folders. Each test builds a model with makeModel,
 * usually calls start, then drives harness events and checks the model's rules, problems,
 * browsers, profiles, counts, journal and log. The small helpers flatten the journal, posted
 * notification ids and log messages into plain values for comparison. Fixture tests use the
 * fixture's harness h. Table-driven tests and the pipes test build their own harness, so that
 * stored state such as wasDefault or counts.json never carries over between cases.
 */
#include "app/AppModel.h"
#include "core/FirefoxInstall.h"
#include "core/RulesCoding.h"
#include "platform/linux/files/PlistDefaults.h"
#include "support/CorePrinters.h"
#include "support/DesktopEntries.h"
#include "support/DiskFiles.h"
#include "support/ModelHarness.h"
#include "support/NamedPipe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;

// A rules file whose line 12 is not JSON.
constexpr const char* brokenOnLine12 = R"({
  "version": 1,
  "fallback": {"app": "com.apple.Safari"},
  "cleanLinks": true,
  "rules": [
    {
      "id": "A",
      "from": "*",
      "match": {"kind": "any"},
      "open": {"app": "org.mozilla.firefox"}
    }
    oops
  ]
}
)";

// A valid rules file with exactly one domain rule, R1, naming a browser and a profile. Tests
// compare the model's rules against RulesCoding's decoding of this text rather than a hand-built
// RulesFile.
constexpr const char* oneRule = R"({"version": 1, "fallback": {"app": "org.mozilla.firefox"}, "cleanLinks": false,
  "rules": [{"id": "R1", "from": "*", "match": {"kind": "domains", "values": ["example.com"]},
             "open": {"app": "com.google.Chrome", "profile": "Default"}}]})";

// A browser Local State with two entries in info_cache. With no last_used key, StartsUp shows the
// Default key marked as the default profile, and each name field used as the display name.
constexpr const char* chromeLocalState
    = R"({"profile": {"info_cache": {"Default": {"name": "Personal"}, "Profile 1": {"name": "Work"}}}})";

// Keeps only each entry's text, in journal order, so tests can compare what was journaled without
// its timestamps. A default-constructed Date is passed as the start.
std::vector<std::string> journalTexts(const AppModel& model)
{
    std::vector<std::string> texts;
    for (const auto& entry : model.journal().entries(Date{}))
        texts.push_back(entry.text);
    return texts;
}

// Identifiers of posted notifications in posting order. They have the form kind#seconds, matching
// what the fixture's seconds() builds.
std::vector<std::string> postedIDs(const test::FakeNotifications& notifications)
{
    std::vector<std::string> ids;
    for (const auto& posted : notifications.posted)
        ids.push_back(posted.identifier);
    return ids;
}

// True when any recorded message equals message exactly. Order and the other messages are ignored.
bool logged(const test::RecordingLog& log, const std::string& message)
{
    const auto messages = log.messages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

class AppModelTest : public ::testing::Test {
protected:
    // The harness clock as whole seconds since 1970, truncated by the cast. Notification
    // identifiers end in this number, so it must be read while the clock still shows the posting
    // time.
    std::string seconds() const { return std::to_string(static_cast<long long>(secondsSince1970(h.clock.now()))); }

    // One harness per test; tests needing several starting states make extra ModelHarness objects
    // instead.
    test::ModelHarness h;
};

// Construction alone must leave every value at its initial state and touch no disk: the config and
// state folders do not exist until start. The store, counts and journal paths are still fixed up
// front from the machine's config and state homes.
TEST_F(AppModelTest, MadeWithItsInitialStateAndNoFileRead)
{
    // Set before makeModel, so opensAtLogin reflects the login item without any start.
    h.loginItem.enabled = true;
    const auto model = h.makeModel();
    EXPECT_EQ(model->rules(), RulesFile{});
    EXPECT_EQ(model->rules().fallback, Target::safari());
    EXPECT_FALSE(model->rulesError());
    EXPECT_FALSE(model->isDefault());
    EXPECT_EQ(model->linksToday(), 0);
    EXPECT_TRUE(model->profiles().empty());
    EXPECT_TRUE(model->browsers().empty());
    EXPECT_TRUE(model->opensAtLogin());
    EXPECT_EQ(model->settingsPage(), SettingsPage::rules);
    EXPECT_FALSE(model->focusRuleID());
    EXPECT_TRUE(model->problems().empty());
    EXPECT_TRUE(model->recentLinks().empty());
    EXPECT_EQ(model->counts(), LinkCounts{});
    EXPECT_FALSE(model->pendingImport());
    EXPECT_FALSE(fs::exists(h.configFolder()));
    EXPECT_FALSE(fs::exists(h.stateFolder()));
    EXPECT_EQ(h.fileEvents.openedCount(h.configFolder()), 0);
    EXPECT_EQ(model->store().url(), h.machine.configHome() / "quarn/rules.json");
    EXPECT_EQ(model->countsURL(), h.machine.stateHome() / "quarn/counts.json");
    EXPECT_EQ(model->journal().url(), h.machine.stateHome() / "quarn/quarn-log.jsonl");
}

TEST_F(AppModelTest, StartsUp)
{
    // The program was the default browser at the last check and is not now.
    h.defaults.set("wasDefault", true);
    // Names chosen so that natural order differs from byte order: "Browser 9" must precede
    // "Browser 10", and lowercase "alpha" must come first.
    h.makeBrowser("Zeta Browser", "com.example.zeta");
    h.makeBrowser("Browser 10", "com.example.b10");
    h.makeBrowser("Browser 9", "com.example.b9");
    h.makeBrowser("alpha", "com.example.alpha");
    // Made directly with a short version, so the test can check every BrowserApp field, version
    // included.
    h.machine.makeApp({.name = "Google Chrome",
        .identifier = "com.google.Chrome",
        .shortVersion = "120.0",
        .schemes = {"http", "https"}});
    // A second copy of a browser: the first listed wins.
    h.makeBrowser("Zeta Copy", "com.example.zeta", h.machine.homeApplications());
    // An app with no URL schemes is not a browser and must not be listed.
    h.machine.makeApp({.name = "Notes", .identifier = "com.example.notes"});
    h.writeInAppSupport("Google/Chrome/Local State", chromeLocalState);
    // Counts from an earlier day must be loaded unchanged at start.
    const LinkCounts counts{.days = {{"2025-12-31", {{"R1", 4}, {"fallback", 2}}}}};
    h.writeInState("counts.json", counts.encode());

    const auto model = h.makeModel();
    model->start();

    // start makes this model AppModel::current. That becomes nullptr again once the model is
    // destroyed (see ObserversDoNothingForAModelThatIsGone).
    EXPECT_EQ(AppModel::current(), model.get());
    // Rules: the first start writes the default file and watches it and its folder.
    EXPECT_EQ(model->rules(), RulesFile{});
    EXPECT_TRUE(fs::exists(h.rulesPath()));
    EXPECT_EQ(h.fileEvents.watchCount(h.configFolder()), 1);
    EXPECT_EQ(h.fileEvents.watchCount(h.rulesPath()), 1);
    // The default browser check: lost since last time, so raised and posted.
    EXPECT_FALSE(model->isDefault());
    EXPECT_EQ(h.defaults.object("wasDefault"), DefaultsValue(false));
    EXPECT_EQ(model->problems(), std::vector<Problem>{Problem::notDefault()});
    // Exactly one notification, identified by the notDefault kind and the second it was posted.
    EXPECT_EQ(postedIDs(h.notifications), std::vector<std::string>{"notDefault#" + seconds()});
    // Browsers: never this program, each once, by name as people sort.
    std::vector<std::string> names;
    for (const auto& browser : model->browsers())
        names.push_back(browser.name);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Browser 9", "Browser 10", "Google Chrome", "Zeta Browser"}));
    // Index 3 of the sorted list is the app made above. Its path is the bundle in the machine's
    // Applications folder, and its version comes from shortVersion.
    EXPECT_EQ(model->browsers()[3],
        (BrowserApp{
            "com.google.Chrome", "Google Chrome", (h.machine.applications() / "Google Chrome.app").string(), "120.0"}));
    EXPECT_EQ(model->profiles(),
        (ProfilesByBrowser{{"com.google.Chrome", {{"Default", "Personal", true}, {"Profile 1", "Work", false}}}}));
    EXPECT_EQ(model->counts(), counts);
    // Exactly these two lines, in this order: the rules are loaded before the profiles are
    // counted.
    EXPECT_EQ(h.log.messages(), (std::vector<std::string>{"Rules loaded: 0", "Profiles for 1 browsers"}));
    // The notifier was started: it knows the status and hears clicks.
    EXPECT_EQ(h.notifier.status(), Notifications::Authorization::authorized);
    // Clicking the notDefault notification shows settings on the general page and records that
    // page on the model.
    ASSERT_TRUE(h.notifications.click("notDefault#" + seconds()));
    EXPECT_EQ(h.windows.settings.shown, std::vector<std::optional<SettingsPage>>{SettingsPage::general});
    EXPECT_EQ(model->settingsPage(), SettingsPage::general);
}

// Each observed system event must trigger a fresh default check. The harness flips the answer
// before every event, so a stale value would fail the check.
TEST_F(AppModelTest, FollowsWakeUpsApplicationSwitchesAndDefaultChanges)
{
    const auto model = h.makeModel();
    model->start();
    ASSERT_FALSE(model->isDefault());

    // Another application comes to the front: the default is checked again.
    h.setDefaultBrowser(true);
    h.systemEvents.activateOther();
    EXPECT_TRUE(model->isDefault());
    EXPECT_TRUE(model->problems().empty());

    // The machine wakes: checked again, and the profiles read again.
    h.setDefaultBrowser(false);
    // No installedAppsChanged is emitted here, so only the wake can account for the profile found
    // below.
    h.makeBrowser("Google Chrome", "com.google.Chrome");
    h.writeInAppSupport("Google/Chrome/Local State", chromeLocalState);
    h.systemEvents.wake();
    EXPECT_FALSE(model->isDefault());
    EXPECT_EQ(model->profiles().size(), 1u);
    // The lost default is told: it was the default at the check before.
    EXPECT_EQ(h.notifications.posted.size(), 1u);

    // The program becomes active: checked again, and the notification status asked.
    h.setDefaultBrowser(true);
    // The authorization changes without the notifier being told; becoming active must ask again.
    h.notifications.authorization = Notifications::Authorization::denied;
    h.systemEvents.becomeActive();
    EXPECT_TRUE(model->isDefault());
    EXPECT_EQ(h.notifier.status(), Notifications::Authorization::denied);

    // The files deciding the default change: checked again.
    h.setDefaultBrowser(false);
    // Simulates a change to the files that decide the default browser.
    h.systemEvents.changeDefaults();
    EXPECT_FALSE(model->isDefault());
    EXPECT_EQ(model->problems(), std::vector<Problem>{Problem::notDefault()});
}

// installedAppsChanged is the only trigger in this test. Browsers and profiles are both rebuilt
// from disk on each signal, and both are empty once the bundle is removed.
TEST_F(AppModelTest, FollowsBrowsersInstalledAndRemoved)
{
    const auto model = h.makeModel();
    model->start();
    ASSERT_TRUE(model->browsers().empty());

    const auto chrome = h.makeBrowser("Google Chrome", "com.google.Chrome");
    h.writeInAppSupport("Google/Chrome/Local State", chromeLocalState);
    emit h.apps.installedAppsChanged();
    ASSERT_EQ(model->browsers().size(), 1u);
    EXPECT_EQ(model->browsers()[0].id, "com.google.Chrome");
    EXPECT_EQ(model->profiles().size(), 1u);

    std::filesystem::remove_all(chrome);
    emit h.apps.installedAppsChanged();
    EXPECT_TRUE(model->browsers().empty());
    EXPECT_TRUE(model->profiles().empty());
}

TEST_F(AppModelTest, BrowsersInstalledOnTheDesktopShowWithTheirProfiles)
{
    const test::DesktopEntries desktop(h.machine);
    // The real LinuxApps over the harness's file events, so discovery goes through desktop
    // entries.
    LinuxApps apps(&h.fileEvents, "app.quarn.Quarn");
    // Must be set before makeModel so that the model uses this apps source.
    h.platform.apps = &apps;
    const auto model = h.makeModel();
    model->start();
    ASSERT_TRUE(model->browsers().empty());

    // The package puts its entry in place: the folder it goes to tells.
    const auto entry = desktop.install("chromium.desktop", h.machine.dataDir());
    h.writeInAppSupport("Chromium/Local State", chromeLocalState);
    // A written event on the data folder is what makes LinuxApps look again. The id and name
    // checked below come from the entry's contents, not from its file name.
    h.fileEvents.fire(h.machine.dataDir(), FileEvents::written);
    ASSERT_EQ(model->browsers().size(), 1u);
    EXPECT_EQ(model->browsers()[0].id, "org.chromium.Chromium");
    EXPECT_EQ(model->browsers()[0].name, "Chromium-Webbrowser");
    EXPECT_EQ(model->profiles().count("org.chromium.Chromium"), 1u);

    std::filesystem::remove(entry);
    // Removal is signalled on the entry's own parent folder; both lists are empty again
    // afterwards.
    h.fileEvents.fire(entry.parent_path(), FileEvents::written);
    EXPECT_TRUE(model->browsers().empty());
    EXPECT_TRUE(model->profiles().empty());
}

// Once the model is destroyed, observers still registered with the harness must not touch it.
TEST_F(AppModelTest, ObserversDoNothingForAModelThatIsGone)
{
    auto model = h.makeModel();
    model->start();
    model.reset();
    EXPECT_EQ(AppModel::current(), nullptr);
    h.setDefaultBrowser(true);
    h.systemEvents.wake();
    h.systemEvents.activateOther();
    emit h.apps.installedAppsChanged();
    // Activation still refreshes the notification status.
    h.notifications.authorization = Notifications::Authorization::denied;
    h.systemEvents.becomeActive();
    EXPECT_EQ(h.notifier.status(), Notifications::Authorization::denied);
    // Still false: no default check ran after the model was gone, although setDefaultBrowser(true)
    // came before the events.
    EXPECT_EQ(h.defaults.object("wasDefault"), DefaultsValue(false));
}

TEST_F(AppModelTest, ARulesFileErrorKeepsTheLastGoodRules)
{
    // The expected message comes from RulesCoding itself, so the test fixes only the line number
    // and the prefixes the model adds.
    const auto error = RulesCoding::decode(brokenOnLine12).error();
    ASSERT_EQ(error.line, 12);
    h.writeRules(brokenOnLine12);
    const auto model = h.makeModel();
    model->start();

    // At the first load the last good rules are the initial ones.
    EXPECT_EQ(model->rules(), RulesFile{});
    EXPECT_EQ(model->rulesError(), "rules.json: line 12, " + error.message);
    const Problem problem = Problem::rulesError("Line 12: " + error.message);
    // The rules error comes before notDefault because the rules load first during start.
    EXPECT_EQ(model->problems(), (std::vector<Problem>{problem, Problem::notDefault()}));
    EXPECT_EQ(journalTexts(*model), (std::vector<std::string>{"Problem: rulesError", "Problem: notDefault"}));
    EXPECT_TRUE(logged(h.log, "Rules not loaded: rules.json: line 12, " + error.message));
    // Only the rules error is posted. With no stored wasDefault, the first default check holds
    // notDefault but posts nothing (see TheDefaultBrowserCheck).
    ASSERT_EQ(h.notifications.posted.size(), 1u);
    EXPECT_EQ(h.notifications.posted[0].identifier, "rulesError#" + seconds());
    EXPECT_EQ(h.notifications.posted[0].content.body,
        "Line 12: " + error.message + ". Quarn keeps using your last good rules.");

    // Fixed by hand: the store's watch reloads it 0.2 s after the change.
    h.writeRules(oneRule);
    h.fileEvents.fire(h.rulesPath(), FileEvents::written);
    // The written event alone does not reload the rules; the reload runs once the scheduler passes
    // 200 ms.
    h.scheduler.advance(200ms);
    EXPECT_EQ(model->rules(), *RulesCoding::decode(oneRule));
    EXPECT_FALSE(model->rulesError());
    // A successful load clears the rules problem and leaves notDefault in place.
    EXPECT_EQ(model->problems(), std::vector<Problem>{Problem::notDefault()});
    EXPECT_TRUE(logged(h.log, "Rules loaded: 1"));

    // Broken again: the good rules stay in use.
    h.writeRules("{\"rules\": 3}");
    model->reloadRules();
    EXPECT_EQ(model->rules(), *RulesCoding::decode(oneRule));
    ASSERT_TRUE(model->rulesError());
    EXPECT_FALSE(model->rulesError()->starts_with("rules.json: line"));
}

TEST_F(AppModelTest, EachDistinctRulesErrorIsHeldAndJournaledOnce)
{
    // The program is the default here, so notDefault is never held and only rules problems are
    // counted.
    h.setDefaultBrowser(true);
    const auto model = h.makeModel();
    model->start();
    // Drops anything posted at start, so the counts below reflect the reloads alone.
    h.notifications.posted.clear();

    const auto reload = [&](const char* text) {
        h.writeRules(text);
        model->reloadRules();
    };
    reload("{\"rules\": 3}");
    reload("{\"rules\": 3}");
    reload("{\"fallback\": 3}");
    // Two problems: the repeated error is held once, and the different error is added as a second
    // one.
    EXPECT_EQ(model->problems().size(), 2u);
    EXPECT_EQ(journalTexts(*model), (std::vector<std::string>{"Problem: rulesError", "Problem: rulesError"}));
    // All rules errors share one id, so one notification in the hour.
    EXPECT_EQ(h.notifications.posted.size(), 1u);

    // A good file clears every held rules problem at once.
    reload(oneRule);
    EXPECT_TRUE(model->problems().empty());
}

TEST_F(AppModelTest, AnUnreadableRulesFileHasNoLine)
{
    // A folder at the rules path makes reading fail, which gives the file-level message with no
    // line. back() is the rules error because it was added after the notDefault from start.
    const auto model = h.makeModel();
    model->start();
    fs::remove(h.rulesPath());
    fs::create_directory(h.rulesPath()); // a folder where the file should be
    model->reloadRules();
    EXPECT_EQ(model->rulesError(), "rules.json: Can’t read the file; keeping the last rules");
    EXPECT_EQ(model->problems().back(), Problem::rulesError("Can’t read the file; keeping the last rules"));
}

TEST_F(AppModelTest, TheDefaultBrowserCheck)
{
    // wasDefault is the stored value (nullopt when never stored). isDefault is what the system
    // reports. held says whether notDefault is held, and posted whether it was notified.
    const struct {
        std::optional<bool> wasDefault;
        bool isDefault;
        bool held;
        bool posted;
    } cases[] = {
        {std::nullopt, false, true, false}, // first start ever: held, not told
        {false, false, true, false},
        {true, false, true, true}, // just lost the role
        {true, true, false, false},
        {std::nullopt, true, false, false},
    };
    for (const auto& c : cases) {
        // A fresh harness per case, so the stored wasDefault and any posted notifications never
        // carry over.
        test::ModelHarness harness;
        if (c.wasDefault)
            harness.defaults.set("wasDefault", *c.wasDefault);
        harness.setDefaultBrowser(c.isDefault);
        const auto model = harness.makeModel();
        // Called without start. Either way it stores the current answer as wasDefault.
        model->checkDefault();
        EXPECT_EQ(model->isDefault(), c.isDefault);
        EXPECT_EQ(harness.defaults.object("wasDefault"), DefaultsValue(c.isDefault));
        EXPECT_EQ(!model->problems().empty(), c.held);
        EXPECT_EQ(harness.notifications.posted.size(), c.posted ? 1u : 0u);

        // The next check finds it as it was: nothing new is told.
        harness.clock.advance(2h);
        model->checkDefault();
        EXPECT_EQ(harness.notifications.posted.size(), c.posted ? 1u : 0u);
        EXPECT_EQ(model->problems().size(), c.held ? 1u : 0u);
    }
}

TEST_F(AppModelTest, BrowserAppReadsTheBundle)
{
    const auto model = h.makeModel();
    const auto own = std::optional<std::string>(test::ModelHarness::bundleID);
    // With its own id given, the program's own bundle is not a browser.
    EXPECT_EQ(model->browserApp(h.quarnBundle.string(), own), std::nullopt);
    // Without knowing its own identifier the program is listed like any app.
    EXPECT_TRUE(model->browserApp(h.quarnBundle.string(), std::nullopt));

    const auto anonymous = h.machine.makeApp({.name = "Anonymous", .schemes = {"https"}});
    // A bundle with no identifier, and a path with nothing at it, both give nullopt.
    EXPECT_EQ(model->browserApp(anonymous.string(), own), std::nullopt);
    EXPECT_EQ(model->browserApp((h.machine.applications() / "Missing.app").string(), own), std::nullopt);

    // ".app" is removed wherever it occurs in the display name, so "My.app Browser.app" becomes
    // "My Browser". With no shortVersion, the version is empty.
    const auto odd = h.machine.makeApp(
        {.name = "Odd", .identifier = "com.example.odd", .displayName = "My.app Browser.app", .schemes = {"https"}});
    EXPECT_EQ(model->browserApp(odd.string(), own), (BrowserApp{"com.example.odd", "My Browser", odd.string(), ""}));
}

TEST_F(AppModelTest, RefreshingBrowsersClearsTheProblemsOfThoseThatAreBack)
{
    const auto model = h.makeModel();
    // browserGone is added for one id that will be installed and one that will not; profileFailed
    // is added for the installed id.
    model->addProblem(Problem::browserGone("com.example.back"), false);
    model->addProblem(Problem::browserGone("com.example.gone"), false);
    model->addProblem(Problem::profileFailed("com.example.back"), false);
    h.makeBrowser("Back", "com.example.back");
    // Only browserGone for an installed id is cleared. profileFailed for that same id stays, and
    // the remaining problems keep their order.
    model->refreshBrowsers();
    EXPECT_EQ(model->problems(),
        (std::vector<Problem>{Problem::browserGone("com.example.gone"), Problem::profileFailed("com.example.back")}));
}

TEST_F(AppModelTest, ProfilesOfBrowsersSharingAStoreAreReadOnce)
{
    h.makeBrowser("Firefox", "org.mozilla.firefox");
    h.makeBrowser("Firefox Nightly", "org.mozilla.nightly");
    // A browser whose profile store is missing, then one whose store is not JSON: neither gets an
    // entry in profiles().
    h.makeBrowser("Brave", "com.brave.Browser"); // its store is missing
    h.makeBrowser("Google Chrome", "com.google.Chrome");
    h.writeInAppSupport("Google/Chrome/Local State", "not json"); // unreadable store
    h.writeInAppSupport("Firefox/profiles.ini", "[Profile0]\nName=default-release\nPath=x\nDefault=1\n");
    const auto model = h.makeModel();
    model->refreshProfiles();
    // With no Install section, the profile with Default=1 is marked default, and its Name serves
    // as both the id and the display name.
    const std::vector<BrowserProfile> firefox{{"default-release", "default-release", true}};
    EXPECT_EQ(
        model->profiles(), (ProfilesByBrowser{{"org.mozilla.firefox", firefox}, {"org.mozilla.nightly", firefox}}));
    // The log counts only the browsers that got profiles: two of the four.
    EXPECT_TRUE(logged(h.log, "Profiles for 2 browsers"));
}

// Two installations of the Firefox family share one store, each with its
// own section named after the folder its program lies in.
TEST_F(AppModelTest, FirefoxInstallationsEachOpenTheirOwnDefault)
{
    // Computes each installation's Install key as FirefoxInstall does, from the canonical path of
    // the bundle's Contents/MacOS folder. That way the sections written below match the model's
    // lookups.
    const auto keyOf = [](const std::filesystem::path& bundle) {
        return FirefoxInstall::key(std::filesystem::canonical(bundle / "Contents/MacOS").string()).value();
    };
    const auto firefox = keyOf(h.makeBrowser("Firefox", "org.mozilla.firefox"));
    const auto nightly = keyOf(h.makeBrowser("Firefox Nightly", "org.mozilla.nightly"));
    h.makeBrowser("Firefox Developer Edition", "org.mozilla.firefoxdeveloperedition");
    // Each Install section sends one installation to its own default by Path: nightly to n, the
    // first installation to w. The third installation has no section, so it lists only
    // default-release, not marked default.
    h.writeInAppSupport("Firefox/profiles.ini",
        "[Profile0]\nName=default-release\nPath=r\nDefault=1\n[Profile1]\nName=nightly\nPath=n\n"
        "[Profile2]\nName=work\nPath=w\n[Install"
            + nightly + "]\nDefault=n\nLocked=1\n[Install" + firefox + "]\nDefault=w\nLocked=1\n");
    const auto model = h.makeModel();
    model->refreshProfiles();
    EXPECT_EQ(model->profiles(),
        (ProfilesByBrowser{
            {"org.mozilla.firefox", {{"default-release", "default-release", false}, {"work", "work", true}}},
            {"org.mozilla.firefoxdeveloperedition", {{"default-release", "default-release", false}}},
            {"org.mozilla.nightly", {{"default-release", "default-release", false}, {"nightly", "nightly", true}}},
        }));
}

TEST_F(AppModelTest, ProfilesAreReadWhereLinuxBrowsersKeepThem)
{
    h.makeBrowser("Chromium", "org.chromium.Chromium");
    // A store in the app-support place that must lose to the one under XDG_CONFIG_HOME.
    h.writeInAppSupport("Chromium/Local State", R"({"profile": {"info_cache": {"Default": {"name": "Old"}}}})");
    test::TempDir config;
    // Set before makeModel, so the profile read looks in this config home.
    h.machine.setEnv("XDG_CONFIG_HOME", config.path().string());
    config.write("chromium/Local State",
        R"({"profile": {"last_used": "Profile 1", "info_cache": {"Profile 1": {"name": "Work"}}}})");
    const auto model = h.makeModel();
    model->refreshProfiles();
    // Only the config-home store is read, and its last_used key marks "Profile 1" as default.
    EXPECT_EQ(model->profiles(), (ProfilesByBrowser{{"org.chromium.Chromium", {{"Profile 1", "Work", true}}}}));
}

TEST_F(AppModelTest, ItsOwnFilesAndFoldersAreForTheUserAlone)
{
    const test::UsualFileModeMask mask;
    const auto model = h.makeModel();
    model->start(); // the first start writes rules.json
    // One handled link gives the counts something to save. The 2 s advance lets counts.json be
    // written.
    model->handle(Url::parse("https://example.com/").value(), Source::unknown());
    h.scheduler.advance(2s); // counts.json
    // The preferences path comes from the bundle id through ProgramFolders; setting one value
    // creates the file.
    const fs::path preferencesFile = PlistDefaults::filePath(ProgramFolders::of(test::ModelHarness::bundleID));
    PlistDefaults(preferencesFile).set("accent", "Pink");

    const fs::path files[]
        = {h.rulesPath(), h.stateFolder() / "counts.json", h.stateFolder() / "quarn-log.jsonl", preferencesFile};
    for (const auto& file : files)
        EXPECT_EQ(test::modeOf(file), fs::perms::owner_read | fs::perms::owner_write) << file;
    // Preferences live in the same config folder as rules.json.
    EXPECT_EQ(preferencesFile.parent_path(), h.configFolder());
    // The state home is made by the program where the machine has none yet.
    for (const auto& folder : {h.configFolder(), h.stateFolder(), h.machine.stateHome()})
        EXPECT_EQ(test::modeOf(folder), fs::perms::owner_all) << folder;
    // Nothing is created under a Library folder in the home directory.
    EXPECT_FALSE(fs::exists(h.machine.home() / "Library"));

    // Left open to others by an earlier run: the program's folders are
    // closed at the next start, and each file at its next save.
    test::ModelHarness again;
    // A second harness, seeded with the files a previous run would have left.
    again.writeRules(R"({"version": 1, "fallback": {"app": "com.apple.Safari"}, "cleanLinks": true, "rules": []})");
    again.writeInConfig(PlistDefaults::fileName, "");
    again.writeInState("counts.json", "{}");
    // The config home itself is opened to 0755 as well, to show that start leaves it alone.
    const fs::path shared = again.machine.configHome();
    for (const auto& path : {again.configFolder(), again.stateFolder(), shared})
        fs::permissions(path, fs::perms(0755), fs::perm_options::replace);
    const fs::path againPreferences = again.configFolder() / PlistDefaults::fileName;
    for (const auto& path : {again.rulesPath(), againPreferences})
        fs::permissions(path, fs::perms(0644), fs::perm_options::replace);
    const auto started = again.makeModel();
    started->start();
    EXPECT_EQ(test::modeOf(again.configFolder()), fs::perms::owner_all);
    EXPECT_EQ(test::modeOf(again.stateFolder()), fs::perms::owner_all);
    // setCleanLinks saves rules.json, and that save is what narrows its mode to 0600.
    started->setCleanLinks(false);
    // The preferences file is likewise narrowed by its own save.
    PlistDefaults(againPreferences).set("accent", "Pink");
    EXPECT_EQ(test::modeOf(again.rulesPath()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::modeOf(againPreferences), fs::perms::owner_read | fs::perms::owner_write);
    // The configuration home is every program's: it stays as it was.
    EXPECT_EQ(test::modeOf(shared), fs::perms(0755));
}

TEST_F(AppModelTest, CountsThatCannotBeReadStartEmpty)
{
    // Each text is unreadable as counts: empty, cut short, the wrong top-level type, and a days
    // field of the wrong type. The model starts with empty counts, and reading the file back shows
    // it was left as it was.
    for (const char* content : {"", "{", "[1]", "{\"days\": 3}"}) {
        test::ModelHarness harness;
        harness.writeInState("counts.json", content);
        const auto model = harness.makeModel();
        model->start();
        EXPECT_EQ(model->counts(), LinkCounts{}) << content;
        std::ifstream in(model->countsURL());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    }
}

// Named pipes in the places of rules.json, the counts and the journal, as
// a stray program may leave them: opening one would wait for its other end,
// and the start with it, for good. Each is refused at once, the log naming
// it, and a link is routed by the rules there are (none: the fallback).
TEST(AppModelPipesTest, NamedPipesInThePlacesOfItsFilesHoldUpNoLink)
{
    // A plain TEST, so it makes its own harness.
    test::ModelHarness h;
    h.setDefaultBrowser(true);
    // The fallback browser is installed; its bundle path is what the workspace must receive.
    const std::string fallback = h.makeBrowser("Safari", "com.apple.Safari").string();
    // Both folders are made first so that pipes can be created at the file paths.
    fs::create_directories(h.configFolder());
    fs::create_directories(h.stateFolder());
    const test::NamedPipe pipes[] = {
        test::NamedPipe(h.rulesPath()),
        test::NamedPipe(h.stateFolder() / "counts.json"),
        test::NamedPipe(h.stateFolder() / "quarn-log.jsonl"),
    };
    const auto model = h.makeModel();
    model->start();
    // Handling a link after start shows that neither the start nor the link waited on a pipe.
    model->handle(*Url::parse("https://example.com/a"), Source::unknown());

    EXPECT_EQ(h.workspace.opens, (std::vector<test::FakeWorkspace::Open>{{"https://example.com/a", fallback, true}}));
    EXPECT_EQ(model->rulesError(), "rules.json: Can’t read the file; keeping the last rules");
    const auto lines = h.log.lines();
    for (const auto& pipe : pipes) {
        // Each pipe must appear in an error line under the files category, with its path as
        // ProgramFolders shows it relative to home.
        const test::RecordingLog::Line said{LogLevel::error, "files",
            "Left " + ProgramFolders::shown(pipe.path(), ProgramFolders::home())
                + " alone: it is a named pipe, not a regular file"};
        EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << said.message;
        // The pipe is left in place, and nothing was written into it.
        EXPECT_TRUE(pipe.isThere()) << pipe.path();
        EXPECT_EQ(pipe.bytesWritten(), 0u) << pipe.path();
    }
}

TEST_F(AppModelTest, ProblemsAreHeldOnceAndClearedBySelector)
{
    fs::create_directories(h.stateFolder()); // the journal's folder
    const auto model = h.makeModel();
    int announcements = 0;
    int changes = 0;
    // Both signals are counted: problemsChanged for announcements, changed for any change to the
    // model.
    QObject::connect(model.get(), &AppModel::problemsChanged, [&] { ++announcements; });
    QObject::connect(model.get(), &AppModel::changed, [&] { ++changes; });
    const std::vector<Problem> all{Problem::profileFailed("a"), Problem::profileFailed("b"), Problem::browserGone("a"),
        Problem::rulesError("x"), Problem::rulesError("y"), Problem::notDefault()};
    // Each problem is added twice. The second add of an equal problem changes nothing and is not
    // journaled again.
    for (const auto& problem : all) {
        model->addProblem(problem, false);
        model->addProblem(problem, false);
    }
    EXPECT_EQ(model->problems(), all);
    EXPECT_EQ(journalTexts(*model).size(), all.size());
    // Six announcements, one per distinct problem.
    EXPECT_EQ(announcements, 6);
    EXPECT_TRUE(h.notifications.posted.empty());

    model->clearProblems(ProblemSelector::rulesErrors());
    // One announcement per call, even though rulesErrors removes two problems at once: 6 + 2 = 8.
    model->clearProblems(ProblemSelector::profileFailures());
    EXPECT_EQ(model->problems(), (std::vector<Problem>{Problem::browserGone("a"), Problem::notDefault()}));
    EXPECT_EQ(announcements, 8);

    // Clearing what is not there changes nothing and announces nothing (a
    // reload and every opened link clear their problems).
    const auto browserGoneA
        = ProblemSelector::matching([](const Problem& p) { return p == Problem::browserGone("a"); });
    // Reset so that changes counts only what the clears below cause.
    changes = 0;
    model->clearProblems(ProblemSelector::rulesErrors());
    model->clearProblems(ProblemSelector::matching([](const Problem&) { return false; }));
    model->clearProblems(ProblemSelector::browsersBack()); // "a" is not installed
    EXPECT_EQ(announcements, 8);
    EXPECT_EQ(changes, 0);

    model->clearProblems(browserGoneA);
    model->clearProblems(ProblemSelector::notDefault());
    EXPECT_TRUE(model->problems().empty());
    // Two more clears that removed something: 8 + 2 = 10.
    EXPECT_EQ(announcements, 10);
    for (const auto& selector : {ProblemSelector::rulesErrors(), ProblemSelector::notDefault(),
             ProblemSelector::browsersBack(), ProblemSelector::profileFailures(), browserGoneA})
        model->clearProblems(selector);
    EXPECT_EQ(announcements, 10);
    // Only the two clears that removed something (browserGoneA and notDefault) raised changed.
    EXPECT_EQ(changes, 2);
}

TEST_F(AppModelTest, IdleOnlyWithoutPickerWhileInTheBackground)
{
    const auto model = h.makeModel();
    // Idle requires both that no picker is visible and that the program is not active.
    EXPECT_TRUE(model->isIdle());
    h.windows.picker.visible = true;
    EXPECT_FALSE(model->isIdle());
    h.windows.picker.visible = false;
    h.systemEvents.active = true;
    EXPECT_FALSE(model->isIdle());
}

} // namespace
} // namespace quarn
