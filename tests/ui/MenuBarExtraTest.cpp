#include "ui/menubar/MenuBarExtra.h"

#include "support/ModelHarness.h"
#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

class MenuBarExtraTest : public test::WidgetTest {
protected:
    MenuBarExtraTest()
    {
        model = h.makeModel();
        extra = std::make_unique<MenuBarExtra>(*model, h.defaults, Appearance::light);
    }

    test::ModelHarness h;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MenuBarExtra> extra;
};

TEST_F(MenuBarExtraTest, ShownUnlessTheUserTurnedItOff)
{
    EXPECT_TRUE(extra->shown());
    h.defaults.set(MenuBarExtra::shownKey, false);
    EXPECT_FALSE(extra->shown());
    h.defaults.set(MenuBarExtra::shownKey, true);
    EXPECT_TRUE(extra->shown());
    h.defaults.set(MenuBarExtra::shownKey, "no"); // not a flag: the default
    EXPECT_TRUE(extra->shown());
}

TEST_F(MenuBarExtraTest, TheImageFollowsTheChosenGlyphAndTheProblems)
{
    EXPECT_EQ(extra->statusImage().icon(), MenuBarIcon(MenuBarIcon::quarn));
    EXPECT_FALSE(extra->trayIcon().icon().isNull());
    h.defaults.set(std::string(MenuBarIcon::key), "compass");
    EXPECT_EQ(extra->statusImage().symbol(), std::optional<std::string_view>("safari"));
    h.defaults.set(std::string(MenuBarIcon::key), "Compass");
    EXPECT_EQ(extra->statusImage().icon(), MenuBarIcon(MenuBarIcon::quarn));

    const qint64 plain = extra->trayIcon().icon().cacheKey();
    model->addProblem(Problem::notDefault(), false);
    EXPECT_TRUE(extra->statusImage().hasDot());
    EXPECT_NE(extra->trayIcon().icon().cacheKey(), plain);
    model->clearProblems(ProblemSelector::notDefault());
    EXPECT_FALSE(extra->statusImage().hasDot());
    EXPECT_TRUE(extra->statusImage().isTemplate());

    // A new appearance draws the image again.
    const qint64 light = extra->trayIcon().icon().cacheKey();
    extra->setAppearance(Appearance::dark);
    EXPECT_NE(extra->trayIcon().icon().cacheKey(), light);
}

TEST_F(MenuBarExtraTest, TheImageIsDrawnAgainOnlyWhenWhatItShowsChanges)
{
    const auto drawn = [this] { return extra->trayIcon().icon().cacheKey(); };
    const qint64 plain = drawn();
    model->clearProblems(ProblemSelector::notDefault()); // nothing to clear
    h.defaults.set(std::string(MenuBarIcon::key), "quarn"); // the glyph it shows already
    EXPECT_EQ(drawn(), plain);

    model->addProblem(Problem::notDefault(), false);
    const qint64 dotted = drawn();
    EXPECT_NE(dotted, plain);
    model->addProblem(Problem::profileFailed("com.example.browser"), false);
    model->clearProblems(ProblemSelector::notDefault()); // one problem is left
    EXPECT_EQ(drawn(), dotted);

    model->clearProblems(ProblemSelector::profileFailures());
    EXPECT_NE(drawn(), dotted);
    EXPECT_FALSE(extra->statusImage().hasDot());
}

} // namespace
} // namespace quarn
