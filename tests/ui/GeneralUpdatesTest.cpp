// The General page's Updates section: its texts and action for every state
// of the updater, and the section itself following an updater driven
// through a fake network, its switch and its three buttons.

#include "ui/pages/UpdatesSection.h"

#include "app/AppModel.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/GeneralPageFixture.h"
#include "ui/pages/LocaleTexts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNSwitch.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using State = Updater::State;
using Action = UpdatesTexts::Action;

// 2026-03-05 09:30 UTC.
const Date morning = dateFromSeconds1970(1772703000);

LocaleTexts usTexts()
{
    return LocaleTexts(*Calendar::named("UTC"), "en_US");
}

TEST(GeneralUpdatesTest, EachStateHasItsStatusLineAndAction)
{
    const Date earlier = morning - std::chrono::minutes(45);
    const Date yesterday = morning - std::chrono::hours(20);
    const struct {
        const char* what;
        UpdatesTexts::Snapshot snapshot;
        std::string status;
        Action action;
    } cases[] = {
        {"fresh", {State::idle(), {}, {}}, "Not checked yet", Action::checkNow},
        {"checked today", {State::idle(), earlier, {}}, "Checked 8:45\u202fAM", Action::checkNow},
        {"checked yesterday", {State::idle(), yesterday, {}}, "Checked Mar 4, 2026, 1:30\u202fPM", Action::checkNow},
        {"after an update", {State::idle(), earlier, std::string("1.2")}, "Updated from 1.2", Action::checkNow},
        {"checking", {State::checking(), earlier, {}}, "Checking…", Action::progress},
        {"up to date", {State::upToDate(earlier)}, "Up to date · checked 8:45\u202fAM", Action::checkNow},
        {"up to date yesterday", {State::upToDate(yesterday)}, "Up to date · checked Mar 4, 2026, 1:30\u202fPM",
            Action::checkNow},
        {"downloading", {State::downloading("1.4")}, "Downloading Quarn 1.4…", Action::progress},
        {"ready", {State::ready("1.4"), {}, {}, true}, "Quarn 1.4 is ready · installs when Quarn isn’t in use",
            Action::restartNow},
        {"ready, installed by hand", {State::ready("1.4"), {}, {}, false}, "Quarn 1.4 is ready", Action::restartNow},
        {"newer system", {State::needsNewerSystem("1.4", "13")}, "Quarn 1.4 needs Debian GNU/Linux 13 or later",
            Action::checkNow},
        {"failed", {State::failed("Couldn’t check: Host unreachable")}, "Couldn’t check: Host unreachable",
            Action::checkNow},
        {"manual", {State::manual("1.4")}, "Quarn 1.4 is out · download it from www.quarn.app", Action::download},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdatesTexts::statusLine(c.snapshot, morning, usTexts(), "Debian GNU/Linux"), c.status) << c.what;
        EXPECT_EQ(UpdatesTexts::action(c.snapshot.state.kind), c.action) << c.what;
    }
    EXPECT_EQ(UpdatesTexts::actionTitle(Action::checkNow), "Check Now");
    EXPECT_EQ(UpdatesTexts::actionTitle(Action::restartNow), "Restart Now");
    EXPECT_EQ(UpdatesTexts::actionTitle(Action::download), "Download");

    EXPECT_EQ(UpdatesTexts::versionLine("1.3", 100), "Quarn 1.3 (100)");
    EXPECT_EQ(UpdatesTexts::versionLine("", 0), "Quarn  (0)");
    EXPECT_EQ(UpdatesTexts::autoUpdateCaption(true), "Checks once a day and installs when Quarn isn’t in use");
    EXPECT_EQ(UpdatesTexts::autoUpdateCaption(false), "Only when you choose Check Now");
}

class UpdatesSectionTest : public test::WidgetTest {
protected:
    UpdatesSection& section(Updater& updater)
    {
        m_section = std::make_unique<UpdatesSection>(ui.theme, updater, scene.platform);
        m_section->setLocaleTexts(usTexts());
        return *m_section;
    }
    static QString status(const UpdatesSection& section) { return section.versionLabel()->sub().value_or(""); }

    test::UiTheme ui;
    test::UpdaterScene scene;
    std::unique_ptr<UpdatesSection> m_section;
};

TEST_F(UpdatesSectionTest, FollowsTheUpdaterThroughEachStateTheNetworkLeadsTo)
{
    using Kind = State::Kind;
    const struct {
        Kind kind;
        QString status;
        QNButton* (UpdatesSection::*button)() const;
    } cases[] = {
        {Kind::checking, "Checking…", nullptr},
        {Kind::upToDate, "Up to date · checked 12:00\u202fAM", &UpdatesSection::checkButton},
        {Kind::downloading, "Downloading Quarn 1.4…", nullptr},
        {Kind::ready, "Quarn 1.4 is ready · installs when Quarn isn’t in use", &UpdatesSection::restartButton},
        {Kind::needsNewerSystem, "Quarn 1.4 needs Debian GNU/Linux 13 or later", &UpdatesSection::checkButton},
        {Kind::failed, "Couldn’t check: the server answered 404", &UpdatesSection::checkButton},
        {Kind::manual, "Quarn 1.4 is out · download it from www.quarn.app", &UpdatesSection::downloadButton},
    };
    for (const auto& c : cases) {
        test::UpdaterScene own;
        Updater& updater = own.make();
        UpdatesSection shown(ui.theme, updater, own.platform);
        shown.setLocaleTexts(usTexts());
        EXPECT_EQ(status(shown), "Not checked yet");
        EXPECT_EQ(shown.actionButton(), shown.checkButton());
        own.reach(c.kind);
        ASSERT_EQ(updater.state().kind, c.kind) << c.status.toStdString();
        EXPECT_EQ(status(shown), c.status);
        EXPECT_EQ(shown.versionLabel()->title(), "Quarn 1.3 (100)");
        EXPECT_EQ(shown.spinner()->isHidden(), c.button != nullptr) << c.status.toStdString();
        for (QNButton* button : {shown.checkButton(), shown.restartButton(), shown.downloadButton()})
            EXPECT_EQ(!button->isHidden(), c.button && button == (shown.*c.button)()) << c.status.toStdString();
        EXPECT_FALSE(shown.icon()->file().isEmpty()) << "the program's icon";
    }
}

TEST_F(UpdatesSectionTest, CheckNowChecksAndItsOutcomeShows)
{
    Updater& updater = scene.make();
    UpdatesSection& shown = section(updater);
    scene.answerFeed("1.3", 100);
    scene.session.holding = true;
    test::click(shown.checkButton());
    EXPECT_EQ(scene.session.requests, std::vector<std::string>{UpdateFeed::feedURL().text()});
    EXPECT_EQ(status(shown), "Checking…");
    EXPECT_EQ(shown.actionButton(), nullptr);
    scene.session.answerHeld();
    EXPECT_EQ(status(shown), "Up to date · checked 12:00\u202fAM");
    EXPECT_EQ(shown.actionButton(), shown.checkButton());
}

TEST_F(UpdatesSectionTest, TheIdleLineNamesThePreviousVersionUntilACheckClearsIt)
{
    scene.defaults.set(Updater::updatedFromKey, "1.2");
    scene.defaults.set(Updater::lastCheckedKey, secondsSince1970(scene.clock.now()) - 600);
    Updater& updater = scene.make();
    UpdatesSection& shown = section(updater);
    EXPECT_EQ(status(shown), "Updated from 1.2");
    scene.reach(State::Kind::upToDate);
    EXPECT_EQ(updater.updatedFrom(), std::nullopt);

    // The next run starts idle and tells when it last checked.
    const auto next = std::make_unique<Updater>(scene.platform, [] { return false; });
    UpdatesSection again(ui.theme, *next, scene.platform);
    again.setLocaleTexts(usTexts());
    EXPECT_EQ(status(again), "Checked 12:00\u202fAM");
}

TEST_F(UpdatesSectionTest, TheSwitchWritesAutomaticUpdatesAndTheReadyLineFollowsAtOnce)
{
    Updater& updater = scene.make();
    UpdatesSection& shown = section(updater);
    scene.reach(State::Kind::ready);
    ASSERT_EQ(updater.state(), State::ready("1.4"));
    EXPECT_TRUE(shown.autoUpdateSwitch()->isChecked());

    shown.autoUpdateSwitch()->resize(shown.autoUpdateSwitch()->sizeHint());
    test::click(shown.autoUpdateSwitch(), shown.autoUpdateSwitch()->capsuleRect().center().toPoint());
    EXPECT_EQ(scene.defaults.object(Updater::autoUpdateKey), DefaultsValue(false));
    EXPECT_FALSE(shown.autoUpdateSwitch()->isChecked());
    EXPECT_EQ(status(shown), "Quarn 1.4 is ready");
    EXPECT_EQ(shown.autoUpdateLabel()->sub(), "Only when you choose Check Now");

    // Written elsewhere (the onboarding), shown here too.
    scene.defaults.set(Updater::autoUpdateKey, true);
    EXPECT_TRUE(shown.autoUpdateSwitch()->isChecked());
    EXPECT_EQ(status(shown), "Quarn 1.4 is ready · installs when Quarn isn’t in use");
}

TEST_F(UpdatesSectionTest, RestartNowInstallsAndReopens)
{
    Updater& updater = scene.make();
    UpdatesSection& shown = section(updater);
    scene.reach(State::Kind::ready);
    test::click(shown.restartButton());
    EXPECT_EQ(scene.relaunched, std::vector<std::string>{scene.bundle.location.value()});
    EXPECT_EQ(scene.workspace.terminations, 1);
    EXPECT_EQ(scene.defaults.object(Updater::reopenAfterUpdateKey), DefaultsValue(true));
}

TEST_F(UpdatesSectionTest, DownloadOpensTheWebSiteThroughTheRules)
{
    test::GeneralMachine machine;
    AppModel& model = machine.start({});
    Updater& updater = scene.make();
    UpdatesSection& shown = section(updater);
    scene.reach(State::Kind::manual);
    test::click(shown.downloadButton());
    ASSERT_FALSE(model.recentLinks().empty());
    EXPECT_EQ(model.recentLinks().front().url.text(), "https://www.quarn.app/");
    EXPECT_EQ(model.recentLinks().front().source, Source::app("app.quarn.Quarn"));
}

} // namespace
} // namespace quarn
