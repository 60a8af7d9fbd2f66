#include "platform/linux/TimerScheduler.h"
#include "support/FakeTime.h"
#include "support/QtApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

using namespace std::chrono_literals;

TEST(TimerSchedulerTest, FiresInTimeOrderAndNotWhenCancelled)
{
    test::coreApplication();
    TimerScheduler scheduler;
    std::vector<std::string> fired;
    scheduler.after(30ms, [&] { fired.push_back("late"); });
    scheduler.after(1ms, [&] { fired.push_back("early"); });
    auto cancelled = scheduler.after(5ms, [&] { fired.push_back("cancelled"); });
    cancelled.cancel();

    EXPECT_TRUE(test::processEventsUntil([&] { return fired.size() == 2; }));
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
}

TEST(TimerSchedulerTest, PendingActionsGoWithTheScheduler)
{
    test::coreApplication();
    bool fired = false;
    {
        TimerScheduler scheduler;
        scheduler.after(0ms, [&] { fired = true; });
    }
    TimerScheduler other;
    bool later = false;
    other.after(5ms, [&] { later = true; });
    EXPECT_TRUE(test::processEventsUntil([&] { return later; }));
    EXPECT_FALSE(fired);
}

TEST(TimerSchedulerTest, OnWakingRunsWhatFellDueWhileTheMachineSlept)
{
    test::coreApplication();
    test::FakeClock clock; // the wall clock; the timers run on the real monotonic one
    TimerScheduler scheduler(&clock);
    std::vector<std::string> fired;
    scheduler.after(2h, [&] { fired.push_back("two hours"); });
    scheduler.after(1h, [&] {
        fired.push_back("an hour");
        scheduler.after(0ms, [&] { fired.push_back("asked on waking"); });
    });
    scheduler.after(3h, [&] { fired.push_back("just after waking"); });
    scheduler.after(30h, [&] { fired.push_back("tomorrow"); });
    scheduler.after(1h, [&] { fired.push_back("cancelled"); }).cancel();

    scheduler.machineDidWake(); // nothing has fallen due yet
    EXPECT_TRUE(fired.empty());

    // The machine slept for nearly three hours.
    clock.setNow(clock.now() + 3h - 20ms);
    scheduler.machineDidWake();
    EXPECT_EQ(fired, (std::vector<std::string>{"an hour", "two hours"}));
    EXPECT_TRUE(test::processEventsUntil([&] { return fired.size() == 4; }));
    EXPECT_EQ(fired, (std::vector<std::string>{"an hour", "two hours", "asked on waking", "just after waking"}));

    // Overdue actions ran once: their timers no longer fire.
    bool later = false;
    scheduler.after(50ms, [&] { later = true; });
    EXPECT_TRUE(test::processEventsUntil([&] { return later; }));
    EXPECT_EQ(fired.size(), 4u);
}

} // namespace
} // namespace quarn
