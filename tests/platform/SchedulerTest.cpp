#include "support/FakeTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

using namespace std::chrono_literals;

TEST(FakeSchedulerTest, FiresInTimeThenSchedulingOrder)
{
    test::FakeClock clock;
    test::FakeScheduler scheduler(&clock);
    const auto start = clock.now();
    std::vector<std::string> fired;
    scheduler.after(200ms, [&] { fired.push_back("b"); });
    scheduler.after(100ms, [&] { fired.push_back("a"); });
    scheduler.after(200ms, [&] {
        fired.push_back("c");
        EXPECT_EQ(clock.now() - start, 200ms);
        scheduler.after(0ms, [&] { fired.push_back("d"); }); // due at once, still inside this advance
    });
    auto cancelled = scheduler.after(150ms, [&] { fired.push_back("x"); });
    EXPECT_TRUE(cancelled.isActive());
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isActive());

    scheduler.advance(199ms);
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
    scheduler.advance(1ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(clock.now() - start, 200ms);
}

TEST(FakeSchedulerTest, SleepsLikeTheMachineAndCatchesUpOnWaking)
{
    test::FakeClock clock;
    test::FakeScheduler scheduler(&clock);
    const auto start = clock.now();
    std::vector<std::string> fired;
    scheduler.after(2h, [&] { fired.push_back("two hours"); });
    scheduler.after(1h, [&] { fired.push_back("an hour"); });
    scheduler.after(5h, [&] { fired.push_back("five hours"); });

    scheduler.sleep(3h);
    EXPECT_EQ(clock.now() - start, 3h);
    EXPECT_TRUE(fired.empty());
    scheduler.machineDidWake();
    EXPECT_EQ(fired, (std::vector<std::string>{"an hour", "two hours"}));
    // The rest is due by the wall clock: two hours on, not five.
    scheduler.advance(2h - 1ms);
    EXPECT_EQ(fired.size(), 2u);
    scheduler.advance(1ms);
    EXPECT_EQ(fired.back(), "five hours");
    EXPECT_EQ(clock.now() - start, 5h);
}

} // namespace
} // namespace quarn
