#include "platform/linux/PoolExecutor.h"

#include <QMetaObject>

namespace quarn {

PoolExecutor::PoolExecutor() = default;

PoolExecutor::~PoolExecutor()
{
    m_pool.waitForDone();
}

void PoolExecutor::run(std::function<void()> work, std::function<void()> done)
{
    QObject* mainThread = &m_mainThread;
    m_pool.start([mainThread, work = std::move(work), done = std::move(done)]() mutable {
        work();
        QMetaObject::invokeMethod(mainThread, std::move(done), Qt::QueuedConnection);
    });
}

} // namespace quarn
