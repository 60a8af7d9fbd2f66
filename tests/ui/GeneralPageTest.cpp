// The General page's wiring: the settings window builds it with its
// sections in order; each row shows what the model, the notifier and the
// user defaults hold and its controls change them through the model; and
// the page presents the report sheet, the import sheet for a pending
// import and the confirmation before clearing the history.

#include "ui/pages/GeneralPage.h"

#include "app/AppModel.h"
#include "platform/UserDefaults.h"
#include "support/ShadowCheck.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/GeneralPageFixture.h"
#include "ui/pages/ImportSheet.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/ReportSheet.h"
#include "ui/pages/Sheet.h"
#include "ui/pages/UpdatesSection.h"
#include "ui/rules/FallbackPicker.h"
#include "ui/settings/PageChrome.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/settings/SettingsPages.h"
#include "ui/theme/AccentPicker.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNCheck.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>

namespace quarn {
namespace {

namespace fs = std::filesystem;
using Authorization = Notifications::Authorization;

class GeneralPageTest : public test::WidgetTest {
protected:
    // Starts the model with three rules and 147 links counted, and shows the page.
    GeneralPage& show(bool isDefault = true)
    {
        machine.harness.setDefaultBrowser(isDefault);
        model = &machine.start(test::RulesMachine::twelveRules(), Target::safari(), test::RulesMachine::twelveCounts());
        return showPage();
    }
    GeneralPage& showPage()
    {
        page = std::make_unique<GeneralPage>(ui.theme, *model, nullptr);
        page->setLocaleTexts(LocaleTexts(*Calendar::named("UTC"), "en_US"));
        page->resize(760, 900);
        page->show();
        return *page;
    }
    UserDefaults& defaults() { return machine.harness.defaults; }
    // Clicks a switch where it takes clicks.
    static void flip(QNSwitch* control)
    {
        control->resize(control->sizeHint());
        test::click(control, control->capsuleRect().center().toPoint());
    }
    static QAction* item(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }
    static std::vector<QString> checked(QMenu* menu)
    {
        std::vector<QString> titles;
        for (QAction* action : menu->actions()) {
            if (!action->icon().isNull())
                titles.push_back(action->text());
        }
        return titles;
    }
    // The sheets go away after the event that closed them.
    static void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    test::UiTheme ui;
    test::GeneralMachine machine;
    AppModel* model = nullptr;
    std::unique_ptr<GeneralPage> page;
};

TEST_F(GeneralPageTest, TheSettingsWindowBuildsItWithItsSectionsInOrder)
{
    model = &machine.start({});
    SettingsChrome chrome;
    WindowEnvironment environment(chrome);
    const std::unique_ptr<QWidget> built(
        SettingsPages::make(SettingsPage::general, PageContext{ui.theme, *model, environment}));
    auto* general = qobject_cast<GeneralPage*>(built.get());
    ASSERT_NE(general, nullptr);
    auto* header = general->findChild<PageHeader*>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title(), "General");
    EXPECT_EQ(header->sub(), "Startup, privacy and help");

    std::vector<QString> titles;
    for (PageSection* section : general->sections())
        titles.push_back(section->title());
    EXPECT_EQ(titles,
        (std::vector<QString>{
            "Appearance", "Default browser", "Behaviour", "Rules file", "Privacy", "Help", "Updates"}));
    EXPECT_EQ(general->sections().back(), general->updatesSection());
    // Each card's first row alone has no divider.
    for (PageSection* section : general->sections()) {
        for (std::size_t i = 0; i < section->rows().size(); ++i)
            EXPECT_EQ(section->rows()[i]->isFirst(), i == 0 && section->title() != "Privacy")
                << section->title().toStdString() << " " << i;
    }
    ASSERT_NE(general->wordmark(), nullptr);
    EXPECT_EQ(general->wordmark()->url(), "https://corvel.app/");
    EXPECT_EQ(general->wordmark()->toolTip(), "corvel.app");
    EXPECT_EQ(general->privacyStatement()->policyButton(), nullptr);
}

TEST_F(GeneralPageTest, TheDefaultBrowserRowFollowsTheModelAndMakeDefaultAsksForIt)
{
    GeneralPage& shown = show(false);
    EXPECT_EQ(shown.defaultLabel()->title(), "Links skip Quarn");
    EXPECT_EQ(shown.defaultLabel()->sub(), "Another app is the default browser");
    EXPECT_FALSE(shown.defaultPill()->isOn());
    EXPECT_EQ(shown.defaultPill()->text(), "Off");
    ASSERT_FALSE(shown.makeDefaultButton()->isHidden());

    test::click(shown.makeDefaultButton());
    EXPECT_TRUE(model->isDefault());
    EXPECT_EQ(shown.defaultLabel()->title(), "Quarn handles every link");
    EXPECT_EQ(shown.defaultLabel()->sub(), "Debian GNU/Linux sends links here first");
    EXPECT_TRUE(shown.defaultPill()->isOn());
    EXPECT_EQ(shown.defaultPill()->text(), "On");
    EXPECT_TRUE(shown.makeDefaultButton()->isHidden()) << "no desktop pane to open here";
    EXPECT_EQ(shown.fallbackPicker()->label()->text(), "Safari");
}

// A fallback with a long name is cut short in its pop-up; the row's label
// keeps its one line.
TEST_F(GeneralPageTest, ALongFallbackNameGivesWayToTheLabel)
{
    const std::string longName = "Company Example Collaboration Suite Desktop Browser for Enterprise Deployments";
    machine.harness.makeBrowser(longName, "com.example.suite");
    model = &machine.start(test::RulesMachine::twelveRules(), Target{"com.example.suite", std::nullopt});
    GeneralPage& shown = showPage();
    QApplication::processEvents();
    FallbackPicker* picker = shown.fallbackPicker();
    EXPECT_EQ(picker->label()->text(), QString::fromStdString(longName));
    EXPECT_TRUE(picker->label()->shownText().endsWith(QStringLiteral("…")));
    const QWidget* row = picker->parentWidget();
    EXPECT_LE(picker->geometry().right(), row->width() - 14);
    const QLabel* label = row->findChild<QNLabel*>()->titleLabel();
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing());
}

// The fallback on the system browser names the browser it stands for, and
// follows at once when that changes (Quarn made the default again notes the
// desktop's browser from before), icon and name together.
TEST_F(GeneralPageTest, TheFallbackFollowsTheSystemBrowserAtOnce)
{
    fs::remove_all(machine.harness.machine.applications() / "Safari.app");
    std::optional<std::string> before;
    machine.harness.apps.setPreviousDefaultBrowser([&] { return before; });
    const auto program
        = machine.harness.machine.writeRecordingProgram(machine.harness.machine.root() / "usr/bin/chromium");
    machine.harness.machine.installDesktopEntry("chromium.desktop",
        "[Desktop Entry]\nType=Application\nName=Chromium Web Browser\nExec=" + program.string()
            + " %U\nMimeType=x-scheme-handler/https;\n");
    GeneralPage& shown = show();
    FallbackPicker* picker = shown.fallbackPicker();
    EXPECT_EQ(picker->label()->text(), "System browser · Firefox");

    for (int round = 0; round < 2; ++round) {
        before = "chromium.desktop";
        model->checkDefault();
        EXPECT_EQ(picker->label()->text(), "System browser · Chromium Web Browser") << round;
        before.reset();
        model->checkDefault();
        EXPECT_EQ(picker->label()->text(), "System browser · Firefox") << round;
    }
}

// Make Default is hidden while Quarn is the default browser, and the
// Updates row's other buttons are hidden before the row is first laid out.
TEST_F(GeneralPageTest, NoShadowLiesWhereNoControlIs)
{
    GeneralPage& shown = show(true);
    QApplication::processEvents();
    EXPECT_TRUE(shown.makeDefaultButton()->isHidden());
    EXPECT_TRUE(test::shadowsFollowTheirCasters(shown));

    machine.harness.setDefaultBrowser(false);
    model->checkDefault();
    QApplication::processEvents();
    EXPECT_FALSE(shown.makeDefaultButton()->isHidden());
    EXPECT_TRUE(test::shadowsFollowTheirCasters(shown));
}

TEST_F(GeneralPageTest, OpenAtLoginAndLinkCleaningShowWhatTheModelHoldsAfterEachChange)
{
    GeneralPage& shown = show();
    flip(shown.loginSwitch());
    EXPECT_EQ(machine.harness.loginItem.requests, std::vector<bool>{true});
    EXPECT_TRUE(shown.loginSwitch()->isChecked());
    machine.harness.loginItem.error = "refused";
    flip(shown.loginSwitch());
    EXPECT_TRUE(shown.loginSwitch()->isChecked()) << "the login item is still on";

    EXPECT_TRUE(shown.cleanLinksSwitch()->isChecked());
    flip(shown.cleanLinksSwitch());
    EXPECT_FALSE(model->rules().cleanLinks);
    EXPECT_FALSE(shown.cleanLinksSwitch()->isChecked());
    machine.harness.writeRules("{\"version\": 1, \"rules\": [ {\"from\": } ]}");
    model->reloadRules();
    flip(shown.cleanLinksSwitch());
    EXPECT_FALSE(model->rules().cleanLinks) << "refused while rules.json has an error";
    EXPECT_FALSE(shown.cleanLinksSwitch()->isChecked());
}

TEST_F(GeneralPageTest, ThePauseMenuPausesAndResumesThroughTheModel)
{
    GeneralPage& shown = show();
    shown.fillPauseMenu();
    QMenu* menu = shown.pausePopup()->menu();
    EXPECT_EQ(checked(menu), std::vector<QString>{"Not paused"});
    EXPECT_EQ(shown.pauseLabel()->sub(), "Links go where your rules say");

    item(menu, "For 1 hour")->trigger();
    EXPECT_EQ(shown.pausePopup()->accessibleName(), "For 1 hour");
    EXPECT_EQ(shown.pauseLabel()->sub(), "Every link opens in Safari until 1:00\u202fAM");
    EXPECT_TRUE(model->isPaused(machine.harness.clock.now()));

    model->editRules([](RulesFile& file) { file.fallback = Target{"com.example.gone", std::nullopt}; });
    shown.fillPauseMenu();
    EXPECT_EQ(checked(menu), std::vector<QString>{"For 1 hour"});
    item(menu, "Until I resume")->trigger();
    EXPECT_EQ(shown.pauseLabel()->sub(), "Every link opens in com.example.gone until you resume");

    shown.fillPauseMenu();
    item(menu, "Not paused")->trigger();
    EXPECT_FALSE(model->isPaused(machine.harness.clock.now()));
    EXPECT_EQ(shown.pausePopup()->accessibleName(), "Not paused");
}

TEST_F(GeneralPageTest, NotificationsAreAllowedOrNotAndNeverOfferASettingsButton)
{
    GeneralPage& shown = show();
    const auto buttonsInRow
        = [&shown] { return shown.notificationsLabel()->parentWidget()->findChildren<QNButton*>().size(); };
    EXPECT_EQ(shown.notificationsLabel()->sub(), "Only when a link can’t open the way you set it");
    EXPECT_EQ(buttonsInRow(), 0);

    machine.harness.notifications.authorization = Authorization::denied;
    model->notifier().refreshStatus();
    EXPECT_EQ(shown.notificationsLabel()->sub(), "Off on this desktop, so problems show only as the dot");
    EXPECT_EQ(buttonsInRow(), 0);

    shown.fillNotificationsMenu();
    EXPECT_EQ(checked(shown.notificationsPopup()->menu()), std::vector<QString>{"Problems only"});
    item(shown.notificationsPopup()->menu(), "Off")->trigger();
    EXPECT_EQ(defaults().text("notifications"), "off");
    EXPECT_EQ(shown.notificationsLabel()->sub(), "Problems show only as a dot on the tray icon");
    EXPECT_EQ(shown.notificationsPopup()->accessibleName(), "Off");
}

TEST_F(GeneralPageTest, TheRulesFileRowsRevealExportAndImportWithTheirErrors)
{
    GeneralPage& shown = show();
    EXPECT_EQ(shown.rulesFileLabel()->sub(), "In ~/.config/quarn · reloads when you edit it");
    machine.harness.writeRules("{\"version\": 1, \"rules\": [ {\"from\": } ]}");
    model->reloadRules();
    EXPECT_EQ(shown.rulesFileLabel()->sub(), QString::fromStdString(model->rulesError().value_or("")));
    test::click(shown.revealButton());
    EXPECT_EQ(machine.harness.workspace.revealed, std::vector<std::string>{machine.harness.rulesPath().string()});

    // A file that is no rules file: its reading error, until the next import.
    machine.harness.writeInConfig("bad.json", "[1, 2]");
    machine.harness.filePanels.answers.push_back((machine.harness.configFolder() / "bad.json").string());
    test::click(shown.importButton());
    ASSERT_TRUE(shown.importError());
    EXPECT_EQ(shown.moveRulesLabel()->sub(), QString::fromStdString(*shown.importError()));

    const fs::path exported = machine.harness.machine.scratch() / "quarn-rules.json";
    fs::create_directories(exported.parent_path());
    machine.harness.filePanels.answers.push_back(exported.string());
    test::click(shown.exportButton());
    EXPECT_TRUE(fs::is_regular_file(exported));
    EXPECT_TRUE(shown.importError()) << "Export leaves it";

    // A file without gaps while rules.json is broken: the model says why.
    machine.harness.writeInConfig("clean.json",
        R"({"version": 1, "rules": [{"from": "*", "match": {"kind": "any"}, "open": {"app": "com.example.red"}}]})");
    machine.harness.filePanels.answers.push_back((machine.harness.configFolder() / "clean.json").string());
    test::click(shown.importButton());
    EXPECT_EQ(shown.moveRulesLabel()->sub(), "Fix rules.json before importing");

    machine.harness.filePanels.answers.push_back(std::nullopt);
    test::click(shown.importButton());
    EXPECT_EQ(shown.moveRulesLabel()->sub(), "Export here, Import there") << "a cancelled import clears it";
}

TEST_F(GeneralPageTest, CountingAndClearingTheHistory)
{
    GeneralPage& shown = show();
    EXPECT_EQ(shown.historyLabel()->sub(), "147 links in the last 30 days · older ones drop off");
    flip(shown.countLinksSwitch());
    EXPECT_EQ(defaults().object("countLinks"), DefaultsValue(false));
    EXPECT_EQ(shown.countLinksLabel()->sub(), "Off: no counts, and the flow chart lines are all one width");
    EXPECT_EQ(shown.historyLabel()->sub(), "Nothing is kept while counting is off");
    ASSERT_TRUE(shown.clearHistoryButton()->isEnabled()) << "what was counted before can go";

    // Cancel changes nothing; Clear History empties the counts and the journal.
    model->journal().append(LogEntry{machine.harness.clock.now(), "Rule 1 → Firefox"});
    test::click(shown.clearHistoryButton());
    ASSERT_NE(shown.clearConfirmation(), nullptr);
    test::key(shown.clearConfirmation(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(shown.clearConfirmation(), nullptr);
    EXPECT_EQ(model->counts().total(), 147);

    test::click(shown.clearHistoryButton());
    auto buttons = shown.clearConfirmation()->findChildren<QNButton*>();
    const auto clear
        = std::find_if(buttons.begin(), buttons.end(), [](QNButton* b) { return b->text() == "Clear History"; });
    ASSERT_NE(clear, buttons.end());
    EXPECT_EQ((*clear)->buttonStyle().kind, QNButtonStyle::Kind::danger);
    test::click(*clear);
    settle();
    EXPECT_EQ(shown.clearConfirmation(), nullptr);
    EXPECT_EQ(model->counts().total(), 0);
    EXPECT_FALSE(fs::exists(model->journal().url()));
    EXPECT_FALSE(shown.clearHistoryButton()->isEnabled());

    flip(shown.countLinksSwitch());
    EXPECT_EQ(shown.historyLabel()->sub(), "Nothing counted yet");
}

TEST_F(GeneralPageTest, TheDetailedLogMenuAndContactSupport)
{
    GeneralPage& shown = show();
    shown.fillDetailedLogMenu();
    QMenu* menu = shown.detailedLogPopup()->menu();
    EXPECT_EQ(checked(menu), std::vector<QString>{"Off"});
    item(menu, "For 24 hours")->trigger();
    EXPECT_EQ(defaults().text("detailedLog"), "day");
    EXPECT_EQ(shown.detailedLogLabel()->sub(), "Every step is logged until Jan 2, 2026, 12:00\u202fAM");
    EXPECT_TRUE(model->isDetailedLogOn());

    // Contact Support writes a message in the e-mail program; without one,
    // the row says so rather than hand a mailto: link to a web browser.
    ASSERT_NE(shown.supportButton(), nullptr);
    EXPECT_EQ(shown.supportLabel()->sub(), "support@quarn.app · attach a diagnostic report if it’s a bug");
    machine.mail.takes = false;
    test::click(shown.supportButton());
    ASSERT_EQ(machine.mail.composed.size(), 1u);
    EXPECT_EQ(machine.mail.composed[0].recipients, std::vector<std::string>{"support@quarn.app"});
    EXPECT_TRUE(machine.mail.composed[0].attachments.empty());
    EXPECT_EQ(shown.supportLabel()->sub(), "No mail app is set up. Write to support@quarn.app from your own email.");
    machine.mail.takes = true;
    test::click(shown.supportButton());
    EXPECT_EQ(machine.mail.composed.size(), 2u);
    EXPECT_EQ(shown.supportLabel()->sub(), "support@quarn.app · attach a diagnostic report if it’s a bug");
    EXPECT_TRUE(machine.harness.workspace.opens.empty()) << "no link opened";

    // An answer that comes after the page has gone reaches nothing.
    machine.mail.holding = true;
    test::click(shown.supportButton());
    page.reset();
    machine.mail.answer(false);
}

TEST_F(GeneralPageTest, CreateReportOpensAFreshSheetEachTime)
{
    GeneralPage& shown = show();
    test::click(shown.createReportButton());
    ReportSheet* sheet = shown.reportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget()->parentWidget()->parentWidget(), shown.window()->findChild<SheetOverlay*>());
    // Tab goes round the sheet's controls only.
    for (int press = 0; press < 12; ++press) {
        QWidget* focused = shown.window()->focusWidget();
        ASSERT_TRUE(focused == sheet || sheet->isAncestorOf(focused)) << press;
        test::key(focused, Qt::Key_Tab);
    }
    EXPECT_NE(shown.window()->focusWidget(), sheet);
    sheet->partCheck(0)->click();
    test::key(sheet, Qt::Key_Escape);
    settle();
    EXPECT_EQ(shown.reportSheet(), nullptr);

    test::click(shown.createReportButton());
    ASSERT_NE(shown.reportSheet(), nullptr);
    EXPECT_TRUE(shown.reportSheet()->state().parts().log) << "its choices start afresh";
}

TEST_F(GeneralPageTest, TheImportSheetShowsWhileTheModelHoldsAPendingImport)
{
    GeneralPage& shown = show();
    const PendingImport first{"one", RulesFile{}, {{ImportGap::Kind::missingApp, "com.example.gone", "", {0}}}};
    model->setPendingImport(first);
    ImportSheet* sheet = shown.importSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->pendingID(), "one");

    // Another import gets a fresh sheet.
    PendingImport second = first;
    second.id = "two";
    model->setPendingImport(second);
    settle();
    ASSERT_NE(shown.importSheet(), nullptr);
    EXPECT_EQ(shown.importSheet()->pendingID(), "two");

    test::click(shown.importSheet()->cancelButton());
    settle();
    EXPECT_EQ(model->pendingImport(), std::nullopt);
    EXPECT_EQ(shown.importSheet(), nullptr);
    EXPECT_EQ(shown.window()->findChild<SheetOverlay*>(), nullptr);

    // A page built while an import waits shows its sheet once on screen.
    model->setPendingImport(first);
    showPage();
    ASSERT_NE(page->importSheet(), nullptr);
    EXPECT_EQ(page->importSheet()->pendingID(), "one");
}

TEST_F(GeneralPageTest, ImportingAFileThatNeedsChoicesOpensTheSheet)
{
    GeneralPage& shown = show();
    machine.harness.writeInConfig("import.json",
        R"({"version": 1, "rules": [{"from": "*", "match": {"kind": "any"}, "open": {"app": "com.example.gone"}}]})");
    machine.harness.filePanels.answers.push_back((machine.harness.configFolder() / "import.json").string());
    test::click(shown.importButton());
    EXPECT_EQ(shown.importError(), std::nullopt);
    ASSERT_NE(shown.importSheet(), nullptr);
    test::click(shown.importSheet()->importButton());
    settle();
    EXPECT_EQ(shown.importSheet(), nullptr);
    ASSERT_EQ(model->rules().rules.size(), 1u);
    EXPECT_EQ(model->rules().rules[0].open, Target::safari()) << "the fallback in use";
}

} // namespace
} // namespace quarn
