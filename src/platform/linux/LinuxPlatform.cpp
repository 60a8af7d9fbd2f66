#include "platform/linux/LinuxPlatform.h"

namespace quarn {

LinuxPlatform::LinuxPlatform(const std::string& bundleID, const std::filesystem::path& home)
    : m_defaults(bundleID, home)
    , m_notifications(QDBusConnection::sessionBus())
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
    platform.fileEvents = &m_fileEvents;
    platform.notifications = &m_notifications;
    return platform;
}

} // namespace quarn
