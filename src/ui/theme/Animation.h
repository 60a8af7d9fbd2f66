#pragma once

// How a value moves from where it is to where it should be: a spring given
// by its response (the period of the undamped oscillation, in seconds) and
// damping fraction, or a timing curve (ease-in, ease-out, ease-in-out,
// linear) with a duration. AnimatedValue works it out for any moment, so the
// motion can be checked in virtual time; Animated (Animated.h) drives it on
// screen.

#include "platform/Clock.h"

namespace quarn {

class Animation {
public:
    enum class Kind { spring, linear, easeIn, easeOut, easeInOut };

    static Animation spring(double response, double dampingFraction);
    static Animation linear(double duration) { return Animation(Kind::linear, duration, 0.0); }
    static Animation easeIn(double duration) { return Animation(Kind::easeIn, duration, 0.0); }
    static Animation easeOut(double duration) { return Animation(Kind::easeOut, duration, 0.0); }
    static Animation easeInOut(double duration) { return Animation(Kind::easeInOut, duration, 0.0); }

    Kind kind() const { return m_kind; }
    // Springs: the response; timing curves: the duration. Seconds.
    double response() const { return m_time; }
    double duration() const { return m_time; }
    double dampingFraction() const { return m_damping; }

    // Timing curves only: the share of the way covered after `elapsed`
    // seconds, from 0 to 1.
    double fraction(double elapsed) const;
    // Timing curves only: the seconds it takes to cover `fraction` of the
    // way, the first moment it has when the curve rests on the way.
    double elapsed(double fraction) const;
    // Timing curves only, for a motion that runs the curve again and again,
    // each time from its start or back the way it came: the seconds from
    // `seconds` into the motion until it has gone on by one of `steps` equal
    // parts of its way, or has come to the end of a run. Frames at those
    // moments each draw an equal change: many where the curve is quick, few
    // where it lingers.
    double untilStep(int steps, double seconds) const;

    bool operator==(const Animation&) const = default;

private:
    Animation(Kind kind, double time, double damping)
        : m_kind(kind)
        , m_time(time)
        , m_damping(damping)
    {
    }

    Kind m_kind;
    double m_time;
    double m_damping;
};

// One number in motion. Retargeting starts from where the value is at that
// moment; a spring also keeps the speed the value had, so an interrupted
// motion bends smoothly toward the new target.
class AnimatedValue {
public:
    using Time = Clock::Monotonic;

    explicit AnimatedValue(double value = 0.0);

    // Moves to `target` from the value at `now`.
    void animate(double target, const Animation& animation, Time now);
    // Takes `target` at once.
    void jump(double target);

    double target() const { return m_target; }
    double value(Time now) const;
    // Units per second.
    double velocity(Time now) const;
    // False once the value has arrived (a spring: has come to rest within a
    // thousandth of the distance it travelled).
    bool isAnimating(Time now) const;

private:
    struct State {
        double value;
        double velocity;
        bool done;
    };
    State stateAt(Time now) const;

    double m_from;
    double m_target;
    double m_startVelocity = 0.0;
    Time m_start{};
    Animation m_animation = Animation::linear(0.0);
    bool m_moving = false;
};

} // namespace quarn
