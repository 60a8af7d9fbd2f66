#include "platform/linux/PoolExecutor.h"
#include "support/QtApp.h"

#include <QThread>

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

} // namespace
} // namespace quarn
