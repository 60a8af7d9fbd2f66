#include "platform/linux/PoolExecutor.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

namespace quarn {

PoolExecutor::PoolExecutor() = default;

PoolExecutor::~PoolExecutor()
{
    m_pool.waitForDone();
}

void PoolExecutor::run(std::function<void()> work, std::function<void()> done)
{
    runIf(
        [work = std::move(work)] {
            work();
            return true;
        },
        std::move(done));
}

void PoolExecutor::runIf(std::function<bool()> work, std::function<void()> done)
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_outstanding;
    }
    QObject* mainThread = &m_mainThread;
    // The completion goes with m_mainThread, so `this` is there whenever it runs.
    auto complete = [this, done = std::move(done)] {
        done();
        finished();
    };
    m_pool.start([this, mainThread, work = std::move(work), complete = std::move(complete)]() mutable {
        if (work())
            QMetaObject::invokeMethod(mainThread, std::move(complete), Qt::QueuedConnection);
        else
            finished();
    });
}

void PoolExecutor::whenIdle(std::function<void()> action)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_outstanding > 0) {
            m_whenIdle.push_back(std::move(action));
            return;
        }
    }
    action();
}

void PoolExecutor::finished()
{
    {
        const std::lock_guard lock(m_mutex);
        // A completion that handed on more work has raised the count already.
        if (--m_outstanding > 0 || m_whenIdle.empty())
            return;
    }
    // Work that ends on a worker thread hands what waited to the main thread.
    if (QThread::currentThread() != m_mainThread.thread()) {
        QMetaObject::invokeMethod(
            &m_mainThread, [this] { runIdleActions(); }, Qt::QueuedConnection);
        return;
    }
    runIdleActions();
}

void PoolExecutor::runIdleActions()
{
    std::vector<std::function<void()>> actions;
    {
        const std::lock_guard lock(m_mutex);
        // More work was handed over meanwhile: its end runs them.
        if (m_outstanding > 0)
            return;
        actions = std::exchange(m_whenIdle, {});
    }
    for (auto& action : actions)
        action();
}

} // namespace quarn
