#include "ui/theme/FrameLoop.h"

#include "support/FakeWindowCover.h"
#include "support/QtApp.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"

#include <QWindow>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono_literals;

TEST(FrameLoopTest, AFrameWaitsForTheFirstBeatAfterItsStep)
{
    static_assert(FrameLoop::beat == 80ms);
    struct Case {
        std::chrono::microseconds now;
        double seconds;
        std::chrono::milliseconds wait;
    };
    for (const Case& c : {
             Case{960ms, 0.0, 80ms}, // on a beat: never that beat again
             Case{960ms, 0.08, 80ms}, // the step falls on the next beat
             Case{960ms, 0.0801, 160ms}, Case{1000ms, 0.0, 40ms}, Case{1000ms, 0.3, 360ms},
             Case{1000400us, 0.0, 40ms}, // whole milliseconds, rounded up
         }) {
        EXPECT_EQ(FrameLoop::waitFor(Clock::Monotonic(c.now), c.seconds), c.wait)
            << c.now.count() << " us, " << c.seconds << " s";
    }
}

class FrameLoopWidgetTest : public test::WidgetTest {
protected:
    FrameLoopWidgetTest()
    {
        ui.theme.setWindowCover(&cover);
        window.resize(200, 100);
        widget = new QWidget(&window);
        widget->setGeometry(10, 10, 20, 20);
        loop = new FrameLoop(widget, ui.theme, [this] {
            ++paced;
            return pace;
        });
    }

    // Frames come, or none do, once the window system has had its say.
    bool running(bool expected)
    {
        test::processEventsUntil([&] { return loop->isRunning() == expected; });
        return loop->isRunning();
    }
    quintptr windowId() const { return window.windowHandle()->winId(); }

    test::UiTheme ui;
    test::FakeWindowCover cover;
    QWidget window;
    QWidget* widget;
    FrameLoop* loop;
    double pace = 0.5;
    int paced = 0;
};

TEST_F(FrameLoopWidgetTest, FramesComeOnlyWhileTheMotionIsOnAndCanBeSeen)
{
    loop->setOn(true);
    EXPECT_FALSE(loop->isRunning()) << "not shown yet";
    window.show();
    ASSERT_TRUE(running(true));
    EXPECT_TRUE(cover.followed.contains(windowId())) << "the window cover follows the widget's window";

    struct Step {
        const char* what;
        std::function<void()> act;
        bool frames;
    };
    const std::vector<Step> steps{
        {"the widget hidden", [&] { widget->hide(); }, false},
        {"shown again", [&] { widget->show(); }, true},
        {"the window minimised", [&] { window.showMinimized(); }, false},
        {"restored", [&] { window.showNormal(); }, true},
        {"the window wholly under others", [&] { cover.setCovered(windowId(), true); }, false},
        {"out again", [&] { cover.setCovered(windowId(), false); }, true},
        {"another window covered", [&] { cover.setCovered(~quintptr(0), true); }, true},
        {"the motion off", [&] { loop->setOn(false); }, false},
        {"on again", [&] { loop->setOn(true); }, true},
        {"the window closed", [&] { window.close(); }, false},
        {"opened again", [&] { window.show(); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(running(step.frames), step.frames) << step.what;
    }
}

TEST_F(FrameLoopWidgetTest, EachFrameAsksThePaceForTheNext)
{
    int frames = 0;
    QObject::connect(loop, &FrameLoop::frame, [&] { ++frames; });
    window.show();
    loop->setOn(true);
    // The first frame comes at once, to draw what a window coming back
    // missed; the next one waits for the pace.
    ASSERT_TRUE(test::processEventsUntil([&] { return frames == 1; }));
    EXPECT_EQ(paced, 1);
    EXPECT_TRUE(loop->isRunning());
    EXPECT_EQ(loop->wait(), FrameLoop::waitFor(ui.clock.monotonicNow(), pace));
    EXPECT_GE(loop->wait(), 500ms);
}

// Each frame wakes the program: a motion that may come late draws with
// another motion of its window rather than a moment before it.
TEST_F(FrameLoopWidgetTest, ASlowMotionDrawsWithTheOtherMotionsOfItsWindow)
{
    const auto add = [&](QWidget* parent, double seconds, std::chrono::milliseconds slack) {
        auto* child = new QWidget(parent);
        child->setGeometry(40, 10, 20, 20);
        auto* other = new FrameLoop(child, ui.theme, [seconds] { return seconds; });
        other->setSlack(slack);
        other->setOn(true);
        return other;
    };
    FrameLoop* late = add(&window, 0.1, 600ms); // may wait for the loop's frame at 0.5 s
    FrameLoop* strict = add(&window, 0.1, 0ms); // may not
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    FrameLoop* apart = add(&elsewhere, 0.1, 600ms); // another window's
    loop->setOn(true);
    window.show();
    elsewhere.show();
    // The first frames come at once; then each waits for its pace.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return loop->wait() > 0ms && late->wait() > 0ms && strict->wait() > 0ms && apart->wait() > 0ms; }));
    const auto now = ui.clock.monotonicNow();
    EXPECT_EQ(loop->wait(), FrameLoop::waitFor(now, 0.5));
    EXPECT_EQ(late->wait(), loop->wait()) << "drawn with the loop's frame";
    EXPECT_EQ(strict->wait(), FrameLoop::waitFor(now, 0.1));
    EXPECT_EQ(apart->wait(), FrameLoop::waitFor(now, 0.1));
}

} // namespace
} // namespace quarn
