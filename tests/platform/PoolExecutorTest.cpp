#include "platform/linux/PoolExecutor.h"
#include "support/QtApp.h"

#include <QThread>

#include <algorithm>
#include <atomic>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(PoolExecutorTest, WorksOffTheMainThreadAndFinishesOnIt)
{
    test::coreApplication();
    QThread* const mainThread = QThread::currentThread();
    PoolExecutor executor;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    std::optional<int> result;
    executor.run(std::function<int()>([&] {
        workThread = QThread::currentThread();
        return 42;
    }),
        std::function<void(int)>([&](int value) {
            doneThread = QThread::currentThread();
            result = value;
        }));

    EXPECT_FALSE(result.has_value()); // never inline
    EXPECT_TRUE(test::processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 42);
    EXPECT_NE(workThread, mainThread);
    EXPECT_EQ(doneThread, mainThread);
}

TEST(PoolExecutorTest, IdleOnceEveryCompletionRanAndWhatItHandedOnToo)
{
    test::coreApplication();
    PoolExecutor executor;
    int idle = 0;
    executor.whenIdle([&] { ++idle; });
    EXPECT_EQ(idle, 1); // nothing to wait for

    std::vector<std::string> order;
    executor.run([] {},
        [&] {
            order.push_back("first done");
            // A step that goes on with more work.
            executor.run([] {}, [&] { order.push_back("second done"); });
        });
    executor.run([] {}, [&] { order.push_back("other done"); });
    executor.whenIdle([&] {
        order.push_back("idle");
        ++idle;
    });
    EXPECT_EQ(idle, 1);
    EXPECT_TRUE(test::processEventsUntil([&] { return idle == 2; }));
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), "idle");
}

TEST(PoolExecutorTest, CompletionOnlyWhenTheWorkWantsOneAndIdleEitherWay)
{
    test::coreApplication();
    PoolExecutor executor;
    std::atomic<int> worked = 0;
    std::vector<int> done;
    for (int i = 0; i < 6; ++i) {
        executor.runIf(
            [&worked, i] {
                ++worked;
                return i % 3 == 0;
            },
            [&done, i] { done.push_back(i); });
    }
    int idle = 0;
    executor.whenIdle([&] { ++idle; });
    EXPECT_TRUE(test::processEventsUntil([&] { return idle == 1; }));
    EXPECT_EQ(worked, 6);
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, (std::vector<int>{0, 3}));

    // None wanted at all: what waits still hears of the end, on the main thread.
    QThread* idleThread = nullptr;
    executor.runIf([] { return false; }, [&] { done.push_back(-1); });
    executor.whenIdle([&] { idleThread = QThread::currentThread(); });
    EXPECT_TRUE(test::processEventsUntil([&] { return idleThread != nullptr; }));
    EXPECT_EQ(idleThread, QThread::currentThread());
    EXPECT_EQ(done.size(), 2u);
}

} // namespace
} // namespace quarn
