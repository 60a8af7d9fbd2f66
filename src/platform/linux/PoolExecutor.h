#pragma once

// Work on a pool of threads whose completion comes back through the main
// thread's event loop. Made on the main thread. Going away waits for work
// already started; completions not yet delivered are dropped.

#include "platform/Executor.h"

#include <QObject>
#include <QThreadPool>

#include <cstddef>
#include <vector>

namespace quarn {

class PoolExecutor : public Executor {
public:
    PoolExecutor();
    ~PoolExecutor() override;

    void run(std::function<void()> work, std::function<void()> done) override;
    using Executor::run;
    void whenIdle(std::function<void()> action) override;

private:
    void finished();

    QObject m_mainThread; // declared first: outlives the pool's last work
    QThreadPool m_pool;
    // Work handed to run() whose completion has not run yet; main thread only.
    std::size_t m_outstanding = 0;
    std::vector<std::function<void()>> m_whenIdle;
};

} // namespace quarn
