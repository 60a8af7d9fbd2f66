// The Browsers page's wiring: the settings window builds it (and the Picker
// page); its tiles show the model's apps with their texts and profiles; a
// profile's switch writes "pickerHidden"; the page follows the rules, the
// default browser and the user defaults; the rescan lists the apps again
// at once and its button goes through its phases on the scheduler; the
// profile-failure menu writes its choice; long names are cut short.

#include "ui/pages/BrowsersPage.h"

#include "platform/UserDefaults.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/BrowsersPageFixture.h"
#include "ui/PageMenus.h"
#include "ui/pages/PickerPage.h"
#include "ui/picker/PickerController.h"
#include "ui/rules/FallbackPicker.h"
#include "ui/settings/PageChrome.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/settings/SettingsPages.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <algorithm>

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Kind = BrowsersPageTexts::TileBody::Kind;

class BrowsersPageTest : public test::WidgetTest {
protected:
    BrowsersPage& show(bool isDefault = true)
    {
        machine.harness.setDefaultBrowser(isDefault);
        model = &machine.start({
            test::BrowsersMachine::rule("r1", Target{test::chromiumID, "Default"}),
            test::BrowsersMachine::rule("r2", Target{test::chromiumID, "Profile 1"}, false),
        });
        page = std::make_unique<BrowsersPage>(ui.theme, *model, nullptr);
        page->resize(760, 1100);
        page->show();
        return *page;
    }
    BrowserTile* tile(const std::string& id) const
    {
        for (BrowserTile* each : page->tiles()) {
            if (each->id() == id)
                return each;
        }
        ADD_FAILURE() << "no tile " << id;
        return nullptr;
    }
    static void flip(QNSwitch* control)
    {
        control->resize(control->sizeHint());
        test::click(control, control->capsuleRect().center().toPoint());
    }
    // Old tiles go after the event that replaced them.
    static void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    UserDefaults& defaults() { return machine.harness.defaults; }

    test::UiTheme ui;
    test::BrowsersMachine machine;
    AppModel* model = nullptr;
    std::unique_ptr<BrowsersPage> page;
};

TEST_F(BrowsersPageTest, TheSettingsWindowBuildsTheBrowsersAndPickerPages)
{
    model = &machine.start();
    SettingsChrome chrome;
    WindowEnvironment environment(chrome);
    const std::unique_ptr<QWidget> browsers(
        SettingsPages::make(SettingsPage::browsers, PageContext{ui.theme, *model, environment}));
    auto* built = qobject_cast<BrowsersPage*>(browsers.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->header()->title(), "Browsers");
    EXPECT_EQ(built->header()->sub(), "Found on this computer just now");
    EXPECT_EQ(built->rescanButton()->labelText(), "Scan again");
    EXPECT_TRUE(built->header()->isAncestorOf(built->rescanButton()));

    const std::unique_ptr<QWidget> picker(
        SettingsPages::make(SettingsPage::picker, PageContext{ui.theme, *model, environment}));
    auto* pickerPage = qobject_cast<PickerPage*>(picker.get());
    ASSERT_NE(pickerPage, nullptr);
    EXPECT_EQ(pickerPage->header()->title(), "Picker");
    EXPECT_EQ(pickerPage->header()->sub(), "Choose a browser yourself, one link at a time");
}

TEST_F(BrowsersPageTest, EachAppHasATileWithItsTextsAndWhatComesUnderIt)
{
    show();
    std::vector<std::string> ids;
    for (BrowserTile* each : page->tiles())
        ids.push_back(each->id());
    EXPECT_EQ(ids, (std::vector<std::string>{test::chatID, test::chromiumID, test::firefoxID, Target::safari().app}))
        << "in the model's order";

    BrowserTile* chromium = tile(test::chromiumID);
    EXPECT_EQ(chromium->nameLine(), "Chromium 128");
    EXPECT_EQ(chromium->usageText(), "Used by 2 rules");
    EXPECT_EQ(chromium->body().kind, Kind::profiles);
    std::vector<std::string> profiles;
    for (ProfileRowView* row : chromium->profileRows())
        profiles.push_back(row->row().key);
    EXPECT_EQ(profiles,
        (std::vector<std::string>{
            test::chromiumID + "/Profile 1", test::chromiumID + "/Profile 2", test::chromiumID + "/Default"}))
        << "in the browser's own order";
    EXPECT_EQ(chromium->profileRows().front()->statusLabel()->text(), "In picker");

    EXPECT_EQ(tile(Target::safari().app)->nameLine(), "Safari 17");
    EXPECT_EQ(tile(Target::safari().app)->usageText(), "Used by 1 rule") << "the fallback";
    EXPECT_EQ(tile(Target::safari().app)->noteText(),
        "Apple gives other apps no way to choose a Safari profile, so links open in the one used last.");
    EXPECT_EQ(tile(test::chatID)->nameLine(), "Chat 3.1");
    EXPECT_EQ(tile(test::chatID)->usageText(), "Not used");
    EXPECT_EQ(tile(test::chatID)->noteText(),
        "An app, not a browser. It takes web links, so a rule can open them here instead of in a tab.");
    EXPECT_EQ(tile(test::firefoxID)->profileRows().size(), 2u);
}

TEST_F(BrowsersPageTest, AProfileSwitchShowsOrHidesItInThePicker)
{
    show();
    ProfileRowView* side = tile(test::chromiumID)->profileRows().at(1);
    EXPECT_EQ(side->shownSwitch()->accessibleName(), "Hide Side project in the picker");
    flip(side->shownSwitch());
    EXPECT_EQ(defaults().text("pickerHidden"), test::chromiumID + "/Profile 2");
    EXPECT_FALSE(side->shownSwitch()->isChecked());
    EXPECT_EQ(side->statusLabel()->text(), "Hidden");
    EXPECT_DOUBLE_EQ(side->identityOpacity(), 0.45);
    EXPECT_EQ(side->shownSwitch()->accessibleName(), "Show Side project in the picker");

    // Another page hides a profile of Firefox: this one follows.
    defaults().set("pickerHidden", test::chromiumID + "/Profile 2\n" + test::firefoxID + "/Testing");
    EXPECT_EQ(tile(test::firefoxID)->profileRows().at(1)->statusLabel()->text(), "Hidden");

    flip(side->shownSwitch());
    EXPECT_EQ(defaults().text("pickerHidden"), test::firefoxID + "/Testing");
    EXPECT_EQ(side->statusLabel()->text(), "In picker");
    EXPECT_DOUBLE_EQ(side->identityOpacity(), 1.0);
}

TEST_F(BrowsersPageTest, ThePageFollowsTheRulesAndTheDefaultBrowser)
{
    show(false);
    DefaultStatusRow* status = page->statusRow();
    EXPECT_EQ(status->titleLabel()->text(), "Quarn isn’t the default browser");
    EXPECT_EQ(status->subLabel()->text(), "Links skip your rules until it is.");
    ASSERT_FALSE(status->makeDefaultButton()->isHidden());
    test::click(status->makeDefaultButton());
    EXPECT_TRUE(model->isDefault());
    EXPECT_EQ(status->titleLabel()->text(), "Quarn is the default browser");
    EXPECT_TRUE(status->makeDefaultButton()->isHidden());

    model->appendRule(test::BrowsersMachine::rule("r3", Target{test::chatID, std::nullopt}));
    EXPECT_EQ(tile(test::chatID)->usageText(), "Used by 1 rule");
    model->editRules([](RulesFile& file) { file.fallback = Target{test::chatID, std::nullopt}; });
    EXPECT_EQ(tile(test::chatID)->usageText(), "Used by 2 rules");
    EXPECT_EQ(tile(Target::safari().app)->usageText(), "Not used");
    EXPECT_EQ(page->profileFailureNote()->text(),
        "Safest. You see the picker instead of a link landing in the wrong profile, like a work link in your "
        "personal Chromium.");
}

TEST_F(BrowsersPageTest, TheRescanListsTheAppsAgainAtOnceThenComesToRest)
{
    show();
    machine.makeApp("Vivaldi", "com.vivaldi.Vivaldi", "6.9.3447.54", Qt::red);
    RescanButton* button = page->rescanButton();
    test::click(button);
    settle();
    ASSERT_EQ(page->tiles().size(), 5u) << "listed before any wait";
    EXPECT_EQ(tile("com.vivaldi.Vivaldi")->nameLine(), "Vivaldi 6");
    EXPECT_EQ(tile("com.vivaldi.Vivaldi")->body().kind, Kind::nothing) << "known, no profiles";
    EXPECT_EQ(button->labelText(), "Scanning…");
    EXPECT_FALSE(button->isEnabled());

    machine.harness.scheduler.advance(900ms);
    EXPECT_EQ(button->labelText(), "Up to date");
    EXPECT_TRUE(button->isEnabled());
    machine.harness.scheduler.advance(1400ms);
    EXPECT_EQ(button->labelText(), "Scan again");
    EXPECT_EQ(page->rescan().phase(), Rescan::Phase::idle);
}

// Where no app has the system browser's identifier, its links go to the
// browser it stands for, and that browser's tile counts them.
TEST_F(BrowsersPageTest, TheSystemBrowsersLinksCountForTheBrowserItStandsFor)
{
    test::ModelHarness h;
    h.makeBrowser("Chromium", test::chromiumID);
    h.makeBrowser("Firefox ESR", test::firefoxID);
    const auto standIn = h.makeModel();
    standIn->start();
    standIn->replaceRules(RulesFile{1, Target::safari(), true,
        {test::BrowsersMachine::rule("r1", Target{test::chromiumID, std::nullopt}),
            test::BrowsersMachine::rule("r2", Target::safari(), false)}});
    page = std::make_unique<BrowsersPage>(ui.theme, *standIn, nullptr);
    EXPECT_EQ(tile(test::firefoxID)->usageText(), "Used by 2 rules") << "the fallback and a rule, through the stand-in";
    EXPECT_EQ(tile(test::chromiumID)->usageText(), "Used by 1 rule");
    page.reset();
}

TEST_F(BrowsersPageTest, TheProfileFailureMenuStoresTheChoice)
{
    show();
    QNPopup* popup = page->profileFailurePopup();
    EXPECT_FALSE(page->profileFailureBlock()->isHidden());
    EXPECT_EQ(popup->shownText(), "Ask with the picker");
    page->fillProfileFailureMenu();
    EXPECT_EQ(test::titles(popup->menu()),
        (std::vector<QString>{"Ask with the picker", "Open Chromium anyway", "Use the fallback"}));
    EXPECT_EQ(test::checkedTitles(popup->menu()), std::vector<QString>{"Ask with the picker"});

    test::choose(popup->menu(), "Use the fallback");
    EXPECT_EQ(defaults().text("profileFailure"), "fallback");
    EXPECT_EQ(popup->shownText(), "Use the fallback");
    EXPECT_EQ(page->profileFailureNote()->text(), "The link goes to Safari, your fallback, as if no rule matched.");
    page->fillProfileFailureMenu();
    test::choose(popup->menu(), "Use the fallback");
    EXPECT_EQ(defaults().text("profileFailure"), "fallback") << "choosing the current item stores it again";
}

// An app with a long name and a profile named like an e-mail address, the
// fallback, in a narrow window: every text that does not fit is cut short
// inside its tile, and the version, the usage, the switches and the
// fallback's chevron stay in view.
TEST_F(BrowsersPageTest, LongNamesAreCutShortAndTheVersionStays)
{
    const std::string longName = "Company Example Collaboration Suite Desktop Browser for Enterprise Deployments";
    machine.makeApp(longName, "com.example.suite", "124.0.6367.91", QColor(0x3A, 0x9A, 0x5B));
    machine.harness.writeInAppSupport("Chromium/Local State",
        R"({"profile": {"info_cache": {"Default": {"name": "firstname.lastname@company-example.com"},)"
        R"( "Profile 1": {"name": "Personal"}}}})");
    const Target work{test::chromiumID, "Default"};
    model = &machine.start({test::BrowsersMachine::rule("r1", work)}, work);
    page = std::make_unique<BrowsersPage>(ui.theme, *model, nullptr);
    page->resize(560, 1400);
    page->show();
    for (int pass = 0; pass < 2; ++pass)
        QApplication::processEvents();

    const QWidget* viewport = page->column()->viewport();
    const auto expectInView = [&](const QWidget* within, const QWidget* widget) {
        ASSERT_TRUE(widget->isVisibleTo(page.get()));
        const QRect inside(widget->mapTo(within, QPoint(0, 0)), widget->size());
        EXPECT_LE(inside.right(), within->width() - 1) << widget->metaObject()->className();
        EXPECT_LE(widget->mapTo(viewport, QPoint(widget->width(), 0)).x(), viewport->width())
            << widget->metaObject()->className();
    };
    for (BrowserTile* each : page->tiles()) {
        for (const QWidget* child : each->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(page.get()))
                continue;
            expectInView(each, child);
            // A text that is not cut short with an ellipsis is not cut at all.
            if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        }
    }
    expectInView(page->column()->widget(), page->fallbackPicker());

    BrowserTile* suite = tile("com.example.suite");
    EXPECT_EQ(suite->nameLabel()->text(), QString::fromStdString(longName));
    EXPECT_TRUE(suite->nameLabel()->shownText().endsWith(QStringLiteral("…")));
    EXPECT_EQ(suite->versionLabel()->text(), "124");
    EXPECT_GE(suite->versionLabel()->width(), suite->versionLabel()->sizeHint().width());
    const auto& rows = tile(test::chromiumID)->profileRows();
    const auto found = std::find_if(rows.begin(), rows.end(),
        [](const ProfileRowView* row) { return row->row().name == "firstname.lastname@company-example.com"; });
    ASSERT_NE(found, rows.end());
    ProfileRowView* email = *found;
    EXPECT_TRUE(email->nameLabel()->shownText().endsWith(QStringLiteral("…")));
    EXPECT_EQ(email->idLabel()->shownText(), "Default") << "the identifier stays whole";
    expectInView(email, email->shownSwitch());
    EXPECT_TRUE(page->fallbackPicker()->label()->shownText().endsWith(QStringLiteral("…")));
    // The fallback's label keeps its one line beside the name cut short.
    const QLabel* fallbackLabel = page->fallbackPicker()->parentWidget()->findChild<QNLabel*>()->titleLabel();
    EXPECT_GE(fallbackLabel->width(), fallbackLabel->fontMetrics().horizontalAdvance(fallbackLabel->text()));
    EXPECT_LT(fallbackLabel->height(), 2 * fallbackLabel->fontMetrics().lineSpacing());
}

TEST_F(BrowsersPageTest, WithoutABrowserWhoseProfilesCanBeReadThereIsNoProfileFailureChoice)
{
    test::ModelHarness harness;
    harness.makeBrowser("Safari", Target::safari().app);
    auto bare = harness.makeModel();
    bare->start();
    BrowsersPage alone(ui.theme, *bare, nullptr);
    ASSERT_EQ(alone.tiles().size(), 1u);
    EXPECT_TRUE(alone.profileFailureBlock()->isHidden());
}

// With no web browser installed the page says so where the browsers would
// be, and its fallback reads no browser; the first one installed takes the
// note's place.
TEST_F(BrowsersPageTest, WithNoBrowserThePageSaysSo)
{
    test::ModelHarness harness;
    auto bare = harness.makeModel();
    bare->start();
    BrowsersPage alone(ui.theme, *bare, nullptr);
    alone.resize(760, 900);
    alone.show();
    EXPECT_TRUE(alone.tiles().empty());
    ASSERT_FALSE(alone.noBrowserCard()->isHidden());
    const auto* note = alone.noBrowserCard()->findChild<QNLabel*>();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title().toStdString(), BrowsersPageTexts::noBrowser);
    EXPECT_EQ(alone.fallbackPicker()->label()->text(), "No browser");

    harness.makeBrowser("Firefox ESR", test::firefoxID);
    emit harness.apps.installedAppsChanged();
    ASSERT_EQ(alone.tiles().size(), 1u);
    EXPECT_TRUE(alone.noBrowserCard()->isHidden());
    EXPECT_EQ(alone.fallbackPicker()->label()->text(), "System browser · Firefox ESR");
}

// A browser the program reads no profiles of, but whose desktop entry says
// it is a web browser, is one: no note calls it an app.
TEST_F(BrowsersPageTest, ADesktopEntryThatSaysItIsABrowserIsOne)
{
    test::ModelHarness harness;
    const auto program = harness.machine.writeRecordingProgram(harness.machine.root() / "usr/bin/falkon");
    harness.machine.installDesktopEntry("org.kde.falkon.desktop",
        "[Desktop Entry]\nType=Application\nName=Falkon\nExec=" + program.string()
            + " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nCategories=Network;WebBrowser;\n");
    harness.machine.installDesktopEntry("org.example.reader.desktop",
        "[Desktop Entry]\nType=Application\nName=Reader\nExec=" + program.string()
            + " %u\nMimeType=x-scheme-handler/https;\nCategories=Office;\n");
    auto browsers = harness.makeModel();
    browsers->start();
    BrowsersPage alone(ui.theme, *browsers, nullptr);
    std::map<std::string, Kind> bodies;
    for (BrowserTile* each : alone.tiles())
        bodies[each->id()] = each->body().kind;
    EXPECT_EQ(
        bodies, (std::map<std::string, Kind>{{"org.kde.falkon", Kind::nothing}, {"org.example.reader", Kind::note}}));
    std::vector<std::string> subs;
    for (const PickerEntry& entry : PickerController::entries(*browsers))
        subs.push_back(entry.name + ": " + entry.sub);
    EXPECT_EQ(subs, (std::vector<std::string>{"Falkon: Last used profile", "Reader: App"}));
}

} // namespace
} // namespace quarn
