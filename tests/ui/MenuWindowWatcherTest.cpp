#include "ui/menubar/MenuWindowWatcher.h"

#include "support/ModelHarness.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Opening = MenuWindowWatcher::Opening;

TEST(MenuWindowWatcherTest, OnlyAnAltClickWithTheSettingOnTogglesThePauseAndKeepsTheWindowAway)
{
    const ModifierFlags none;
    const ModifierFlags alt = none.with(Modifier::option);
    const ModifierFlags altShift = alt.with(Modifier::shift);
    const ModifierFlags others = none.with(Modifier::shift).with(Modifier::control).with(Modifier::command);
    const struct {
        bool optionClickPauses;
        ModifierFlags held;
        bool paused;
        Opening expected;
    } cases[] = {
        {true, none, false, {}},
        {true, others, false, {}},
        {true, alt, false, {PauseCommand::pause(std::nullopt), false}}, // until resumed, not for an hour
        {true, alt, true, {PauseCommand::resume(), false}},
        {true, altShift, false, {PauseCommand::pause(std::nullopt), false}},
        {false, alt, false, {}},
        {false, alt, true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuWindowWatcher::opening(c.optionClickPauses, c.held, c.paused), c.expected)
            << c.optionClickPauses << " " << c.held.rawValue << " " << c.paused;
    }
    EXPECT_EQ(alt.rawValue, 0x80000u);
}

TEST(MenuWindowWatcherTest, EveryOpeningTestsTheDefaultBrowserAgain)
{
    test::ModelHarness h;
    h.setDefaultBrowser(true);
    const auto model = h.makeModel();
    model->start();
    ASSERT_TRUE(model->isDefault());
    int published = 0;
    QObject::connect(model.get(), &AppModel::isDefaultChanged, [&] { ++published; });

    // Another browser became the default in the meantime.
    h.setDefaultBrowser(false);
    EXPECT_TRUE(MenuWindowWatcher::menuOpened(*model, {}, {}));
    EXPECT_FALSE(model->isDefault());
    EXPECT_EQ(model->problems(), std::vector<Problem>{Problem::notDefault()});

    // An Alt-click tests it too, then pauses until resumed and leaves the window away.
    h.setDefaultBrowser(true);
    const ModifierFlags alt = ModifierFlags{}.with(Modifier::option);
    EXPECT_FALSE(MenuWindowWatcher::menuOpened(*model, {}, alt));
    EXPECT_TRUE(model->isDefault());
    EXPECT_TRUE(model->problems().empty());
    EXPECT_TRUE(h.defaults.flag("pausedUntilResumed"));
    EXPECT_EQ(published, 2);

    // While paused for an hour, an Alt-click resumes.
    model->pause(Seconds(3600));
    EXPECT_FALSE(MenuWindowWatcher::menuOpened(*model, {}, alt));
    EXPECT_FALSE(model->isPaused(h.clock.now()));

    // With the setting off, Alt changes nothing and the window shows.
    EXPECT_TRUE(MenuWindowWatcher::menuOpened(*model, {.optionClickPauses = false}, alt));
    EXPECT_FALSE(model->isPaused(h.clock.now()));
    EXPECT_EQ(published, 4);
}

} // namespace
} // namespace quarn
