#include "platform/linux/TimerScheduler.h"

#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace quarn {

TimerScheduler::TimerScheduler(const Clock* clock)
    : m_clock(clock ? clock : &m_systemClock)
{
}

void TimerScheduler::schedule(Duration delay, std::function<void()> action)
{
    const auto wait = std::max(delay, Duration(0));
    const std::uint64_t id = m_next++;
    auto* timer = new QTimer(&m_context);
    timer->setSingleShot(true);
    // Precise timers: the program's delays are short and a coarse timer may
    // fire 5% early or late.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &m_context, [this, id] { fire(id); });
    m_pending.emplace(id, Pending{m_clock->now() + wait, std::move(action), timer});
    timer->start(wait);
}

void TimerScheduler::fire(std::uint64_t id)
{
    const auto found = m_pending.find(id);
    if (found == m_pending.end())
        return;
    auto action = std::move(found->second.action);
    found->second.timer->stop();
    found->second.timer->deleteLater(); // it may be the one calling
    m_pending.erase(found);
    action();
}

void TimerScheduler::machineDidWake()
{
    const Date now = m_clock->now();
    std::vector<std::pair<Date, std::uint64_t>> overdue;
    for (auto& [id, pending] : m_pending) {
        if (pending.due <= now) {
            overdue.emplace_back(pending.due, id);
            continue;
        }
        // Never later than its wall-clock time; a clock set back makes no
        // timer longer.
        const auto left = std::chrono::ceil<Duration>(pending.due - now);
        if (left < Duration(pending.timer->remainingTime()))
            pending.timer->start(left);
    }
    std::sort(overdue.begin(), overdue.end());
    // An action may schedule others; only the ones overdue now run here.
    for (const auto& entry : overdue)
        fire(entry.second);
}

} // namespace quarn
