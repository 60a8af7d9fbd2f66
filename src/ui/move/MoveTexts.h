#pragma once

// What the move window says in each state: the title, the body, the line
// under it (the footnote, or the last failure in its place) and the main
// button. The same whether the program will copy or move itself.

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

    static MoveTexts of(const MoveState::Kind& kind, const std::optional<std::string>& error);
};

} // namespace quarn
