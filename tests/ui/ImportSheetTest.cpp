// The import sheet: its texts, each gap's default and choice menu, the
// resolutions it hands to the model, and the sheet bringing an imported
// file into use through the model, or dropping it.

#include "ui/pages/ImportSheet.h"

#include "app/AppModel.h"
#include "core/RulesCoding.h"
#include "support/DiskFiles.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/GeneralPageFixture.h"
#include "ui/pages/Sheet.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"

#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace quarn {

void PrintTo(const ImportMenuItem& item, std::ostream* out)
{
    *out << static_cast<int>(item.kind) << " "
         << (item.target ? item.target->app + "/" + item.target->profile.value_or("") : std::string("-")) << " \""
         << item.title << "\"";
}

void PrintTo(const ImportChoiceLabel& label, std::ostream* out)
{
    *out << static_cast<int>(label.kind) << " \"" << label.text << "\" " << label.app;
}

namespace {

using Item = ImportMenuItem;
using Label = ImportChoiceLabel;
using Gap = ImportGap;

const Target firefoxWork{"org.mozilla.firefox", "Work"};

// Rules that need an app, a profile and a source app this machine lacks,
// and one that finds everything: gaps for positions 0 and 3, 1, and 2.
const char* const imported = R"({"version": 1, "fallback": {"app": "com.example.red"}, "rules": [
    {"id": "a", "from": "*", "match": {"kind": "domains", "values": ["a.example"]},
     "open": {"app": "com.vivaldi.Vivaldi"}},
    {"id": "b", "from": "*", "match": {"kind": "any"}, "open": {"app": "org.mozilla.firefox", "profile": "travel"}},
    {"id": "c", "from": "com.example.slack", "match": {"kind": "any"}, "open": {"app": "com.apple.Safari"}},
    {"id": "d", "from": "*", "match": {"kind": "domains", "values": ["d.example"]},
     "open": {"app": "com.vivaldi.Vivaldi"}, "newWindow": true},
    {"id": "e", "from": "com.example.mail", "match": {"kind": "any"}, "open": {"app": "com.example.red"}}]})";

// Browsers of this machine only: Firefox (profiles Work and Personal), Red
// Browser and Safari.
class ImportMachine : public test::GeneralMachine {
public:
    ImportMachine() { harness.machine.setEnv("XDG_DATA_DIRS", harness.machine.dataDir().string()); }

    AppModel& startWithRules()
    {
        AppModel& started = start({test::makeRule("mine", "*", test::redBrowser)}, Target::safari());
        return started;
    }

    // Imports `text` as the user would pick it in the open panel.
    std::optional<std::string> importText(const std::string& text)
    {
        harness.writeInConfig("import.json", text);
        harness.filePanels.answers.push_back((harness.configFolder() / "import.json").string());
        return model->importRules();
    }
};

class ImportSheetStateTest : public test::WidgetTest {
protected:
    ImportSheetStateTest()
        : model(machine.startWithRules())
    {
    }

    ImportMachine machine;
    AppModel& model;
};

TEST_F(ImportSheetStateTest, TheModelsGapsGiveTheTexts)
{
    EXPECT_EQ(machine.importText(imported), std::nullopt);
    ASSERT_TRUE(model.pendingImport());
    const ImportSheetState state(*model.pendingImport());
    const std::vector<Gap>& gaps = state.pending().gaps;
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(state.headerLine(), "5 rules · 3 need a choice");
    EXPECT_EQ(state.importTitle(), "Import 5 Rules");
    const Platform& platform = model.platform();
    EXPECT_EQ(ImportSheetState::gapMessage(gaps[0], platform), "Vivaldi isn’t on this computer");
    EXPECT_EQ(ImportSheetState::rulesLine(gaps[0]), "Rules 1, 4");
    EXPECT_EQ(ImportSheetState::gapMessage(gaps[1], platform), "No Firefox profile called travel");
    EXPECT_EQ(ImportSheetState::rulesLine(gaps[1]), "Rule 2");
    EXPECT_EQ(ImportSheetState::gapMessage(gaps[2], platform), "com.example.slack isn’t installed");
    EXPECT_EQ(ImportSheetState::rulesLine(gaps[2]), "Rule 3");

    RulesFile one;
    one.rules = {test::makeRule("x", "*", test::redBrowser)};
    const ImportSheetState single(PendingImport{"1", one, {{Gap::Kind::missingApp, "com.x", "", {0, 3, 6}}}});
    EXPECT_EQ(single.headerLine(), "1 rules · 1 need a choice");
    EXPECT_EQ(single.importTitle(), "Import 1 Rule");
    EXPECT_EQ(ImportSheetState::rulesLine(single.pending().gaps[0]), "Rules 1, 4, 7");
}

TEST_F(ImportSheetStateTest, DefaultsAreReadAfreshAndOnlyMadeChoicesAreKept)
{
    const Gap app{Gap::Kind::missingApp, "com.vivaldi.Vivaldi", "", {0, 3}};
    const Gap profile{Gap::Kind::missingProfile, "org.mozilla.firefox", "travel", {1}};
    const Gap source{Gap::Kind::missingSource, "com.example.slack", "", {2}};
    ImportSheetState state(PendingImport{"p", RulesFile{}, {app, profile, source}});

    const Target fallback = Target::safari();
    EXPECT_EQ(state.choice(app, fallback), fallback);
    EXPECT_EQ(state.choice(app, test::firefox), test::firefox) << "follows the fallback";
    EXPECT_EQ(state.choice(profile, fallback), (Target{"org.mozilla.firefox", std::nullopt}));
    EXPECT_EQ(state.choice(source, fallback), (Target{"", std::nullopt}));
    EXPECT_TRUE(state.made().empty());
    // By default: the app's rules open the fallback, the profile's the
    // browser itself, and the source's stay as written.
    EXPECT_EQ(state.resolutions(test::firefox),
        (ImportChoices{{"app:com.vivaldi.Vivaldi", test::firefox},
            {"profile:org.mozilla.firefox/travel", Target{"org.mozilla.firefox", std::nullopt}}}));

    state.choose(app, std::nullopt);
    state.choose(profile, firefoxWork);
    state.choose(source, std::nullopt);
    EXPECT_EQ(state.made().size(), 3u);
    EXPECT_EQ(state.choice(app, fallback), std::nullopt);
    EXPECT_EQ(state.resolutions(fallback),
        (ImportChoices{{"app:com.vivaldi.Vivaldi", std::nullopt}, {"profile:org.mozilla.firefox/travel", firefoxWork},
            {"source:com.example.slack", std::nullopt}}));
    // Kept unused changes nothing, so the model is handed nothing for it.
    state.choose(source, Target{"", std::nullopt});
    EXPECT_EQ(state.resolutions(fallback).count("source:com.example.slack"), 0u);

    EXPECT_EQ(ImportSheetState::label(std::nullopt, model), (Label{Label::Kind::leaveOff, "Leave them off", ""}));
    EXPECT_EQ(
        ImportSheetState::label(Target{"", std::nullopt}, model), (Label{Label::Kind::keepUnused, "Keep, unused", ""}));
    EXPECT_EQ(ImportSheetState::label(firefoxWork, model),
        (Label{Label::Kind::target, "Firefox · Work", "org.mozilla.firefox"}));
}

TEST_F(ImportSheetStateTest, TheMenuOffersEveryBrowserAndProfileOrKeepingASourceUnused)
{
    const Gap app{Gap::Kind::missingApp, "com.vivaldi.Vivaldi", "", {0}};
    const Gap profile{Gap::Kind::missingProfile, "com.example.red", "Work", {1}};
    const Gap source{Gap::Kind::missingSource, "com.example.slack", "", {2}};
    const std::vector<Item> browsers{
        {Item::Kind::target, test::firefox, "Firefox"},
        {Item::Kind::target, firefoxWork, "Firefox · Work"},
        {Item::Kind::target, Target{"org.mozilla.firefox", "Personal"}, "Firefox · Personal"},
        {Item::Kind::target, test::redBrowser, "Red Browser"},
        {Item::Kind::target, Target::safari(), "Safari"},
        {Item::Kind::divider, std::nullopt, ""},
        {Item::Kind::leaveOff, std::nullopt, "Leave them off"},
    };
    EXPECT_EQ(ImportSheetState::menu(app, model), browsers);
    EXPECT_EQ(ImportSheetState::menu(profile, model), browsers) << "not only the profile's own browser";
    EXPECT_EQ(ImportSheetState::menu(source, model),
        (std::vector<Item>{{Item::Kind::keepUnused, Target{"", std::nullopt}, "Keep, unused"},
            {Item::Kind::divider, std::nullopt, ""}, {Item::Kind::leaveOff, std::nullopt, "Leave them off"}}));

    test::ModelHarness bare; // no browsers at all
    bare.machine.setEnv("XDG_DATA_DIRS", bare.machine.dataDir().string());
    const auto empty = bare.makeModel();
    empty->refreshBrowsers();
    EXPECT_EQ(ImportSheetState::menu(app, *empty),
        (std::vector<Item>{
            {Item::Kind::divider, std::nullopt, ""}, {Item::Kind::leaveOff, std::nullopt, "Leave them off"}}));
}

class ImportSheetTest : public test::WidgetTest {
protected:
    ImportSheetTest()
        : model(machine.startWithRules())
    {
        EXPECT_EQ(machine.importText(imported), std::nullopt);
        sheet = std::make_unique<ImportSheet>(ui.theme, model, *model.pendingImport());
    }

    QAction* item(std::size_t gap, const QString& title) const
    {
        sheet->fillMenu(gap);
        for (QAction* action : sheet->gapPopup(gap)->menu()->actions()) {
            if (action->text() == title)
                return action;
        }
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }
    QString shown(std::size_t gap) const
    {
        QWidget* label = sheet->gapPopup(gap)->labelWidget();
        if (auto* app = qobject_cast<QNAppLabel*>(label))
            return app->text();
        if (auto* text = qobject_cast<QNElidedText*>(label))
            return text->text();
        return {};
    }
    const Rule& rule(const std::string& id) const
    {
        for (const Rule& r : model.rules().rules) {
            if (r.id == id)
                return r;
        }
        throw std::runtime_error("no rule " + id);
    }

    test::UiTheme ui;
    ImportMachine machine;
    AppModel& model;
    std::unique_ptr<ImportSheet> sheet;
};

TEST_F(ImportSheetTest, ShowsEachGapWithItsChoiceAndTheButtonCountsEveryRule)
{
    EXPECT_EQ(sheet->header()->title(), "Match your rules to this computer");
    EXPECT_EQ(sheet->header()->sub(), "5 rules · 3 need a choice");
    EXPECT_EQ(sheet->gapLabel(1)->title(), "No Firefox profile called travel");
    EXPECT_EQ(sheet->gapLabel(1)->sub(), "Rule 2");
    EXPECT_EQ(shown(0), "Safari") << "the fallback in use";
    EXPECT_EQ(shown(1), "Firefox") << "the same browser, without a profile";
    EXPECT_EQ(shown(2), "Keep, unused");
    EXPECT_EQ(sheet->importButton()->text(), "Import 5 Rules");

    // An unchosen missing app follows a new fallback while the sheet shows.
    model.editRules([](RulesFile& file) { file.fallback = test::redBrowser; });
    EXPECT_EQ(shown(0), "Red Browser");
    item(0, "Leave them off")->trigger();
    EXPECT_EQ(shown(0), "Leave them off");
    item(2, "Leave them off")->trigger();
    item(2, "Keep, unused")->trigger();
    EXPECT_EQ(shown(2), "Keep, unused");
}

TEST_F(ImportSheetTest, ImportBringsInTheWholeFileWithTheChoicesApplied)
{
    item(0, "Leave them off")->trigger();
    item(1, "Firefox · Work")->trigger();
    test::click(sheet->importButton());

    EXPECT_EQ(model.pendingImport(), std::nullopt);
    ASSERT_EQ(model.rules().rules.size(), 5u) << "replaces the rules in use";
    EXPECT_FALSE(rule("a").enabled);
    EXPECT_FALSE(rule("d").enabled);
    EXPECT_EQ(rule("d").open.app, "com.vivaldi.Vivaldi") << "left off, as written";
    EXPECT_EQ(rule("b").open, firefoxWork);
    EXPECT_TRUE(rule("c").enabled) << "kept, unused";
    EXPECT_EQ(rule("c").from, "com.example.slack");
    EXPECT_EQ(model.rules().fallback, test::redBrowser) << "the file's own fallback";
    const auto onDisk = RulesCoding::decode(test::readFile(machine.harness.rulesPath()));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk.value(), model.rules());
}

TEST_F(ImportSheetTest, ReturnImportsWithTheDefaultsOfTheMomentAndEscapeCancels)
{
    model.editRules([](RulesFile& file) { file.fallback = test::firefox; });
    test::key(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(model.pendingImport(), std::nullopt);
    EXPECT_EQ(rule("a").open, test::firefox) << "the fallback in force when Import was pressed";
    EXPECT_TRUE(rule("a").enabled);
    EXPECT_EQ(rule("d").open, test::firefox);
    EXPECT_TRUE(rule("d").newWindow);
    EXPECT_EQ(rule("b").open, (Target{"org.mozilla.firefox", std::nullopt}));
    EXPECT_EQ(rule("c").open, Target::safari());

    EXPECT_EQ(machine.importText(imported), std::nullopt);
    const RulesFile before = model.rules();
    ImportSheet again(ui.theme, model, *model.pendingImport());
    test::key(&again, Qt::Key_Escape);
    EXPECT_EQ(model.pendingImport(), std::nullopt);
    EXPECT_EQ(model.rules(), before);
}

// A sheet of one gap fits a tall window whole: no scroll bar, nothing cut
// at its side or foot, its menu cut short inside it when the fallback's name
// is long. In a short window it scrolls, still at its full width.
TEST_F(ImportSheetTest, FitsItsWindowWithoutAScrollBarWhenThereIsRoom)
{
    const std::string longName = "Company Example Collaboration Suite Desktop Browser for Enterprise Deployments";
    machine.harness.makeBrowser(longName, "com.example.suite");
    model.refreshBrowsers();
    RulesFile file;
    file.rules = {test::makeRule("x", "*", test::redBrowser)};
    const struct {
        Target fallback;
        bool cut; // its name cut short in the menu
    } cases[] = {{Target::safari(), false}, {Target{"com.example.suite", std::nullopt}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fallback.app);
        model.editRules([&c](RulesFile& rules) { rules.fallback = c.fallback; });
        QWidget window;
        window.resize(1100, 900);
        window.show();
        auto* one = new ImportSheet(
            ui.theme, model, PendingImport{"one", file, {{Gap::Kind::missingApp, "com.vivaldi.Vivaldi", "", {0}}}});
        auto* overlay = new SheetOverlay(ui.theme, &window, one);
        QApplication::processEvents();
        auto* scroll = overlay->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        const int whole = one->heightForWidth(one->width());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        EXPECT_EQ(scroll->viewport()->size(), QSize(600, whole));
        EXPECT_EQ(scroll->geometry().center().x(), window.rect().center().x());
        EXPECT_EQ(one->size(), QSize(600, whole)) << "the foot's margin is there";
        QNPopup* popup = one->gapPopup(0);
        EXPECT_LE(popup->mapTo(one, QPoint(popup->width(), 0)).x(), 600 - 18) << "inside the sheet's margin";
        EXPECT_GE(popup->width(), popup->minimumSizeHint().width());
        auto* label = qobject_cast<QNAppLabel*>(popup->labelWidget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->shownText().endsWith(QStringLiteral("…")), c.cut) << label->shownText().toStdString();

        window.resize(1100, 180);
        QApplication::processEvents();
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
        EXPECT_EQ(scroll->viewport()->width(), 600);
        EXPECT_EQ(one->size(), QSize(600, whole));
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), whole - scroll->viewport()->height());
    }
}

} // namespace
} // namespace quarn
