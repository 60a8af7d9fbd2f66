#pragma once

// A number a widget draws with, moving by an Animation on the theme's clock.
// While it moves, a frame timer reports `changed` so the widget repaints;
// the value itself is always read from the clock, so tests with a fake
// clock see exactly the frame a person would.

#include "ui/theme/Animation.h"

#include <QObject>
#include <QTimer>

namespace quarn {

class Animated : public QObject {
    Q_OBJECT

public:
    Animated(const Clock& clock, double value, QObject* parent = nullptr);

    double value() const { return m_value.value(m_clock.monotonicNow()); }
    double target() const { return m_value.target(); }
    bool isAnimating() const { return m_value.isAnimating(m_clock.monotonicNow()); }

    // Does nothing when already bound for `target`, so that repeated calls
    // (every paint, every mouse move) do not restart the motion.
    void animateTo(double target, const Animation& animation);
    void jumpTo(double target);

signals:
    void changed();

private:
    void tick();

    const Clock& m_clock;
    AnimatedValue m_value;
    QTimer m_frames;
};

} // namespace quarn
