#include "ui/theme/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarn {

namespace {

// A cubic Bézier timing curve from (0, 0) to (1, 1) with control points
// (x1, y1) and (x2, y2), as the usual ease curves are defined.
double bezier(double x1, double y1, double x2, double y2, double x)
{
    const double cx = 3.0 * x1;
    const double bx = 3.0 * (x2 - x1) - cx;
    const double ax = 1.0 - cx - bx;
    const double cy = 3.0 * y1;
    const double by = 3.0 * (y2 - y1) - cy;
    const double ay = 1.0 - cy - by;
    auto curveX = [&](double s) { return ((ax * s + bx) * s + cx) * s; };
    auto slopeX = [&](double s) { return (3.0 * ax * s + 2.0 * bx) * s + cx; };

    // Newton's method first, bisection when the slope is too flat for it.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double error = curveX(s) - x;
        if (std::abs(error) < 1e-7)
            return ((ay * s + by) * s + cy) * s;
        const double slope = slopeX(s);
        if (std::abs(slope) < 1e-6)
            break;
        s -= error / slope;
    }
    double low = 0.0;
    double high = 1.0;
    s = x;
    for (int i = 0; i < 60 && high - low > 1e-9; ++i) {
        if (curveX(s) < x)
            low = s;
        else
            high = s;
        s = (low + high) / 2.0;
    }
    return ((ay * s + by) * s + cy) * s;
}

double seconds(AnimatedValue::Time from, AnimatedValue::Time to)
{
    return std::chrono::duration<double>(to - from).count();
}

constexpr double restShare = 1e-3;

} // namespace

Animation Animation::spring(double response, double dampingFraction)
{
    // A spring without damping never comes to rest, and one without a period
    // has no motion at all; keep both where the arithmetic holds.
    return Animation(Kind::spring, std::max(response, 1e-3), std::max(dampingFraction, 1e-3));
}

double Animation::fraction(double elapsed) const
{
    if (m_time <= 0.0 || elapsed >= m_time)
        return 1.0;
    if (elapsed <= 0.0)
        return 0.0;
    const double x = elapsed / m_time;
    switch (m_kind) {
    case Kind::easeIn:
        return bezier(0.42, 0.0, 1.0, 1.0, x);
    case Kind::easeOut:
        return bezier(0.0, 0.0, 0.58, 1.0, x);
    case Kind::easeInOut:
        return bezier(0.42, 0.0, 0.58, 1.0, x);
    case Kind::linear:
    case Kind::spring:
        break;
    }
    return x;
}

double Animation::elapsed(double share) const
{
    if (m_time <= 0.0 || share <= 0.0)
        return 0.0;
    if (share >= 1.0)
        return m_time;
    // Every timing curve only moves forward, so halving finds the moment.
    double low = 0.0;
    double high = m_time;
    for (int i = 0; i < 50 && high - low > 1e-9; ++i) {
        const double middle = (low + high) / 2.0;
        if (fraction(middle) < share)
            low = middle;
        else
            high = middle;
    }
    return high;
}

double Animation::untilStep(int steps, double seconds) const
{
    if (m_time <= 0.0 || steps < 1)
        return std::max(m_time, 0.0);
    const double into = std::fmod(std::max(0.0, seconds), m_time);
    // A frame a hair late has reached its step; one a hair early must not
    // ask for the same step again a moment later.
    const double reached = std::floor(fraction(into) * steps + 1e-6);
    const double next = reached + 1.0 >= steps ? m_time : elapsed((reached + 1.0) / steps);
    return std::max(0.0, next - into);
}

AnimatedValue::AnimatedValue(double value)
    : m_from(value)
    , m_target(value)
{
}

void AnimatedValue::animate(double target, const Animation& animation, Time now)
{
    const State state = stateAt(now);
    m_from = state.value;
    m_startVelocity = state.velocity;
    m_target = target;
    m_start = now;
    m_animation = animation;
    m_moving = true;
}

void AnimatedValue::jump(double target)
{
    m_from = target;
    m_target = target;
    m_startVelocity = 0.0;
    m_moving = false;
}

double AnimatedValue::value(Time now) const
{
    return stateAt(now).value;
}

double AnimatedValue::velocity(Time now) const
{
    return stateAt(now).velocity;
}

bool AnimatedValue::isAnimating(Time now) const
{
    return !stateAt(now).done;
}

AnimatedValue::State AnimatedValue::stateAt(Time now) const
{
    if (!m_moving)
        return {m_target, 0.0, true};
    const double t = std::max(0.0, seconds(m_start, now));

    if (m_animation.kind() != Animation::Kind::spring) {
        const double duration = m_animation.duration();
        if (t >= duration)
            return {m_target, 0.0, true};
        const double span = m_target - m_from;
        const double step = std::min(1e-4, duration - t);
        const double here = m_animation.fraction(t);
        const double ahead = m_animation.fraction(t + step);
        return {m_from + span * here, span * (ahead - here) / step, false};
    }

    // A unit mass on a spring of stiffness w0² with damping 2·ζ·w0, where
    // w0 = 2π / response; d is the distance from the target.
    const double w0 = 2.0 * std::numbers::pi / m_animation.response();
    const double zeta = m_animation.dampingFraction();
    const double d0 = m_from - m_target;
    const double v0 = m_startVelocity;
    double d = 0.0;
    double v = 0.0;
    if (zeta < 1.0) {
        const double wd = w0 * std::sqrt(1.0 - zeta * zeta);
        const double a = d0;
        const double b = (v0 + zeta * w0 * d0) / wd;
        const double decay = std::exp(-zeta * w0 * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        d = decay * (a * c + b * s);
        v = decay * ((b * wd - zeta * w0 * a) * c - (a * wd + zeta * w0 * b) * s);
    } else if (zeta == 1.0) {
        const double a = d0;
        const double b = v0 + w0 * d0;
        const double decay = std::exp(-w0 * t);
        d = decay * (a + b * t);
        v = decay * (b - w0 * (a + b * t));
    } else {
        const double root = std::sqrt(zeta * zeta - 1.0);
        const double r1 = -w0 * (zeta - root);
        const double r2 = -w0 * (zeta + root);
        const double c2 = (v0 - r1 * d0) / (r2 - r1);
        const double c1 = d0 - c2;
        d = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        v = c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t);
    }
    const double scale = std::max({std::abs(d0), std::abs(v0) / w0, 1e-9});
    if (std::abs(d) < restShare * scale && std::abs(v) / w0 < restShare * scale)
        return {m_target, 0.0, true};
    return {m_target + d, v, false};
}

} // namespace quarn
