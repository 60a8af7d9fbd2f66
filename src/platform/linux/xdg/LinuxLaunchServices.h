#pragma once

// Launch Services on a freedesktop system. Registering a bundle writes the
// desktop entry "<bundle id>.desktop" to $XDG_DATA_HOME/applications, with
// the bundle's executable as Exec and its URL schemes as x-scheme-handler
// MIME types; this program's own entry also gives its GenericName, its
// Categories, that it takes part in startup notification (so that each start
// comes with an activation token) and, as StartupWMClass, the bundle identifier its windows carry
// as their class. The default for a scheme is found as the desktop finds it, in
// the mimeapps.list files of the configuration and applications folders;
// making a bundle the default writes $XDG_CONFIG_HOME/mimeapps.list, as the
// xdg tools do, and corrects what would outrank it there: the current
// desktop's own list in that folder naming another application, and, for
// web links, the browser KDE's settings name (announced on the session bus
// as KDE's settings announce it, so that KDE's running programs read it
// again), and, where Xfce is the desktop, Xfce's preferred web browser (a
// helper of the bundle's own; see XfceHelpers), which is also asked there
// whether a bundle is the default for web links. So xdg-open and the
// desktop's own settings see the same registrations and defaults as the
// program.

#include "platform/LaunchServices.h"
#include "platform/Log.h"

#include <QDBusConnection>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class LinuxLaunchServices : public LaunchServices {
public:
    // Changes of KDE's settings are announced on `sessionBus`; without one
    // they are only written. `log` hears of the program's own files that
    // are left alone for not being regular files.
    explicit LinuxLaunchServices(QDBusConnection sessionBus = QDBusConnection(QString()), Log* log = nullptr);

    bool registerBundle(const std::string& location) override;
    std::optional<BundleInfo> defaultApplication(const std::string& scheme) const override;
    bool setDefaultApplication(const std::string& location, const std::string& scheme) override;

    // The bundles registered so far (their locations, as registered).
    static std::vector<std::filesystem::path> registeredBundles();
    // The desktop entry of a registered bundle.
    static std::filesystem::path desktopEntryPath(const std::string& bundleID);
    static std::filesystem::path mimeAppsListPath();
    // Every list that can decide a default, as defaultDesktopID reads them,
    // in that order, whether it is there or not.
    static std::vector<std::filesystem::path> mimeAppsLists();
    // Every file whose change can change a default: those lists, and the
    // helpers.rc files Xfce's preferred web browser is read from.
    static std::vector<std::filesystem::path> defaultsFiles();
    // KDE's settings file: its BrowserApplication key ([General] group)
    // names the desktop entry of the browser KDE's programs open web links
    // with, before any list.
    static std::filesystem::path kdeGlobalsPath();

    // The desktop file ID of the default application for `scheme`: the first
    // one listed under [Default Applications] for its x-scheme-handler type,
    // in the lists' order of precedence ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS,
    // then the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS;
    // in each folder the lists of the names in $XDG_CURRENT_DESKTOP before
    // mimeapps.list), whose entry is installed and associated with the type
    // (its MimeType or an added association, and no removed one). None when
    // no list names such an entry.
    static std::optional<std::string> defaultDesktopID(const std::string& scheme);

    // The desktop id ("firefox-esr.desktop") of the browser the desktop
    // opened web links with before this program took over; none when none
    // was ever found. It is noted whenever a bundle taking web links is
    // registered (at every start) or made the default for http or https,
    // except while one of this program's entries is the default and a
    // browser is noted already: the desktop's https default worked out with
    // this program's entries left
    // out, from the mimeapps.list files as above, else the applications
    // folders' defaults.list and mimeinfo.cache, else the entry declaring
    // the type with the highest InitialPreference, else the entry of the
    // x-www-browser alternative. This program's own entries are never noted.
    // A record that is not a regular file (a named pipe, a device, a socket,
    // a folder) is none, left alone, and said in `log`.
    // Where Xfce is the desktop, the browser is the one Xfce's preferred web
    // browser helper starts, while that is not this program's: the
    // application entry named as the helper, else the one running the
    // helper's program (for Debian's sensible-browser, the program of
    // $BROWSER, else of the x-www-browser alternative); else as above.
    static std::optional<std::string> previousDefaultBrowser(Log* log = nullptr);
    // Notes the desktop's browser as registering does: for a default the
    // desktop changed by itself.
    static void noteDesktopBrowser(Log* log = nullptr);
    // Where that record is kept: a file in the release build's folder of the
    // configuration home ("quarn"), shared by every build, so a build taking
    // over from another keeps the browser from before either.
    static std::filesystem::path previousDefaultPath();

    // The key of our desktop entries that leads back to the bundle.
    static constexpr const char* bundleKey = "X-Quarn-Bundle";

private:
    QDBusConnection m_sessionBus;
    Log* m_log;
};

} // namespace quarn
