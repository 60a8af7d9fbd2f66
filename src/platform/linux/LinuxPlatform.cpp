#include "platform/linux/LinuxPlatform.h"

namespace quarn {

LinuxPlatform::LinuxPlatform(const std::string& bundleID, const std::filesystem::path& home)
    : m_defaults(bundleID, home)
{
}

Platform LinuxPlatform::platform()
{
    Platform platform;
    platform.clock = &m_clock;
    platform.scheduler = &m_scheduler;
    platform.executor = &m_executor;
    platform.defaults = &m_defaults;
    platform.log = &m_log;
    platform.keyboard = &m_keyboard;
    return platform;
}

} // namespace quarn
