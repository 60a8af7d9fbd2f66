#include "platform/linux/dbus/LinuxSystemEvents.h"

#include "platform/linux/xdg/LinuxLaunchServices.h"

#include <QGuiApplication>

#include <unistd.h>

namespace quarn {

LinuxSystemEvents::LinuxSystemEvents(QDBusConnection systemBus, QObject* parent)
    : SystemEvents(parent)
    , m_activeWindow([this](const std::optional<Window>& active) {
        const bool other = isOtherApplication(m_lastActive, active, getpid());
        m_lastActive = active;
        if (other)
            emit otherApplicationDidActivate();
    })
{
    if (systemBus.isConnected()) {
        // Naming the service makes the bus deliver only what logind itself
        // sends, not a look-alike signal from another program.
        systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
    }
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                emit applicationDidBecomeActive();
        });
    }
}

bool LinuxSystemEvents::isApplicationActive() const
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void LinuxSystemEvents::followDefaultApplications(FileEvents& fileEvents, Scheduler& scheduler)
{
    m_defaults = std::make_unique<MimeAppsWatch>(fileEvents, scheduler, LinuxLaunchServices::defaultsFiles(), [this] {
        // The desktop's own choice of browser, changed while this program
        // is not the default, is the system browser from now on.
        LinuxLaunchServices::noteDesktopBrowser();
        emit defaultApplicationsChanged();
    });
}

bool LinuxSystemEvents::isOtherApplication(
    const std::optional<Window>& previous, const std::optional<Window>& active, std::int32_t self)
{
    if (!active || active->pid == self)
        return false;
    if (!previous)
        return true;
    if (active->pid && previous->pid)
        return *active->pid != *previous->pid;
    return active->id != previous->id || active->pid != previous->pid;
}

void LinuxSystemEvents::onPrepareForSleep(bool sleeping)
{
    // logind sends true before the machine sleeps and false once it is back.
    if (!sleeping)
        emit didWake();
}

} // namespace quarn
