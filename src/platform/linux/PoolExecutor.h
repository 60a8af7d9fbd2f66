#pragma once

// Work on a pool of threads whose completion comes back through the main
// thread's event loop. Made on the main thread. Going away waits for work
// already started; completions not yet delivered are dropped.

#include "platform/Executor.h"

#include <QObject>
#include <QThreadPool>

#include <cstddef>
#include <mutex>
#include <vector>

namespace quarn {

class PoolExecutor : public Executor {
public:
    PoolExecutor();
    ~PoolExecutor() override;

    void run(std::function<void()> work, std::function<void()> done) override;
    using Executor::run;
    void runIf(std::function<bool()> work, std::function<void()> done) override;
    using Executor::runIf;
    void whenIdle(std::function<void()> action) override;

private:
    // One piece of work over, its completion run or not wanted; on any thread.
    void finished();
    // Runs what waited for the pool to be idle, if it still is; main thread.
    void runIdleActions();

    QObject m_mainThread; // declared first: outlives the pool's last work
    std::mutex m_mutex;
    // Work handed over whose completion has not run yet, or which is not
    // over yet when none is wanted; and what waits for none to be left.
    std::size_t m_outstanding = 0;
    std::vector<std::function<void()>> m_whenIdle;
    QThreadPool m_pool; // declared last: waited for before the rest goes
};

} // namespace quarn
