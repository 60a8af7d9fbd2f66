#pragma once

// Frames for a motion that repeats without end (a breathing dot, a pulsing
// ring): `frame` comes when the motion has something new to draw, as its
// pace says, and only while the motion is on and its widget can be seen:
// shown, in a window that is neither minimised nor wholly under other
// windows (Theme::windowCover). A slow motion needs far fewer frames than a
// spring does (Animated); every frame wakes the program and sends the
// window system a picture, and a window left open for hours should cost
// next to nothing.

#include "platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;
class QWindow;

namespace quarn {

class Theme;

class FrameLoop : public QObject {
    Q_OBJECT

public:
    // Seconds from now until the motion has something new to draw
    // (Animation::untilStep); asked at every frame.
    using Pace = std::function<double()>;

    // Frames come on the beats of one clock, this far apart: two motions
    // that would draw a moment apart draw together, and the window wakes
    // and sends one picture for both. A frame comes at most this late.
    static constexpr std::chrono::milliseconds beat{80};

    FrameLoop(QWidget* widget, const Theme& theme, Pace pace);
    ~FrameLoop() override;

    // How late a frame of this motion may come to draw together with a
    // frame of another motion of the same window: a slow motion drawn a
    // little late looks the same, and the window wakes once for both.
    void setSlack(std::chrono::milliseconds slack) { m_slack = slack; }

    // Whether the motion is on at all.
    void setOn(bool on);
    bool isOn() const { return m_on; }
    // Frames come now.
    bool isRunning() const { return m_frames.isActive(); }
    // The wait the coming frame was given.
    std::chrono::milliseconds wait() const { return m_frames.intervalAsDuration(); }

    // The wait from `now` until the first beat at least `seconds` later, in
    // whole milliseconds.
    static std::chrono::milliseconds waitFor(Clock::Monotonic now, double seconds);

signals:
    void frame();
    // The user acted in the widget's window: a key, a click, the wheel, the
    // pointer moved over it, or the window came to the front. A motion that
    // rests while nothing changes may start again.
    void used();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isSeen() const;
    void follow();
    void next();
    // The coming frame, `wait` from now at the earliest, or with another
    // motion's within the slack.
    void schedule(std::chrono::milliseconds wait);
    void startAt(Clock::Monotonic due);
    void stop();

    QWidget* m_widget;
    const Theme& m_theme;
    Pace m_pace;
    QPointer<QWindow> m_window;
    quintptr m_windowId = 0; // as the window cover follows it
    bool m_followsCover = false;
    QTimer m_frames;
    bool m_on = false;
    std::chrono::milliseconds m_slack{0};
    // When the coming frame comes, and when its step asked for it.
    std::optional<Clock::Monotonic> m_due;
    Clock::Monotonic m_stepDue{};
};

} // namespace quarn
