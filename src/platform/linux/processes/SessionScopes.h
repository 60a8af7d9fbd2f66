#pragma once

// The app a process was started for, as the desktop records it with the
// user's service manager: desktops start each app in a unit of its own
// (a scope, or a service) named after the app's desktop entry, and every
// process the app starts stays in that unit, however it detaches (a double
// fork, a new session), until some launcher starts another app in a unit
// of its own. The names follow the desktops' common scheme:
//
//   app[-<launcher>]-<app id>-<random>.scope    app-gnome-org.gnome.TextEditor-4242.scope
//   app[-<launcher>]-<app id>[@<random>].service   app-KDE-org.kde.okular@a1b2.service
//   app-flatpak-<Flatpak app id>-<number>.scope  (the Flatpak app's sandbox)
//   snap.<snap name>.<app>-<uuid>.scope, snap.<snap name>.<app>.service
//
// where the app id is the desktop entry id without ".desktop", with the
// dashes it holds written "\x2d" (the launcher is a single word).

#include <optional>
#include <string>
#include <string_view>

namespace quarn::SessionScopes {

struct UnitApp {
    enum class Kind {
        desktopEntry, // id: a desktop entry id without ".desktop"
        flatpak, // id: the Flatpak app id
        snap, // id: the snap's name
    };
    Kind kind = Kind::desktopEntry;
    std::string id;

    bool operator==(const UnitApp&) const = default;
};

// The app a unit's name names; none for any other unit (a login session's
// scope, a terminal tab's, the desktop's own services).
std::optional<UnitApp> appOfUnit(std::string_view unit);

// The app of the unit a process runs in, from the text of its
// /proc/PID/cgroup: the unit is the first part of a line's path below the
// user's service manager ("user@<uid>.service") that is no slice. None when
// the process runs in no app's unit.
std::optional<UnitApp> appInCgroup(std::string_view cgroup);

} // namespace quarn::SessionScopes
