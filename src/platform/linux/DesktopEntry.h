#pragma once

// Desktop entry files (freedesktop Desktop Entry Specification): writing
// values and Exec arguments so that every path survives as written, and
// reading the keys of the [Desktop Entry] group.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::DesktopEntry {

// A value of type string: backslash, newline, tab and carriage return
// escaped, and a leading space kept as "\s".
std::string escapeValue(std::string_view text);
// The inverse of escapeValue; unknown escapes are kept as written.
std::string unescapeValue(std::string_view text);

// One argument of an Exec line: % is doubled so it is no field code, and an
// argument that is empty or holds a reserved character (space, tab, line
// feed, quotes, backslash, < > ~ | & ; $ * ? # ( ) `) is put in double
// quotes, inside which " ` $ and \ take a backslash. Others stay bare: the
// xdg tools' own fallback takes the first word of Exec as the program's path
// without unquoting it. The result still needs escapeValue as part of the
// whole line.
std::string quoteArgument(std::string_view argument);

// The keys of the [Desktop Entry] group with their values unescaped; none
// when the file cannot be read.
std::optional<std::map<std::string, std::string>> read(const std::filesystem::path& file);

} // namespace quarn::DesktopEntry
