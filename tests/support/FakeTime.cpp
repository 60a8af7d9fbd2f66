#include "support/FakeTime.h"

#include <algorithm>

namespace quarn::test {

FakeClock::FakeClock()
    : m_now(dateFromSeconds1970(1767225600.0))
    , m_monotonic(std::chrono::hours(1000))
{
}

void FakeClock::advance(std::chrono::nanoseconds step)
{
    m_now += std::chrono::duration_cast<Date::duration>(step);
    m_monotonic += step;
}

void FakeScheduler::schedule(Duration delay, std::function<void()> action)
{
    const Duration wait = std::max(delay, Duration(0));
    m_queue.push_back({m_now + wait, m_next++, std::move(action), m_now + m_slept + wait});
}

void FakeScheduler::advance(Duration step)
{
    const Duration end = m_now + std::max(step, Duration(0));
    while (true) {
        const auto next = std::min_element(m_queue.begin(), m_queue.end(),
            [](const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
        if (next == m_queue.end() || next->due > end)
            break;
        const auto entry = std::move(*next);
        m_queue.erase(next);
        if (m_clock)
            m_clock->advance(entry.due - m_now);
        m_now = entry.due;
        entry.action();
    }
    if (m_clock)
        m_clock->advance(end - m_now);
    m_now = end;
}

void FakeScheduler::sleep(Duration step)
{
    step = std::max(step, Duration(0));
    m_slept += step;
    if (m_clock)
        m_clock->setNow(m_clock->now() + step);
}

void FakeScheduler::machineDidWake()
{
    const Duration wallNow = m_now + m_slept;
    std::vector<Entry> overdue;
    for (auto entry = m_queue.begin(); entry != m_queue.end();) {
        if (entry->wallDue <= wallNow) {
            overdue.push_back(std::move(*entry));
            entry = m_queue.erase(entry);
            continue;
        }
        entry->due = std::min(entry->due, m_now + (entry->wallDue - wallNow));
        ++entry;
    }
    std::sort(overdue.begin(), overdue.end(), [](const Entry& a, const Entry& b) {
        return a.wallDue != b.wallDue ? a.wallDue < b.wallDue : a.order < b.order;
    });
    for (const auto& entry : overdue)
        entry.action();
}

} // namespace quarn::test
