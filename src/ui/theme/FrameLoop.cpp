#include "ui/theme/FrameLoop.h"

#include "platform/WindowCover.h"
#include "ui/theme/Theme.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarn {

namespace {

// Every frame loop alive, to draw the motions of one window together.
std::vector<FrameLoop*>& allLoops()
{
    static std::vector<FrameLoop*> loops;
    return loops;
}

} // namespace

FrameLoop::FrameLoop(QWidget* widget, const Theme& theme, Pace pace)
    : QObject(widget)
    , m_widget(widget)
    , m_theme(theme)
    , m_pace(std::move(pace))
{
    m_frames.setSingleShot(true);
    // A frame that comes early would find nothing new to draw.
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &FrameLoop::next);
    widget->installEventFilter(this);
    allLoops().push_back(this);
}

FrameLoop::~FrameLoop()
{
    std::erase(allLoops(), this);
}

void FrameLoop::startAt(Clock::Monotonic due)
{
    using namespace std::chrono;
    const auto now = m_theme.clock().monotonicNow();
    m_due = due;
    // Rounded up: a frame early finds nothing new to draw.
    m_frames.start(std::max(milliseconds(0), ceil<milliseconds>(due - now)));
}

void FrameLoop::stop()
{
    m_frames.stop();
    m_due.reset();
}

void FrameLoop::schedule(std::chrono::milliseconds wait)
{
    const Clock::Monotonic own = m_theme.clock().monotonicNow() + wait;
    const QWidget* window = m_widget->window();
    std::vector<FrameLoop*> others;
    for (FrameLoop* other : allLoops()) {
        if (other != this && other->m_due && other->m_frames.isActive() && other->m_widget->window() == window)
            others.push_back(other);
    }
    // Late, within the slack, to come with another motion's frame.
    std::optional<Clock::Monotonic> with;
    for (const FrameLoop* other : others) {
        if (*other->m_due >= own && *other->m_due <= own + m_slack && (!with || *other->m_due < *with))
            with = *other->m_due;
    }
    m_stepDue = own;
    startAt(with.value_or(own));
    if (with)
        return;
    // Or others wait, within theirs, to come with this one.
    for (FrameLoop* other : others) {
        if (*other->m_due < own && own <= other->m_stepDue + other->m_slack)
            other->startAt(own);
    }
}

std::chrono::milliseconds FrameLoop::waitFor(Clock::Monotonic now, double seconds)
{
    using namespace std::chrono;
    const auto due = now + duration_cast<nanoseconds>(duration<double>(std::max(0.0, seconds)));
    const auto sinceStart = duration_cast<nanoseconds>(due.time_since_epoch());
    const nanoseconds step = beat;
    auto onBeat = sinceStart / step * step;
    // Never the beat of now: the frame that asks has drawn it.
    if (onBeat < sinceStart || onBeat <= now.time_since_epoch())
        onBeat += step;
    // Rounded up: a frame early finds nothing new to draw.
    return ceil<milliseconds>(Clock::Monotonic(onBeat) - now);
}

void FrameLoop::setOn(bool on)
{
    m_on = on;
    follow();
}

bool FrameLoop::isSeen() const
{
    // Minimising hides the window's widgets without taking their visibility.
    if (!m_widget->isVisible() || m_widget->window()->isMinimized())
        return false;
    const QWindow* window = m_widget->window()->windowHandle();
    if (!window || !window->isExposed())
        return false;
    const WindowCover* cover = m_theme.windowCover();
    return !(cover && m_windowId && cover->isCovered(m_windowId));
}

void FrameLoop::follow()
{
    // The window the widget lies in now tells when it leaves the screen and
    // comes back; it is made anew when the widget's window is.
    QWindow* window = m_widget->window()->windowHandle();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window)
            window->installEventFilter(this);
    }
    if (WindowCover* cover = m_theme.windowCover()) {
        if (!m_followsCover) {
            m_followsCover = true;
            connect(cover, &WindowCover::changed, this, [this](quintptr changed) {
                if (changed == m_windowId)
                    follow();
            });
        }
        // Only a window the window system has made has an id to follow.
        const quintptr id = window && window->handle() ? window->winId() : 0;
        if (id != m_windowId) {
            m_windowId = id;
            if (id)
                cover->follow(id);
        }
    }
    if (m_on && isSeen()) {
        // Coming back, it draws at once what it missed.
        if (!m_frames.isActive()) {
            m_stepDue = m_theme.clock().monotonicNow();
            startAt(m_stepDue);
        }
    } else {
        stop();
    }
}

void FrameLoop::next()
{
    m_due.reset();
    emit frame();
    if (m_on && isSeen())
        schedule(waitFor(m_theme.clock().monotonicNow(), m_pace()));
}

bool FrameLoop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Hide:
        // A widget that hides is still visible while it is told.
        if (watched == m_widget)
            stop();
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::FocusIn:
        // What comes to the window, not what its widgets pass on.
        if (watched == m_window)
            emit used();
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
    case QEvent::ParentChange:
    case QEvent::Expose:
        follow();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quarn
