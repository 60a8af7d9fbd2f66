#pragma once

// The workspace on Linux: an application bundle starts by running its
// executable with the link as the one argument (the links, for one that
// takes several), detached from this process
// (Spawn::detached: never its child, this process never copied) and with
// its standard streams on the null device (the bundle as the desktop's apps
// know it, without reading it again); the activation's tokens are the only
// ones in its environment, and only when it is to come forward. The default
// application of a scheme is reached through xdg-open, which gets none. A
// file is revealed by the
// desktop's file manager (org.freedesktop.FileManager1 on the session bus),
// or, where none answers, its folder is opened with xdg-open. The desktop
// has no settings pages the program could name, so those requests are only
// noted.

#include "platform/Workspace.h"

#include <QDBusConnection>

namespace quarn {

class LinuxApps;

class LinuxWorkspace : public Workspace {
public:
    // Bundles are looked up in `apps`; without it, read from their folders.
    explicit LinuxWorkspace(
        QDBusConnection sessionBus = QDBusConnection::sessionBus(), const LinuxApps* apps = nullptr);

    bool openWithApp(const std::string& url, const std::string& appLocation, bool activates,
        const Activation& activation = {}) override;
    bool openAllWithApp(const std::vector<std::string>& urls, const std::string& appLocation, bool activates,
        const Activation& activation = {}) override;
    bool openWithDefaultApp(const std::string& url) override;
    void terminate() override;
    void revealFile(const std::string& path) override;
    void openSystemSettings(const std::string& address) override;

private:
    QDBusConnection m_bus;
    const LinuxApps* m_apps;
};

} // namespace quarn
