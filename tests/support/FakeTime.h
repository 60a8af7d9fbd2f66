#pragma once

// Virtual time for tests: a clock that moves only when told, a scheduler
// whose actions fire as the test advances that clock, and an executor that
// runs work inline.

#include "platform/Clock.h"
#include "platform/Executor.h"
#include "platform/Scheduler.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quarn::test {

class FakeClock : public Clock {
public:
    // Starts at 2026-01-01 00:00:00 UTC wall time.
    FakeClock();

    Date now() const override { return m_now; }
    Monotonic monotonicNow() const override { return m_monotonic; }

    void setNow(Date date) { m_now = date; }
    // Moves both clocks forward.
    void advance(std::chrono::nanoseconds step);

private:
    Date m_now;
    Monotonic m_monotonic;
};

class FakeScheduler : public Scheduler {
public:
    // Advances the clock with it when one is given.
    explicit FakeScheduler(FakeClock* clock = nullptr)
        : m_clock(clock)
    {
    }

    // Moves virtual time forward by `step`, firing every action that falls
    // due on the way: in time order, then in the order they were scheduled.
    // Actions scheduled while advancing fire too when they fall due.
    void advance(Duration step);
    // Fires what is due now without moving time.
    void runDue() { advance(Duration(0)); }
    // The machine sleeps for `step`: the wall clock (and the given clock's
    // wall time) moves on, timers stand still and nothing fires, as with a
    // real timer until a wake notice.
    void sleep(Duration step);
    // Fires, in the order they fell due, the actions whose delay has passed
    // counting the time asleep; the others are due by then at the latest.
    void machineDidWake() override;

    Duration elapsed() const { return m_now; }
    // Actions waiting, cancelled ones included until their time comes.
    std::size_t pending() const { return m_queue.size(); }

protected:
    void schedule(Duration delay, std::function<void()> action) override;

private:
    struct Entry {
        Duration due;
        std::uint64_t order;
        std::function<void()> action;
        Duration wallDue; // counting the time asleep
    };

    FakeClock* m_clock;
    Duration m_now{0};
    Duration m_slept{0};
    std::uint64_t m_next = 0;
    std::vector<Entry> m_queue;
};

class InlineExecutor : public Executor {
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        work();
        done();
    }
    using Executor::run;
};

} // namespace quarn::test
