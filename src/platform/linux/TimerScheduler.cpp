#include "platform/linux/TimerScheduler.h"

#include <QTimer>

#include <algorithm>

namespace quarn {

void TimerScheduler::schedule(Duration delay, std::function<void()> action)
{
    // Precise timers: the program's delays are short and a coarse timer may
    // fire 5% early or late.
    const auto wait = std::max(delay, Duration(0));
    QTimer::singleShot(wait, Qt::PreciseTimer, &m_context, std::move(action));
}

} // namespace quarn
