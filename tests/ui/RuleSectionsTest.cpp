// The rule inspector's match, open-in, options and try sections wired to
// the model: typing, Return, focus loss and Backspace in the match field,
// the kind menu and the chips' crosses; clicks on apps, profiles and
// "Another app…"; the two switches; and the try section following its link,
// its source and the rules. The inspector is an active window: focus comes
// and goes with clicks and other windows, as it does for a user.

#include "app/AppModel.h"
#include "support/HangBound.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/PageMenus.h"
#include "ui/RulesPageFixture.h"
#include "ui/rules/FlowLayout.h"
#include "ui/rules/Inspector.h"
#include "ui/rules/MatchSection.h"
#include "ui/rules/OpenInSection.h"
#include "ui/rules/Reveal.h"
#include "ui/rules/RuleInspector.h"
#include "ui/rules/TrySection.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

#include <chrono>
#include <filesystem>
#include <optional>

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::makeRule;

class RuleSectionsTest : public test::WidgetTest {
protected:
    // The inspector on screen showing the rule `id`, the active window.
    RuleInspector& show(const std::string& id)
    {
        inspector = std::make_unique<Inspector>(ui.theme, *machine.model);
        inspector->setValues(ChartSelection::rule(id), {}, "today");
        inspector->resize(360, 1600);
        inspector->show();
        activate(inspector.get());
        return rule();
    }

    static void activate(QWidget* window)
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, test::hangBoundMs));
    }

    RuleInspector& rule() const
    {
        RuleInspector* shown = inspector->ruleInspector();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    const Rule& model(std::size_t index) const { return machine.model->rules().rules[index]; }

    // A click of the pointer: what takes focus from a click takes it.
    static void clickOn(QWidget* widget, std::optional<QPoint> at = std::nullopt)
    {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.value_or(widget->rect().center()));
    }

    // The open menu's item `title`, clicked.
    static void clickItem(QMenu* menu, const QString& title)
    {
        ASSERT_TRUE(menu->isVisible());
        QAction* action = test::item(menu, title);
        ASSERT_NE(action, nullptr);
        clickOn(menu, menu->actionGeometry(action).center());
    }

    // Types into `field`, clicking into it after its text first unless it
    // has the focus.
    static void type(QLineEdit* field, const QString& text)
    {
        if (!field->hasFocus())
            clickOn(field, QPoint(field->width() - 2, field->height() / 2));
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClicks(field, text);
    }

    // A key pressed in `field`, which has the focus.
    static void press(QWidget* field, Qt::Key key)
    {
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClick(field, key);
    }

    // Counts the rules files the model publishes from now on.
    int& countChanges()
    {
        QObject::connect(machine.model.get(), &AppModel::rulesChanged, inspector.get(), [this] { ++changes; });
        return changes;
    }

    // A frame drawn `step` later, laid out as the screen would show it.
    void after(std::chrono::milliseconds step)
    {
        ui.advance(step);
        test::drawFrame(*inspector);
        QApplication::processEvents();
    }

    // Lets widgets asked to go once their fade is over really go.
    static void collect() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static const Presence& presenceOf(const QWidget* widget)
    {
        return *widget->findChild<Presence*>(QString(), Qt::FindDirectChildrenOnly);
    }

    TargetRowButton* row(const std::string& name) const
    {
        for (TargetRowButton* each : rule().openInSection()->rows()) {
            if (each->choice().name == name)
                return each;
        }
        ADD_FAILURE() << "no row " << name;
        return nullptr;
    }

    test::UiTheme ui;
    test::RulesMachine machine;
    std::unique_ptr<Inspector> inspector;
    int changes = 0;
};

TEST_F(RuleSectionsTest, TypedDomainsAreAddedOnReturnOrWhenTheFieldIsLeft)
{
    machine.start({makeRule("a", "com.example.mail", test::redBrowser, Match::domains({"docs.example.com"}))});
    MatchSection* match = show("a").matchSection();
    DraftField* field = match->field();
    QLineEdit* elsewhere = rule().trySection()->linkField();
    ASSERT_EQ(match->chips().size(), 1u);
    EXPECT_EQ(field->placeholderText(), "Add a domain, then press Return");

    type(field, "https://WWW.Wiki.Example.com/page");
    EXPECT_TRUE(rule().drafts().draftFocused);
    EXPECT_EQ(rule().drafts().draft, "https://WWW.Wiki.Example.com/page");
    press(field, Qt::Key_Return);
    EXPECT_EQ(model(0).match, Match::domains({"docs.example.com", "wiki.example.com"}));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(rule().drafts().draft, "");
    ASSERT_EQ(rule().matchSection()->chips().size(), 2u);
    EXPECT_EQ(rule().matchSection()->chips()[1]->text(), "wiki.example.com");

    // A value already there is not added again; the field empties all the same.
    int& saved = countChanges();
    type(field, "Docs.example.com");
    press(field, Qt::Key_Return);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(field->text(), "");

    // Clicking into another field adds what was typed, as Return would.
    type(field, "blog.example.com");
    clickOn(elsewhere);
    EXPECT_TRUE(elsewhere->hasFocus());
    EXPECT_FALSE(rule().drafts().draftFocused);
    EXPECT_EQ(model(0).match.values.back(), "blog.example.com");
    EXPECT_EQ(field->text(), "");

    // Spaces only: leaving keeps them, Return clears them; nothing is added.
    type(field, "  ");
    clickOn(elsewhere);
    EXPECT_EQ(field->text(), "  ");
    type(field, "");
    press(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(model(0).match.values.size(), 3u);

    // Opening a menu, or clicking a control or the inspector's background,
    // is no leaving of the field: the text and the focus stay.
    type(field, "shop.example.com");
    clickOn(match->popup());
    ASSERT_TRUE(match->popup()->menu()->isVisible());
    EXPECT_TRUE(rule().drafts().draftFocused);
    QTest::keyClick(match->popup()->menu(), Qt::Key_Escape);
    EXPECT_FALSE(match->popup()->menu()->isVisible());
    EXPECT_TRUE(field->hasFocus());
    clickOn(rule().optionsGroup()->newWindowSwitch(),
        rule().optionsGroup()->newWindowSwitch()->capsuleRect().center().toPoint());
    EXPECT_TRUE(model(0).newWindow);
    clickOn(rule().sections(), QPoint(1, 1));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), "shop.example.com");
    EXPECT_EQ(model(0).match.values.size(), 3u);

    // Nor is the window losing focus to another: the field has it again
    // when the window comes back.
    QWidget other;
    other.show();
    activate(&other);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->text(), "shop.example.com");
    EXPECT_EQ(model(0).match.values.size(), 3u);
    activate(inspector.get());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(rule().drafts().draftFocused);
}

TEST_F(RuleSectionsTest, BackspaceInTheEmptyFieldTakesTheLastChip)
{
    machine.start({makeRule("a", "*", test::redBrowser, Match::patterns({"localhost:*", "*/meet/*"}))});
    MatchSection* match = show("a").matchSection();
    DraftField* field = match->field();
    EXPECT_EQ(field->placeholderText(), "Add a pattern, like *.example.com");

    // With text, Backspace edits the text.
    type(field, "ab");
    press(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(rule().drafts().draft, "a");
    press(field, Qt::Key_Backspace);
    EXPECT_EQ(model(0).match.values.size(), 2u);

    press(field, Qt::Key_Backspace);
    EXPECT_EQ(model(0).match, Match::patterns({"localhost:*"}));
    // Forward Delete deletes only text, never a chip.
    press(field, Qt::Key_Delete);
    EXPECT_EQ(model(0).match, Match::patterns({"localhost:*"}));
    press(field, Qt::Key_Backspace);
    EXPECT_EQ(model(0).match, Match::patterns({}));
    // Nothing left: the key is passed on and nothing is saved.
    int& saved = countChanges();
    press(field, Qt::Key_Backspace);
    EXPECT_EQ(saved, 0);

    // Patterns are kept as typed.
    type(field, " *.Example.COM ");
    press(field, Qt::Key_Return);
    EXPECT_EQ(model(0).match, Match::patterns({"*.Example.COM"}));
}

TEST_F(RuleSectionsTest, TheKindMenuAndTheChipsCrossesChangeTheList)
{
    machine.start(
        {makeRule("a", "com.example.mail", test::redBrowser, Match::domains({"a.example", "b.example", "a.example"}))});
    show("a");
    // Either of two equal chips takes both.
    clickOn(rule().matchSection()->chips()[2]->removeButton());
    EXPECT_EQ(model(0).match, Match::domains({"b.example"}));

    MatchSection* match = rule().matchSection();
    QMenu* menu = match->popup()->menu();
    EXPECT_EQ(match->popup()->shownText(), "Is on one of these domains");
    clickOn(match->popup());
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->icon().isNull());
    EXPECT_FALSE(actions[1]->icon().isNull());

    // The kind already shown saves nothing.
    int& saved = countChanges();
    clickItem(menu, "Is on one of these domains");
    EXPECT_EQ(saved, 0);

    // What is typed stays in the field, with the focus, while another kind
    // is chosen; it becomes a value of the new kind.
    DraftField* field = match->field();
    type(field, "*.Example.org");
    clickOn(match->popup());
    clickItem(menu, "Matches a pattern");
    EXPECT_EQ(model(0).match, Match::patterns({}));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), "*.Example.org");
    press(field, Qt::Key_Return);
    EXPECT_EQ(model(0).match, Match::patterns({"*.Example.org"}));

    // Any link has no field: what was typed goes with it, and so does its focus.
    type(field, "half");
    clickOn(match->popup());
    clickItem(menu, "Is anything");
    EXPECT_EQ(model(0).match, Match::any());
    EXPECT_FALSE(rule().matchSection()->editor()->isVisibleTo(inspector.get()));
    EXPECT_FALSE(rule().drafts().draftFocused);
    EXPECT_EQ(rule().drafts().draft, "");
    EXPECT_EQ(rule().matchSection()->anySentence()->text(), "Every link Mail opens, whatever the address.");
}

TEST_F(RuleSectionsTest, ABrokenRulesFileKeepsTheListAsItIs)
{
    machine.start({makeRule("a", "*", test::redBrowser, Match::domains({"a.example"}))});
    MatchSection* match = show("a").matchSection();
    type(match->field(), "b.example");
    machine.breakRulesFile();
    EXPECT_FALSE(rule().matchSection()->isEnabled());
    // The field, disabled, loses its focus: the commit that comes clears it
    // but adds nothing.
    EXPECT_FALSE(match->field()->hasFocus());
    EXPECT_EQ(match->field()->text(), "");
    EXPECT_EQ(model(0).match, Match::domains({"a.example"}));
    EXPECT_EQ(match->chips().size(), 1u);
}

TEST_F(RuleSectionsTest, RowsChooseTheAppAndItsProfile)
{
    machine.harness.writeInAppSupport(
        "Firefox/profiles.ini", "[Profile0]\nName=Work\nPath=work\n[Profile1]\nName=Home\nPath=home\nDefault=1\n");
    const auto music = machine.harness.machine.makeApp({.name = "Music", .identifier = "com.example.music"});
    machine.start({makeRule("a", "*", test::redBrowser), makeRule("b", "*", test::notes)});
    show("a");
    EXPECT_TRUE(row("Red Browser")->choice().current);
    EXPECT_EQ(row("Notes")->choice().sub, "Opens in the app");
    EXPECT_TRUE(rule().openInSection()->profileRows().empty());
    EXPECT_FALSE(rule().openInSection()->note()->isVisibleTo(inspector.get()));

    // A browser with profiles: its first one, whichever is the default.
    test::click(row("Firefox"));
    EXPECT_EQ(model(0).open, (Target{test::firefox.app, "Work"}));
    ASSERT_EQ(rule().openInSection()->profileRows().size(), 2u);
    EXPECT_TRUE(rule().openInSection()->profileRows()[0]->choice().selected);
    test::click(rule().openInSection()->profileRows()[1]);
    EXPECT_EQ(model(0).open, (Target{test::firefox.app, "Home"}));
    // The current app's row goes back to the first profile.
    test::click(row("Firefox"));
    EXPECT_EQ(model(0).open, (Target{test::firefox.app, "Work"}));
    int& saved = countChanges();
    test::click(row("Firefox"));
    EXPECT_EQ(saved, 0);

    // No profiles: none named. The system's browser gets its note.
    test::click(row("Safari"));
    EXPECT_EQ(model(0).open, Target::safari());
    EXPECT_TRUE(rule().openInSection()->note()->isVisibleTo(inspector.get()));
    EXPECT_TRUE(rule().openInSection()->note()->text().startsWith("Apple gives other apps"));

    // Any other app, from the open panel; a cancelled panel changes nothing.
    machine.harness.filePanels.answers = {std::nullopt, music.string()};
    saved = 0;
    test::click(rule().openInSection()->anotherAppRow());
    EXPECT_EQ(saved, 0);
    test::click(rule().openInSection()->anotherAppRow());
    EXPECT_EQ(model(0).open, (Target{"com.example.music", std::nullopt}));
    EXPECT_TRUE(row("Music")->choice().current);
    EXPECT_EQ(rule().openInSection()->note()->text(),
        "Music takes these links itself, so they open in the app instead of a tab.");
    EXPECT_EQ(rule().hero()->name(), "Any app to Music");
}

TEST_F(RuleSectionsTest, ChipsFadeAndScaleInAndOutWhileTheOthersMoveAside)
{
    machine.start({makeRule("a", "*", test::redBrowser, Match::domains({"a.example"}))});
    MatchSection* match = show("a").matchSection();
    QApplication::processEvents();
    DraftField* field = match->field();
    const int fieldBefore = field->x();

    type(field, "b.example");
    press(field, Qt::Key_Return);
    ASSERT_EQ(match->chips().size(), 2u);
    QNTag* added = match->chips()[1];
    EXPECT_EQ(presenceOf(added).opacity(), 0.0);
    EXPECT_DOUBLE_EQ(presenceOf(added).scale(), 0.8);
    QApplication::processEvents();
    // The field sets off from where it was.
    EXPECT_EQ(field->x(), fieldBefore);
    after(75ms);
    EXPECT_GT(presenceOf(added).opacity(), 0.5);
    EXPECT_LT(presenceOf(added).opacity(), 1.0);
    EXPECT_GT(field->x(), fieldBefore);
    EXPECT_TRUE(match->editor()->flow()->isMoving());
    after(75ms);
    EXPECT_EQ(presenceOf(added).opacity(), 1.0);
    EXPECT_EQ(added->graphicsEffect(), nullptr);
    EXPECT_FALSE(match->editor()->flow()->isMoving());
    const int fieldAfter = field->x();
    EXPECT_EQ(fieldAfter, added->geometry().right() + 1 + static_cast<int>(ValueEditor::spacing));

    // A removed chip is no chip any more at once; it fades where it was and
    // goes only once faded, while the others move into its place.
    QPointer<QNTag> removed = match->chips()[0];
    clickOn(removed->removeButton());
    QApplication::processEvents();
    ASSERT_EQ(match->chips().size(), 1u);
    EXPECT_EQ(match->chips()[0], added);
    after(75ms);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->isVisible());
    EXPECT_LT(presenceOf(removed).opacity(), 0.5);
    EXPECT_GT(presenceOf(removed).opacity(), 0.0);
    EXPECT_LT(added->x(), removed->x() + removed->width());
    after(75ms);
    collect();
    EXPECT_FALSE(removed);
    EXPECT_EQ(added->x(), static_cast<int>(ValueEditor::padding));
    EXPECT_EQ(field->x(), added->geometry().right() + 1 + static_cast<int>(ValueEditor::spacing));

    // Backspace in the empty field takes the last chip the same way.
    QPointer<QNTag> last = match->chips()[0];
    press(field, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_TRUE(match->chips().empty());
    ASSERT_TRUE(last);
    EXPECT_EQ(presenceOf(last).opacity(), 1.0);
    after(150ms);
    collect();
    EXPECT_FALSE(last);

    // A change made elsewhere shows at once.
    machine.model->updateRule("a", [](Rule& rule) { rule.match = Match::domains({"c.example"}); });
    QApplication::processEvents();
    ASSERT_EQ(match->chips().size(), 1u);
    EXPECT_EQ(presenceOf(match->chips()[0]).opacity(), 1.0);
    EXPECT_EQ(match->chips()[0]->graphicsEffect(), nullptr);
    EXPECT_FALSE(match->editor()->flow()->isMoving());
}

// The class of every window that shows while it lives.
class WindowShows : public QObject {
public:
    WindowShows() { qApp->installEventFilter(this); }
    ~WindowShows() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::Show && widget && widget->isWindow())
            shown.insert(widget->metaObject()->className());
        return false;
    }
    std::set<std::string> shown;
};

TEST_F(RuleSectionsTest, ANewTargetEasesTheCheckMarkTheProfilesAndTheNote)
{
    const WindowShows windows;
    machine.harness.writeInAppSupport(
        "Firefox/profiles.ini", "[Profile0]\nName=Work\nPath=work\n[Profile1]\nName=Home\nPath=home\n");
    const auto music = machine.harness.machine.makeApp({.name = "Music", .identifier = "com.example.music"});
    machine.start({makeRule("a", "*", test::redBrowser)});
    OpenInSection* openIn = show("a").openInSection();

    // Half way through the ease the old choice and the new one are half
    // there; the new app's profiles fold open under it as they fade in.
    test::click(row("Firefox"));
    EXPECT_EQ(row("Firefox")->currentAmount(), 0.0);
    EXPECT_EQ(row("Red Browser")->currentAmount(), 1.0);
    ProfilePanel* panel = openIn->profilePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(OpenInSection::slotOf(panel)->presence()->opacity(), 0.0);
    after(140ms);
    EXPECT_NEAR(row("Firefox")->currentAmount(), 0.5, 1e-3);
    EXPECT_NEAR(row("Red Browser")->currentAmount(), 0.5, 1e-3);
    EXPECT_NEAR(OpenInSection::slotOf(panel)->presence()->opacity(), 0.5, 1e-3);
    after(140ms);
    EXPECT_EQ(row("Firefox")->currentAmount(), 1.0);
    EXPECT_EQ(OpenInSection::slotOf(panel)->presence()->opacity(), 1.0);

    // Another profile: the check mark moves over.
    ProfileRowButton* home = openIn->profileRows()[1];
    test::click(home);
    EXPECT_EQ(openIn->profileRows()[1], home);
    after(140ms);
    EXPECT_NEAR(home->selectedAmount(), 0.5, 1e-3);
    EXPECT_NEAR(openIn->profileRows()[0]->selectedAmount(), 0.5, 1e-3);
    after(140ms);

    // Safari: the profiles fade out under Firefox before they go, and the
    // note fades in.
    QPointer<Reveal> oldPanel = OpenInSection::slotOf(panel);
    test::click(row("Safari"));
    EXPECT_TRUE(openIn->profileRows().empty());
    EXPECT_EQ(openIn->noteSlot()->presence()->opacity(), 0.0);
    EXPECT_TRUE(openIn->note()->isVisibleTo(inspector.get()));
    after(140ms);
    ASSERT_TRUE(oldPanel);
    EXPECT_TRUE(oldPanel->isVisible());
    EXPECT_NEAR(oldPanel->presence()->opacity(), 0.5, 1e-3);
    EXPECT_NEAR(openIn->noteSlot()->presence()->opacity(), 0.5, 1e-3);
    after(140ms);
    collect();
    EXPECT_FALSE(oldPanel);
    EXPECT_EQ(openIn->noteSlot()->presence()->opacity(), 1.0);

    // Another app is chosen without animation.
    machine.harness.filePanels.answers = {music.string()};
    test::click(openIn->anotherAppRow());
    EXPECT_EQ(row("Safari")->currentAmount(), 0.0);
    EXPECT_EQ(row("Music")->currentAmount(), 1.0);
    EXPECT_EQ(openIn->note()->text(), "Music takes these links itself, so they open in the app instead of a tab.");

    // So is a change made elsewhere: the note goes at once.
    machine.model->updateRule("a", [](Rule& rule) { rule.open = test::redBrowser; });
    EXPECT_FALSE(openIn->note()->isVisibleTo(inspector.get()));
    EXPECT_EQ(row("Red Browser")->currentAmount(), 1.0);

    // Going from the app that is no browser back to Firefox: the note fades
    // out and keeps its text while it does.
    machine.model->updateRule("a", [](Rule& rule) { rule.open = Target::safari(); });
    test::click(row("Firefox"));
    after(140ms);
    EXPECT_TRUE(openIn->note()->isVisibleTo(inspector.get()));
    EXPECT_TRUE(openIn->note()->text().startsWith("Apple gives other apps"));
    after(140ms);
    EXPECT_FALSE(openIn->note()->isVisibleTo(inspector.get()));
    EXPECT_EQ(windows.shown, std::set<std::string>{"quarn::Inspector"})
        << "nothing of the section shows as a window of its own";
}

// The note's slot is first laid out wider than the inspector, where the
// note takes one line; at the inspector's width it shows all of its lines.
TEST_F(RuleSectionsTest, TheNoteShowsWholeAtTheFirstShowing)
{
    machine.start({makeRule("a", "*", test::notes)});
    show("a");
    QApplication::processEvents();
    OpenInSection* openIn = rule().openInSection();
    const QNNote* note = openIn->note();
    ASSERT_TRUE(note->isVisibleTo(inspector.get()));
    const int whole = note->heightForWidth(openIn->noteSlot()->width());
    EXPECT_GE(whole, note->contentsMargins().top() + 2 * note->fontMetrics().height()) << "two lines at least";
    EXPECT_EQ(openIn->noteSlot()->height(), whole);
    EXPECT_EQ(note->height(), whole);
}

TEST_F(RuleSectionsTest, TheSwitchesWriteTheRulesFlags)
{
    machine.start({makeRule("a", "*", test::redBrowser)});
    OptionsGroup* options = show("a").optionsGroup();
    QNSwitch* newWindow = options->newWindowSwitch();
    QNSwitch* forward = options->bringForwardSwitch();
    EXPECT_FALSE(newWindow->isChecked());
    EXPECT_TRUE(forward->isChecked());
    EXPECT_EQ(newWindow->accessibleName(), "Open in a new window");

    test::click(newWindow, newWindow->capsuleRect().center().toPoint());
    EXPECT_TRUE(model(0).newWindow);
    test::click(forward, forward->capsuleRect().center().toPoint());
    EXPECT_FALSE(model(0).bringForward);
    test::click(newWindow, newWindow->capsuleRect().center().toPoint());
    EXPECT_FALSE(model(0).newWindow);
    EXPECT_TRUE(std::filesystem::exists(machine.harness.rulesPath()));

    // Refused while rules.json is broken: the switch shows the rule's value.
    machine.breakRulesFile();
    options->setNewWindow(true);
    EXPECT_FALSE(model(0).newWindow);
    EXPECT_FALSE(options->newWindowSwitch()->isChecked());
}

TEST_F(RuleSectionsTest, TheTrySectionFollowsItsLinkSourceAndTheRules)
{
    machine.harness.processes.regular = {{1, "", std::string("com.example.chat")}};
    machine.start({makeRule("a", "com.example.mail", test::redBrowser, Match::domains({"docs.example.com"})),
        makeRule("b", "*", test::firefox, Match::domains({"github.com"}))});
    TrySection* trying = show("b").trySection();
    // It starts from the first app after "Any app" and a link the rule takes.
    EXPECT_EQ(rule().drafts().tryFrom, "com.example.mail");
    EXPECT_EQ(trying->linkField()->text(), "https://github.com/");
    EXPECT_EQ(trying->resultTitle()->text(), "Opens in Firefox");
    EXPECT_EQ(trying->resultDetail()->text(), "This rule matched");
    ASSERT_EQ(trying->gateList()->gates().size(), 3u);
    EXPECT_EQ(trying->gateList()->gates()[1].label, "Any app · this rule");

    trying->linkField()->clear();
    type(trying->linkField(), "https://docs.example.com/x");
    EXPECT_EQ(rule().drafts().tryURL, "https://docs.example.com/x");
    EXPECT_EQ(trying->resultTitle()->text(), "Opens in Red Browser");
    EXPECT_EQ(trying->resultDetail()->text(), "Rule 1 matched first, not this one");
    EXPECT_EQ(trying->resultTile()->id(), test::redBrowser.app);

    // The source menu: the rules' apps, the running ones, then unknown.
    trying->fillMenu();
    const auto actions = trying->sourcePopup()->menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Mail");
    EXPECT_EQ(actions[1]->text(), "Chat");
    EXPECT_EQ(actions[2]->text(), "Unknown app (terminal, scripts…)");
    actions[2]->trigger();
    EXPECT_EQ(rule().drafts().tryFrom, "unknown");
    QApplication::processEvents();
    EXPECT_EQ(trying->sourcePopup()->shownText(), "Unknown app");
    EXPECT_EQ(trying->resultTitle()->text(), "Opens in Safari");
    EXPECT_EQ(trying->gateList()->gates()[0].pill, "Not from Mail");

    // An edit of the rules shows at once, also one made in the same inspector.
    MatchSection* match = rule().matchSection();
    type(match->field(), "docs.example.com");
    press(match->field(), Qt::Key_Return);
    EXPECT_EQ(trying->resultDetail()->text(), "This rule matched");
    EXPECT_TRUE(trying->gateList()->gates()[1].hit);

    // Half a link: nothing is tried.
    trying->linkField()->clear();
    type(trying->linkField(), "https://");
    EXPECT_EQ(trying->resultTitle()->text(), "Type a full link");
    EXPECT_EQ(trying->gateList()->gates()[0].pill, "Waiting");
}

} // namespace
} // namespace quarn
