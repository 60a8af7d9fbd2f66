#pragma once

// The system log of this platform: one line per message on standard error,
// "[subsystem:category] level: message".

#include "platform/Log.h"

#include <mutex>

namespace quarn {

class StderrLog : public Log {
protected:
    void record(LogLevel level, std::string_view category, std::string_view message) override;

private:
    std::mutex m_mutex;
};

} // namespace quarn
