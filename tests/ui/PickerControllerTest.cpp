// The picker on screen (offscreen here): showing, joining and replacing
// pickers, the answers each link gets, and the keys, clicks and hovers that
// reach the state through the panel and the card.

#include "ui/picker/PickerController.h"

#include "support/ModelHarness.h"
#include "support/PaintRecorder.h"
#include "support/QtApp.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/picker/PickerControls.h"
#include "ui/picker/PickerPanel.h"
#include "ui/picker/PickerView.h"
#include "ui/theme/AppTile.h"

#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

namespace quarn {
namespace {

using namespace std::chrono_literals;

struct Answer {
    std::string link;
    std::optional<Target> target;
    bool remember = false;
    bool replaced = false; // a later picker took its place
    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* out)
{
    *out << answer.link << " → " << (answer.target ? answer.target->app : "none")
         << (answer.target && answer.target->profile ? "/" + *answer.target->profile : "")
         << (answer.remember ? " (remember)" : "") << (answer.replaced ? " (replaced)" : "");
}

const Target alpha{"com.example.alpha", std::nullopt};
const Target beta{"com.example.beta", std::nullopt};
const Target gamma{"com.example.gamma", std::nullopt};

class PickerControllerTest : public test::WidgetTest {
protected:
    PickerControllerTest()
    {
        h.makeBrowser("Alpha", alpha.app);
        h.makeBrowser("Beta", beta.app);
        h.makeBrowser("Gamma", gamma.app);
        model = h.makeModel();
        model->refreshBrowsers();
        controller = std::make_unique<PickerController>(
            ui.theme, h.defaults, false,
            [this](const std::optional<std::string>& source) {
                screensFor.push_back(source);
                return screens;
            },
            [this](const std::string& text) { pasteboard.push_back(text); });
        h.windows.windows.picker = controller.get();
    }
    ~PickerControllerTest() override
    {
        h.windows.windows.picker = &h.windows.picker;
        controller.reset();
        flushDeletes();
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Shows `link` and records its answers.
    void show(const std::string& link, int batch = 1, std::optional<Target> suggested = beta,
        std::optional<int> ruleIndex = 0, std::optional<std::string> source = std::string("com.example.chat"))
    {
        controller->show(*model, *Url::parse(link), source, suggested, ruleIndex, batch,
            Windows::Picker::Completion(
                [this, link](std::optional<Target> target, bool remember) {
                    answers.push_back({link, target, remember});
                },
                [this, link] {
                    answers.push_back({link, std::nullopt, false, true});
                }));
    }

    PickerPanel* panel() const { return controller->panel(); }
    PickerView* view() const { return panel()->content(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        test::key(panel(), key, modifiers, text);
    }

    test::ModelHarness h;
    test::UiTheme ui;
    std::unique_ptr<AppModel> model;
    PickerScreens screens{{{QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)}}, 0, QPoint(600, 500)};
    // The senders the screens were read for, in order.
    std::vector<std::optional<std::string>> screensFor;
    std::vector<std::string> pasteboard;
    std::vector<Answer> answers;
    std::unique_ptr<PickerController> controller;
};

TEST_F(PickerControllerTest, ShowsNextToThePointerWithTheSuggestionSelected)
{
    EXPECT_FALSE(controller->isVisible());
    show("https://a.example/x", 4, beta, 2);
    ASSERT_TRUE(panel());
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(controller->isShowing(4));
    EXPECT_FALSE(controller->isShowing(5));
    EXPECT_EQ(panel()->pos(), QPoint(608, 512));
    // Where the pointer is known may depend on who sent the link.
    EXPECT_EQ(screensFor.back(), "com.example.chat");
    EXPECT_EQ(panel()->width(), 420);
    EXPECT_TRUE(panel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(controller->state()->selected(), 1);
    EXPECT_EQ(controller->state()->ruleIndex(), 2);

    struct Case {
        const char* what;
        std::optional<std::string> start;
        std::optional<Target> suggested;
        int selected;
    };
    const std::vector<Case> cases{
        {"the suggestion", std::nullopt, gamma, 2},
        {"an unknown start reads as the rule's", "bogus", gamma, 2},
        {"the first row when asked", "first", gamma, 0},
        {"no suggestion", std::nullopt, std::nullopt, 0},
        {"a profile the rows lack", std::nullopt, Target{gamma.app, "Work"}, 0},
        {"a browser not there", std::nullopt, Target{"com.example.gone", std::nullopt}, 0},
    };
    int batch = 10;
    for (const Case& c : cases) {
        c.start ? h.defaults.set("pickerStart", *c.start) : h.defaults.remove("pickerStart");
        show("https://a.example/x", ++batch, c.suggested);
        EXPECT_EQ(controller->state()->selected(), c.selected) << c.what;
    }

    h.defaults.set("pickerPlacement", "center");
    show("https://a.example/x", ++batch);
    EXPECT_EQ(panel()->pos(), QPoint((1920 - 420) / 2, 32 + (1048 - panel()->height()) / 2));
}

// Tab and Shift+Tab go round the rows; closing the panel as a window
// (Ctrl+W) ends the picker as Escape does.
TEST_F(PickerControllerTest, TabGoesRoundTheRowsAndClosingThePanelCancels)
{
    show("https://a.example/1", 3, gamma);
    const int rows = static_cast<int>(controller->state()->entries().size());
    ASSERT_GE(rows, 3);
    const int start = controller->state()->selected();
    ASSERT_EQ(start, 2);
    press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(controller->state()->selected(), (start + 1) % rows);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(controller->state()->selected(), start - 1);
    for (int i = 0; i < rows; ++i)
        press(Qt::Key_Tab);
    EXPECT_EQ(controller->state()->selected(), start - 1);
    EXPECT_TRUE(answers.empty());

    panel()->close();
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/1", std::nullopt, false}}));
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(PickerControllerTest, ALinkOfTheBatchOnScreenJoinsItAndOneChoiceAnswersAllInOrder)
{
    show("https://a.example/1", 7);
    PickerPanel* first = panel();
    const QPoint place = first->pos();
    const int height = first->height();
    press(Qt::Key_Down);
    ASSERT_TRUE(view()->rememberBox()->isVisible());
    EXPECT_EQ(view()->rememberBox()->text(), "Remember for this site");
    test::click(view()->rememberBox());
    EXPECT_TRUE(controller->state()->remember());

    show("https://b.example/2", 7, alpha, std::nullopt);
    show("https://c.example/3", 7);
    EXPECT_EQ(panel(), first);
    EXPECT_EQ(controller->state()->links().size(), 3u);
    // The selection, the remember box, the suggestion and the place stay.
    EXPECT_EQ(controller->state()->selected(), 2);
    EXPECT_TRUE(controller->state()->remember());
    EXPECT_EQ(controller->state()->suggested(), beta);
    EXPECT_EQ(panel()->pos(), place);
    // The card grows downwards for the batch's header.
    EXPECT_FALSE(view()->singleLine()->isVisible());
    EXPECT_EQ(view()->batchTitle()->text(), "3 links at once");
    EXPECT_EQ(view()->rememberBox()->text(), "Remember for this app");
    EXPECT_EQ(view()->rememberBox()->shownText(), view()->rememberBox()->text()); // it fits beside the hints
    EXPECT_GT(panel()->height(), height);

    press(Qt::Key_Return);
    EXPECT_EQ(answers,
        (std::vector<Answer>{{"https://a.example/1", gamma, true}, {"https://b.example/2", gamma, false},
            {"https://c.example/3", gamma, false}}));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(controller->state());
    // A second ending finds nothing to answer.
    controller->finish(alpha, false);
    EXPECT_EQ(answers.size(), 3u);
    flushDeletes();
    EXPECT_FALSE(panel());
}

// The card grows as links join; the panel is placed again by its rule from
// the pointer it came up at, so that it stays 8 inside the screen's area.
TEST_F(PickerControllerTest, AGrowingPanelIsPlacedAgainAndStaysOnTheScreen)
{
    const QRect area(0, 32, 1920, 1048);
    int batch = 0;
    for (const char* placement : {"pointer", "center"}) {
        SCOPED_TRACE(placement);
        h.defaults.set("pickerPlacement", std::string(placement));
        screens.pointer = QPoint(600, 1000);
        show("https://a.example/1", ++batch);
        const QRect before = panel()->geometry();
        screens.pointer = QPoint(10, 40); // it moves on; the panel keeps to where it came up
        for (int i = 2; i <= 5; ++i)
            show("https://a.example/" + std::to_string(i), batch);
        const QRect after = panel()->geometry();
        ASSERT_GT(after.height(), before.height());
        EXPECT_EQ(after,
            PickerFrame::frame(
                after.size(), {{{QRect(0, 0, 1920, 1080), area}}, 0, {600, 1000}}, PickerPlacement::read(h.defaults)));
        EXPECT_TRUE(area.adjusted(8, 8, -8, -8).contains(after));
        EXPECT_EQ(after.x(), before.x());
    }
}

// More rows than the screen has room for: the panel keeps to the screen,
// its header and footer in sight, and the rows scroll, the keys bringing
// the selected one into sight.
TEST_F(PickerControllerTest, ManyRowsScrollInsideAPanelThatKeepsToASmallScreen)
{
    for (int i = 4; i <= 21; ++i)
        h.makeBrowser("Browser " + std::to_string(i), "com.example.b" + std::to_string(i));
    model->refreshBrowsers();
    const QRect area(0, 24, 800, 576);
    screens = {{{QRect(0, 0, 800, 600), area}}, 0, QPoint(300, 500)};
    // Alpha, Beta, Browser 4 to 21, Gamma: Browser 20 is the 19th.
    show("https://a.example/1", 1, Target{"com.example.b20", std::nullopt});
    ASSERT_EQ(view()->rows().size(), 21u);
    ASSERT_EQ(controller->state()->selected(), 18);
    QApplication::processEvents();

    const auto inSight = [this](const QWidget* widget) {
        const QRect rect(widget->mapTo(panel(), QPoint(0, 0)), widget->size());
        return panel()->rect().contains(rect);
    };
    const auto rowInSight = [this](int index) {
        const PickerRow* row = view()->rows()[static_cast<std::size_t>(index)];
        const QWidget* viewport = view()->rowsArea()->viewport();
        return viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size()));
    };
    const QRect frame = panel()->geometry();
    EXPECT_TRUE(area.adjusted(8, 8, -8, -8).contains(frame)) << frame.y() << " " << frame.height();
    EXPECT_EQ(frame.height(), area.height() - 16);
    EXPECT_LT(frame.height(), view()->sizeHint().height());
    for (const QWidget* part : std::vector<const QWidget*>{view()->sourceLabel(), view()->singleLine(),
             view()->rememberBox(), view()->openHint(), view()->copyHint(), view()->escapeHint()})
        EXPECT_TRUE(inSight(part)) << part->metaObject()->className();
    EXPECT_TRUE(rowInSight(18)) << "the suggestion shows as the panel comes up";

    for (int i = 0; i < 18; ++i)
        press(Qt::Key_Up);
    EXPECT_EQ(controller->state()->selected(), 0);
    EXPECT_TRUE(rowInSight(0));
    for (int i = 0; i < 25; ++i) {
        press(Qt::Key_Down);
        ASSERT_TRUE(rowInSight(controller->state()->selected())) << controller->state()->selected();
    }
    EXPECT_EQ(controller->state()->selected(), 20);
    EXPECT_FALSE(rowInSight(0));
    test::click(view()->rows()[20]);
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/1", gamma, false}}));

    // The panel shown again for the next picker starts from the top.
    show("https://a.example/2", 2, alpha);
    QApplication::processEvents();
    EXPECT_TRUE(rowInSight(0));
}

TEST_F(PickerControllerTest, AnyOtherLinkReplacesThePickerAndItsLinksAreToldSo)
{
    show("https://a.example/1", 1);
    show("https://a.example/2", 1);
    // The panel on screen shows the new picker without going off the
    // screen, which would cost its window its states.
    PickerPanel* const shown = panel();
    struct HideCount : QObject {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            hides += event->type() == QEvent::Hide;
            return false;
        }
    } hideCount;
    shown->installEventFilter(&hideCount);
    show("https://b.example/3", 2); // another batch
    EXPECT_EQ(answers,
        (std::vector<Answer>{
            {"https://a.example/1", std::nullopt, false, true}, {"https://a.example/2", std::nullopt, false, true}}));
    EXPECT_EQ(controller->state()->links().size(), 1u);
    EXPECT_TRUE(controller->isShowing(2));
    EXPECT_EQ(panel(), shown);
    EXPECT_EQ(hideCount.hides, 0);
    EXPECT_EQ(&view()->state(), controller->state());
    shown->removeEventFilter(&hideCount);

    // The same batch once its panel is off the screen: a new picker too.
    answers.clear();
    panel()->hide();
    EXPECT_FALSE(controller->isShowing(2));
    show("https://b.example/4", 2);
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://b.example/3", std::nullopt, false, true}}));
    EXPECT_TRUE(controller->isShowing(2));
    EXPECT_EQ(controller->state()->links().size(), 1u);

    // Finishing without a picker leaves any panel where it is.
    answers.clear();
    press(Qt::Key_1);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(PickerControllerTest, KeysReachTheStateThroughThePanel)
{
    show("https://a.example/1", 1);
    press(Qt::Key_Up);
    EXPECT_EQ(controller->state()->selected(), 0);
    press(Qt::Key_Down, Qt::NoModifier);
    press(Qt::Key_Down, Qt::NoModifier);
    press(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(controller->state()->selected(), 2);
    press(Qt::Key_7, Qt::NoModifier, "7"); // more than the rows: taken, nothing chosen
    press(Qt::Key_0, Qt::NoModifier, "0");
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(controller->isVisible());
    press(Qt::Key_2, Qt::KeypadModifier, "2"); // the keypad's digits count
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/1", beta, false}}));

    answers.clear();
    show("https://a.example/2", 2);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/2", beta, false}}));

    answers.clear();
    show("https://a.example/3", 3);
    press(Qt::Key_Escape);
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/3", std::nullopt, false}}));
}

TEST_F(PickerControllerTest, CtrlCCopiesTheLinksUnlessTurnedOff)
{
    show("https://a.example/1", 1);
    show("https://b.example/2?q=1", 1);
    h.defaults.set("pickerCopies", false);
    EXPECT_FALSE(view()->copyHint()->isVisible());
    press(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
    EXPECT_TRUE(pasteboard.empty());
    EXPECT_TRUE(controller->isVisible());

    h.defaults.set("pickerCopies", "yes"); // not a flag: allowed
    EXPECT_TRUE(view()->copyHint()->isVisible());
    press(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
    EXPECT_EQ(pasteboard, std::vector<std::string>{"https://a.example/1\nhttps://b.example/2?q=1"});
    EXPECT_EQ(answers,
        (std::vector<Answer>{
            {"https://a.example/1", std::nullopt, false}, {"https://b.example/2?q=1", std::nullopt, false}}));
}

TEST_F(PickerControllerTest, ThePointerSelectsAndPicksRowsAndTheHintsAct)
{
    show("https://a.example/1", 1);
    const auto& rows = view()->rows();
    ASSERT_EQ(rows.size(), 3u);
    test::hover(rows[2]);
    EXPECT_EQ(controller->state()->selected(), 2);
    test::leave(rows[2]); // leaving keeps the selection
    EXPECT_EQ(controller->state()->selected(), 2);
    ui.advance(200ms);
    EXPECT_DOUBLE_EQ(rows[2]->highlight(), 1.0);
    EXPECT_DOUBLE_EQ(rows[1]->highlight(), 0.0);
    test::click(view()->openHint());
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/1", gamma, false}}));

    answers.clear();
    show("https://a.example/2", 2);
    test::click(view()->rows()[0]);
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/2", alpha, false}}));

    answers.clear();
    show("https://a.example/3", 3);
    test::click(view()->escapeHint());
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/3", std::nullopt, false}}));

    answers.clear();
    show("https://a.example/4", 4);
    test::click(view()->copyHint());
    EXPECT_EQ(pasteboard, std::vector<std::string>{"https://a.example/4"});
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/4", std::nullopt, false}}));
}

// The panel can come up under a pointer that rests where a row then is: in
// the middle of the screen, or pushed under it near the screen's corner.
// The enter event of the mapping (and a move to the same place) is no
// choice of that row; a real move is.
TEST_F(PickerControllerTest, HoverSelectsOnlyOnceThePointerMoves)
{
    const struct {
        const char* placement;
        QPoint firstPointer;
    } cases[] = {{"center", QPoint(10, 40)}, {"pointer", QPoint(1700, 1079)}};
    int batch = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        h.defaults.set("pickerPlacement", std::string(c.placement));
        screens.pointer = c.firstPointer;
        show("https://a.example/1", ++batch);
        const QPoint place = panel()->pos();
        const PickerRow* third = view()->rows()[2];
        // The pointer rests on the third row's middle as the next panel comes up there.
        screens.pointer = third->mapToGlobal(third->rect().center());
        show("https://a.example/2", ++batch);
        ASSERT_EQ(panel()->pos(), place);
        PickerRow* row = view()->rows()[2];
        ASSERT_EQ(row->mapToGlobal(row->rect().center()), screens.pointer);
        answers.clear();

        test::hover(row);
        EXPECT_EQ(controller->state()->selected(), 1);
        press(Qt::Key_Return);
        EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/2", beta, false}}));

        answers.clear();
        show("https://a.example/3", ++batch);
        row = view()->rows()[2];
        test::hover(row);
        EXPECT_EQ(controller->state()->selected(), 1);
        test::moveTo(row, row->rect().center() + QPoint(6, 1));
        EXPECT_EQ(controller->state()->selected(), 2);
        // Once it has moved, entering a row selects it.
        test::hover(view()->rows()[0]);
        EXPECT_EQ(controller->state()->selected(), 0);
        test::hover(row);
        press(Qt::Key_Return);
        EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/3", gamma, false}}));
    }
}

TEST_F(PickerControllerTest, LosingTheKeyboardCancelsButGoingAwayDoesNot)
{
    show("https://a.example/1", 1);
    QApplication::setActiveWindow(panel());
    ASSERT_TRUE(panel()->isActiveWindow());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/1", std::nullopt, false}}));
    EXPECT_FALSE(controller->isVisible());

    // A picker replaced while it has the keyboard answers once, as replaced.
    answers.clear();
    show("https://a.example/2", 2);
    QApplication::setActiveWindow(panel());
    show("https://a.example/3", 3);
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/2", std::nullopt, false, true}}));
    EXPECT_TRUE(controller->isShowing(3));
}

TEST_F(PickerControllerTest, TheCardFollowsTheSettingsItReads)
{
    show("https://a.example/1", 1);
    EXPECT_TRUE(view()->rememberBox()->isVisible());
    EXPECT_EQ(view()->rememberBox()->toolTip(), "Always open a.example from com.example.chat in the one you pick");
    h.defaults.set("pickerOffersRule", false);
    EXPECT_FALSE(view()->rememberBox()->isVisible());
    h.defaults.remove("pickerOffersRule");
    EXPECT_TRUE(view()->rememberBox()->isVisible());

    show("mailto:someone@example.com", 2, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(view()->sourceLabel()->text(), "From an unknown app");
    EXPECT_EQ(view()->sourceTile()->id(), "quarn.everything-else");
    EXPECT_FALSE(view()->rememberBox()->isVisible());
    EXPECT_EQ(view()->singleLine()->linkText(), (PickerContent::LinkText{"", "someone@example.com"}));

    // Every entry hidden: the header and the footer only, and Open chooses nothing.
    h.defaults.set("pickerHidden", "com.example.alpha\ncom.example.beta\ncom.example.gamma");
    show("https://a.example/3", 3);
    EXPECT_TRUE(view()->rows().empty());
    test::click(view()->openHint());
    press(Qt::Key_Down);
    EXPECT_EQ(controller->state()->selected(), 0);
    press(Qt::Key_Return);
    EXPECT_TRUE(answers.empty() || answers.back().link != "https://a.example/3");
    EXPECT_TRUE(controller->isVisible());
}

// The model hands its links to the picker and acts on the answers.
TEST_F(PickerControllerTest, TheModelsLinksWaitInThePanel)
{
    h.writeRules(R"({"version": 1, "fallback": {"app": "com.example.alpha"}, "rules": [
        {"id": "r1", "from": "*", "match": {"kind": "domains", "values": ["work.example"]},
         "open": {"app": "com.example.beta"}}]})");
    model->start();
    h.keyboard.hold(Modifier::shift);
    model->handle(*Url::parse("https://work.example/a"), Source::app("com.example.chat"));
    h.keyboard.releaseAll();
    ASSERT_TRUE(controller->isShowing(1));
    EXPECT_EQ(view()->rows()[1]->row().badge, QString("Rule 1"));
    EXPECT_EQ(controller->state()->selected(), 1);
    press(Qt::Key_3, Qt::NoModifier, "3");
    ASSERT_EQ(h.workspace.opens.size(), 1u);
    EXPECT_EQ(h.workspace.opens[0].url, "https://work.example/a");
    EXPECT_EQ(h.workspace.opens[0].appLocation, (h.machine.applications() / "Gamma.app").string());

    // Escape: nothing opens, and the journal says so.
    h.keyboard.hold(Modifier::shift);
    h.clock.advance(2s);
    model->handle(*Url::parse("https://work.example/b"), Source::app("com.example.chat"));
    h.keyboard.releaseAll();
    press(Qt::Key_Escape);
    EXPECT_EQ(h.workspace.opens.size(), 1u);
    EXPECT_EQ(model->journal().entries(Date{}).back().text, "Picker closed without a choice; the link wasn’t opened");

    // The Picker page's try-out: the program's own site, no badge anywhere.
    model->tryPicker();
    ASSERT_TRUE(controller->isShowing(Windows::Picker::tryOutBatch));
    EXPECT_EQ(controller->state()->source(), std::optional<std::string>("app.quarn.Quarn"));
    for (PickerRow* row : view()->rows())
        EXPECT_FALSE(row->row().badge);
    press(Qt::Key_1, Qt::NoModifier, "1");
    ASSERT_EQ(h.workspace.opens.size(), 2u);
    EXPECT_EQ(h.workspace.opens[1].appLocation, (h.machine.applications() / "Alpha.app").string());
}

// A rule or the fallback on the system browser's stand-in suggests the row
// of the browser it stands for, with the rule's badge; Return opens that one.
TEST_F(PickerControllerTest, TheSystemBrowserSuggestsTheRowOfTheBrowserItStandsFor)
{
    const auto firefox = h.makeBrowser("Firefox ESR", "org.mozilla.firefox");
    h.writeRules(R"({"version": 1, "fallback": {"app": "com.apple.Safari"}, "rules": [
        {"id": "r1", "from": "*", "match": {"kind": "domains", "values": ["work.example"]},
         "open": {"app": "com.apple.Safari"}}]})");
    model->start();
    ASSERT_EQ(controller->entries(*model).size(), 4u);
    ASSERT_EQ(controller->entries(*model)[0].target, alpha) << "another browser first";
    ASSERT_EQ(controller->entries(*model)[2].target.app, "org.mozilla.firefox");

    for (const char* link : {"https://work.example/a", "https://else.example/b"}) {
        h.keyboard.hold(Modifier::shift);
        h.clock.advance(2s);
        model->handle(*Url::parse(link), Source::app("com.example.chat"));
        h.keyboard.releaseAll();
        ASSERT_TRUE(controller->isVisible()) << link;
        EXPECT_EQ(controller->state()->selected(), 2) << link;
        const bool byRule = std::string(link).find("work") != std::string::npos;
        for (std::size_t i = 0; i < view()->rows().size(); ++i)
            EXPECT_EQ(
                view()->rows()[i]->row().badge, byRule && i == 2 ? std::optional(QString("Rule 1")) : std::nullopt)
                << link << " row " << i;
        press(Qt::Key_Return);
        ASSERT_FALSE(h.workspace.opens.empty()) << link;
        EXPECT_EQ(h.workspace.opens.back().url, link);
        EXPECT_EQ(h.workspace.opens.back().appLocation, firefox.string());
    }
}

// A route to a browser whose rows are its profiles, named without one (a
// rule "open in Firefox ESR", the system browser standing for it): the
// profile it opens when started without one is selected and badged, and
// Return opens that; where no profile is its default, a row of the browser
// itself, without a profile, is.
TEST_F(PickerControllerTest, ARouteToABrowserWithProfilesSelectsWhatItWouldOpen)
{
    const Target firefox{"org.mozilla.firefox", std::nullopt};
    h.makeBrowser("Firefox ESR", firefox.app);
    int batch = 100;
    const auto profiles = [&](const std::string& ini) {
        h.writeInAppSupport("Firefox/profiles.ini", ini);
        model->refreshBrowsers();
    };
    profiles("[Profile0]\nName=work\nPath=w\n[Profile1]\nName=default-esr\nPath=d\nDefault=1\n");
    // Alpha, Beta, Firefox ESR's two profiles, Gamma.
    ASSERT_EQ(controller->entries(*model).size(), 5u);
    ASSERT_EQ(controller->entries(*model)[0].target, alpha) << "another browser first";

    for (const Target& route : {firefox, Target::safari()}) {
        show("https://work.example/a", ++batch, route, 0);
        EXPECT_EQ(controller->state()->selected(), 3) << route.app;
        for (std::size_t i = 0; i < view()->rows().size(); ++i)
            EXPECT_EQ(view()->rows()[i]->row().badge, i == 3 ? std::optional(QString("Rule 1")) : std::nullopt)
                << route.app << " row " << i;
        press(Qt::Key_Return);
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.back().target, (Target{firefox.app, "default-esr"})) << route.app;
    }

    // No default profile: the browser's own row, before its profiles.
    profiles("[Profile0]\nName=work\nPath=w\n[Profile1]\nName=home\nPath=h\n");
    show("https://work.example/b", ++batch, firefox, 0);
    ASSERT_EQ(view()->rows().size(), 6u);
    EXPECT_EQ(controller->state()->entries()[2], (PickerEntry{firefox, "Firefox ESR", "Last used profile"}));
    EXPECT_EQ(controller->state()->selected(), 2);
    EXPECT_EQ(view()->rows()[2]->row().badge, QString("Rule 1"));
    press(Qt::Key_Return);
    EXPECT_EQ(answers.back().target, firefox);
    // Not for a link the picker lists the browser's rows for anyway.
    show("https://work.example/c", ++batch, beta, 0);
    EXPECT_EQ(view()->rows().size(), 5u);
    // Nor for a browser the user hid: the first row, as for any hidden suggestion.
    h.defaults.set("pickerHidden", "org.mozilla.firefox/work\norg.mozilla.firefox/home");
    show("https://work.example/d", ++batch, firefox, 0);
    EXPECT_EQ(view()->rows().size(), 3u);
    EXPECT_EQ(controller->state()->selected(), 0);
}

// With no browser installed there is nothing to pick: the card says why.
TEST_F(PickerControllerTest, WithNoBrowserTheCardSaysWhyThereIsNothingToPick)
{
    test::ModelHarness bare;
    const auto empty = bare.makeModel();
    empty->refreshBrowsers();
    controller->show(*empty, *Url::parse("https://a.example/"), std::nullopt, Target::safari(), std::nullopt, 1,
        [this](std::optional<Target> target, bool) {
            answers.push_back({"a", target, false});
        });
    ASSERT_TRUE(panel());
    EXPECT_TRUE(view()->rows().empty());
    EXPECT_FALSE(view()->emptyNote()->isHidden());
    EXPECT_TRUE(view()->emptyNote()->text().startsWith("No web browser is installed"))
        << view()->emptyNote()->text().toStdString();
    EXPECT_TRUE(view()->openHint()->isHidden());
    press(Qt::Key_Return);
    EXPECT_TRUE(answers.empty());
    press(Qt::Key_Escape);
    controller->close();

    // Browsers hidden are no missing browsers: header and footer only.
    int batch = 100;
    h.defaults.set("pickerHidden", "com.example.alpha\ncom.example.beta\ncom.example.gamma");
    show("https://a.example/x", ++batch);
    EXPECT_TRUE(view()->rows().empty());
    EXPECT_TRUE(view()->emptyNote()->isHidden());
}

// A panel kept from a picker with fewer rows (none, while every browser
// was hidden or none installed) shows every row of the next one.
TEST_F(PickerControllerTest, APanelKeptFromFewerRowsShowsEveryRowOfTheNext)
{
    h.defaults.set("pickerHidden", "com.example.alpha\ncom.example.beta\ncom.example.gamma");
    show("https://a.example/x", 1);
    ASSERT_TRUE(view()->rows().empty());
    press(Qt::Key_Escape);
    ASSERT_TRUE(controller->readyPanel());
    h.defaults.remove("pickerHidden");
    const auto fitsEveryRow = [&](const char* what) {
        ASSERT_EQ(view()->rows().size(), 3u) << what;
        QApplication::processEvents();
        for (PickerRow* row : view()->rows())
            EXPECT_TRUE(row->isVisible()) << what;
        EXPECT_EQ(panel()->height(), view()->sizeHint().height()) << what;
        EXPECT_GE(view()->rowsArea()->height(), 3 * int(PickerRow::rowHeight)) << what;
    };
    show("https://a.example/y", 2);
    fitsEveryRow("after a picker of none");

    // Made ready at the start, before the browsers were listed.
    press(Qt::Key_Escape);
    controller.reset();
    flushDeletes();
    test::ModelHarness fresh;
    for (const Target& each : {alpha, beta, gamma})
        fresh.makeBrowser(each.app.substr(12), each.app);
    model = fresh.makeModel();
    controller = std::make_unique<PickerController>(
        ui.theme, fresh.defaults, false, [this](const std::optional<std::string>&) { return screens; },
        [](const std::string&) {});
    controller->prepare(*model);
    ASSERT_TRUE(controller->readyPanel());
    model->refreshBrowsers();
    show("https://a.example/z", 3);
    fitsEveryRow("made ready before the browsers were listed");
}

TEST_F(PickerControllerTest, WhoWaitsForThePanelGoesOnOnceItIsDrawnOrHasGone)
{
    int ran = 0;
    controller->whenDrawn([&] { ++ran; });
    EXPECT_EQ(ran, 1) << "no picker: at once";

    show("https://a.example/1", 1);
    test::PaintCount paints(view());
    int paintedBefore = -1;
    controller->whenDrawn([&] { paintedBefore = paints.count; });
    EXPECT_EQ(paintedBefore, -1);
    ASSERT_TRUE(test::processEventsUntil([&] { return paintedBefore >= 0; }));
    EXPECT_GE(paintedBefore, 1);
    controller->whenDrawn([&] { ++ran; });
    EXPECT_EQ(ran, 2) << "drawn: at once";

    // A panel that goes before it is drawn holds nobody up; one that came up
    // meanwhile is waited for in its turn.
    show("https://a.example/2", 2);
    controller->whenDrawn([&] { ++ran; });
    controller->close();
    EXPECT_EQ(ran, 2);
    ASSERT_TRUE(test::processEventsUntil([&] { return ran == 3; }));
    show("https://a.example/3", 3);
    std::optional<test::PaintCount> fourth;
    int fourthPaintedBefore = -1;
    controller->whenDrawn([&] { fourthPaintedBefore = fourth ? fourth->count : 0; });
    show("https://a.example/4", 4);
    fourth.emplace(view());
    ASSERT_TRUE(test::processEventsUntil([&] { return fourthPaintedBefore >= 0; }));
    EXPECT_GE(fourthPaintedBefore, 1);
}

// One panel, made ready after the launch or left by the last picker, shows
// every picker as a window shown again: the same window and widgets, made
// to look as a card made for that picker would.
TEST_F(PickerControllerTest, OnePanelMadeReadyShowsEveryPickerAsNew)
{
    const auto shownWindows = [] {
        const auto windows = QApplication::topLevelWidgets();
        return std::count_if(windows.begin(), windows.end(), [](const QWidget* window) { return window->isVisible(); });
    };
    const auto shown = shownWindows();
    controller->prepare(*model);
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(controller->state(), nullptr);
    EXPECT_EQ(shownWindows(), shown);
    PickerPanel* ready = controller->readyPanel();
    ASSERT_NE(ready, nullptr);
    EXPECT_NE(ready->windowHandle(), nullptr) << "its window made, never mapped";

    show("https://a.example/1", 3);
    EXPECT_EQ(panel(), ready);
    PickerView* card = view();
    const std::vector<PickerRow*> rows = card->rows();
    ASSERT_EQ(rows.size(), 3u);
    // A picker on screen is left as it is.
    controller->prepare(*model);
    EXPECT_EQ(panel(), ready);
    EXPECT_TRUE(controller->isShowing(3));
    EXPECT_TRUE(answers.empty());
    press(Qt::Key_Down);
    test::click(card->rememberBox());
    press(Qt::Key_Return);
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://a.example/1", gamma, true}}));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(controller->readyPanel(), ready);

    // Nothing of the last picker shows, and its links get no more answers.
    answers.clear();
    show("https://b.example/2", 4, alpha);
    EXPECT_EQ(panel(), ready);
    EXPECT_EQ(view(), card);
    EXPECT_EQ(view()->rows(), rows);
    EXPECT_EQ(controller->state()->selected(), 0);
    EXPECT_EQ(rows[0]->highlight(), 1.0) << "the selection shows at once";
    EXPECT_EQ(rows[2]->highlight(), 0.0);
    EXPECT_FALSE(view()->rememberBox()->isChecked());
    EXPECT_EQ(view()->singleLine()->linkText().host, "b.example");
    press(Qt::Key_Return);
    EXPECT_EQ(answers, (std::vector<Answer>{{"https://b.example/2", alpha, false}}));

    // A browser added since: a row more, the others kept.
    h.makeBrowser("Delta", "com.example.delta");
    model->refreshBrowsers();
    show("https://c.example/3", 5);
    EXPECT_EQ(panel(), ready);
    ASSERT_EQ(view()->rows().size(), 4u);
    EXPECT_EQ(view()->rows()[0], rows[0]);
    EXPECT_EQ(view()->rows()[3]->row().name, "Gamma");
    EXPECT_EQ(panel()->height(), view()->sizeHint().height()) << "the panel takes the card's new size";
    press(Qt::Key_4, Qt::NoModifier, "4");
    EXPECT_EQ(answers.back(), (Answer{"https://c.example/3", gamma, false}));

    // Another model's picker has a panel of its own.
    auto other = h.makeModel();
    controller->show(*other, *Url::parse("https://d.example/4"), std::nullopt, std::nullopt, std::nullopt, 6,
        [](std::optional<Target>, bool) {});
    EXPECT_NE(panel(), ready);
    controller->close();
    flushDeletes();
}

// The most this process has been resident with since it was made, less
// what it is resident with then: the peak is set back to now (the kernel
// allows that through clear_refs since Linux 4.0).
class PeakMemory {
public:
    // None where the peak cannot be set back.
    static std::optional<PeakMemory> start()
    {
        if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush))
            return std::nullopt;
        return PeakMemory(kilobytes("VmRSS:"));
    }

    long growthKilobytes() const { return kilobytes("VmHWM:") - m_start; }

private:
    explicit PeakMemory(long start)
        : m_start(start)
    {
    }

    static long kilobytes(const std::string& field)
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(field))
                return std::stol(line.substr(field.size()));
        }
        return 0;
    }

    long m_start;
};

// Made ready with every browser there is, the picker would draw all of
// their rows at once, into a picture of some fifty kilobytes a row.
TEST_F(PickerControllerTest, MakingReadyDrawsWhatAScreenShows)
{
    constexpr int browsers = 400;
    for (int i = 0; i < browsers; ++i)
        h.makeBrowser("Browser " + std::to_string(i), "com.example.browser" + std::to_string(i));
    model->refreshBrowsers();
    ASSERT_GE(model->browsers().size(), std::size_t(browsers));
    controller->prepare(*model);
    flushDeletes();

    const auto peak = PeakMemory::start();
    if (!peak)
        GTEST_SKIP() << "the peak of the memory used cannot be set back here";
    controller->prepare(*model);
    flushDeletes();
    EXPECT_LT(peak->growthKilobytes(), browsers * 10);
}

} // namespace
} // namespace quarn
