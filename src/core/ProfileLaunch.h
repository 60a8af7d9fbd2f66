#pragma once

// Where each known browser keeps its profile store, the profile lists read
// from those stores, and the argument lists for the system open command
// that start a browser with a chosen profile or in a new window.
//
// A browser's store is looked for where the browser keeps it on Linux (its
// own package, then its Flatpak and Snap forms), then in Application Support.

#include "core/Browsers.h"
#include "core/RulesFile.h"
#include "core/Url.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarn::ProfileLaunch {

// How to open a link in a browser's profile.
struct Plan {
    enum class Kind {
        open, // run the open command with `arguments`
        refused, // `reason` says why, lower case without a final stop, for the caller's prefix
        profileMissing, // the browser's store has no such profile
    };

    Kind kind = Kind::open;
    std::vector<std::string> arguments; // open only; each entry is one argument
    std::string reason; // refused only

    bool operator==(const Plan&) const = default;

    static Plan open(std::vector<std::string> arguments) { return {Kind::open, std::move(arguments), {}}; }
    static Plan refused(std::string reason) { return {Kind::refused, {}, std::move(reason)}; }
    static Plan profileMissing() { return {Kind::profileMissing, {}, {}}; }
};

// The user's folders that profile stores lie in.
struct UserFolders {
    std::filesystem::path home;
    std::filesystem::path configHome; // where the browsers that follow $XDG_CONFIG_HOME keep their folders
    std::filesystem::path appSupport;

    bool operator==(const UserFolders&) const = default;
};

// A Linux profile-store folder: a path under the home folder or under the
// configuration home.
struct LinuxFolder {
    enum class Base { home, configHome };

    Base base = Base::home;
    std::string path;

    bool operator==(const LinuxFolder&) const = default;
};

// Profile-store folders relative to Application Support, by BrowserInfo::key.
const std::unordered_map<std::string, std::string>& folders();

// The Linux profile-store folders of each BrowserInfo::key, in the order they
// are looked for: the one the browser's own package uses first.
const std::unordered_map<std::string, std::vector<LinuxFolder>>& linuxFolders();

// "Library/Application Support" in the user's home folder ($HOME, else the
// home folder of the user's account). Read on every call; callers pass it on.
std::filesystem::path appSupport();

// The home folder as for appSupport(), $XDG_CONFIG_HOME (when absolute, else
// ".config" in the home folder) and appSupport(). Read on every call;
// callers pass them on.
UserFolders userFolders();

// The browser's store folder: the first of its Linux folders that exists,
// else its folder under Application Support; none when its key has no folder.
std::optional<std::filesystem::path> root(const BrowserInfo& browser, const UserFolders& folders);

// The browser's profiles read from its store; none when the store is missing,
// unreadable or not in the expected form. A store of the Firefox family is
// read as `installs` see it (ProfileParser::firefox).
std::optional<std::vector<BrowserProfile>> profiles(
    const BrowserInfo& browser, const UserFolders& folders, const FirefoxInstalls& installs = {});

// The key of the Firefox-family installation that runs `program`: that of
// the folder the program lies in once every link is followed, as the
// browser finds its own folder; none when the program cannot be found.
std::optional<std::string> installKey(const std::filesystem::path& program);

// The plan for opening `link` in `target`; none when nothing special is
// needed and the link opens the ordinary way (a browser without profile
// store, or no profile and no new window). `appPath` is the browser
// application to launch.
std::optional<Plan> plan(const Url& link, const Target& target, std::string_view appPath, bool newWindow,
    bool bringForward, const UserFolders& folders);

// One launch of plans whose arguments differ only in their link (the last
// one), opening all the links in their order: `options` are the arguments
// before the link. Several links go without the Firefox family's -new-tab:
// a running Firefox puts the link after it in its window and the others in
// a new one, and without it all of them go into one window, in order.
std::vector<std::string> joined(std::vector<std::string> options, const std::vector<std::string>& links);

} // namespace quarn::ProfileLaunch
