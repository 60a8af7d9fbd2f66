/*
 * Tests the menu's content logic and its link to the model. MenuBarContent::make turns a flat
 * Inputs record into the status line, the switch and pause labels and the number of recent rows.
 * MenuBarSettings::read pulls three settings from the defaults. ProblemFix::of maps each Problem
 * to a button label and a settings page. PauseCommand picks pause or resume for each control. A
 * fixture then builds a started AppModel through ModelHarness, so MenuBarContent::of and the
 * commands can be checked against the model's state and its side effects: settings pages shown and
 * files revealed.
 */
#include "ui/menubar/MenuBarContent.h"

#include "support/ModelHarness.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Inputs = MenuBarContent::Inputs;

TEST(MenuBarContentTest, TheStatusLineIsTheFirstThatHoldsOfPausedDefaultAndNeither)
{
    // Precedence runs paused, then not default, then on. The count suffix appears only when
    // countInMenu is set and the program is running, and it is singular at exactly 1.
    const struct {
        bool paused;
        bool isDefault;
        bool countInMenu;
        std::int64_t linksToday;
        std::string expected;
    } cases[] = {
        {true, true, true, 12, "Paused · links open in Safari"},
        {true, false, true, 12, "Paused · links open in Safari"}, // not the default either: paused wins
        {true, true, false, 12, "Paused · links open in Safari"},
        {false, true, true, 1, "On · 1 link today"},
        {false, true, true, 0, "On · 0 links today"},
        {false, true, true, 12345, "On · 12345 links today"}, // no grouping
        {false, true, false, 12, "On"},
        {false, false, true, 12, "Not getting links"},
        {false, false, false, 12, "Not getting links"},
    };
    for (const auto& c : cases) {
        // Designated initializers must follow the declaration order of Inputs. Fields left unnamed
        // keep their default member initializers.
        Inputs inputs{.paused = c.paused,
            .isDefault = c.isDefault,
            .linksToday = c.linksToday,
            .fallbackName = "Safari",
            .settings = {.countInMenu = c.countInMenu}};
        // Bools stream as 1 or 0, so a failing case is labelled like "101 12".
        EXPECT_EQ(MenuBarContent::make(inputs).statusLine, c.expected)
            << c.paused << c.isDefault << c.countInMenu << " " << c.linksToday;
    }
}

TEST(MenuBarContentTest, TheSwitchAndThePauseItemFollowThePause)
{
    // Only paused and isDefault are set; in these two cases the labels follow paused alone.
    const MenuBarContent running = MenuBarContent::make({.paused = false, .isDefault = true});
    EXPECT_TRUE(running.isOn);
    EXPECT_EQ(running.switchLabel, "Pause Quarn");
    EXPECT_EQ(running.pauseTitle, "Pause for 1 hour");
    const MenuBarContent paused = MenuBarContent::make({.paused = true, .isDefault = true});
    EXPECT_FALSE(paused.isOn);
    EXPECT_EQ(paused.switchLabel, "Turn Quarn on");
    EXPECT_EQ(paused.pauseTitle, "Resume");
}

TEST(MenuBarContentTest, TheRecentSectionListsTheFirstRecentCountLinks)
{
    // The number shown works out to the smaller of recentCount and links, with a zero or negative
    // count giving none: {5, 3} shows 3, and {-2, 7} shows 0.
    const struct {
        std::int64_t recentCount;
        std::size_t links;
        std::size_t shown;
    } cases[] = {
        {5, 7, 5},
        {5, 3, 3},
        {5, 0, 0}, // no links: no section
        {0, 7, 0}, // none wanted: no section
        {-2, 7, 0},
        {1, 7, 1},
        {1000, 50, 50},
    };
    for (const auto& c : cases) {
        // recentLinks is a count here, not a list of links, so only the two numbers decide the
        // result.
        const Inputs inputs{.recentLinks = c.links, .settings = {.recentCount = c.recentCount}};
        EXPECT_EQ(MenuBarContent::make(inputs).recentShown, c.shown) << c.recentCount << " of " << c.links;
    }
}

TEST(MenuBarContentTest, TheSettingsAreReadWithTheirDefaults)
{
    // An empty FakeDefaults gives the defaults, in field order recentCount 5, countInMenu true and
    // optionClickPauses true.
    test::FakeDefaults defaults;
    EXPECT_EQ(MenuBarSettings::read(defaults), (MenuBarSettings{5, true, true}));
    defaults.set("recentCount", 8);
    defaults.set("countInMenu", false);
    defaults.set("optionClickPauses", false);
    EXPECT_EQ(MenuBarSettings::read(defaults), (MenuBarSettings{8, false, false}));
    // Values of another type read as unset.
    defaults.set("recentCount", "8");
    defaults.set("countInMenu", "no");
    defaults.set("optionClickPauses", 0.5);
    EXPECT_EQ(MenuBarSettings::read(defaults), (MenuBarSettings{5, true, true}));
}

TEST(MenuBarContentTest, EachProblemHasItsFix)
{
    const struct {
        Problem problem;
        ProblemFix fix;
        // anyBrowser defaults to true. Only the browserGone cases set it false, and then the label
        // turns to "Show Browsers".
        bool anyBrowser = true;
    } cases[] = {
        {Problem::profileFailed("com.google.Chrome"), {"Fix…", SettingsPage::browsers}},
        {Problem::browserGone("org.mozilla.firefox"), {"Choose Browser…", SettingsPage::browsers}},
        // With no browser there is none to choose.
        {Problem::browserGone("com.apple.Safari"), {"Show Browsers", SettingsPage::browsers}, false},
        {Problem::browserGone("org.mozilla.firefox"), {"Show Browsers", SettingsPage::browsers}, false},
        {Problem::rulesError("rules.json: line 3, Not valid JSON"), {"Show Error", SettingsPage::rules}},
        {Problem::notDefault(), {"Make Default", std::nullopt}},
        {Problem::triggerUnseen("shift"), {"Choose…", SettingsPage::picker}},
        {Problem::journalUnwritable("No space left on device"), {"Show File", std::nullopt, true}},
    };
    // Streaming id() names the failing problem.
    for (const auto& c : cases)
        EXPECT_EQ(ProblemFix::of(c.problem, c.anyBrowser), c.fix) << c.problem.id();
}

TEST(MenuBarContentTest, EachPauseControlChangesThePauseItsWay)
{
    using Command = PauseCommand;
    // The duration is wrapped in an optional to match pause's argument. The pause item pauses for
    // an hour, while the switch and toggle pass nullopt, a pause that lasts until resumed.
    const std::optional<Seconds> anHour = Seconds(3600);
    EXPECT_EQ(Command::forPauseItem(false), Command::pause(anHour));
    EXPECT_EQ(Command::forPauseItem(true), Command::resume());
    EXPECT_EQ(Command::forSwitch(false), Command::pause(std::nullopt));
    EXPECT_EQ(Command::forSwitch(true), Command::resume());
    EXPECT_EQ(Command::toggle(false), Command::pause(std::nullopt));
    EXPECT_EQ(Command::toggle(true), Command::resume());
}

class MenuBarContentModelTest : public ::testing::Test {
protected:
    // Firefox, with profile "work", is the rules' fallback. The program starts as the default
    // browser, and start() runs before any test body.
    MenuBarContentModelTest()
    {
        h.makeBrowser("Firefox", "org.mozilla.firefox");
        h.makeBrowser("Safari", "com.apple.Safari");
        h.writeRules(R"({"version": 1, "fallback": {"app": "org.mozilla.firefox", "profile": "work"}, "rules": []})");
        h.setDefaultBrowser(true);
        model = h.makeModel();
        model->start();
    }

    test::ModelHarness h;
    std::unique_ptr<AppModel> model;
};

TEST_F(MenuBarContentModelTest, TheModelGivesTheProblemsTextsAndTheFallbacksNameWithoutItsProfile)
{
    model->addProblem(Problem::browserGone("com.example.gone"), false);
    model->addProblem(Problem::notDefault(), false);
    model->pause(std::nullopt);
    // The empty braces pass default settings. The status line names the fallback app alone,
    // "Firefox", without its profile.
    const MenuBarContent content = MenuBarContent::of(*model, {}, h.clock.now());
    EXPECT_EQ(content.statusLine, "Paused · links open in Firefox");
    ASSERT_EQ(content.problems.size(), 2u);
    EXPECT_EQ(content.problems[0].problem, Problem::browserGone("com.example.gone"));
    EXPECT_EQ(content.problems[0].title, Problem::browserGone("com.example.gone").title(*model));
    // The body names the fallback browser that the missing browser's links now go to.
    EXPECT_EQ(content.problems[0].body, "Its rules’ links open in Firefox instead.");
    EXPECT_EQ(content.problems[0].fix.label, "Choose Browser…");
    EXPECT_EQ(content.problems[1].fix.label, "Make Default");
}

TEST(MenuBarContentNoBrowserTest, TheProblemOffersNoBrowserToChoose)
{
    test::ModelHarness h;
    // No browsers are made, so the browserGone problem is worded as no browser at all. back()
    // picks the problem added last.
    const auto model = h.makeModel();
    model->start();
    model->addProblem(Problem::browserGone("com.apple.Safari"), false);
    const MenuBarContent content = MenuBarContent::of(*model, {}, h.clock.now());
    ASSERT_FALSE(content.problems.empty());
    EXPECT_EQ(content.problems.back().title, "No browser is installed");
    EXPECT_EQ(content.problems.back().fix, (ProblemFix{"Show Browsers", SettingsPage::browsers}));
}

TEST_F(MenuBarContentModelTest, CommandsAreTheModelsOperations)
{
    const Date now = h.clock.now();
    PauseCommand::pause(Seconds(3600)).apply(*model);
    EXPECT_TRUE(model->isPaused(now));
    // A timed pause leaves pausedUntilResumed unset, and one second past the hour it has ended.
    EXPECT_FALSE(h.defaults.flag("pausedUntilResumed"));
    EXPECT_FALSE(model->isPaused(now + std::chrono::seconds(3601)));
    PauseCommand::pause(std::nullopt).apply(*model);
    // A pause with no duration still holds two days later.
    EXPECT_TRUE(model->isPaused(now + std::chrono::hours(48)));
    PauseCommand::resume().apply(*model);
    EXPECT_FALSE(model->isPaused(now));

    // This overload reads whether any browser exists from the model. Each run opens the settings
    // page for its problem, in call order.
    ProblemFix::of(Problem::rulesError("x"), *model).run(*model);
    ProblemFix::of(Problem::profileFailed("org.mozilla.firefox"), *model).run(*model);
    EXPECT_EQ(h.windows.settings.shown,
        (std::vector<std::optional<SettingsPage>>{SettingsPage::rules, SettingsPage::browsers}));
    // The journal that cannot be written is shown where it is, on its disk.
    ProblemFix::of(Problem::journalUnwritable("No space left on device"), *model).run(*model);
    EXPECT_EQ(h.workspace.revealed, std::vector<std::string>{model->journal().url().string()});

    // Making the program the default clears the problem once the model has looked again.
    h.setDefaultBrowser(false);
    // The model only learns that the default changed when checkDefault looks again.
    model->checkDefault();
    ASSERT_EQ(model->problems(), std::vector<Problem>{Problem::notDefault()});
    // Running the fix makes the program the default and clears notDefault from the problems.
    ProblemFix::of(Problem::notDefault(), *model).run(*model);
    EXPECT_TRUE(model->isDefault());
    EXPECT_TRUE(model->problems().empty());
}

} // namespace
} // namespace quarn
