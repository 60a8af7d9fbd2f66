#pragma once

// The applications of the desktop: the application desktop entries of the
// applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, the desktop
// ids of the known browsers and apps under the identifiers the program's
// tables use (KnownApps::linuxDesktopIDs). Plain C++, read from the files
// on each call.

#include "platform/linux/xdg/DesktopEntry.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct DesktopApp {
    std::string desktopID; // "firefox-esr.desktop"
    std::string identifier; // "org.mozilla.firefox"
    std::filesystem::path file; // the desktop entry
    std::string name; // Name, localized
    std::optional<std::string> genericName{}; // GenericName, localized
    std::vector<std::string> keywords{}; // Keywords, localized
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
    bool noDisplay = false; // NoDisplay: an app the desktop keeps out of its menus
    bool webBrowser = false; // Categories holds WebBrowser: the entry says it is a web browser

    bool operator==(const DesktopApp&) const = default;
};

namespace DesktopApps {

// The applications folders, most important first: $XDG_DATA_HOME's, then
// those of $XDG_DATA_DIRS in order.
std::vector<std::filesystem::path> folders();

// A real folder, however many paths lead to it.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    auto operator<=>(const FolderIdentity&) const = default;
};
// The folder `path` leads to, links followed; none when it is no folder.
std::optional<FolderIdentity> folderIdentity(const std::filesystem::path& path);

// A folder of desktop entries: an applications folder or one of its
// subfolders, as the path it was first reached by.
struct EntryFolder {
    std::filesystem::path path;
    std::filesystem::path relative; // to its applications folder: what desktop ids start with
};

// The folders of entries of each of `folders` down to eight below it, links
// followed, in the order they are read: by applications folder, then depth
// first by name. Within one applications folder each real folder comes
// once, reached by its first path (links that lead back into it make no
// copies). The `excluded` folders, and all below them, are left out.
std::vector<EntryFolder> entryFolders(
    const std::vector<std::filesystem::path>& folders, const std::vector<std::filesystem::path>& excluded = {});

// The application entries of `folders` (and their subfolders, as
// entryFolders reads them), in precedence order: by folder, then by desktop
// id. Of the entries with one desktop id only the first counts, and not at
// all when it is Hidden, when its TryExec or Exec program is not installed,
// when its id, name or command is not UTF-8 text, when a value it is read
// for holds a NUL, or when it is the entry of a registered bundle
// (LinuxLaunchServices::bundleKey), which is that bundle. Names are
// localized for `locales` (DesktopEntry::localeNames()).
std::vector<DesktopApp> scan(const std::vector<std::filesystem::path>& folders, const std::vector<std::string>& locales,
    const std::vector<std::filesystem::path>& excluded = {});
// The same apps in the same order, handed to `found` as they are read (a
// few threads read entries at once, at most a block ahead of the one
// handed on, so that few are kept however many there are), until `found`
// says to stop.
void scan(const std::vector<std::filesystem::path>& folders, const std::vector<std::string>& locales,
    const std::vector<std::filesystem::path>& excluded, const std::function<bool(DesktopApp&&)>& found);

// The executable file a command's program names: itself when it is an
// absolute path, else the first in $PATH. None when there is no such file.
std::optional<std::filesystem::path> findProgram(const std::string& program);

// The program a wrapper script ends in: the target of its `exec` line, with
// the variables it sets plainly before (as LIBDIR=/usr/lib/$APPNAME) put
// in; none when the file is no script or names no installed program there.
std::optional<std::filesystem::path> wrapperTarget(const std::filesystem::path& script);

} // namespace DesktopApps
} // namespace quarn
