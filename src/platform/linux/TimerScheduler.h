#pragma once

// Delayed work on Qt's timers. Made and used on the main thread; actions run
// from its event loop. Actions still waiting when the scheduler goes away
// never run.

#include "platform/Scheduler.h"

#include <QObject>

namespace quarn {

class TimerScheduler : public Scheduler {
protected:
    void schedule(Duration delay, std::function<void()> action) override;

private:
    QObject m_context;
};

} // namespace quarn
