#pragma once

// The moments the program reacts to, on Linux: waking from sleep is logind's
// PrepareForSleep(false) on the system bus; this program becoming active is
// Qt's application state (only with a GUI application); another program
// coming to the front is a change of the X11 active window to a window of
// another process. Where there is no system bus or no X11, those moments
// never come. The default applications are followed in the files that
// decide them (MimeAppsWatch), once asked to; the browser the desktop uses
// is noted again (LinuxLaunchServices::noteDesktopBrowser) before a change
// is told.

#include "platform/FileEvents.h"
#include "platform/Scheduler.h"
#include "platform/SystemEvents.h"
#include "platform/linux/xdg/MimeAppsWatch.h"
#include "platform/linux/x11/X11ActiveWindow.h"

#include <QDBusConnection>

#include <cstdint>
#include <memory>
#include <optional>

namespace quarn {

class LinuxSystemEvents : public SystemEvents {
    Q_OBJECT

public:
    using Window = X11ActiveWindow::Window;

    // Listens on `systemBus` for logind and on the display named by $DISPLAY
    // for window changes. Make it on the main thread once the application
    // object exists.
    explicit LinuxSystemEvents(QDBusConnection systemBus, QObject* parent = nullptr);

    bool isApplicationActive() const override;

    // Tells of changes to the default applications from now on, through
    // `fileEvents`, settled with `scheduler`; both must outlive this.
    void followDefaultApplications(FileEvents& fileEvents, Scheduler& scheduler);

    // Whether the active window going from `previous` to `active` brings
    // another application than process `self` forward. Moving among the
    // windows of one program is no such change (window managers also write
    // the same value again); a window that names no process counts as
    // another program's.
    static bool isOtherApplication(
        const std::optional<Window>& previous, const std::optional<Window>& active, std::int32_t self);

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);

private:
    X11ActiveWindow m_activeWindow;
    std::optional<Window> m_lastActive;
    std::unique_ptr<MimeAppsWatch> m_defaults;
};

} // namespace quarn
