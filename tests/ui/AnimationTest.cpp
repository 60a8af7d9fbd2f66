/*
 * Tests the motion code in three layers. Animation curves map elapsed seconds to a share of the
 * way (fraction), map a share back to seconds (elapsed), and give the wait until the next equal
 * step (untilStep). AnimatedValue holds a motion toward a target and is evaluated at an explicit
 * time, so tests pass times built from a zero start. Animated wraps a value with a clock, reads
 * the time itself on each call, and emits changed when a motion starts.
 */
#include "ui/theme/Animation.h"
#include "support/FakeTime.h"
#include "support/WidgetHarness.h"
#include "ui/theme/Animated.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace quarn {
namespace {

using namespace std::chrono_literals;

AnimatedValue::Time at(AnimatedValue::Time start, double seconds)
{
    // duration_cast truncates toward zero, so an offset can fall a nanosecond short of the exact
    // seconds.
    return start + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

TEST(AnimationTest, TimingCurvesRunFromZeroToOneOverTheirDuration)
{
    // Every curve starts at 0, reaches 1 exactly at its duration, stays at 1 afterwards, and never
    // decreases over twenty 10 ms samples.
    const Animation curves[]
        = {Animation::linear(0.2), Animation::easeIn(0.2), Animation::easeOut(0.2), Animation::easeInOut(0.2)};
    for (const Animation& curve : curves) {
        SCOPED_TRACE(static_cast<int>(curve.kind()));
        EXPECT_DOUBLE_EQ(curve.fraction(0.0), 0.0);
        EXPECT_DOUBLE_EQ(curve.fraction(0.2), 1.0);
        EXPECT_DOUBLE_EQ(curve.fraction(5.0), 1.0);
        double previous = 0.0;
        for (int step = 1; step <= 20; ++step) {
            const double now = curve.fraction(0.01 * step);
            EXPECT_GE(now, previous);
            previous = now;
        }
    }
    // The midpoint tells the curves apart: linear is at one half, ease-out is ahead of it, ease-in
    // behind it, and ease-in-out is symmetric at one half.
    EXPECT_NEAR(Animation::linear(0.2).fraction(0.1), 0.5, 1e-9);
    EXPECT_GT(Animation::easeOut(0.2).fraction(0.1), 0.65);
    EXPECT_LT(Animation::easeIn(0.2).fraction(0.1), 0.35);
    EXPECT_NEAR(Animation::easeInOut(0.2).fraction(0.1), 0.5, 1e-6);
    // A zero-length curve counts as already finished at time 0.
    EXPECT_DOUBLE_EQ(Animation::easeOut(0.0).fraction(0.0), 1.0);
}

TEST(AnimationTest, ElapsedIsTheMomentACurveCoversAShare)
{
    for (const Animation& curve :
        {Animation::linear(1.4), Animation::easeIn(1.4), Animation::easeOut(1.4), Animation::easeInOut(1.6)}) {
        SCOPED_TRACE(static_cast<int>(curve.kind()));
        // elapsed inverts fraction within 1e-6 across the whole range of shares.
        for (const double share : {0.0, 0.1, 0.5, 0.875, 1.0})
            EXPECT_NEAR(curve.fraction(curve.elapsed(share)), share, 1e-6) << share;
        // Shares outside [0, 1] clamp to the start and to the duration.
        EXPECT_DOUBLE_EQ(curve.elapsed(-1.0), 0.0);
        EXPECT_DOUBLE_EQ(curve.elapsed(2.0), curve.duration());
    }
}

// A motion that runs a curve again and again is drawn in equal changes: a
// frame at each step of the way and one at the end of each run, many where
// the curve is quick, few where it lingers.
TEST(AnimationTest, StepsOfARepeatedCurveAreEqualChanges)
{
    struct Case {
        Animation curve;
        int steps;
    };
    for (const Case& c :
        {Case{Animation::easeInOut(1.6), 6}, Case{Animation::easeOut(1.4), 8}, Case{Animation::linear(1.0), 4}}) {
        SCOPED_TRACE(static_cast<int>(c.curve.kind()));
        const double run = c.curve.duration();
        std::vector<double> frames;
        // The 1e-9 slack keeps floating-point drift at the end of the third run from adding an
        // extra frame.
        for (double t = 0.0; t < 3 * run - 1e-9;) {
            t += c.curve.untilStep(c.steps, t);
            frames.push_back(t);
        }
        // For example, ease-in-out with 6 steps gives 3 × 6 = 18 frames.
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(3 * c.steps)) << "steps a run, for every run";
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const int step = static_cast<int>(i % static_cast<std::size_t>(c.steps)) + 1;
            // i / steps is the run a frame falls in; subtracting the whole runs gives the time
            // within it. For linear(1.0) with 4 steps, frame 5 is run 1, step 2, into = 1.5 − 1.0
            // = 0.5, and fraction 0.5 = 2/4.
            const double into = frames[i] - run * static_cast<double>(i / static_cast<std::size_t>(c.steps));
            EXPECT_NEAR(c.curve.fraction(into), double(step) / c.steps, 1e-6) << i;
        }
        // A frame a hair late or early at a step asks for the next one, not
        // for that step again.
        const double second = c.curve.elapsed(2.0 / c.steps);
        const double third = c.curve.elapsed(3.0 / c.steps);
        EXPECT_NEAR(c.curve.untilStep(c.steps, second + 1e-9), third - second, 1e-6);
        // Even 1e-12 early counts as having reached the step, so the answer is the whole gap to
        // the third step.
        EXPECT_NEAR(c.curve.untilStep(c.steps, second - 1e-12), third - second, 1e-6);
    }
    const Animation easeOut = Animation::easeOut(1.4);
    // Ease-out covers an equal share quickly at the start and slowly near the end, so its first
    // wait is shorter than a late one.
    EXPECT_LT(easeOut.untilStep(8, 0.0), easeOut.untilStep(8, easeOut.elapsed(6.0 / 8)))
        << "quick at the start of an ease-out, slow at its end";
}

TEST(AnimationTest, EaseOutArrivesAfterItsDuration)
{
    const AnimatedValue::Time start{};
    AnimatedValue value(0.0);
    value.animate(10.0, Animation::easeOut(0.1), start);
    EXPECT_DOUBLE_EQ(value.value(start), 0.0);
    EXPECT_TRUE(value.isAnimating(at(start, 0.05)));
    // At half the time, ease-out has already passed half the distance to 10.
    EXPECT_GT(value.value(at(start, 0.05)), 5.0);
    EXPECT_DOUBLE_EQ(value.value(at(start, 0.1)), 10.0);
    EXPECT_FALSE(value.isAnimating(at(start, 0.1)));

    // A new target starts from where the value is, without a jump.
    const double midway = value.value(at(start, 0.05));
    // Retargeting at 0.05 s keeps the value it had there, so there is no jump.
    value.animate(0.0, Animation::easeOut(0.1), at(start, 0.05));
    EXPECT_DOUBLE_EQ(value.value(at(start, 0.05)), midway);
}

TEST(AnimationTest, ResponseIsThePeriodOfTheUndampedSpring)
{
    const AnimatedValue::Time start{};
    AnimatedValue value(0.0);
    // spring(response, damping fraction): at a damping of 0.001 it barely loses energy, swinging
    // from 0 to 2 about its target of 1 with a period of 0.4 s.
    value.animate(1.0, Animation::spring(0.4, 0.001), start);
    EXPECT_NEAR(value.value(at(start, 0.2)), 2.0, 0.02); // half a period: the far side
    EXPECT_NEAR(value.value(at(start, 0.4)), 0.0, 0.02); // a whole period: back at the start
}

struct SpringCase {
    double dampingFraction;
    bool overshoots;
};

TEST(AnimationTest, SpringsSettleExactlyOnTheTarget)
{
    // Below a damping fraction of 1 the spring overshoots; at or above 1 it does not. The 100.05
    // threshold absorbs numerical noise.
    const SpringCase cases[] = {{0.7, true}, {0.86, true}, {1.0, false}, {1.5, false}};
    for (const SpringCase& c : cases) {
        SCOPED_TRACE(c.dampingFraction);
        const AnimatedValue::Time start{};
        AnimatedValue value(0.0);
        value.animate(100.0, Animation::spring(0.35, c.dampingFraction), start);
        double highest = 0.0;
        double seconds = 0.0;
        // Samples every 4 ms until the motion reports itself done, stopping at 10 s so a spring
        // that never settles cannot loop forever.
        while (value.isAnimating(at(start, seconds)) && seconds < 10.0) {
            highest = std::max(highest, value.value(at(start, seconds)));
            seconds += 0.004;
        }
        EXPECT_LT(seconds, 3.0);
        // Once settled, the value equals 100.0 exactly rather than just approaching it.
        EXPECT_EQ(value.value(at(start, seconds)), 100.0);
        EXPECT_EQ(highest > 100.05, c.overshoots);
    }
}

TEST(AnimationTest, RetargetedSpringKeepsItsSpeed)
{
    const AnimatedValue::Time start{};
    AnimatedValue value(0.0);
    value.animate(1.0, Animation::spring(0.35, 0.86), start);
    const AnimatedValue::Time midway = at(start, 0.08);
    const double position = value.value(midway);
    const double speed = value.velocity(midway);
    ASSERT_GT(speed, 0.0);

    // Retargeting behind the current position keeps both position and velocity, so the value keeps
    // moving forward briefly before turning back.
    value.animate(-1.0, Animation::spring(0.35, 0.86), midway);
    EXPECT_DOUBLE_EQ(value.value(midway), position);
    EXPECT_NEAR(value.velocity(midway), speed, 1e-9);
    EXPECT_GT(value.value(at(start, 0.09)), position); // still carried forward a moment
}

TEST(AnimationTest, JumpTakesTheTargetAtOnce)
{
    AnimatedValue value(0.0);
    value.animate(1.0, Animation::spring(0.3, 0.8), AnimatedValue::Time{});
    // jump drops the running spring: the target is taken at once and no motion remains.
    value.jump(5.0);
    EXPECT_EQ(value.value(AnimatedValue::Time{}), 5.0);
    EXPECT_FALSE(value.isAnimating(AnimatedValue::Time{}));
}

// Animated is a QObject with signals, so these tests run under the widget test harness.
class AnimatedTest : public test::WidgetTest { };

TEST_F(AnimatedTest, ReadsItsValueFromTheClock)
{
    test::FakeClock clock;
    Animated animated(clock, 0.0);
    int changes = 0;
    QObject::connect(&animated, &Animated::changed, [&] { ++changes; });

    // Starting a motion emits changed once. Later values are read from the clock when asked for,
    // not pushed.
    animated.animateTo(1.0, Animation::easeOut(0.1));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(animated.isAnimating());
    clock.advance(50ms);
    const double midway = animated.value();
    EXPECT_GT(midway, 0.5);
    EXPECT_LT(midway, 1.0);

    // Asking again for the same target does not restart the motion.
    animated.animateTo(1.0, Animation::easeOut(0.1));
    EXPECT_EQ(animated.value(), midway);
    EXPECT_EQ(changes, 1);

    // At the full 100 ms the value is exactly the target and the motion is over.
    clock.advance(50ms);
    EXPECT_EQ(animated.value(), 1.0);
    EXPECT_FALSE(animated.isAnimating());
}

} // namespace
} // namespace quarn
