#pragma once

// Delayed work on the main thread. Every delay, time-out and periodic check
// of the program goes through here, so tests can run them in virtual time.

#include <chrono>
#include <functional>
#include <memory>

namespace quarn {

class Scheduler {
public:
    using Duration = std::chrono::milliseconds;

    // Cancels its action when asked; copies share the one action. Dropping a
    // handle does not cancel.
    class Handle {
    public:
        Handle() = default;
        void cancel()
        {
            if (m_cancelled)
                *m_cancelled = true;
        }
        bool isActive() const { return m_cancelled && !*m_cancelled; }

    private:
        friend class Scheduler;
        explicit Handle(std::shared_ptr<bool> cancelled)
            : m_cancelled(std::move(cancelled))
        {
        }
        std::shared_ptr<bool> m_cancelled;
    };

    virtual ~Scheduler() = default;

    // Runs `action` on the main thread once `delay` has passed, unless the
    // returned handle was cancelled first. Time spent asleep counts once the
    // machine has woken (see machineDidWake).
    Handle after(Duration delay, std::function<void()> action)
    {
        auto cancelled = std::make_shared<bool>(false);
        schedule(delay, [cancelled, action = std::move(action)] {
            if (!*cancelled) {
                *cancelled = true; // done: the handle is no longer active
                action();
            }
        });
        return Handle(cancelled);
    }

    // The machine woke from sleep. Timers stand still while it sleeps, so
    // what they measure falls behind the wall clock: every action whose
    // delay has passed by the wall clock runs now, in the order they fell
    // due, and the others are due at their wall-clock time at the latest.
    virtual void machineDidWake() = 0;

protected:
    // Runs `action` after `delay`; cancellation is handled by after().
    virtual void schedule(Duration delay, std::function<void()> action) = 0;
};

} // namespace quarn
