#pragma once

// The services of this platform, owned in one place. The program makes one
// at start, on the main thread once the application object exists, and
// hands out its `platform()`. The file panels are windows: the views
// provide them (`Platform::filePanels` stays empty here).

#include "platform/MainBundle.h"
#include "platform/Platform.h"
#include "platform/ProgramFolders.h"
#include "platform/linux/LinuxApps.h"
#include "platform/linux/session/LinuxDesktopSession.h"
#include "platform/linux/files/LinuxExtendedAttributes.h"
#include "platform/linux/files/LinuxFileEvents.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "platform/linux/xdg/LinuxLoginItem.h"
#include "platform/linux/dbus/LinuxNotifications.h"
#include "platform/linux/processes/LinuxProcesses.h"
#include "platform/linux/dbus/LinuxSystemEvents.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/dbus/LinuxTrayHost.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/files/MountTableVolumes.h"
#include "platform/linux/online/HelperUrlSession.h"
#include "platform/linux/files/PlistDefaults.h"
#include "platform/linux/PoolExecutor.h"
#include "platform/linux/processes/ProcRunningCopies.h"
#include "platform/linux/session/QtKeyboard.h"
#include "platform/linux/StderrLog.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TimerScheduler.h"
#include "platform/linux/x11/X11TrayColors.h"
#include "platform/linux/x11/X11WindowCover.h"
#include "platform/linux/xdg/XdgMail.h"
#include "platform/linux/xdg/XdgTrash.h"

#include <filesystem>
#include <string>

namespace quarn {

class LinuxPlatform {
public:
    // `bundle` is the running program's own (LinuxMainBundle::read());
    // `folders` are the program's folders of its identifier (the build's
    // own when it runs outside a bundle), the settings file's among them.
    LinuxPlatform(MainBundle bundle, const ProgramFolders& folders);
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // Pointers to the services below; valid while this object lives.
    Platform platform();

private:
    MainBundle m_bundle;
    SystemClock m_clock;
    TimerScheduler m_scheduler;
    StderrLog m_log; // before the services that log while they are made
    PlistDefaults m_defaults;
    LinuxDesktopSession m_session;
    QtKeyboard m_keyboard;
    LinuxFileEvents m_fileEvents;
    LinuxNotifications m_notifications;
    // The apps are read on a thread of their own: a reading of many apps
    // must neither hold up the links on the main thread nor keep the
    // executor below from going idle. It goes after them, so that a reading
    // still running when the program ends is waited for.
    PoolExecutor m_appsReader;
    LinuxApps m_apps;
    LinuxProcesses m_processes;
    LinuxLaunchServices m_launchServices;
    LinuxWorkspace m_workspace;
    LinuxLoginItem m_loginItem;
    LinuxSystemEvents m_systemEvents;
    HelperUrlSession m_urlSession;
    LinuxSystemInfo m_systemInfo;
    XdgMail m_mail;
    X11TrayColors m_trayColors;
    LinuxTrayHost m_trayHost;
    MountTableVolumes m_diskImageVolumes;
    ProcRunningCopies m_runningCopies;
    XdgTrash m_trash;
    LinuxExtendedAttributes m_extendedAttributes;
    X11WindowCover m_windowCover;
    // Declared last, so it goes first: going away waits for the work still
    // running, and that work uses the services above.
    PoolExecutor m_executor;
};

} // namespace quarn
