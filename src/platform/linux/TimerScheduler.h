#pragma once

// Delayed work on Qt's timers. Made and used on the main thread; actions run
// from its event loop. Actions still waiting when the scheduler goes away
// never run.
//
// Qt's timers run on the monotonic clock, which stops while the machine
// sleeps; each action's due time is also kept on the wall clock, so that a
// wake notice can bring it back in line.

#include "platform/Scheduler.h"
#include "platform/linux/SystemClock.h"

#include <QObject>

#include <cstdint>
#include <map>

class QTimer;

namespace quarn {

class TimerScheduler : public Scheduler {
public:
    // Due times are kept on `clock`'s wall time; the system's when none.
    explicit TimerScheduler(const Clock* clock = nullptr);

    void machineDidWake() override;

protected:
    void schedule(Duration delay, std::function<void()> action) override;

private:
    struct Pending {
        Date due; // on the wall clock
        std::function<void()> action;
        QTimer* timer;
    };

    void fire(std::uint64_t id);

    SystemClock m_systemClock;
    const Clock* m_clock;
    QObject m_context; // owns the timers
    std::map<std::uint64_t, Pending> m_pending;
    std::uint64_t m_next = 0;
};

} // namespace quarn
