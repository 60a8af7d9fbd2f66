// The picker preview's wiring: pressing and holding the chat window's link
// opens the mock picker, the pointer and a click on its rows reach the
// state, a tap elsewhere closes it, the link tells where it is, the footer
// follows the trigger, "Show me" plays until the preview goes away, and
// "Try the real picker" shows the real one.

#include "ui/pages/PickerPreview.h"

#include "app/Updater.h"
#include "support/PaintRecorder.h"
#include "support/QtApp.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/BrowsersPageFixture.h"
#include "ui/pages/MockChat.h"
#include "ui/pages/MockPicker.h"
#include "ui/picker/PickerController.h"
#include "ui/theme/FrameLoop.h"
#include "ui/theme/QNButton.h"

#include <QApplication>
#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Demo = PickerPreviewState::Demo;

class PickerPreviewTest : public test::WidgetTest {
protected:
    PickerPreviewTest()
    {
        model = &machine.start();
        preview = std::make_unique<PickerPreview>(ui.theme, *model);
        preview->resize(400, 300);
        setTrigger(PickerTrigger::shift);
        preview->show();
        QApplication::processEvents();
    }

    void setTrigger(PickerTrigger trigger, PickerPlacement placement = PickerPlacement::pointer)
    {
        preview->setInputs(
            {PickerPageTexts::previewEntries(PickerController::allEntries(*model)), trigger, placement, true, true});
    }
    // A child's rectangle in the preview's coordinates.
    QRect inPreview(const QWidget* widget) const
    {
        return QRect(widget->mapTo(preview.get(), QPoint(0, 0)), widget->size());
    }
    QRect inPreview(const QRectF& onCard) const { return onCard.translated(preview->picker()->pos()).toAlignedRect(); }
    PickerPreviewState& state() { return preview->state(); }
    void advance(std::chrono::milliseconds step) { machine.harness.scheduler.advance(step); }
    QPoint link() const { return preview->chat()->linkCentre().toPoint(); }
    // A point of the chat window away from the link.
    QPoint elsewhere() const { return QPoint(40, 200); }
    QPoint row(int index) const
    {
        return MockPicker::layout(preview->picker()->shownRows().size()).row(index).center().toPoint();
    }

    test::UiTheme ui;
    test::BrowsersMachine machine;
    AppModel* model = nullptr;
    std::unique_ptr<PickerPreview> preview;
};

TEST_F(PickerPreviewTest, HoldingTheLinkOpensTheMockPickerWhoseRowsTheMouseChooses)
{
    MockChat* chat = preview->chat();
    test::press(chat, link());
    EXPECT_EQ(state().demo(), Demo::holding());
    EXPECT_TRUE(state().keyCapShown());
    advance(349ms);
    EXPECT_EQ(state().demo(), Demo::holding());
    advance(1ms);
    EXPECT_EQ(state().demo(), Demo::open(0));
    test::release(chat, link());
    EXPECT_EQ(state().demo(), Demo::open(0)) << "letting go keeps it open";

    MockPicker* picker = preview->picker();
    EXPECT_FALSE(picker->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_EQ(picker->shownRows().size(), 5u);
    test::moveTo(picker, row(2));
    EXPECT_EQ(state().demo(), Demo::open(2));
    test::click(picker, row(1));
    EXPECT_EQ(state().demo(), Demo::picked(picker->shownRows()[1].name));
    EXPECT_EQ(state().toast(), "Opened in " + QString::fromStdString(picker->shownRows()[1].name));
    EXPECT_TRUE(picker->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a card on its way out takes nothing";
    advance(1400ms);
    EXPECT_EQ(state().demo(), Demo::idle());

    // Released early, the press comes to nothing; a tap elsewhere closes.
    test::press(chat, link());
    advance(200ms);
    test::release(chat, link());
    EXPECT_EQ(state().demo(), Demo::idle());
    advance(1s);
    EXPECT_EQ(state().demo(), Demo::idle());
    test::press(chat, link());
    advance(400ms);
    test::release(chat, link());
    test::click(chat, elsewhere());
    EXPECT_EQ(state().demo(), Demo::idle());
}

// Five rows and the footer, wherever the placement and the link put the
// card: each in the preview, clear of the footer's hint and buttons, and
// the rows within the pointer's reach.
TEST_F(PickerPreviewTest, EveryRowAndTheFooterOfTheMockPickerCanBeSeenAndReached)
{
    for (const PickerPlacement placement : {PickerPlacement::pointer, PickerPlacement::center}) {
        for (const int width : {400, 620}) {
            SCOPED_TRACE(::testing::Message()
                << (placement == PickerPlacement::center ? "centred" : "by the link") << ", " << width << " wide");
            preview->resize(width, 300);
            setTrigger(PickerTrigger::shift, placement);
            QApplication::processEvents();
            state().linkOpened();
            MockPicker* picker = preview->picker();
            ASSERT_EQ(picker->shownRows().size(), 5u);
            const auto shape = MockPicker::layout(5);
            std::vector<std::pair<std::string, QRect>> parts;
            for (int i = 0; i < 5; ++i)
                parts.emplace_back("row " + std::to_string(i + 1), inPreview(shape.row(i)));
            parts.emplace_back(
                "footer", inPreview(QRectF(0, shape.footerTop, MockPicker::cardWidth, shape.height - shape.footerTop)));
            for (const auto& [name, rect] : parts) {
                EXPECT_TRUE(preview->rect().contains(rect)) << name;
                for (const QWidget* footer :
                    std::vector<const QWidget*>{preview->hintLabel(), preview->showMeButton(), preview->tryButton()})
                    EXPECT_FALSE(rect.intersects(inPreview(footer)))
                        << name << " under " << footer->metaObject()->className();
            }
            for (int i = 0; i < 5; ++i) {
                const QPoint middle = parts[static_cast<std::size_t>(i)].second.center();
                EXPECT_EQ(preview->childAt(middle), picker) << "row " << i + 1;
                test::moveTo(picker, picker->mapFrom(preview.get(), middle));
                EXPECT_EQ(state().demo(), Demo::open(i));
            }
            state().backgroundTapped();
        }
    }
}

// Only the buttons of the footer's row take clicks: elsewhere in it, a
// click goes to the chat window under it.
TEST_F(PickerPreviewTest, TheFootersRowTakesClicksOnlyOnItsButtons)
{
    preview->resize(620, 300);
    QApplication::processEvents();
    const QRect hint = inPreview(preview->hintLabel());
    const QRect showMe = inPreview(preview->showMeButton());
    ASSERT_LT(hint.right(), showMe.left());
    for (const QPoint point : {hint.center(), QPoint((hint.right() + showMe.left()) / 2, showMe.center().y())})
        EXPECT_EQ(preview->childAt(point), preview->chat()) << point.x() << ", " << point.y();
    EXPECT_EQ(preview->childAt(showMe.center()), preview->showMeButton());
    EXPECT_EQ(preview->childAt(inPreview(preview->tryButton()).center()), preview->tryButton());
}

TEST_F(PickerPreviewTest, TheMockPickerFollowsTheLinkWhereverItIs)
{
    EXPECT_EQ(state().linkAt(), preview->chat()->linkCentre());
    const QPointF before = state().linkAt();
    preview->resize(620, 300);
    QApplication::processEvents();
    EXPECT_NE(state().linkAt(), before) << "the text wraps differently";
    EXPECT_EQ(state().linkAt(), preview->chat()->linkCentre());
    EXPECT_TRUE(preview->chat()->linkRect().contains(state().linkAt()));
}

TEST_F(PickerPreviewTest, TheFooterFollowsTheTrigger)
{
    EXPECT_EQ(preview->hintLabel()->text(), "Here, press and hold the link.");
    EXPECT_TRUE(preview->showMeButton()->isEnabled());
    EXPECT_TRUE(preview->chat()->pulse());

    setTrigger(PickerTrigger::never);
    EXPECT_EQ(preview->hintLabel()->text(), "The picker is off. Turn it on above.");
    EXPECT_FALSE(preview->showMeButton()->isEnabled());
    EXPECT_FALSE(preview->chat()->pulse());
    test::press(preview->chat(), link());
    advance(1s);
    EXPECT_EQ(state().demo(), Demo::idle());
}

// The ring swells over a still window: each of its frames redraws the ring's
// own reach, and frames come only while it pulses where it can be seen.
TEST_F(PickerPreviewTest, ThePulsingRingRedrawsOnlyWhereItSwellsWhileItShows)
{
    MockChat* chat = preview->chat();
    const FrameLoop& frames = chat->pulseFrames();
    ASSERT_TRUE(chat->pulse());
    ASSERT_TRUE(test::processEventsUntil([&] { return frames.isRunning() && frames.wait() > 0ms; }));
    EXPECT_EQ(frames.wait(),
        FrameLoop::waitFor(
            ui.clock.monotonicNow(), Animation::easeOut(MockChat::pulsePeriod).untilStep(MockChat::pulseSteps, 0.0)));

    // Its reach: the ring at its largest, pen and smoothing included.
    const QRect reach = chat->ringBounds();
    const QRectF ring = chat->linkRect().adjusted(-3, -3, 3, 3);
    QRectF largest(QPointF(), ring.size() * 1.08);
    largest.moveCenter(ring.center());
    EXPECT_TRUE(QRectF(reach).contains(largest.adjusted(-0.75, -0.75, 0.75, 0.75)));
    EXPECT_LT(reach.width(), chat->width() / 2) << "far less than the window";

    QApplication::processEvents();
    test::PaintRecorder recorder(preview.get());
    ui.advance(300ms);
    emit chat->findChild<FrameLoop*>()->frame();
    QApplication::processEvents();
    EXPECT_TRUE(recorder.paintedWidget(chat));
    EXPECT_EQ(recorder.painted().boundingRect(), reach.translated(chat->mapTo(preview.get(), QPoint(0, 0))));

    // No ring while the link is held, none off the screen.
    test::press(chat, link());
    EXPECT_FALSE(chat->pulse());
    EXPECT_FALSE(frames.isRunning());
    test::release(chat, link());
    ASSERT_TRUE(chat->pulse());
    EXPECT_TRUE(test::processEventsUntil([&] { return frames.isRunning(); }));
    preview->hide();
    EXPECT_FALSE(frames.isRunning());
    preview->show();
    EXPECT_TRUE(test::processEventsUntil([&] { return frames.isRunning(); }));
}

// The ring pulses in a few frames a swell, and between two of them the
// ring stands still, so that each frame draws a step it was woken for and
// nothing in between.
TEST_F(PickerPreviewTest, TheRingSwellsInAFewStepsThatItsFramesDraw)
{
    MockChat* chat = preview->chat();
    ASSERT_TRUE(chat->pulse());
    const Animation swell = Animation::easeOut(MockChat::pulsePeriod);

    int frames = 0;
    // Each frame comes a hair after its step, as on the frame loop's beats.
    for (double t = 0.0; t < 10 * MockChat::pulsePeriod; t += swell.untilStep(MockChat::pulseSteps, t) + 1e-4)
        ++frames;
    EXPECT_LE(frames, 10 * 3) << "three frames a swell at most";

    // Through two swells in small moves of the clock: the ring changes only
    // where a frame comes.
    std::vector<double> frameTimes;
    for (double t = 0.0; t < 2.9; t += swell.untilStep(MockChat::pulseSteps, t) + 1e-4)
        frameTimes.push_back(t);
    MockChat::Ring before = chat->ring();
    int changes = 0;
    for (int ms = 10; ms <= 2800; ms += 10) {
        ui.advance(10ms);
        const double from = (ms - 10) / 1000.0;
        const double to = ms / 1000.0;
        const MockChat::Ring ring = chat->ring();
        if (ring.opacity != before.opacity || ring.scale != before.scale) {
            ++changes;
            EXPECT_TRUE(std::any_of(
                frameTimes.begin(), frameTimes.end(), [&](double t) { return t > from - 1e-3 && t <= to + 1e-3; }))
                << "a change between frames, at " << ms << " ms";
        }
        before = ring;
    }
    EXPECT_GE(changes, 2 * 2);
}

// The ring swells a few times after each change, then rests at its
// brightest, where a swell starts: a page left open with nothing changing
// wakes for none of its frames.
TEST_F(PickerPreviewTest, TheRingSwellsAFewTimesAfterEachChangeThenRests)
{
    MockChat* chat = preview->chat();
    auto& frames = const_cast<FrameLoop&>(chat->pulseFrames());
    ASSERT_TRUE(chat->isSwelling());
    ASSERT_TRUE(test::processEventsUntil([&] { return frames.isRunning(); }));
    const MockChat::Ring rest = chat->ring();
    EXPECT_DOUBLE_EQ(rest.opacity, 0.6);
    EXPECT_DOUBLE_EQ(rest.scale, 1.0);
    // Rest comes with a frame, the last one.
    const auto restsAfter = [&](std::chrono::milliseconds swelling) {
        ui.advance(swelling - 1ms);
        emit frames.frame();
        if (!chat->isSwelling())
            return false;
        ui.advance(1ms);
        emit frames.frame();
        const MockChat::Ring ring = chat->ring();
        return !chat->isSwelling() && !frames.isRunning() && ring.opacity == rest.opacity && ring.scale == rest.scale;
    };
    ui.advance(700ms);
    EXPECT_LT(chat->ring().opacity, rest.opacity) << "swelling";
    EXPECT_TRUE(restsAfter(4200ms - 700ms)) << "three swells after it came";
    ui.advance(10min);
    EXPECT_FALSE(frames.isRunning());
    EXPECT_TRUE(chat->pulse()) << "still there, at rest";
    EXPECT_EQ(chat->ring().opacity, rest.opacity);

    QWindow* handle = preview->windowHandle();
    const QPointF inside(20, 20);
    struct Change {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Change> changes{
        {"the pointer moving over its window", [&] { test::moveIn(handle, inside); }},
        {"a key pressed in its window", [&] { test::keyIn(handle); }},
        {"shown again",
            [&] {
                preview->hide();
                preview->show();
            }},
        {"the link invites a press again",
            [&] {
                setTrigger(PickerTrigger::never);
                setTrigger(PickerTrigger::shift);
            }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.act();
        ASSERT_TRUE(chat->isSwelling());
        EXPECT_TRUE(test::processEventsUntil([&] { return frames.isRunning(); }));
        ui.advance(700ms);
        EXPECT_LT(chat->ring().opacity, rest.opacity);
        EXPECT_TRUE(restsAfter(4200ms - 700ms));
        handle = preview->windowHandle();
    }

    // A change while it swells: three more whole swells from there.
    setTrigger(PickerTrigger::never);
    setTrigger(PickerTrigger::shift);
    ui.advance(2s);
    test::keyIn(handle);
    EXPECT_TRUE(restsAfter(7000ms - 2000ms)) << "the swell that ends three swells after the change";
}

// A frame of the ring paints the chat window and what lies under it, not
// the preview's empty layers over it.
TEST_F(PickerPreviewTest, AFrameOfTheRingPaintsNothingOverTheChatWindow)
{
    MockChat* chat = preview->chat();
    ASSERT_TRUE(chat->pulse());
    QApplication::processEvents();
    test::PaintRecorder recorder(preview.get());
    ui.advance(300ms);
    emit chat->findChild<FrameLoop*>()->frame();
    QApplication::processEvents();
    ASSERT_TRUE(recorder.paintedWidget(chat));
    for (const auto& paint : recorder.paints)
        EXPECT_TRUE(paint.widget == chat || paint.widget->isAncestorOf(chat))
            << paint.widget->metaObject()->className();

    // The layers are there while they have something to draw: the held
    // key's cap and the card's shadow under, the toast over.
    EXPECT_FALSE(preview->underLayer()->isVisible());
    EXPECT_FALSE(preview->overLayer()->isVisible());
    test::press(chat, link());
    ui.advance(1s);
    test::drawFrame(*preview);
    EXPECT_TRUE(preview->underLayer()->isVisible()) << "the held key's cap";
    advance(350ms);
    test::release(chat, link());
    ui.advance(1s);
    test::drawFrame(*preview);
    ASSERT_EQ(state().demo(), Demo::open(0));
    test::click(preview->picker(), row(0));
    ui.advance(1s);
    test::drawFrame(*preview);
    EXPECT_TRUE(preview->overLayer()->isVisible()) << "the toast";
    advance(1400ms);
    ui.advance(1s);
    test::drawFrame(*preview);
    EXPECT_FALSE(preview->underLayer()->isVisible());
    EXPECT_FALSE(preview->overLayer()->isVisible());
}

TEST_F(PickerPreviewTest, ShowMePlaysUntilThePreviewGoesAway)
{
    test::click(preview->showMeButton());
    EXPECT_TRUE(state().running());
    EXPECT_FALSE(preview->showMeButton()->isEnabled());
    EXPECT_FALSE(preview->chat()->pulse()) << "not while the overlay shows";
    advance(3600ms);
    EXPECT_EQ(state().demo(), Demo::open(0));
    preview->hide();
    EXPECT_FALSE(state().running());
    EXPECT_EQ(state().demo(), Demo::idle());
    advance(10s);
    EXPECT_EQ(state().demo(), Demo::idle());
    EXPECT_EQ(state().teach(), PickerPreviewState::Teach::none);
}

TEST_F(PickerPreviewTest, ShowMeIsUsableAgainOnceARunEndsAndStartsAFreshOne)
{
    test::click(preview->showMeButton());
    advance(8699ms);
    EXPECT_FALSE(preview->showMeButton()->isEnabled());
    advance(1ms);
    ASSERT_FALSE(state().running());
    EXPECT_TRUE(preview->showMeButton()->isEnabled());
    test::click(preview->showMeButton());
    EXPECT_TRUE(state().running());
    EXPECT_EQ(state().teach(), PickerPreviewState::Teach::key);
    EXPECT_FALSE(preview->showMeButton()->isEnabled());
}

TEST_F(PickerPreviewTest, TryTheRealPickerShowsTheRealOne)
{
    test::click(preview->tryButton());
    ASSERT_EQ(machine.harness.windows.picker.shown.size(), 1u);
    EXPECT_EQ(machine.harness.windows.picker.shown[0].url, std::string(Updater::website));
    EXPECT_EQ(state().demo(), Demo::idle()) << "the mock is left alone";
}

} // namespace
} // namespace quarn
