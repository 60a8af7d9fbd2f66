#pragma once

// Xfce's preferred applications. Xfce opens web links (exo-open, and so
// xdg-open on Xfce, the menu's "Web Browser", Thunar's link files) with the
// helper that the WebBrowser key of xfce4/helpers.rc names, whatever the
// mimeapps lists say: the user's file in $XDG_CONFIG_HOME first, then those
// of $XDG_CONFIG_DIRS. A helper "<id>" is the entry "xfce4/helpers/<id>.desktop"
// of $XDG_DATA_HOME or $XDG_DATA_DIRS, of type X-XFCE-Helper, saying the
// commands to run.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::XfceHelpers {

// The user's helpers.rc, where a choice is written.
std::filesystem::path preferencesPath();
// Every helpers.rc that can name the browser, in their order.
std::vector<std::filesystem::path> preferencesFiles();
// The user's own helper entry of this id.
std::filesystem::path helperPath(std::string_view helperID);

// The helper id the first helpers.rc holding a WebBrowser key names; none
// when none does or its value is no usable id.
std::optional<std::string> preferredBrowser();

// The helper's entry file, the first of that id; none when there is none.
std::optional<std::filesystem::path> helperFile(std::string_view helperID);

// The programs a browser helper may run, as it names them: the one its
// first command names, or, where that is "%B", its X-XFCE-Binaries, of which
// Xfce runs the first that is installed. Empty when there is no such helper.
std::vector<std::string> helperPrograms(std::string_view helperID);

// The entry of a web browser helper called `name` that runs `program` with
// the link as its one argument, ending with `extraLines` (whole lines of the
// entry); none when `program` cannot be written into Xfce's command lines
// (a ";", "%", "'" or control character in it).
std::optional<std::string> browserHelper(
    const std::string& name, const std::string& program, const std::string& extraLines);

// Writes `helperText` as the user's helper `helperID` and makes it the
// preferred web browser in the user's helpers.rc, keeping its other lines. A
// file that is there but cannot be read is left alone: false.
bool setPreferredBrowser(std::string_view helperID, const std::string& helperText);

} // namespace quarn::XfceHelpers
