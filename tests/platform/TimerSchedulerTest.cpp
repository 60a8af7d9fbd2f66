#include "platform/linux/TimerScheduler.h"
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

} // namespace
} // namespace quarn
