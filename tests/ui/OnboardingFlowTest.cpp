// The onboarding's steps without its widgets: the button titles, going
// back and on, the starter rules added on the way, and what finishing does
// and in which order.

#include "ui/onboarding/OnboardingFlow.h"
#include "ui/OnboardingFixture.h"
#include "ui/onboarding/OnboardingState.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Auth = Notifications::Authorization;
using OnboardingTexts::Buttons;

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(OnboardingButtonsTest, TitlesPerStep)
{
    const struct {
        int step;
        bool isDefault;
        std::size_t picked;
        std::size_t rules;
        Buttons expected;
    } cases[] = {
        {0, false, 0, 0, {false, std::nullopt, q("Get started")}},
        {1, false, 0, 0, {true, q("Later"), q("Continue")}},
        {1, true, 0, 0, {true, std::nullopt, q("Continue")}},
        {2, false, 0, 0, {true, std::nullopt, q("Start empty")}},
        {2, false, 1, 1, {true, q("Start empty"), q("Add 1 rule")}},
        {2, false, 1, 2, {true, q("Start empty"), q("Add 2 rules")}},
        {2, true, 3, 5, {true, q("Start empty"), q("Add 5 rules")}},
        {3, false, 0, 0, {true, std::nullopt, q("Done")}},
        {4, false, 0, 0, {true, std::nullopt, q("Continue")}},
    };
    for (const auto& c : cases) {
        const Buttons buttons = OnboardingTexts::buttons(c.step, c.isDefault, c.picked, c.rules);
        EXPECT_EQ(buttons, c.expected) << "step " << c.step << " picked " << c.picked << " rules " << c.rules << ": "
                                       << buttons.primary.toStdString();
    }
}

class OnboardingFlowTest : public ::testing::Test {
protected:
    OnboardingFlowTest()
        : flow(*m.model, state,
            {
                .finish =
                    [this] {
                        finishedWith = {m.harness.notifications.permissionRequests, m.harness.loginItem.requests.size(),
                            m.harness.windows.settings.shown.size()};
                        state.setStep(99); // stands for the window closing; checked below
                    },
                .screens = [this] { return screens; },
                .onboardingFrame = [this] { return onboardingFrame; },
                .settingsFrame = [this] { return settingsFrame; },
                .moveSettings = [this](const QRect& frame) { moved.push_back(frame); },
            })
    {
    }

    // The suggestion holding the developer tools' three rules.
    const Suggestion& developerTools(const std::vector<Suggestion>& all) const
    {
        const auto it = std::find_if(
            all.begin(), all.end(), [](const Suggestion& s) { return s.group == StarterGroup::developer; });
        EXPECT_NE(it, all.end());
        return *it;
    }

    test::OnboardingMachine m;
    OnboardingState state;
    ScreenLayout screens{.screens
        = {{QRect(0, 0, 1440, 900), QRect(0, 28, 1440, 872)}, {QRect(1440, 0, 1280, 800), QRect(1440, 0, 1280, 760)}},
        .main = 0,
        .pointer = {}};
    std::optional<QRect> onboardingFrame = QRect(1740, 70, 680, 660);
    std::optional<QRect> settingsFrame = QRect(60, 40, 1320, 800);
    std::vector<QRect> moved;
    struct Seen {
        int permissionRequests = 0;
        std::size_t loginRequests = 0;
        std::size_t settingsShown = 0;
        bool operator==(const Seen&) const = default;
    };
    std::optional<Seen> finishedWith;
    OnboardingFlow flow;
};

TEST_F(OnboardingFlowTest, AdvanceAndSkipAddingThePickedRulesOnlyWithThePrimaryButton)
{
    EXPECT_EQ(flow.buttons().primary, "Get started");
    flow.advance(false);
    EXPECT_EQ(state.step(), 1);
    EXPECT_EQ(flow.buttons(), (Buttons{true, q("Later"), q("Continue")}));
    flow.advance(true); // "Later" moves on like "Continue"
    EXPECT_EQ(state.step(), 2);
    EXPECT_EQ(flow.buttons(), (Buttons{true, std::nullopt, q("Start empty")}));

    // One suggestion of three rules and one of one.
    const auto all = flow.suggestions();
    const Suggestion& tools = developerTools(all);
    ASSERT_EQ(tools.rules.size(), 3u);
    const Suggestion& first = all.front();
    flow.toggle(tools.id());
    flow.toggle(first.id());
    EXPECT_EQ(flow.pickedCount(), 2u);
    EXPECT_EQ(flow.pickedRules().size(), 4u);
    EXPECT_EQ(flow.buttons(), (Buttons{true, q("Start empty"), q("Add 4 rules")}));
    // In suggestion order, each suggestion's rules in their own order.
    EXPECT_EQ(flow.pickedRules().front(), first.rule());
    EXPECT_EQ(flow.pickedRules().back(), tools.rules.back());

    // Clicked twice: present but false, which is not ticked.
    flow.toggle(first.id());
    EXPECT_EQ(state.picked().at(first.id()), false);
    EXPECT_EQ(flow.buttons().primary, "Add 3 rules");

    // "Start empty" moves on without adding.
    flow.advance(true);
    EXPECT_EQ(state.step(), 3);
    EXPECT_TRUE(m.model->rules().rules.empty());

    // Back keeps the ticks; the primary button adds them, each rule with a
    // new id, and again when pressed again.
    flow.goBack();
    EXPECT_EQ(state.step(), 2);
    EXPECT_EQ(flow.pickedCount(), 1u);
    flow.advance(false);
    EXPECT_EQ(state.step(), 3);
    ASSERT_EQ(m.model->rules().rules.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m.model->rules().rules[i].from, tools.rules[i].from);
        EXPECT_EQ(m.model->rules().rules[i].open, tools.rules[i].open);
        EXPECT_NE(m.model->rules().rules[i].id, tools.rules[i].id);
    }
    flow.goBack();
    flow.advance(false);
    EXPECT_EQ(m.model->rules().rules.size(), 6u);
    EXPECT_EQ(flow.buttons(), (Buttons{true, std::nullopt, q("Done")}));
    EXPECT_FALSE(finishedWith) << "adding rules does not finish";
}

TEST_F(OnboardingFlowTest, WithNothingPickedThePrimaryButtonStartsEmpty)
{
    state.setStep(OnboardingState::starterRules);
    flow.advance(false);
    EXPECT_EQ(state.step(), 3);
    EXPECT_TRUE(m.model->rules().rules.empty());
}

TEST_F(OnboardingFlowTest, ATickFollowsItsSuggestionWhileItComesAndGoes)
{
    const auto all = flow.suggestions();
    const auto personal
        = std::find_if(all.begin(), all.end(), [](const Suggestion& s) { return s.group == StarterGroup::personal; });
    ASSERT_NE(personal, all.end());
    flow.toggle(personal->id());
    EXPECT_EQ(flow.pickedCount(), 1u);
    // Without profiles the personal suggestion goes, and with it its count.
    std::filesystem::remove(m.harness.appSupport() / "Google/Chrome/Local State");
    m.model->refreshProfiles();
    EXPECT_EQ(flow.pickedCount(), 0u);
    EXPECT_TRUE(flow.pickedRules().empty());
    m.harness.writeInAppSupport("Google/Chrome/Local State",
        R"({"profile": {"info_cache": {"Default": {"name": "Personal"}, "Profile 1": {"name": "Work"}}}})");
    m.model->refreshProfiles();
    EXPECT_EQ(flow.pickedCount(), 1u);
}

TEST_F(OnboardingFlowTest, DoneAsksForNotificationsChangesTheLoginItemThenFinishesAndShowsTheRulesPage)
{
    const struct {
        const char* name;
        std::optional<std::string> notifications;
        Auth status;
        bool loginOn; // the login item now
        bool openAtLogin; // the page's switch
        int permissionRequests;
        std::vector<bool> loginRequests;
    } cases[] = {
        {"not yet asked", std::nullopt, Auth::notDetermined, false, true, 1, {true}},
        {"allowed", "problems", Auth::authorized, false, true, 1, {true}},
        {"off", "off", Auth::notDetermined, false, true, 0, {true}},
        {"denied", "problems", Auth::denied, false, true, 0, {true}},
        {"login unchanged", std::nullopt, Auth::authorized, true, true, 1, {}},
        {"login switched off", std::nullopt, Auth::authorized, true, false, 1, {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.harness.notifications.permissionRequests = 0;
        m.harness.notifications.authorization = c.status;
        m.harness.notifier.refreshStatus();
        if (c.notifications)
            m.harness.defaults.set("notifications", *c.notifications);
        else
            m.harness.defaults.remove("notifications");
        m.harness.loginItem.enabled = c.loginOn;
        m.harness.loginItem.requests.clear();
        m.model->setOpensAtLogin(c.loginOn);
        m.harness.loginItem.requests.clear();
        m.harness.windows.settings.shown.clear();
        finishedWith.reset();
        moved.clear();
        state.setOpenAtLogin(c.openAtLogin);
        state.setStep(OnboardingState::allSet);

        flow.advance(false);
        EXPECT_EQ(m.harness.notifications.permissionRequests, c.permissionRequests);
        EXPECT_EQ(m.harness.loginItem.requests, c.loginRequests);
        // Permission and login item before the window goes, the settings
        // window after it.
        EXPECT_EQ(finishedWith, (Seen{c.permissionRequests, c.loginRequests.size(), 0}));
        EXPECT_EQ(m.harness.windows.settings.shown, std::vector<std::optional<SettingsPage>>{SettingsPage::rules});
        EXPECT_EQ(m.model->settingsPage(), SettingsPage::rules);
        // The step is left alone (the finish stand-in set it).
        EXPECT_EQ(state.step(), 99);
    }
}

TEST_F(OnboardingFlowTest, DonePutsTheSettingsWindowOnTheOnboardingsScreen)
{
    state.setStep(OnboardingState::allSet);
    flow.advance(false);
    // The onboarding stood on the second screen: the settings window comes
    // to the middle of its visible part, shrunk to fit.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], QRect(1440, 0, 1280, 760));

    // Already there: left alone.
    moved.clear();
    settingsFrame = QRect(1500, 20, 1000, 700);
    state.setStep(OnboardingState::allSet);
    flow.advance(false);
    EXPECT_TRUE(moved.empty());

    // No onboarding window on any screen: nothing is noted, nothing moves.
    onboardingFrame.reset();
    settingsFrame = QRect(60, 40, 1320, 800);
    state.setStep(OnboardingState::allSet);
    flow.advance(false);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(m.harness.windows.settings.shown.size(), 3u);
}

TEST(OnboardingPlacementTest, SettingsFrameOnTheOnboardingsScreen)
{
    const ScreenArea left{QRect(0, 0, 1440, 900), QRect(0, 28, 1440, 872)};
    const ScreenArea right{QRect(1440, 0, 1280, 800), QRect(1440, 0, 1280, 760)};
    const ScreenLayout screens{.screens = {left, right}, .main = 0, .pointer = {}};
    const struct {
        ScreenArea screen;
        QRect settings;
        std::optional<QRect> expected;
    } cases[] = {
        {left, QRect(100, 100, 1000, 700), std::nullopt},
        {right, QRect(100, 100, 1000, 700), QRect(1580, 30, 1000, 700)},
        {right, QRect(100, 100, 1320, 800), QRect(1440, 0, 1280, 760)},
        {left, QRect(1500, 100, 600, 400), QRect(420, 264, 600, 400)},
        {left, QRect(5000, 5000, 600, 400), QRect(420, 264, 600, 400)}, // on no screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnboardingFlow::settingsFrameOn(c.screen, screens, c.settings), c.expected) << c.settings.x();
}

TEST_F(OnboardingFlowTest, TheMenuBarDemoOpensHalfASecondAfterThePageComes)
{
    auto& scheduler = m.harness.scheduler;
    state.setDemoOpen(true);
    flow.startMenuBarDemo();
    EXPECT_FALSE(state.demoOpen());
    scheduler.advance(std::chrono::milliseconds(449));
    EXPECT_FALSE(state.demoOpen());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(state.demoOpen());

    // Shown again: it drops and rises again; a restart before the time
    // counts from the restart.
    flow.startMenuBarDemo();
    EXPECT_FALSE(state.demoOpen());
    scheduler.advance(std::chrono::milliseconds(300));
    flow.startMenuBarDemo();
    scheduler.advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(state.demoOpen());
    scheduler.advance(std::chrono::milliseconds(150));
    EXPECT_TRUE(state.demoOpen());

    // Leaving the page before the time ends the wait at once.
    flow.startMenuBarDemo();
    flow.stopMenuBarDemo();
    EXPECT_TRUE(state.demoOpen());
    state.setDemoOpen(false);
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_FALSE(state.demoOpen()) << "the cancelled wait does not fire";
}

TEST_F(OnboardingFlowTest, TheAllSetSwitchesWriteTheirDefaultsAtOnceAndTheLoginChoiceWaits)
{
    EXPECT_TRUE(flow.menuBarShown());
    flow.setMenuBarShown(false);
    EXPECT_EQ(m.harness.defaults.object("menuBarShown"), DefaultsValue(false));
    EXPECT_FALSE(flow.menuBarShown());

    EXPECT_TRUE(flow.notificationsOn());
    flow.setNotificationsOn(false);
    EXPECT_EQ(m.harness.defaults.text("notifications"), "off");
    flow.setNotificationsOn(true);
    EXPECT_EQ(m.harness.defaults.text("notifications"), "problems");

    flow.setOpenAtLogin(false);
    EXPECT_FALSE(state.openAtLogin());
    EXPECT_TRUE(m.harness.loginItem.requests.empty());
}

TEST_F(OnboardingFlowTest, AskingToBeTheDefaultIsRememberedForTheRun)
{
    state.setStep(OnboardingState::defaultBrowser);
    EXPECT_EQ(flow.defaultStatus(), OnboardingTexts::DefaultStatus::ask);
    flow.makeDefault();
    EXPECT_TRUE(state.askedDefault());
    EXPECT_TRUE(m.model->isDefault());
    EXPECT_EQ(flow.defaultStatus(), OnboardingTexts::DefaultStatus::isDefault);
    EXPECT_EQ(flow.buttons(), (Buttons{true, std::nullopt, q("Continue")}));

    m.harness.setDefaultBrowser(false);
    m.model->checkDefault();
    EXPECT_EQ(flow.defaultStatus(), OnboardingTexts::DefaultStatus::askAgain);
    flow.goBack();
    flow.advance(false);
    EXPECT_EQ(flow.defaultStatus(), OnboardingTexts::DefaultStatus::askAgain) << "kept through Back";
}

} // namespace
} // namespace quarn
