// The inspectors' wiring: the inspector a selection shows and how long a
// rule inspector keeps what is typed; the title bar's switch and buttons
// with the selection after each; the warning's ways out; everything held
// while rules.json is broken; the source app's menu and open panel; the
// close button; the destination's rows; the fallback picker; and long names
// kept inside the inspector's column.

#include "ui/rules/Inspector.h"

#include "support/HangBound.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/PageMenus.h"
#include "ui/RulesPageFixture.h"
#include "ui/rules/DestinationInspector.h"
#include "ui/rules/FallbackInspector.h"
#include "ui/rules/FallbackPicker.h"
#include "ui/rules/InspectorParts.h"
#include "ui/rules/MatchSection.h"
#include "ui/rules/OpenInSection.h"
#include "ui/rules/Reveal.h"
#include "ui/rules/RuleInspector.h"
#include "ui/rules/TrySection.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::makeRule;

class InspectorTest : public test::WidgetTest {
protected:
    // The inspector on screen showing `selection`; its select action does
    // what the page does: it shows what it is given.
    Inspector& show(const ChartSelection& selection, LinkCounts::Table counts = {})
    {
        m_counts = std::move(counts);
        inspector = std::make_unique<Inspector>(ui.theme, *machine.model);
        inspector->setOnSelect([this](const ChartSelection& picked) {
            selected.push_back(picked);
            inspector->setValues(picked, m_counts, "today");
        });
        inspector->setValues(selection, m_counts, "today");
        inspector->resize(360, 700);
        inspector->show();
        return *inspector;
    }

    // The same in a window with a field of its own beside it, as the page's
    // search field is: focus has somewhere to go when an inspector hides.
    Inspector& showInWindow(const ChartSelection& selection)
    {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(new QLineEdit);
        column->addWidget(&show(selection));
        window->resize(360, 740);
        window->show();
        return *inspector;
    }

    RuleInspector& rule() const
    {
        RuleInspector* shown = inspector->ruleInspector();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (const Rule& each : machine.model->rules().rules)
            out.push_back(each.id);
        return out;
    }

    // A frame drawn `step` later.
    void after(std::chrono::milliseconds step)
    {
        ui.advance(step);
        test::drawFrame(*inspector);
    }

    test::UiTheme ui;
    test::RulesMachine machine;
    // Before the inspector, which leaves the window as it goes first.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Inspector> inspector;
    std::vector<ChartSelection> selected;

private:
    LinkCounts::Table m_counts;
};

std::vector<Rule> fiveRules()
{
    std::vector<Rule> rules;
    for (const char* id : {"r1", "r2", "r3", "r4", "r5"})
        rules.push_back(makeRule(id, "com.example.mail", Target::safari(), Match::domains({std::string(id) + ".com"})));
    return rules;
}

TEST_F(InspectorTest, ShowsTheInspectorOfTheSelection)
{
    machine.start({makeRule("a", "com.example.mail", test::redBrowser, Match::domains({"docs.example.com"})),
        makeRule("b", "*", test::firefox)});
    show(ChartSelection::rule("b"), {{"b", 1}, {"fallback", 7}});
    EXPECT_EQ(inspector->title(), "Rule 2");
    EXPECT_EQ(rule().hero()->name(), "Any app to Firefox");
    EXPECT_EQ(rule().hero()->caption(), "1 link today");
    EXPECT_EQ(rule().hero()->fromTile()->content().kind, AppTileContent::Kind::anyApp);

    // The selected rule goes: the fallback shows, with the page's count.
    machine.model->deleteRule("b");
    ASSERT_NE(inspector->fallbackInspector(), nullptr);
    EXPECT_EQ(inspector->title(), "Fallback");
    EXPECT_EQ(inspector->fallbackInspector()->hero()->name(), "Everything else to Safari");
    EXPECT_EQ(inspector->fallbackInspector()->hero()->caption(), "7 links today");

    inspector->setValues(ChartSelection::destination(test::redBrowser), {}, "today");
    ASSERT_NE(inspector->destinationInspector(), nullptr);
    EXPECT_EQ(inspector->title(), "Red Browser");
    EXPECT_EQ(inspector->ruleInspector(), nullptr);
}

TEST_F(InspectorTest, WhatIsTypedLastsWhileTheSameRuleIsShown)
{
    machine.start({makeRule("a", "com.example.mail", test::redBrowser, Match::domains({"docs.example.com"})),
        makeRule("b", "*", test::firefox)});
    show(ChartSelection::rule("a"));
    RuleInspector* first = &rule();
    // The try section starts from the rule.
    EXPECT_EQ(first->drafts().tryURL, "https://docs.example.com/");
    EXPECT_EQ(first->drafts().tryFrom, "com.example.mail");
    first->drafts().draft = "typed.example";
    first->drafts().tryURL = "https://typed.example/";

    // A change of the same rule keeps it, as does a new range.
    machine.model->updateRule("a", [](Rule& changed) { changed.newWindow = true; });
    inspector->setValues(ChartSelection::rule("a"), {{"a", 3}}, "in the last 30 days");
    EXPECT_EQ(&rule(), first);
    EXPECT_EQ(rule().drafts().draft, "typed.example");
    EXPECT_EQ(rule().hero()->caption(), "3 links in the last 30 days");

    // Another rule starts afresh, and so does the first one shown again.
    inspector->setValues(ChartSelection::rule("b"), {}, "today");
    EXPECT_EQ(rule().drafts().draft, "");
    EXPECT_EQ(rule().drafts().tryURL, "https://example.com/page");
    inspector->setValues(ChartSelection::rule("a"), {}, "today");
    EXPECT_EQ(rule().drafts().draft, "");
    EXPECT_EQ(rule().drafts().tryURL, "https://docs.example.com/");
}

TEST_F(InspectorTest, TheBarMovesDuplicatesDeletesAndSwitchesTheRule)
{
    machine.start(fiveRules());
    show(ChartSelection::rule("r1"));
    EXPECT_FALSE(rule().moveUpButton()->isEnabled());
    EXPECT_TRUE(rule().moveDownButton()->isEnabled());

    test::click(rule().moveDownButton());
    EXPECT_EQ(ids(), (std::vector<std::string>{"r2", "r1", "r3", "r4", "r5"}));
    EXPECT_EQ(inspector->title(), "Rule 2");
    EXPECT_TRUE(rule().moveUpButton()->isEnabled());
    test::click(rule().moveUpButton());
    EXPECT_EQ(ids().front(), "r1");
    EXPECT_TRUE(selected.empty());

    // Duplicating rule 2 selects the copy, rule 3.
    inspector->setValues(ChartSelection::rule("r2"), {}, "today");
    test::click(rule().duplicateButton());
    ASSERT_EQ(ids().size(), 6u);
    EXPECT_EQ(selected.back(), ChartSelection::rule(ids()[2]));
    EXPECT_EQ(inspector->title(), "Rule 3");

    // Deleting selects the rule that followed, or the new last one.
    inspector->setValues(ChartSelection::rule("r3"), {}, "today");
    test::click(rule().deleteButton());
    EXPECT_EQ(selected.back(), ChartSelection::rule("r4"));
    EXPECT_EQ(inspector->title(), "Rule 4");
    inspector->setValues(ChartSelection::rule("r5"), {}, "today");
    EXPECT_FALSE(rule().moveDownButton()->isEnabled());
    test::click(rule().deleteButton());
    EXPECT_EQ(selected.back(), ChartSelection::rule("r4"));

    // The switch turns the rule off.
    test::click(rule().onSwitch(), rule().onSwitch()->capsuleRect().center().toPoint());
    EXPECT_FALSE(machine.model->rules().rules.back().enabled);
    EXPECT_FALSE(rule().onSwitch()->isChecked());
    EXPECT_EQ(rule().hero()->caption(), "Off, so it’s skipped");
}

// Focus moves for real here: the window is active, clicks give focus as
// they do for a user, and the inspector that goes hands the field's focus
// on to the window's next field as it hides.
TEST_F(InspectorTest, TextTypedForARuleGoesWhenAnotherRuleIsSelected)
{
    machine.start(fiveRules());
    showInWindow(ChartSelection::rule("r2"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), test::hangBoundMs));
    const auto clickOn = [](QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); };
    const auto typeInField = [&](const QString& text) {
        QWidget* field = rule().matchSection()->field();
        clickOn(field);
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClicks(field, text);
        ASSERT_EQ(rule().drafts().draft, text.toStdString());
    };
    const auto values = [this](std::size_t index) { return machine.model->rules().rules.at(index).match.values; };

    // Duplicate selects the copy; neither rule takes the text.
    typeInField("dup.example");
    clickOn(rule().duplicateButton());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(ids().size(), 6u);
    EXPECT_EQ(inspector->title(), "Rule 3");
    EXPECT_EQ(values(1), (std::vector<std::string>{"r2.com"}));
    EXPECT_EQ(values(2), (std::vector<std::string>{"r2.com"}));
    EXPECT_EQ(rule().drafts().draft, "");
    EXPECT_EQ(rule().matchSection()->field()->text(), "");

    // So does any other change of selection.
    typeInField("other.example");
    inspector->setValues(ChartSelection::rule("r4"), {}, "today");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(values(2), (std::vector<std::string>{"r2.com"}));
    EXPECT_EQ(values(4), (std::vector<std::string>{"r4.com"}));

    // Leaving the field for another one of the same rule adds the text.
    typeInField("kept.example");
    clickOn(rule().trySection()->linkField());
    EXPECT_EQ(values(4), (std::vector<std::string>{"r4.com", "kept.example"}));

    // So does an inspector hidden with the rule still selected, as the
    // overlay is when it closes: the field's focus goes with it.
    typeInField("closed.example");
    inspector->hide();
    EXPECT_TRUE(window->focusWidget() && !inspector->isAncestorOf(window->focusWidget()));
    EXPECT_EQ(values(4), (std::vector<std::string>{"r4.com", "kept.example", "closed.example"}));
}

TEST_F(InspectorTest, DeletingTheOnlyRuleSelectsTheFallback)
{
    machine.start({makeRule("only", "*", Target::safari())});
    show(ChartSelection::rule("only"));
    EXPECT_FALSE(rule().moveUpButton()->isEnabled());
    EXPECT_FALSE(rule().moveDownButton()->isEnabled());
    test::click(rule().deleteButton());
    EXPECT_TRUE(machine.model->rules().rules.empty());
    EXPECT_EQ(selected.back(), ChartSelection::fallback());
    EXPECT_NE(inspector->fallbackInspector(), nullptr);
}

TEST_F(InspectorTest, TheWarningOffersItsWaysOut)
{
    machine.start({
        makeRule("domains", "*", Target::safari(), Match::domains({"example.com"})),
        makeRule("any", "com.example.chat", test::firefox),
        makeRule("sub", "com.example.mail", test::redBrowser, Match::domains({"docs.example.com"})),
        makeRule("chat", "com.example.chat", test::redBrowser, Match::domains({"chat.example"})),
    });
    show(ChartSelection::rule("sub"));
    ShadowWarningBox* warning = rule().shadowWarning();
    EXPECT_TRUE(warning->isVisibleTo(inspector.get()));
    EXPECT_EQ(warning->message(), "This rule never runs. Rule 1 already sends every link to Safari.");
    EXPECT_EQ(warning->moveAboveButton()->text(), "Move above rule 1");
    EXPECT_EQ(rule().hero()->caption(), "Never runs right now");

    // An empty domain list is covered by no list: the warning goes.
    test::click(warning->someDomainsButton());
    EXPECT_EQ(machine.model->rules().rules[2].match, Match::domains({}));
    EXPECT_FALSE(rule().shadowWarning()->isVisibleTo(inspector.get()));

    // A rule that takes any link still covers it, until the rule moves above.
    inspector->setValues(ChartSelection::rule("chat"), {}, "today");
    EXPECT_EQ(
        rule().shadowWarning()->message(), "This rule never runs. Rule 2 already sends every Chat link to Firefox.");
    test::click(rule().shadowWarning()->someDomainsButton());
    EXPECT_TRUE(rule().shadowWarning()->isVisibleTo(inspector.get()));
    test::click(rule().shadowWarning()->moveAboveButton());
    EXPECT_EQ(ids(), (std::vector<std::string>{"domains", "chat", "any", "sub"}));
    EXPECT_EQ(inspector->title(), "Rule 2");
    // The move runs in the edit spring: the warning fades out with its text
    // and its room, then goes.
    Reveal* slot = rule().shadowWarningSlot();
    const int height = slot->height();
    EXPECT_EQ(slot->presence()->opacity(), 1.0);
    after(100ms);
    EXPECT_TRUE(rule().shadowWarning()->isVisibleTo(inspector.get()));
    EXPECT_LT(slot->presence()->opacity(), 1.0);
    EXPECT_GT(slot->presence()->opacity(), 0.0);
    EXPECT_LT(slot->heightForWidth(slot->width()), height);
    EXPECT_EQ(
        rule().shadowWarning()->message(), "This rule never runs. Rule 2 already sends every Chat link to Firefox.");
    after(1s);
    EXPECT_FALSE(rule().shadowWarning()->isVisibleTo(inspector.get()));
}

TEST_F(InspectorTest, TheBarsEditsMoveTheButtonsDimmingInTheSpring)
{
    machine.start(fiveRules());
    show(ChartSelection::rule("r1"));
    IconAction* up = rule().moveUpButton();
    EXPECT_DOUBLE_EQ(up->opacity(), 0.35);

    test::click(rule().moveDownButton());
    EXPECT_TRUE(up->isEnabled());
    EXPECT_DOUBLE_EQ(up->opacity(), 0.35);
    after(100ms);
    EXPECT_GT(up->opacity(), 0.35);
    EXPECT_LT(up->opacity(), 1.0);
    after(1s);
    EXPECT_DOUBLE_EQ(up->opacity(), 1.0);

    // A move made elsewhere dims it at once.
    machine.model->moveRule("r1", 0);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_DOUBLE_EQ(up->opacity(), 0.35);

    // The copy a duplicate selects comes in a new inspector, at once, even
    // inside the spring: the warning that the original takes its links is
    // there without fading in.
    test::click(rule().duplicateButton());
    EXPECT_EQ(rule().ruleID(), ids()[1]);
    EXPECT_TRUE(rule().shadowWarning()->isVisibleTo(inspector.get()));
    EXPECT_EQ(rule().shadowWarningSlot()->presence()->opacity(), 1.0);

    // The pointer eases the colour in and out.
    show(ChartSelection::rule("r1"));
    IconAction* trash = rule().deleteButton();
    const QColor label = ui.theme.color(Theme::label);
    const QColor danger = ui.theme.color(Theme::danger);
    test::hover(trash);
    EXPECT_EQ(trash->symbolColor(), label);
    after(50ms);
    EXPECT_NE(trash->symbolColor(), label);
    EXPECT_NE(trash->symbolColor(), danger);
    after(50ms);
    EXPECT_EQ(trash->symbolColor(), danger);
    test::leave(trash);
    after(100ms);
    EXPECT_EQ(trash->symbolColor(), label);
}

TEST_F(InspectorTest, ABrokenRulesFileBlocksEditingButNotTheBar)
{
    machine.start(fiveRules());
    show(ChartSelection::rule("r3"));
    EXPECT_FALSE(rule().errorNote()->isVisibleTo(inspector.get()));
    machine.breakRulesFile();
    EXPECT_TRUE(rule().errorNote()->isVisibleTo(inspector.get()));
    EXPECT_EQ(
        rule().errorNote()->text(), "Fix rules.json before editing here. Quarn keeps using your last good rules.");
    EXPECT_FALSE(rule().sections()->isEnabled());
    EXPECT_FALSE(rule().fromSection()->popup()->isEnabled());

    // The bar's controls work; the model refuses what they ask.
    EXPECT_TRUE(rule().onSwitch()->isEnabled());
    test::click(rule().onSwitch(), rule().onSwitch()->capsuleRect().center().toPoint());
    EXPECT_TRUE(rule().onSwitch()->isChecked());
    test::click(rule().moveUpButton());
    EXPECT_EQ(ids()[2], "r3");
    // Delete moves the selection on, though the rule stays.
    test::click(rule().deleteButton());
    EXPECT_EQ(selected.back(), ChartSelection::rule("r4"));
    EXPECT_EQ(ids().size(), 5u);
    // Duplicate selects a copy that was never added: the fallback shows.
    test::click(rule().duplicateButton());
    EXPECT_EQ(selected.back().kind, ChartSelection::Kind::rule);
    EXPECT_NE(inspector->fallbackInspector(), nullptr);
}

TEST_F(InspectorTest, TheSourceComesFromTheMenuOrTheOpenPanel)
{
    const auto music = machine.harness.machine.makeApp({.name = "Music", .identifier = "com.example.music"});
    machine.start({makeRule("a", "com.example.mail", Target::safari()), makeRule("b", "*", test::firefox)});
    show(ChartSelection::rule("a"));
    FromSection* from = rule().fromSection();
    EXPECT_EQ(from->label()->text(), "Mail");
    EXPECT_FALSE(from->note()->isVisibleTo(inspector.get()));
    from->fillMenu();
    QMenu* menu = from->popup()->menu();
    EXPECT_FALSE(test::item(menu, "Mail")->icon().isNull());

    test::item(menu, "Any app")->trigger();
    EXPECT_EQ(machine.model->rules().rules[0].from, Rule::anyApp);
    EXPECT_EQ(rule().fromSection()->label()->text(), "Any app");

    // Choosing the current source saves nothing.
    std::filesystem::remove(machine.harness.rulesPath());
    int changes = 0;
    QObject::connect(machine.model.get(), &AppModel::rulesChanged, inspector.get(), [&changes] { ++changes; });
    rule().fromSection()->fillMenu();
    test::item(rule().fromSection()->popup()->menu(), "Any app")->trigger();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(std::filesystem::exists(machine.harness.rulesPath()));

    // "Choose an App…" opens the panel; a cancelled one changes nothing.
    machine.harness.filePanels.answers = {std::nullopt, music.string()};
    rule().fromSection()->fillMenu();
    test::item(rule().fromSection()->popup()->menu(), "Choose an App…")->trigger();
    EXPECT_EQ(changes, 0);
    rule().fromSection()->fillMenu();
    test::item(rule().fromSection()->popup()->menu(), "Choose an App…")->trigger();
    EXPECT_EQ(machine.model->rules().rules[0].from, "com.example.music");
    // The chosen app is now listed first with the rules' apps, checked.
    rule().fromSection()->fillMenu();
    const auto actions = rule().fromSection()->popup()->menu()->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Any app");
    EXPECT_EQ(actions[1]->text(), "Music");
    EXPECT_FALSE(actions[1]->icon().isNull());
}

TEST_F(InspectorTest, AnAppThatIsGoneGetsANote)
{
    machine.start({makeRule("gone", "com.example.gone", Target::safari())});
    show(ChartSelection::rule("gone"));
    FromSection* from = rule().fromSection();
    EXPECT_EQ(from->label()->text(), "com.example.gone");
    EXPECT_EQ(from->label()->tile()->content().kind, AppTileContent::Kind::missing);
    EXPECT_TRUE(from->note()->isVisibleTo(inspector.get()));
    EXPECT_EQ(from->note()->text(),
        "com.example.gone isn’t on this computer anymore. The rule stays, unused, until you delete it.");
    machine.model->updateRule("gone", [](Rule& changed) { changed.from = "com.example.chat"; });
    EXPECT_FALSE(rule().fromSection()->note()->isVisibleTo(inspector.get()));
}

TEST_F(InspectorTest, OnlyAnInspectorGivenACloseActionHasACloseButton)
{
    machine.start({makeRule("a", "*", Target::safari())});
    show(ChartSelection::rule("a"));
    EXPECT_EQ(inspector->closeButton(), nullptr);

    int closed = 0;
    inspector->setCloseAction([&closed] { ++closed; });
    ASSERT_NE(inspector->closeButton(), nullptr);
    EXPECT_EQ(inspector->closeButton()->accessibleName(), "Close details");
    test::click(inspector->closeButton());
    EXPECT_EQ(closed, 1);
    for (const ChartSelection& selection :
        {ChartSelection::fallback(), ChartSelection::destination(Target::safari())}) {
        inspector->setValues(selection, {}, "today");
        ASSERT_NE(inspector->closeButton(), nullptr);
        test::click(inspector->closeButton());
    }
    EXPECT_EQ(closed, 3);
}

TEST_F(InspectorTest, ADestinationsRowsSelectTheirRuleOrTheFallback)
{
    machine.start({makeRule("r1", "com.example.mail", Target::safari()), makeRule("r2", "*", test::firefox),
                      makeRule("r3", "com.example.chat", Target::safari())},
        Target::safari());
    show(ChartSelection::destination(Target::safari()), {{"r1", 3}, {"fallback", 1}});
    DestinationInspector* destination = inspector->destinationInspector();
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(destination->hero()->caption(), "4 links today");
    const auto rows = destination->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0]->isFirst());
    EXPECT_FALSE(rows[2]->isFirst());
    EXPECT_EQ(rows[0]->filledRect().width(), rows[0]->barRect().width() * 0.75);
    EXPECT_EQ(rows[1]->filledRect().width(), 0.0);

    test::click(rows[2]);
    EXPECT_EQ(selected.back(), ChartSelection::fallback());
    EXPECT_NE(inspector->fallbackInspector(), nullptr);

    inspector->setValues(ChartSelection::destination(Target::safari()), {}, "today");
    test::click(inspector->destinationInspector()->rows()[1]);
    EXPECT_EQ(selected.back(), ChartSelection::rule("r3"));
    EXPECT_EQ(inspector->title(), "Rule 3");

    // A rule that moves elsewhere leaves the list at once.
    inspector->setValues(ChartSelection::destination(Target::safari()), {}, "today");
    machine.model->updateRule("r1", [](Rule& changed) { changed.open = test::notes; });
    EXPECT_EQ(inspector->destinationInspector()->rows().size(), 2u);

    // Once no rule opens a destination that is not the fallback, its group
    // is shown empty.
    inspector->setValues(ChartSelection::destination(test::notes), {}, "today");
    machine.model->updateRule("r1", [](Rule& changed) { changed.open = Target::safari(); });
    EXPECT_TRUE(inspector->destinationInspector()->rows().empty());
    const auto* group = inspector->destinationInspector()->findChild<QNGroup*>();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isVisibleTo(inspector.get()));
}

TEST_F(InspectorTest, TheFallbackPickerWritesThroughTheModel)
{
    machine.harness.writeInAppSupport(
        "Firefox/profiles.ini", "[Profile0]\nName=Work\nPath=work\n[Profile1]\nName=Home\nPath=home\nDefault=1\n");
    machine.start({});
    show(ChartSelection::fallback());
    FallbackPicker* picker = inspector->fallbackInspector()->picker();
    // The General page's picker is the same widget on the same model.
    FallbackPicker general(ui.theme, *machine.model);
    EXPECT_EQ(picker->label()->text(), "Safari");

    picker->fillMenu();
    QAction* work = test::item(picker->menu(), "Firefox · Work");
    ASSERT_NE(work, nullptr);
    // Each browser, then its profiles.
    const auto actions = picker->menu()->actions();
    const auto at = actions.indexOf(work);
    EXPECT_EQ(actions[at - 1]->text(), "Firefox");
    EXPECT_EQ(actions[at + 1]->text(), "Firefox · Home");

    // The menu marks the fallback of the moment, and only it.
    const auto marked = [](QMenu* menu) {
        QStringList titles;
        for (QAction* action : menu->actions()) {
            if (!action->icon().isNull())
                titles.push_back(action->text());
        }
        return titles;
    };
    work->trigger();
    EXPECT_EQ(machine.model->rules().fallback, (Target{test::firefox.app, "Work"}));
    EXPECT_EQ(picker->label()->text(), "Firefox · Work");
    EXPECT_EQ(general.label()->text(), "Firefox · Work");
    EXPECT_EQ(inspector->fallbackInspector()->hero()->name(), "Everything else to Firefox");
    picker->fillMenu();
    EXPECT_EQ(marked(picker->menu()), QStringList{"Firefox · Work"});

    general.fillMenu();
    test::item(general.menu(), "Firefox")->trigger();
    EXPECT_EQ(machine.model->rules().fallback, test::firefox);
    EXPECT_EQ(picker->label()->text(), "Firefox");
    general.fillMenu();
    EXPECT_EQ(marked(general.menu()), QStringList{"Firefox"});

    // Refused while rules.json is broken.
    machine.breakRulesFile();
    picker->fillMenu();
    test::item(picker->menu(), "Red Browser")->trigger();
    EXPECT_EQ(machine.model->rules().fallback, test::firefox);
}

// A browser profile named like an e-mail address, as they usually are, and
// an app whose name runs long, as every inspector shows them.
class LongNamesTest : public InspectorTest {
protected:
    static constexpr int column = 360;
    const std::string chromium = "org.chromium.Chromium";
    const Target work{chromium, "Default"};

    void SetUp() override
    {
        machine.harness.makeBrowser("Chromium", chromium);
        machine.harness.writeInAppSupport("Chromium/Local State",
            R"({"profile": {"info_cache": {"Default": {"name": "firstname.lastname@company-example.com"},)"
            R"( "Profile 1": {"name": "Personal"}}}})");
        machine.harness.machine.makeApp(
            {.name = "Company Example Collaboration Suite Desktop", .identifier = "com.example.suite"});
        machine.start(
            {makeRule("a", "com.example.suite", work, Match::domains({"docs.example.com"})), makeRule("b", "*", work)},
            work);
    }

    void showInColumn(const ChartSelection& selection)
    {
        show(selection);
        inspector->resize(column, 2400);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int pass = 0; pass < 2; ++pass)
            QApplication::processEvents();
    }

    // Nothing of the inspector lies beyond what its column shows: its body
    // is no wider than the body's viewport, and every control one reaches
    // for lies within it, horizontally.
    void expectEverythingReachable()
    {
        EXPECT_LE(inspector->minimumSizeHint().width(), column);
        const auto bodies = inspector->findChildren<InspectorBody*>();
        ASSERT_EQ(bodies.size(), 1);
        InspectorBody* body = bodies.front();
        const QWidget* viewport = body->viewport();
        EXPECT_LE(body->widget()->minimumSizeHint().width(), viewport->width());
        EXPECT_LE(body->widget()->width(), viewport->width());
        const int right = viewport->mapTo(inspector.get(), QPoint(viewport->width(), 0)).x();
        ASSERT_LE(right, column);

        int checked = 0;
        for (QWidget* control : inspector->findChildren<QWidget*>()) {
            const bool reachable = qobject_cast<QNSwitch*>(control) || qobject_cast<QNPopup*>(control)
                || qobject_cast<QNButton*>(control) || qobject_cast<IconAction*>(control)
                || qobject_cast<TargetRowButton*>(control) || qobject_cast<ProfileRowButton*>(control)
                || qobject_cast<GateList*>(control) || qobject_cast<QLineEdit*>(control)
                || qobject_cast<DestinationRowButton*>(control);
            if (!reachable || !control->isVisibleTo(inspector.get()))
                continue;
            ++checked;
            const QPoint left = control->mapTo(inspector.get(), QPoint(0, 0));
            const std::string name
                = std::string(control->metaObject()->className()) + " " + control->accessibleName().toStdString();
            EXPECT_GE(left.x(), 0) << name;
            EXPECT_LE(left.x() + control->width(), body->isAncestorOf(control) ? right : column) << name;
        }
        EXPECT_GT(checked, 0);
    }
};

TEST_F(LongNamesTest, TheRuleInspectorKeepsToItsColumn)
{
    showInColumn(ChartSelection::rule("a"));
    expectEverythingReachable();
    TrySection* trying = rule().trySection();
    EXPECT_EQ(trying->resultTitle()->text(), "Opens in Chromium · firstname.lastname@company-example.com");
    EXPECT_TRUE(trying->resultTitle()->shownText().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(rule().fromSection()->label()->shownText().endsWith(QStringLiteral("…")));

    // A link from no known app: the rule's pill names its long source, and
    // stays clear of the rule's number, tile and name.
    trying->chooseSource("unknown");
    GateList* gates = trying->gateList();
    EXPECT_EQ(gates->gates().front().pill, "Not from Company Example Collaboration Suite Desktop");
    EXPECT_GE(gates->pillRect(0).left(), GateList::labelLeft() + 4.0);
    EXPECT_LE(gates->pillRect(0).right(), gates->width());
}

TEST_F(LongNamesTest, TheDestinationAndFallbackInspectorsKeepToTheirColumn)
{
    showInColumn(ChartSelection::destination(work));
    expectEverythingReachable();
    showInColumn(ChartSelection::fallback());
    expectEverythingReachable();
    EXPECT_TRUE(inspector->fallbackInspector()->picker()->label()->shownText().endsWith(QStringLiteral("…")));
}

} // namespace
} // namespace quarn
