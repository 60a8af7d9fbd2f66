/*
 * Drives an AnimatedValue on screen: each retarget records the motion on the clock and starts a 16
 * ms precise frame timer. Each tick reports changed until the value read from the clock has
 * arrived.
 */
#include "ui/theme/Animated.h"

namespace quarn {

namespace {

constexpr int frameInterval = 16; // milliseconds; about one frame at 60 Hz

} // namespace

Animated::Animated(const Clock& clock, double value, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_value(value)
{
    m_frames.setInterval(frameInterval);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &Animated::tick);
}

void Animated::animateTo(double target, const Animation& animation)
{
    if (target == m_value.target())
        return;
    m_value.animate(target, animation, m_clock.monotonicNow());
    emit changed();
    if (m_value.isAnimating(m_clock.monotonicNow()))
        m_frames.start();
}

void Animated::jumpTo(double target)
{
    if (target == m_value.target() && !isAnimating())
        return;
    m_value.jump(target);
    m_frames.stop();
    emit changed();
}

void Animated::tick()
{
    // The tick that finds the motion over still emits changed, so the widget paints the resting
    // value once after the timer stops.
    if (!isAnimating())
        m_frames.stop();
    emit changed();
}

} // namespace quarn
