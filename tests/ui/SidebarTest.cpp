#include "ui/settings/Sidebar.h"

#include "support/ModelHarness.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/settings/PageChrome.h"
#include "ui/theme/Theme.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono_literals;

class SidebarTest : public test::WidgetTest {
protected:
    SidebarTest()
        : model(h.makeModel())
    {
        sidebar = std::make_unique<Sidebar>(ui.theme, *model, [this] { ++picked; });
        sidebar->resize(220, 600);
        sidebar->show();
    }

    QLabel* title(SettingsPage page) const
    {
        for (QLabel* label : sidebar->row(page)->findChildren<QLabel*>()) {
            if (!label->text().isEmpty() && !label->text().front().isDigit())
                return label;
        }
        return nullptr;
    }

    test::ModelHarness h;
    std::unique_ptr<AppModel> model;
    test::UiTheme ui;
    std::unique_ptr<Sidebar> sidebar;
    int picked = 0;
};

TEST_F(SidebarTest, RowsCountRulesAndBrowsersAndMarkProblems)
{
    EXPECT_EQ(sidebar->countText(SettingsPage::rules), "0") << "no rules shows the digit 0";
    EXPECT_EQ(sidebar->countText(SettingsPage::browsers), "0");
    for (SettingsPage page : {SettingsPage::picker, SettingsPage::menuBar, SettingsPage::general})
        EXPECT_EQ(sidebar->countText(page), "") << rawValue(page);

    h.writeRules(R"({"version": 1, "rules": [
        {"id": "a", "from": "*", "match": {"kind": "any"}, "open": {"app": "com.apple.Safari"}},
        {"id": "b", "from": "*", "match": {"kind": "any"}, "open": {"app": "com.apple.Safari"}}]})");
    model->reloadRules();
    h.makeBrowser("Firefox", "org.mozilla.firefox");
    h.makeBrowser("Chromium", "org.chromium.Chromium");
    h.makeBrowser("Gnome Web", "org.gnome.Epiphany");
    model->refreshBrowsers();
    EXPECT_EQ(sidebar->countText(SettingsPage::rules), "2");
    EXPECT_EQ(sidebar->countText(SettingsPage::browsers), QString::number(model->browsers().size()));
    EXPECT_GE(model->browsers().size(), 3u);

    // A rules-file error and a profile failure at once mark both rows and
    // hide their counts; the not-default problem marks General.
    model->addProblem(Problem::rulesError("Line 1: broken"), false);
    model->addProblem(Problem::profileFailed("org.chromium.Chromium"), false);
    model->addProblem(Problem::notDefault(), false);
    for (SettingsPage page : {SettingsPage::rules, SettingsPage::browsers, SettingsPage::general}) {
        EXPECT_TRUE(sidebar->showsProblem(page)) << rawValue(page);
        EXPECT_EQ(sidebar->countText(page), "") << rawValue(page);
    }
    EXPECT_FALSE(sidebar->showsProblem(SettingsPage::picker));
    EXPECT_FALSE(sidebar->showsProblem(SettingsPage::menuBar));

    model->clearProblems(ProblemSelector::rulesErrors());
    EXPECT_FALSE(sidebar->showsProblem(SettingsPage::rules));
    EXPECT_EQ(sidebar->countText(SettingsPage::rules), "2");
}

TEST_F(SidebarTest, ARowSetsThePageThenRunsItsAction)
{
    test::click(sidebar->row(SettingsPage::browsers));
    EXPECT_EQ(model->settingsPage(), SettingsPage::browsers);
    EXPECT_EQ(picked, 1);
    EXPECT_TRUE(sidebar->row(SettingsPage::browsers)->isOn());
    EXPECT_FALSE(sidebar->row(SettingsPage::rules)->isOn());
}

TEST_F(SidebarTest, TheSelectedRowTakesTheAccentAtOnce)
{
    model->setSettingsPage(SettingsPage::general);
    const auto colour = [](QLabel* label) { return label->palette().color(QPalette::WindowText); };
    EXPECT_EQ(colour(title(SettingsPage::general)), ui.theme.color(Accent::named("Blue").colors().base));
    EXPECT_EQ(colour(title(SettingsPage::rules)), ui.theme.color(Theme::label));
    ui.accent.set("Pink");
    EXPECT_EQ(colour(title(SettingsPage::general)), ui.theme.color(Accent::named("Pink").colors().base));
}

TEST_F(SidebarTest, StatusPillFollowsPauseAndTheDefaultBrowser)
{
    EXPECT_EQ(sidebar->statusText(), "Not the default browser");
    EXPECT_EQ(sidebar->statusDot()->color(), Theme::amber);

    h.setDefaultBrowser(true);
    model->checkDefault();
    EXPECT_EQ(sidebar->statusText(), "Default browser");
    EXPECT_EQ(sidebar->statusDot()->color(), Theme::green);
    EXPECT_EQ(sidebar->statusDot()->halo(), Theme::greenTint);

    model->pause(std::nullopt);
    EXPECT_EQ(sidebar->statusText(), "Paused");
    EXPECT_EQ(sidebar->statusDot()->halo(), Theme::amberHalo);
    h.setDefaultBrowser(false);
    model->checkDefault();
    EXPECT_EQ(sidebar->statusText(), "Paused") << "paused comes first";
    model->resume();
    EXPECT_EQ(sidebar->statusText(), "Not the default browser");

    // A pause for a while ends by itself, and the pill says so.
    model->pause(Seconds(3600));
    EXPECT_EQ(sidebar->statusText(), "Paused");
    h.scheduler.advance(3599s);
    EXPECT_EQ(sidebar->statusText(), "Paused");
    h.scheduler.advance(2s);
    EXPECT_EQ(sidebar->statusText(), "Not the default browser");
}

TEST_F(SidebarTest, TheStripUnderTheTitleBarButtonsTopsTheColumn)
{
    EXPECT_EQ(sidebar->strip()->geometry(), QRect(10, 0, 200, 52));
    EXPECT_EQ(sidebar->row(SettingsPage::rules)->geometry(), QRect(10, 53, 200, 28));
    EXPECT_EQ(sidebar->row(SettingsPage::browsers)->y(), 53 + 29);
}

} // namespace
} // namespace quarn
