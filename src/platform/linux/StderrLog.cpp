#include "platform/linux/StderrLog.h"

#include <cstdio>
#include <string>

namespace quarn {

void StderrLog::record(LogLevel level, std::string_view category, std::string_view message)
{
    std::string line = "[";
    line += subsystem;
    line += ':';
    line += category;
    line += "] ";
    line += logLevelName(level);
    line += ": ";
    line += message;
    line += '\n';
    // One write per line, so lines from worker threads never interleave.
    const std::lock_guard lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace quarn
