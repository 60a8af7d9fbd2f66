/*
 * Tests Problem, the model's list of problems and the Notifier that posts them: each problem kind
 * has an id, a settings page, and a title and body built from the model's current apps and rules.
 * The ProblemsTest fixture installs three apps and makes a model from a ModelHarness whose clock,
 * scheduler, defaults, log and notification center the tests drive directly. A post goes through
 * h.notifier, which consults the notifications preference, allows each problem id one post an hour
 * using a notifiedAt record in defaults, removes earlier notifications of the same problem and
 * sends a request whose identifier is the id, "#" and whole seconds. Clicks on delivered
 * notifications return to the notifier, which opens the settings page named in the user info.
 */
#include "app/Problems.h"
#include "support/ModelHarness.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Authorization = Notifications::Authorization;

class ProblemsTest : public ::testing::Test {
protected:
    ProblemsTest()
    {
        // The apps exist before the model is made, so the titles and bodies below can name them.
        h.machine.makeApp({.name = "Safari", .identifier = "com.apple.Safari"});
        h.machine.makeApp({.name = "Firefox", .identifier = "org.mozilla.firefox"});
        h.machine.makeApp({.name = "Google Chrome", .identifier = "com.google.Chrome"});
        model = h.makeModel();
    }

    // Posts against this fixture's model, which supplies the names used in the texts.
    void post(const Problem& problem) { h.notifier.post(problem, *model); }

    std::vector<std::string> postedIDs() const
    {
        std::vector<std::string> ids;
        for (const auto& posted : h.notifications.posted)
            ids.push_back(posted.identifier);
        return ids;
    }

    // The request identifier of a post made now.
    std::string idNow(const std::string& problemID) const
    {
        // The cast truncates, so 1800000000.9 seconds gives "#1800000000".
        return problemID + "#" + std::to_string(static_cast<long long>(secondsSince1970(h.clock.now())));
    }

    test::ModelHarness h;
    // Held by pointer because it must be built in the constructor after the apps are made.
    std::unique_ptr<AppModel> model;
};

TEST_F(ProblemsTest, IdsPagesAndTexts)
{
    // Each row pins one kind's id, page and texts; profileFailed and browserGone ids carry the app
    // identifier after a colon, the other kinds have a fixed id.
    const struct {
        Problem problem;
        const char* id;
        SettingsPage page;
        const char* title;
        const char* body;
    } cases[] = {
        {Problem::profileFailed("com.google.Chrome"), "profileFailed:com.google.Chrome", SettingsPage::browsers,
            "Couldn’t open a Google Chrome profile", "So links opened in Google Chrome’s last used profile."},
        {Problem::browserGone("com.example.gone"), "browserGone:com.example.gone", SettingsPage::browsers,
            "com.example.gone isn’t on this computer", "Its rules’ links open in Safari instead."},
        {Problem::rulesError("Line 3: Expected a value"), "rulesError", SettingsPage::rules, "rules.json has an error",
            "Line 3: Expected a value. Quarn keeps using your last good rules."},
        {Problem::notDefault(), "notDefault", SettingsPage::general, "Quarn isn’t the default browser",
            "Links skip your rules until Quarn is the default again."},
        {Problem::journalUnwritable("No space left on device"), "journalUnwritable", SettingsPage::general,
            "Can’t write the journal",
            "No space left on device. Links still open as your rules say; the journal misses them until it can be "
            "written."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.problem.id(), c.id);
        EXPECT_EQ(c.problem.settingsPage(), c.page) << c.id;
        EXPECT_EQ(c.problem.title(*model), c.title);
        EXPECT_EQ(c.problem.body(*model), c.body);
    }
    // Equal only with the same payload; the id of every rules error is one.
    EXPECT_NE(Problem::rulesError("a"), Problem::rulesError("b"));
    // Different kinds with the same payload are still unequal.
    EXPECT_NE(Problem::profileFailed("a"), Problem::browserGone("a"));
    EXPECT_EQ(Problem::rulesError("a").id(), Problem::rulesError("b").id());
}

// A journal the model cannot write (a real full disk) is a problem once it
// has lasted, shown but not notified: links still open. It goes with the
// first entry written again.
TEST(JournalProblemTest, AJournalThatCannotBeWrittenForAWhileIsAProblemUntilItIsWrittenAgain)
{
    test::ModelHarness h;
    // A small disk mounted over the state folder lets the journal hit a real out-of-space error;
    // where it cannot be mounted the test is skipped.
    test::SmallDisk disk(h.stateFolder(), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const auto model = h.makeModel();
    model->start();
    // Only journal problems are compared, so any other problem the model holds does not affect the
    // checks.
    const auto journalProblems = [&] {
        std::vector<Problem> found;
        for (const auto& problem : model->problems()) {
            if (problem.kind == Problem::Kind::journalUnwritable)
                found.push_back(problem);
        }
        return found;
    };
    // Larger than a page: each one wants room of its own.
    const auto entry = [&] { model->journal().append(LogEntry{.t = h.clock.now(), .text = std::string(5000, 'x')}); };
    // With no free space left, the next append fails with the system's own message.
    disk.fill(0);
    entry();
    ASSERT_EQ(model->journal().failure(), "No space left on device");
    // A second failure just short of journalTroubleShownAfter still shows nothing, and 1 ms more
    // is enough: the delay counts from the first failure, not the latest.
    h.scheduler.advance(AppModel::journalTroubleShownAfter - 1ms);
    entry();
    EXPECT_TRUE(journalProblems().empty()); // a moment's trouble
    h.scheduler.advance(1ms);
    EXPECT_EQ(journalProblems(), std::vector<Problem>{Problem::journalUnwritable("No space left on device")});
    // Shown in the model's problems, yet not posted as a notification.
    EXPECT_TRUE(h.notifications.posted.empty());

    // Once space is given back, the next successful append clears the problem at once.
    disk.give();
    entry();
    EXPECT_TRUE(journalProblems().empty());
    // A short trouble after that shows nothing.
    disk.fill(0);
    entry();
    disk.give();
    entry();
    // A whole delay after a trouble already ended by a successful write still shows nothing: the
    // success ends the trouble for good.
    h.scheduler.advance(AppModel::journalTroubleShownAfter);
    EXPECT_TRUE(journalProblems().empty());
}

TEST_F(ProblemsTest, TheBrowserGoneBodyNamesTheFallbackOfTheMoment)
{
    // Changing the fallback and reloading changes the body, so the text is built when asked, not
    // when the problem is made.
    h.writeRules(R"({"fallback": {"app": "org.mozilla.firefox"}})");
    model->reloadRules();
    EXPECT_EQ(Problem::browserGone("x").body(*model), "Its rules’ links open in Firefox instead.");
}

// An app that has gone is named as it was while it was installed; the
// texts say where its links go instead, and what to do when nowhere.
TEST(ProblemsGoneTest, AGoneAppIsNamedAsItWasAndItsLinksGoWhereTheyCan)
{
    test::ModelHarness h;
    const auto model = h.makeModel();
    // In a bare harness no browser is installed, so a problem about the Target::safari() app takes
    // the no-browser title and body instead of naming a fallback.
    const std::string safari = Target::safari().app;
    EXPECT_EQ(Problem::browserGone(safari).title(*model), "No browser is installed");
    EXPECT_EQ(Problem::browserGone(safari).body(*model),
        "Links don’t open until you install a web browser, and links sent meanwhile aren’t opened later.");
    EXPECT_EQ(Problem::browserGone("com.example.gone").title(*model), "com.example.gone isn’t on this computer")
        << "never seen: no name to give";
    EXPECT_EQ(Problem::browserGone("com.example.gone").body(*model),
        "Its rules’ links don’t open: no web browser is installed either. Install one to open them.");

    // Two browsers are installed and announced, then one is deleted and announced again, so the
    // model saw its name before it went.
    const auto chromium = h.makeBrowser("Chromium Web Browser", "org.chromium.Chromium");
    h.makeBrowser("Firefox ESR", "org.mozilla.firefox");
    emit h.apps.installedAppsChanged();
    std::filesystem::remove_all(chromium);
    emit h.apps.installedAppsChanged();
    const Problem gone = Problem::browserGone("org.chromium.Chromium");
    EXPECT_EQ(gone.title(*model), "Chromium Web Browser isn’t on this computer");
    // The fallback, the system browser, stands for the browser that is left.
    EXPECT_EQ(gone.body(*model), "Its rules’ links open in Firefox ESR instead.");
    // The posted notification carries the same title, built from the remembered name.
    h.notifier.post(gone, *model);
    ASSERT_EQ(h.notifications.posted.size(), 1u);
    EXPECT_EQ(h.notifications.posted[0].content.title, "Chromium Web Browser isn’t on this computer");

    // A fallback that has gone too hands its links on to the system browser.
    h.writeRules(R"({"fallback": {"app": "org.chromium.Chromium"}})");
    model->reloadRules();
    // The body is unchanged: a fallback that is itself the gone app is passed over for the browser
    // that is left.
    EXPECT_EQ(gone.body(*model), "Its rules’ links open in Firefox ESR instead.");
}

TEST_F(ProblemsTest, PostsWithTheProblemsTextsAndPage)
{
    post(Problem::profileFailed("com.google.Chrome"));
    ASSERT_EQ(h.notifications.posted.size(), 1u);
    const auto& posted = h.notifications.posted[0];
    EXPECT_EQ(posted.identifier, idNow("profileFailed:com.google.Chrome"));
    // The user info carries the settings page by name, for the click handler to read back.
    EXPECT_EQ(posted.content,
        (Notifications::Content{"Couldn’t open a Google Chrome profile",
            "So links opened in Google Chrome’s last used profile.", {{"page", "browsers"}}}));
    // notifiedAt maps each problem id to the seconds of its last post; it is kept in defaults, so
    // the hourly limit holds across runs.
    EXPECT_EQ(h.defaults.object("notifiedAt"),
        DefaultsValue(DefaultsValue::Dictionary{
            {"profileFailed:com.google.Chrome", DefaultsValue(secondsSince1970(h.clock.now()))}}));
}

TEST_F(ProblemsTest, AtMostOnceAnHourPerProblemID)
{
    post(Problem::profileFailed("com.google.Chrome"));
    // At 3599 s the repeat is held back, yet a new id posts: a second rules error shares the first
    // one's id and is held, while another app's profile failure goes out, three posts in all.
    h.clock.advance(3599s);
    post(Problem::profileFailed("com.google.Chrome"));
    post(Problem::rulesError("first"));
    post(Problem::rulesError("second")); // the same id as the first
    post(Problem::profileFailed("org.mozilla.firefox"));
    EXPECT_EQ(h.notifications.posted.size(), 3u);
    h.clock.advance(1s); // exactly an hour after the first
    post(Problem::profileFailed("com.google.Chrome"));
    EXPECT_EQ(postedIDs().back(), idNow("profileFailed:com.google.Chrome"));
    EXPECT_EQ(h.notifications.posted.size(), 4u);
}

TEST_F(ProblemsTest, APostReplacesTheEarlierNotificationsOfItsProblemOnly)
{
    // Four notifications are already delivered: two carry the problem's id, bare or followed by
    // "#", and two belong to other ids, one sharing the id only as a prefix.
    h.notifications.add("profileFailed:com.google.Chrome", {}, nullptr);
    h.notifications.add("profileFailed:com.google.Chrome#100", {}, nullptr);
    h.notifications.add("profileFailed:com.google.Chrome.beta#100", {}, nullptr);
    h.notifications.add("notDefault#100", {}, nullptr);
    post(Problem::profileFailed("com.google.Chrome"));
    // Only the exact id, or the id followed by "#", is removed; a longer identifier that merely
    // starts with the same text survives.
    EXPECT_EQ(h.notifications.removed,
        (std::vector<std::string>{"profileFailed:com.google.Chrome", "profileFailed:com.google.Chrome#100"}));
    std::vector<std::string> shown;
    for (const auto& delivered : h.notifications.deliveredNotifications())
        shown.push_back(delivered.identifier);
    EXPECT_EQ(shown,
        (std::vector<std::string>{
            "profileFailed:com.google.Chrome.beta#100", "notDefault#100", idNow("profileFailed:com.google.Chrome")}));
}

TEST_F(ProblemsTest, TheRequestIdentifierDropsTheFraction)
{
    // A time with a fraction shows that the identifier keeps whole seconds only.
    h.clock.setNow(dateFromSeconds1970(1'800'000'000.9));
    post(Problem::notDefault());
    EXPECT_EQ(postedIDs(), std::vector<std::string>{"notDefault#1800000000"});
}

TEST_F(ProblemsTest, OnlyOffSilences)
{
    // Only the exact text "off" silences; another case, other texts, a number and a missing value
    // all post, since the preference falls back to its default.
    const struct {
        std::optional<DefaultsValue> setting;
        bool posts;
    } cases[] = {
        {std::nullopt, true},
        {DefaultsValue("problems"), true},
        {DefaultsValue("Off"), true},
        {DefaultsValue("none"), true},
        {DefaultsValue(0), true},
        {DefaultsValue("off"), false},
    };
    for (const auto& c : cases) {
        // Each row gets its own harness, so one row's notifiedAt cannot hold back the next.
        test::ModelHarness harness;
        if (c.setting)
            harness.defaults.set("notifications", *c.setting);
        const auto other = harness.makeModel();
        harness.notifier.post(Problem::notDefault(), *other);
        EXPECT_EQ(harness.notifications.posted.size(), c.posts ? 1u : 0u);
        // Silenced posts are not noted either, so they go out once turned on.
        EXPECT_EQ(harness.defaults.object("notifiedAt").has_value(), c.posts);
    }
}

TEST_F(ProblemsTest, ADamagedRecordReadsAsEmptyAndIsReplaced)
{
    const double recent = secondsSince1970(h.clock.now()) - 10;
    // A record that is not a dictionary, or a dictionary holding a non-number, is read as empty,
    // so the post goes out and the record is rewritten with the new entry only, even though the
    // second holds a recent time for this very id.
    const DefaultsValue damaged[] = {
        DefaultsValue("notDefault"),
        DefaultsValue(DefaultsValue::Dictionary{{"notDefault", DefaultsValue(recent)}, {"x", DefaultsValue("y")}}),
    };
    for (const auto& record : damaged) {
        test::ModelHarness harness;
        harness.defaults.set("notifiedAt", record);
        const auto other = harness.makeModel();
        harness.notifier.post(Problem::notDefault(), *other);
        EXPECT_EQ(harness.notifications.posted.size(), 1u);
        EXPECT_EQ(harness.defaults.object("notifiedAt"),
            DefaultsValue(
                DefaultsValue::Dictionary{{"notDefault", DefaultsValue(secondsSince1970(harness.clock.now()))}}));
    }
    // A sound record from an earlier run holds the post back; integers are numbers too.
    const auto now = static_cast<std::int64_t>(secondsSince1970(h.clock.now()));
    // Sixty seconds earlier, stored as an integer, is within the hour, so nothing posts.
    h.defaults.set("notifiedAt", DefaultsValue::Dictionary{{"notDefault", DefaultsValue(now - 60)}});
    post(Problem::notDefault());
    EXPECT_TRUE(h.notifications.posted.empty());
}

TEST_F(ProblemsTest, APostTheSystemRefusesIsLoggedAndStillNoted)
{
    // addError makes the next add fail with this text; the notifier logs the refusal at error
    // level under the notifications category.
    h.notifications.addError = "not allowed";
    post(Problem::notDefault());
    EXPECT_EQ(h.log.lines(),
        (std::vector<test::RecordingLog::Line>{
            {LogLevel::error, "notifications", "Notification not posted: not allowed"}}));
    h.notifications.addError.reset();
    post(Problem::notDefault());
    EXPECT_EQ(h.notifications.posted.size(), 1u);
}

TEST_F(ProblemsTest, AClickOpensThePageTheNotificationNames)
{
    std::vector<SettingsPage> opened;
    // The notifier is started so clicks reach it.
    h.notifier.start();
    // An unknown page name (matching is case sensitive, so "Rules" is unknown) and empty user info
    // both open the general page.
    const struct {
        Notifications::UserInfo info;
        SettingsPage page;
    } cases[] = {
        {{{"page", "browsers"}}, SettingsPage::browsers},
        {{{"page", "menuBar"}}, SettingsPage::menuBar},
        {{{"page", "Rules"}}, SettingsPage::general},
        {{}, SettingsPage::general},
    };
    // Nothing happens before there is an action to call.
    h.notifications.add("a", {"t", "b", {{"page", "rules"}}}, nullptr);
    // The click still counts as handled, and nothing is recorded, since onOpen is set only
    // afterwards.
    EXPECT_TRUE(h.notifications.click("a"));
    h.notifier.onOpen = [&](SettingsPage page) { opened.push_back(page); };
    for (const auto& c : cases) {
        h.notifications.add("n", {"t", "b", c.info}, nullptr);
        ASSERT_TRUE(h.notifications.click("n"));
    }
    EXPECT_EQ(opened,
        (std::vector<SettingsPage>{
            SettingsPage::browsers, SettingsPage::menuBar, SettingsPage::general, SettingsPage::general}));
}

TEST_F(ProblemsTest, AClickOnAPostedProblemOpensItsPageThroughTheModel)
{
    model->start();
    // Passing true posts the problem; a click on its identifier goes through the model, which both
    // sets its settings page and shows the settings window on that page.
    model->addProblem(Problem::rulesError("broken"), true);
    ASSERT_TRUE(h.notifications.click(idNow("rulesError")));
    EXPECT_EQ(model->settingsPage(), SettingsPage::rules);
    EXPECT_EQ(h.windows.settings.shown, std::vector<std::optional<SettingsPage>>{SettingsPage::rules});
}

TEST_F(ProblemsTest, StatusAndPermission)
{
    // Starting only reads the current authorization and emits no change.
    h.notifications.authorization = Authorization::notDetermined;
    int changes = 0;
    QObject::connect(&h.notifier, &Notifier::statusChanged, [&] { ++changes; });
    h.notifier.start();
    EXPECT_EQ(h.notifier.status(), Authorization::notDetermined);
    EXPECT_EQ(changes, 0);

    // A refused request turns the status to denied and emits one statusChanged.
    h.notifications.grantOnRequest = false;
    h.notifier.requestPermission();
    EXPECT_EQ(h.notifier.status(), Authorization::denied);
    EXPECT_EQ(changes, 1);

    h.notifications.authorization = Authorization::notDetermined;
    h.notifications.grantOnRequest = true;
    h.notifier.requestPermission();
    EXPECT_EQ(h.notifier.status(), Authorization::authorized);
    // Each outcome is logged, the refusal first and then the grant.
    EXPECT_EQ(h.log.messages(), (std::vector<std::string>{"Notifications not allowed", "Notifications allowed"}));
}

TEST_F(ProblemsTest, OpensTheSystemSettingsForThisProgram)
{
    // Each call opens the notifications settings URL with the program's bundle identifier as id;
    // two calls give two opens.
    h.notifier.openSystemSettings();
    h.notifier.openSystemSettings();
    EXPECT_EQ(h.workspace.settingsOpened,
        std::vector<std::string>(
            2, "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=app.quarn.Quarn"));

    // Without an identifier of its own there is nothing to open.
    test::ModelHarness harness;
    // The platform is handed to the notifier again after removing the bundle identifier, so
    // openSystemSettings has nothing to open.
    harness.mainBundle.identifier.reset();
    harness.notifier.setPlatform(harness.platform);
    harness.notifier.openSystemSettings();
    EXPECT_TRUE(harness.workspace.settingsOpened.empty());
}

} // namespace
} // namespace quarn
