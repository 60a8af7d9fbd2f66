#pragma once

// Qt's painting hands the rows of each large fill to the shared thread
// pool, in pieces, and waits for them. With a thread for every core, a
// window drawn once leaves that many heaps behind for the rest of the run,
// and each fill wakes that many threads; two draw the program's windows as
// fast. The rules' chart draws its links on the same pool.

#include <QThreadPool>

namespace quarn {

inline void limitPaintThreads()
{
    QThreadPool::globalInstance()->setMaxThreadCount(2);
}

} // namespace quarn
