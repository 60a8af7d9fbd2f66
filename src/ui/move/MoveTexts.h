#pragma once

// What the move window says in each state: the title, the body, the line
// under it (the footnote, or the last failure in its place) and the main
// button. The same whether the program will copy or move itself. The body
// names the Applications folder it means, since a Linux desktop has none
// of its own: the system's /Applications where this user may write there,
// else ~/Applications.

#include "app/MoveToApplications.h"

#include <QString>

#include <optional>
#include <string>

namespace quarn {

struct MoveTexts {
    QString title;
    QString body;
    QString note;
    bool noteIsError = false; // the note is the last failure
    QString primary; // the main button; "Not Now" is always beside it

    bool operator==(const MoveTexts&) const = default;

    static constexpr const char* notNow = "Not Now";

    // `installFolder`: where a move puts the bundle; `home`: the user's home
    // folder, which the texts write as "~".
    static MoveTexts of(const MoveState::Kind& kind, const std::optional<std::string>& error,
        const std::string& installFolder, const std::string& home);
    // `path` as the texts write it: in the home folder, from "~".
    static QString shown(const std::string& path, const std::string& home);
};

} // namespace quarn
