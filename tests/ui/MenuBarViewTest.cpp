// The tray window's wiring: what it shows follows the model, the user
// defaults and the clock, and each control reaches the model's operation or
// the settings window.

#include "ui/menubar/MenuBarView.h"

#include "support/QtApp.h"
#include "support/WidgetHarness.h"
#include "ui/MenuWindowFixture.h"
#include "ui/menubar/RecentRow.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono_literals;

class MenuBarViewTest : public test::WidgetTest {
protected:
    MenuBarViewTest()
        : window(machine.makeWindow())
        , view(*window->view())
    {
        window->popUp(QRect(), {});
    }
    ~MenuBarViewTest() override
    {
        // Rows the window let go of wait for the event loop to delete them;
        // they must go while the clock their animations read still exists.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string status() const { return view.statusLabel()->text().toStdString(); }
    std::string pauseTitle() const { return view.pauseItem()->text().toStdString(); }
    void clickSwitch() { test::click(view.onSwitch(), view.onSwitch()->capsuleRect().center().toPoint()); }
    bool paused() const { return machine.model->isPaused(machine.harness.clock.now()); }
    bool untilResumed() const { return machine.harness.defaults.flag("pausedUntilResumed"); }
    std::vector<std::string> openRows() const
    {
        std::vector<std::string> open;
        for (const RecentRow* row : view.recentRows()) {
            if (row->isOpen())
                open.push_back(row->link().url.text());
        }
        return open;
    }

    test::MenuMachine machine;
    std::unique_ptr<MenuWindow> window;
    MenuBarView& view;
};

TEST_F(MenuBarViewTest, TheStatusLineFollowsTheModelAndTheSettings)
{
    EXPECT_EQ(status(), "On · 0 links today");
    machine.send("https://news.example/a", test::chatApp);
    EXPECT_EQ(status(), "On · 1 link today");
    machine.harness.defaults.set("countInMenu", false);
    EXPECT_EQ(status(), "On");
    machine.harness.setDefaultBrowser(false);
    machine.model->checkDefault();
    EXPECT_EQ(status(), "Not getting links");
    machine.model->pause(std::nullopt);
    EXPECT_EQ(status(), "Paused · links open in Safari");
}

TEST_F(MenuBarViewTest, TheSwitchPausesUntilResumedAndThePauseItemForAnHour)
{
    ASSERT_TRUE(view.onSwitch()->isChecked());
    EXPECT_EQ(view.onSwitch()->accessibleName(), "Pause Quarn");
    EXPECT_EQ(pauseTitle(), "Pause for 1 hour");

    clickSwitch();
    EXPECT_TRUE(paused());
    EXPECT_TRUE(untilResumed());
    EXPECT_FALSE(view.onSwitch()->isChecked());
    EXPECT_EQ(view.onSwitch()->accessibleName(), "Turn Quarn on");
    EXPECT_EQ(pauseTitle(), "Resume");
    // Resume from the item turns the switch on.
    test::click(view.pauseItem());
    EXPECT_FALSE(paused());
    EXPECT_TRUE(view.onSwitch()->isChecked());

    test::click(view.pauseItem());
    EXPECT_TRUE(paused());
    EXPECT_FALSE(untilResumed());
    EXPECT_FALSE(view.onSwitch()->isChecked());
    // Paused for an hour, the switch resumes at once.
    clickSwitch();
    EXPECT_FALSE(paused());
    EXPECT_TRUE(view.onSwitch()->isChecked());

    // An hour's pause runs out unseen; the next opening shows it over, and
    // the item asks the clock again at the click rather than its title.
    test::click(view.pauseItem());
    machine.harness.clock.advance(3601s);
    EXPECT_EQ(pauseTitle(), "Resume");
    test::click(view.pauseItem());
    EXPECT_TRUE(paused());
    machine.harness.clock.advance(3601s);
    window->popUp(QRect(), {});
    EXPECT_EQ(pauseTitle(), "Pause for 1 hour");
    EXPECT_TRUE(view.onSwitch()->isChecked());
}

TEST_F(MenuBarViewTest, EachProblemShowsAboveTheHeaderWithAButtonThatFixesIt)
{
    EXPECT_TRUE(view.problemRows().empty());
    machine.harness.setDefaultBrowser(false);
    machine.model->checkDefault();
    machine.model->addProblem(Problem::profileFailed(test::chromeWork.app), false);
    machine.model->addProblem(Problem::browserGone("com.example.gone"), false);
    machine.harness.writeRules("{ broken");
    machine.model->reloadRules();
    window->popUp(QRect(), {});

    const auto& rows = view.problemRows();
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> shown{
        {rows[0]->title()->text().toStdString(), rows[0]->fixButton()->text().toStdString()},
        {rows[1]->title()->text().toStdString(), rows[1]->fixButton()->text().toStdString()},
        {rows[2]->title()->text().toStdString(), rows[2]->fixButton()->text().toStdString()},
        {rows[3]->title()->text().toStdString(), rows[3]->fixButton()->text().toStdString()},
    };
    EXPECT_EQ(shown,
        (std::vector<std::pair<std::string, std::string>>{
            {"Quarn isn’t the default browser", "Make Default"},
            {"Couldn’t open a Google Chrome profile", "Fix…"},
            {Problem::browserGone("com.example.gone").title(*machine.model), "Choose Browser…"},
            {"rules.json has an error", "Show Error"},
        }));
    EXPECT_EQ(rows[1]->body()->text(), "So links opened in Google Chrome’s last used profile.");
    // Every text shows whole, on as many lines as it takes in the narrow
    // window: what to do is at the end of the body.
    QApplication::processEvents();
    for (const ProblemRowView* row : rows) {
        for (const QLabel* label : {row->title(), row->body()}) {
            const QRect needed = QFontMetrics(label->font())
                                     .boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
            EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
            EXPECT_LE(needed.width(), label->width()) << label->text().toStdString();
        }
    }
    for (const ProblemRowView* row : rows)
        EXPECT_LT(row->mapTo(&view, QPoint()).y(), view.statusLabel()->mapTo(&view, QPoint()).y());

    test::click(rows[1]->fixButton());
    test::click(rows[2]->fixButton());
    test::click(rows[3]->fixButton());
    EXPECT_EQ(machine.harness.windows.settings.shown,
        (std::vector<std::optional<SettingsPage>>{
            SettingsPage::browsers, SettingsPage::browsers, SettingsPage::rules}));

    // Making the program the default: the row goes once the model has looked again.
    test::click(rows[0]->fixButton());
    EXPECT_TRUE(machine.model->isDefault());
    ASSERT_EQ(view.problemRows().size(), 3u);
    EXPECT_EQ(view.problemRows()[0]->row().problem, Problem::profileFailed(test::chromeWork.app));
}

TEST_F(MenuBarViewTest, TheRecentSectionListsTheFirstRecentCountLinks)
{
    EXPECT_TRUE(view.recentSection()->isHidden());
    machine.sendFive();
    machine.send("https://one.example/", test::chatApp);
    machine.send("https://two.example/", test::mailApp);
    ASSERT_EQ(view.recentRows().size(), 5u);
    EXPECT_FALSE(view.recentSection()->isHidden());
    EXPECT_EQ(view.recentRows()[0]->link().url.text(), "https://two.example/");
    EXPECT_EQ(view.recentRows()[0]->line()->linkText()->text(), (RecentRowContent::LinkText{"two.example", "/"}));
    EXPECT_EQ(view.recentRows()[0]->line()->sourceTile()->id(), test::mailApp);

    machine.harness.defaults.set("recentCount", 2);
    EXPECT_EQ(view.recentRows().size(), 2u);
    machine.harness.defaults.set("recentCount", 0);
    EXPECT_TRUE(view.recentRows().empty());
    EXPECT_TRUE(view.recentSection()->isHidden());
}

TEST_F(MenuBarViewTest, OneRecentRowIsOpenAtATimeAndKeepsItsLinkWhenNewOnesArrive)
{
    machine.sendFive();
    window->popUp(QRect(), {});
    const auto rows = view.recentRows();
    EXPECT_TRUE(openRows().empty());
    EXPECT_TRUE(rows[0]->openRow()->isHidden());

    test::click(rows[0]->line());
    EXPECT_EQ(openRows(), std::vector<std::string>{"https://video.example/watch"});
    EXPECT_FALSE(rows[0]->openRow()->isHidden());
    EXPECT_EQ(rows[0]->caption()->text(), "Safari, while paused");
    test::click(rows[3]->line());
    EXPECT_EQ(openRows(), std::vector<std::string>{"https://shop.example/cart"});
    EXPECT_EQ(rows[3]->caption()->text(), "Google Chrome · Personal, picked by hand");
    test::click(rows[3]->line());
    EXPECT_TRUE(openRows().empty());

    // The row of the link stays open as newer links push it down, out of
    // the list and back into it.
    test::click(rows[4]->line());
    EXPECT_EQ(rows[4]->caption()->text(), "Google Chrome · Work, by rule 1");
    machine.send("https://new.example/", test::chatApp);
    EXPECT_TRUE(openRows().empty());
    machine.harness.defaults.set("recentCount", 6);
    EXPECT_EQ(openRows(), std::vector<std::string>{"https://docs.example/design/review?id=42"});
    EXPECT_TRUE(view.recentRows()[5]->isOpen());
}

// A link closed in the picker without a choice never opened: its row has
// no arrow to the browser, and its caption says so.
TEST_F(MenuBarViewTest, ALinkThatNeverOpenedIsMarkedSo)
{
    machine.send("https://other.example/a", test::chatApp);
    machine.harness.keyboard.hold(Modifier::shift);
    machine.send("https://other.example/b", test::chatApp);
    machine.harness.keyboard.releaseAll();
    machine.harness.windows.picker.answer(std::nullopt);
    window->popUp(QRect(), {});
    const auto rows = view.recentRows();
    ASSERT_GE(rows.size(), 2u);
    const RecentLine* closed = rows[0]->line();
    EXPECT_TRUE(closed->arrow()->isHidden());
    EXPECT_FALSE(closed->cross()->isHidden());
    EXPECT_TRUE(closed->targetFaded());
    EXPECT_TRUE(closed->accessibleName().endsWith(", not opened"));
    test::click(rows[0]->line());
    EXPECT_TRUE(rows[0]->caption()->text().endsWith("but not opened: the picker was closed without a choice"))
        << rows[0]->caption()->text().toStdString();
    const RecentLine* opened = rows[1]->line();
    EXPECT_FALSE(opened->arrow()->isHidden());
    EXPECT_TRUE(opened->cross()->isHidden());
    EXPECT_FALSE(opened->targetFaded());
}

TEST_F(MenuBarViewTest, TheOpenRowReopensTheLinkInThePickersEntriesAndMakesARule)
{
    machine.sendFive();
    RecentRow* row = view.recentRows()[2];
    ASSERT_EQ(row->link().url.text(), "https://news.example/2026/01/story-of-the-day-that-goes-on");
    EXPECT_EQ(row->line()->sourceTile()->id(), AppTile::everythingElse);
    test::click(row->line());

    std::vector<QString> titles;
    for (const auto& item : row->reopenItems())
        titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Firefox", "Google Chrome · Personal", "Google Chrome · Work", "Safari"}));
    // Entries hidden in the picker are not offered.
    machine.harness.defaults.set("pickerHidden", "com.google.Chrome/Default\ncom.apple.Safari");
    row->reopenPopup()->showMenu();
    QMenu* menu = row->reopenPopup()->menu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Firefox");
    EXPECT_EQ(menu->actions()[1]->text(), "Google Chrome · Work");
    machine.harness.workspace.opens.clear();
    menu->actions()[0]->trigger();
    menu->hide();
    ASSERT_EQ(machine.harness.workspace.opens.size(), 1u);
    EXPECT_EQ(machine.harness.workspace.opens[0].url, row->link().url.text());
    EXPECT_TRUE(machine.harness.workspace.opens[0].appLocation.value_or("").ends_with("Firefox.app"));
    EXPECT_TRUE(row->isOpen()) << "reopening leaves the row as it is";

    // Every entry hidden: an empty menu, and the rule button all the same.
    machine.harness.defaults.set("pickerHidden",
        "com.google.Chrome/Default\ncom.google.Chrome/Profile 1\ncom.apple.Safari\norg.mozilla.firefox");
    row->reopenPopup()->showMenu();
    EXPECT_TRUE(menu->actions().isEmpty());
    menu->hide();
    EXPECT_FALSE(row->makeRuleButton()->isHidden());

    // A rule for the link's host from any app (the source is unknown), first.
    const std::size_t before = machine.model->rules().rules.size();
    test::click(row->makeRuleButton());
    ASSERT_EQ(machine.model->rules().rules.size(), before + 1);
    const Rule& made = machine.model->rules().rules.front();
    EXPECT_EQ(made.from, Rule::anyApp);
    EXPECT_EQ(made.match, Match::domains({"news.example"}));
    EXPECT_EQ(made.open, test::firefoxBrowser);
    EXPECT_EQ(machine.model->focusRuleID(), made.id);
    EXPECT_EQ(machine.harness.windows.settings.shown.back(), SettingsPage::rules);
    EXPECT_TRUE(view.recentRows()[2]->isOpen());
}

TEST_F(MenuBarViewTest, ItemsTakeTheAccentUnderThePointerAndSettingsAndQuitDoTheirPart)
{
    MenuItem* settings = view.settingsItem();
    EXPECT_EQ(settings->shortcut(), "Ctrl+,");
    EXPECT_EQ(view.quitItem()->shortcut(), "Ctrl+Q");
    EXPECT_EQ(view.pauseItem()->shortcut(), std::nullopt);
    EXPECT_EQ(settings->fill().alpha(), 0);
    EXPECT_EQ(settings->titleColor(), machine.ui.theme.color(Theme::ink));

    test::hover(settings);
    EXPECT_EQ(settings->fill(), machine.ui.theme.color(machine.ui.theme.accentColors().base));
    EXPECT_EQ(settings->titleColor(), QColor(Qt::white));
    EXPECT_EQ(settings->shortcutColor(), QColor(255, 255, 255, 204));
    machine.ui.accent.set("Green");
    EXPECT_EQ(settings->fill(), machine.ui.theme.color(Accent::named("Green").colors().base));
    test::leave(settings);
    EXPECT_EQ(settings->fill().alpha(), 0);
    EXPECT_EQ(settings->shortcutColor(), machine.ui.theme.color(Theme::tertiary));

    // Settings… shows the page the model already has.
    test::click(settings);
    EXPECT_EQ(machine.harness.windows.settings.shown, std::vector<std::optional<SettingsPage>>{std::nullopt});
    EXPECT_EQ(machine.quits, 0);
    test::click(view.quitItem());
    EXPECT_EQ(machine.quits, 1);
}

TEST_F(MenuBarViewTest, OpeningTestsTheDefaultBrowserAndAnAltClickPausesWithoutShowing)
{
    machine.harness.setDefaultBrowser(false);
    window->popUp(QRect(), {});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(status(), "Not getting links");
    ASSERT_EQ(view.problemRows().size(), 1u);
    EXPECT_EQ(view.problemRows()[0]->row().problem, Problem::notDefault());
    window->orderOut();

    const ModifierFlags alt = ModifierFlags{}.with(Modifier::option);
    machine.harness.setDefaultBrowser(true);
    window->popUp(QRect(), alt);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(untilResumed());
    EXPECT_TRUE(view.problemRows().empty()) << "an Alt-click tests the default too";
    window->popUp(QRect(), alt);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(paused());

    machine.harness.defaults.set("optionClickPauses", false);
    window->popUp(QRect(), alt);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(paused());
}

TEST_F(MenuBarViewTest, TheWindowOpensUnderTheIconAndGrowsAwayFromIt)
{
    // A panel along the top: under the icon, centred on it.
    window->popUp(QRect(700, 3, 22, 22), {});
    EXPECT_EQ(window->width(), MenuBarView::contentWidth);
    EXPECT_EQ(window->pos(), QPoint(551, 29));

    // At the pointer when the tray tells nothing.
    window->orderOut();
    machine.pointer = {900, 10};
    window->popUp(QRect(), {});
    EXPECT_EQ(window->pos(), QPoint(740, 28));

    // Above an icon near the bottom, the window's foot stays put as a row opens.
    window->orderOut();
    machine.sendFive();
    window->popUp(QRect(700, 870, 22, 22), {});
    const int foot = window->geometry().bottom();
    EXPECT_EQ(foot, 865);
    const int closed = window->height();
    test::click(view.recentRows()[1]->line());
    QApplication::sendPostedEvents();
    EXPECT_GT(window->height(), closed);
    EXPECT_EQ(window->geometry().bottom(), foot);
}

TEST_F(MenuBarViewTest, LinksThatCameWhileItWasAwayShowAtOnceWhenItOpens)
{
    window->orderOut();
    machine.sendFive();
    window->popUp(QRect(), {});
    EXPECT_EQ(view.recentRows().size(), 5u);
    EXPECT_EQ(view.statusLabel()->text(), "On · 5 links today");
    // At its full size from the start, as a window made now is.
    const auto fresh = machine.makeWindow();
    fresh->popUp(QRect(), {});
    EXPECT_EQ(window->size(), fresh->size());
    EXPECT_GT(window->height(), 300);
}

TEST_F(MenuBarViewTest, TheWindowGoesWhenAnotherTakesTheKeyboard)
{
    window->popUp(QRect(), {});
    ASSERT_TRUE(test::processEventsUntil([&] { return window->isActiveWindow(); }));
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(test::processEventsUntil([&] { return !window->isVisible(); }));
    // Opened again, it shows and goes again the same way.
    window->popUp(QRect(), {});
    ASSERT_TRUE(test::processEventsUntil([&] { return window->isActiveWindow(); }));
    EXPECT_TRUE(window->isVisible());
    other.activateWindow();
    EXPECT_TRUE(test::processEventsUntil([&] { return !window->isVisible(); }));
}

// Escape takes it away as it does a menu, wherever the keyboard is in it.
TEST_F(MenuBarViewTest, EscapeTakesTheWindowAway)
{
    window->popUp(QRect(), {});
    ASSERT_TRUE(test::processEventsUntil([&] { return window->isActiveWindow(); }));
    for (QWidget* target : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(view.onSwitch())}) {
        window->popUp(QRect(), {});
        ASSERT_TRUE(window->isVisible());
        test::key(target, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }
    EXPECT_FALSE(paused()) << "Escape changed something";
}

} // namespace
} // namespace quarn
