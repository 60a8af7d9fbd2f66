// What the General page decides without its widgets: the pause choice and
// its caption, the default-browser row, the captions of notifications, the
// rules file, counting, the history and the detailed log, and what the pause
// and detailed-log choices write.

#include "ui/pages/GeneralPageState.h"

#include "app/AppModel.h"
#include "platform/UserDefaults.h"
#include "ui/RulesPageFixture.h"
#include "ui/pages/LocaleTexts.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

namespace Texts = GeneralPageTexts;
using Authorization = Notifications::Authorization;

// 2026-03-05 09:30 UTC.
const Date morning = dateFromSeconds1970(1772703000);

LocaleTexts usTexts()
{
    return LocaleTexts(*Calendar::named("UTC"), "en_US");
}

TEST(GeneralPageStateTest, ThePauseChoiceAndCaptionFollowTheStoredPause)
{
    const double now = secondsSince1970(morning);
    const struct {
        const char* what;
        Texts::Pause pause;
        int choice;
        std::string caption;
    } cases[] = {
        {"never paused", {false, 0}, 0, "Links go where your rules say"},
        {"a pause that ended just now", {false, now}, 0, "Links go where your rules say"},
        {"a pause that ended earlier", {false, now - 60}, 0, "Links go where your rules say"},
        {"an hour to go", {false, now + 3600}, 1, "Every link opens in Red Browser until 10:30\u202fAM"},
        {"until resumed", {true, 0}, 2, "Every link opens in Red Browser until you resume"},
        {"until resumed beats a time", {true, now + 3600}, 2, "Every link opens in Red Browser until you resume"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Texts::pauseChoice(c.pause, morning), c.choice) << c.what;
        EXPECT_EQ(Texts::pauseCaption(c.pause, morning, "Red Browser", usTexts()), c.caption) << c.what;
    }
    for (int choice = 0; choice < 3; ++choice)
        EXPECT_FALSE(Texts::pauseLabels.at(static_cast<std::size_t>(choice)).empty());
    EXPECT_EQ(Texts::pauseLabels[1], "For 1 hour");
}

TEST(GeneralPageStateTest, EveryPauseChoiceGoesThroughTheModelEvenWhenItChangesNothing)
{
    test::RulesMachine machine;
    AppModel& model = machine.start({});
    UserDefaults& defaults = machine.harness.defaults;
    int changes = 0;
    QObject::connect(&model, &AppModel::changed, [&changes] { ++changes; });

    Texts::choosePause(model, 1);
    const double first = secondsSince1970(machine.harness.clock.now()) + 3600;
    EXPECT_DOUBLE_EQ(defaults.floating("pausedUntil"), first);
    EXPECT_FALSE(defaults.flag("pausedUntilResumed"));
    EXPECT_EQ(Texts::pauseChoice(Texts::Pause::read(defaults), machine.harness.clock.now()), 1);

    // Again, half an hour on: an hour from then.
    machine.harness.clock.advance(std::chrono::minutes(30));
    Texts::choosePause(model, 1);
    EXPECT_DOUBLE_EQ(defaults.floating("pausedUntil"), first + 1800);

    Texts::choosePause(model, 2);
    EXPECT_TRUE(defaults.flag("pausedUntilResumed"));
    EXPECT_EQ(defaults.floating("pausedUntil"), 0);

    Texts::choosePause(model, 0);
    Texts::choosePause(model, 0);
    EXPECT_FALSE(defaults.flag("pausedUntilResumed"));
    EXPECT_EQ(changes, 5) << "resuming while not paused still resumes";
}

TEST(GeneralPageStateTest, TheDefaultBrowserRowOffersMakeDefaultOnlyWhileAnotherAppIsTheDefault)
{
    EXPECT_EQ(Texts::defaultBrowserRow(false, "Debian GNU/Linux"),
        (Texts::DefaultBrowserRow{
            "Links skip Quarn", "Another app is the default browser", "Off", false, std::string("Make Default")}));
    EXPECT_EQ(Texts::defaultBrowserRow(true, "Debian GNU/Linux"),
        (Texts::DefaultBrowserRow{
            "Quarn handles every link", "Debian GNU/Linux sends links here first", "On", true, std::nullopt}));
}

TEST(GeneralPageStateTest, TheNotificationsCaptionSaysWhereProblemsShow)
{
    const std::string onlyWhen = "Only when a link can’t open the way you set it";
    const std::string dotOnly = "Problems show only as a dot on the tray icon";
    const struct {
        NotificationsPref preference;
        Authorization status;
        std::string caption;
    } cases[] = {
        {NotificationsPref::off, Authorization::denied, dotOnly},
        {NotificationsPref::off, Authorization::authorized, dotOnly},
        {NotificationsPref::problems, Authorization::denied, "Off on this desktop, so problems show only as the dot"},
        {NotificationsPref::problems, Authorization::authorized, onlyWhen},
        {NotificationsPref::problems, Authorization::provisional, onlyWhen},
        {NotificationsPref::problems, Authorization::ephemeral, onlyWhen},
        {NotificationsPref::problems, Authorization::notDetermined, onlyWhen},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts::notificationsCaption(c.preference, c.status), c.caption)
            << c.preference.rawValue() << " " << static_cast<int>(c.status);
}

TEST(GeneralPageStateTest, TheRulesFileCountingAndHistoryCaptions)
{
    // The folder as the user would type it: "~" only for the home folder itself.
    const struct {
        const char* folder;
        const char* home;
        const char* shown;
    } folders[] = {
        {"/home/ann/.config/quarn-debug", "/home/ann", "~/.config/quarn-debug"},
        {"/home/ann/.config/quarn", "/home/ann/", "~/.config/quarn"},
        {"/home/anna/.config/quarn", "/home/ann", "/home/anna/.config/quarn"},
        {"/srv/config/quarn", "/home/ann", "/srv/config/quarn"},
        {"/home/ann", "/home/ann", "~"},
        {"/config/quarn", "/", "/config/quarn"},
        {"/config/quarn", "", "/config/quarn"},
    };
    for (const auto& c : folders)
        EXPECT_EQ(Texts::rulesFileCaption(std::nullopt, c.folder, c.home),
            std::string("In ") + c.shown + " · reloads when you edit it")
            << c.folder << " in " << c.home;
    EXPECT_EQ(Texts::rulesFileCaption("rules.json: line 4, Not valid JSON", "/home/ann/.config/quarn", "/home/ann"),
        "rules.json: line 4, Not valid JSON");
    EXPECT_EQ(Texts::moveRulesCaption(std::nullopt), "Export here, Import there");
    EXPECT_EQ(Texts::moveRulesCaption("Fix rules.json before importing"), "Fix rules.json before importing");
    EXPECT_EQ(Texts::countLinksCaption(true), "Rules show how many links each one sent. Kept on this computer only.");
    EXPECT_EQ(Texts::countLinksCaption(false), "Off: no counts, and the flow chart lines are all one width");

    const struct {
        bool counting;
        std::int64_t total;
        std::string caption;
        bool canClear;
    } cases[] = {
        {true, 0, "Nothing counted yet", false},
        {true, 1, "1 link in the last 30 days · older ones drop off", true},
        {true, 1234, "1,234 links in the last 30 days · older ones drop off", true},
        {false, 0, "Nothing is kept while counting is off", false},
        // Counts from before counting went off can still be cleared.
        {false, 57, "Nothing is kept while counting is off", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Texts::historyCaption(c.counting, c.total, usTexts()), c.caption) << c.total;
        EXPECT_EQ(Texts::canClearHistory(c.total), c.canClear) << c.total;
    }
}

TEST(GeneralPageStateTest, TheDetailedLogCaptionAndWhatAChoiceWrites)
{
    const double now = secondsSince1970(morning);
    EXPECT_EQ(Texts::detailedLogLabel(DetailedLog::off), "Off");
    EXPECT_EQ(Texts::detailedLogLabel(DetailedLog::day), "For 24 hours");
    EXPECT_EQ(Texts::detailedLogLabel(DetailedLog::on), "Until I turn it off");
    const struct {
        DetailedLog choice;
        double until;
        std::string caption;
    } cases[] = {
        {DetailedLog::off, now + 100, "Turn on before you reproduce a bug, for every step in the log"},
        {DetailedLog::on, 0, "Every step of each link is logged"},
        {DetailedLog::day, now + 86400, "Every step is logged until Mar 6, 2026, 9:30\u202fAM"},
        {DetailedLog::day, now, "Ended; choose it again for another 24 hours"},
        {DetailedLog::day, 0, "Ended; choose it again for another 24 hours"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts::detailedLogCaption(c.choice, c.until, morning, usTexts()), c.caption) << c.until;

    test::FakeDefaults defaults;
    Texts::chooseDetailedLog(defaults, DetailedLog::day, morning);
    EXPECT_EQ(defaults.text("detailedLog"), "day");
    EXPECT_DOUBLE_EQ(defaults.floating("detailedLogUntil"), now + 86400);
    // Chosen again later: a new day from then.
    Texts::chooseDetailedLog(defaults, DetailedLog::day, morning + std::chrono::hours(30));
    EXPECT_DOUBLE_EQ(defaults.floating("detailedLogUntil"), now + 30 * 3600 + 86400);
    for (const DetailedLog choice : {DetailedLog::on, DetailedLog::off}) {
        Texts::chooseDetailedLog(defaults, DetailedLog::day, morning);
        Texts::chooseDetailedLog(defaults, choice, morning);
        EXPECT_EQ(defaults.text("detailedLog"), std::string(choice.rawValue()));
        EXPECT_EQ(defaults.floating("detailedLogUntil"), 0);
    }
    // An unknown stored text reads as off.
    defaults.set("detailedLog", "sometimes");
    EXPECT_EQ(DetailedLog::read(defaults), DetailedLog::off);
    defaults.set("notifications", "loud");
    EXPECT_EQ(NotificationsPref::read(defaults), NotificationsPref::problems);
}

TEST(GeneralPageStateTest, SupportIsOfferedWithItsAddressAndThereIsNoPrivacyPolicy)
{
    EXPECT_EQ(Texts::supportCaption(), "support@quarn.app · attach a diagnostic report if it’s a bug");
    EXPECT_EQ(Texts::privacyPolicyURL(), std::nullopt);
}

} // namespace
} // namespace quarn
