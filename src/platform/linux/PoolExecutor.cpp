#include "platform/linux/PoolExecutor.h"

#include <QMetaObject>

#include <utility>

namespace quarn {

PoolExecutor::PoolExecutor() = default;

PoolExecutor::~PoolExecutor()
{
    m_pool.waitForDone();
}

void PoolExecutor::run(std::function<void()> work, std::function<void()> done)
{
    ++m_outstanding;
    QObject* mainThread = &m_mainThread;
    // The completion goes with m_mainThread, so `this` is there whenever it runs.
    auto complete = [this, done = std::move(done)] {
        done();
        finished();
    };
    m_pool.start([mainThread, work = std::move(work), complete = std::move(complete)]() mutable {
        work();
        QMetaObject::invokeMethod(mainThread, std::move(complete), Qt::QueuedConnection);
    });
}

void PoolExecutor::whenIdle(std::function<void()> action)
{
    if (m_outstanding == 0) {
        action();
        return;
    }
    m_whenIdle.push_back(std::move(action));
}

void PoolExecutor::finished()
{
    // A completion that handed on more work has raised the count already.
    if (--m_outstanding > 0)
        return;
    for (auto& action : std::exchange(m_whenIdle, {}))
        action();
}

} // namespace quarn
