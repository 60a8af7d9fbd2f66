#include "platform/linux/PoolExecutor.h"
#include "support/QtApp.h"

#include <QThread>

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

} // namespace
} // namespace quarn
