#pragma once

// The applications of the desktop: the application desktop entries of the
// applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, the desktop
// ids of the known browsers and apps under the identifiers the program's
// tables use (KnownApps::linuxDesktopIDs). Plain C++, read from the files
// on each call.

#include "platform/linux/DesktopEntry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct DesktopApp {
    std::string desktopID; // "firefox-esr.desktop"
    std::string identifier; // "org.mozilla.firefox"
    std::filesystem::path file; // the desktop entry
    std::string name; // Name, localized
    std::vector<std::string> schemes{}; // of the x-scheme-handler/ types in MimeType, lower case
    std::optional<std::filesystem::path> icon{}; // the picture its Icon names
    DesktopEntry::Command command{}; // Exec, its program as an absolute path
    std::optional<std::string> flatpakID{}; // X-Flatpak: the Flatpak app it starts
    std::optional<std::string> snapName{}; // X-SnapInstanceName: the snap it starts
    // The programs its processes run, as absolute paths with every link
    // followed: Exec's program (behind `env`), and the program a wrapper
    // script there ends in. Shells, interpreters and launchers, which run
    // any app, are left out: their processes tell nothing.
    std::vector<std::filesystem::path> programs{};

    bool operator==(const DesktopApp&) const = default;
};

namespace DesktopApps {

// The applications folders, most important first: $XDG_DATA_HOME's, then
// those of $XDG_DATA_DIRS in order.
std::vector<std::filesystem::path> folders();

// The application entries of `folders` (and their subfolders), in
// precedence order: by folder, then by desktop id. Of the entries with one
// desktop id only the first counts, and not at all when it is Hidden, when
// its TryExec or Exec program is not installed, when its id, name or command
// is not UTF-8 text, or when it is the entry of a registered bundle
// (LinuxLaunchServices::bundleKey), which is that bundle. Names are localized for `locales` (DesktopEntry::localeNames()).
std::vector<DesktopApp> scan(
    const std::vector<std::filesystem::path>& folders, const std::vector<std::string>& locales);

// The executable file a command's program names: itself when it is an
// absolute path, else the first in $PATH. None when there is no such file.
std::optional<std::filesystem::path> findProgram(const std::string& program);

// The program a wrapper script ends in: the target of its `exec` line, with
// the variables it sets plainly before (as LIBDIR=/usr/lib/$APPNAME) put
// in; none when the file is no script or names no installed program there.
std::optional<std::filesystem::path> wrapperTarget(const std::filesystem::path& script);

} // namespace DesktopApps
} // namespace quarn
