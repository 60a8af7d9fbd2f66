#pragma once

// A log that keeps its lines for tests to read.

#include "platform/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace quarn::test {

class RecordingLog : public Log {
public:
    struct Line {
        LogLevel level;
        std::string category;
        std::string message;

        bool operator==(const Line&) const = default;
    };

    std::vector<Line> lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // The messages alone, in order.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& line : lines())
            out.push_back(line.message);
        return out;
    }
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

protected:
    void record(LogLevel level, std::string_view category, std::string_view message) override
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back({level, std::string(category), std::string(message)});
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

} // namespace quarn::test
