#pragma once

// Desktop entry files (freedesktop Desktop Entry Specification): writing
// values and Exec arguments so that every path survives as written, and
// reading the keys of the [Desktop Entry] group, their localized values,
// lists and the command of the Exec key.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// when the file cannot be read (noted as BundleFiles::ReadFailures says).
std::optional<std::map<std::string, std::string>> read(const std::filesystem::path& file);
// Only the keys named in `wanted` and their localized forms ("Name[de]" for
// "Name"); all of them when it is empty. An entry may hold hundreds of
// translations nobody asks for.
std::optional<std::map<std::string, std::string>> read(
    const std::filesystem::path& file, const std::vector<std::string_view>& wanted);
// The same of an entry's text.
std::map<std::string, std::string> parse(std::string_view content, const std::vector<std::string_view>& wanted);

// The command of an Exec key, split into its arguments: the program and the
// arguments before those the app is started with (the link, or a browser's
// profile options and the link), and the arguments after them.
struct Command {
    std::vector<std::string> head; // the program first
    std::vector<std::string> tail;
    // The app takes several links in one start (%U places them), in the
    // order given; otherwise one start opens one.
    bool several = false;

    bool operator==(const Command&) const = default;
};

// The command of an Exec value (already unescaped as a string). Arguments
// are separated by spaces or tabs; inside double quotes they may hold
// spaces, and a backslash takes the next of " ` $ \ literally. The field
// code %f, %F, %u or %U marks where the app's arguments go (the first one
// does, and only %U there takes several links; a code inside a longer
// argument stands for that whole argument, and later ones are dropped);
// without one they go at the end. "%%" is a "%";
// every other field code is dropped, and an argument that held nothing else
// with it. None when a quote is left open or there is no program.
std::optional<Command> parseExec(std::string_view exec);

// Where in a command's head the program it runs is named: first, or, behind
// `env`, after env's options and the variables it sets. The head's size
// when it names none.
std::size_t programAt(const Command& command);
// The arguments a command gives its program of its own, beside the app's
// (those of its head after the program, and its tail).
std::vector<std::string> ownArguments(const Command& command);

// The desktop file ID of the entry at `relative` inside an applications
// folder: its path with "/" turned into "-" ("kde4/konsole.desktop" is
// "kde4-konsole.desktop").
std::string desktopID(const std::filesystem::path& relative);

// The file of the desktop file ID `id` in one applications folder, where
// "a-b.desktop" may also be "b.desktop" in the folder "a"; none when the
// folder has no such entry.
std::optional<std::filesystem::path> fileIn(const std::filesystem::path& folder, std::string_view id);

// The locale names localized keys are looked up by, most wanted first, from
// the environment as the desktop reads it: $LANGUAGE's list, then the first
// set of $LC_ALL, $LC_MESSAGES and $LANG, each as lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER and lang (the encoding dropped). Empty in the
// "C" and "POSIX" locales.
std::vector<std::string> localeNames();

// The value of `key` in the first of `locales` it is localized for
// ("Name[de]"), else its plain value; none when the key is missing.
std::optional<std::string> localized(
    const std::map<std::string, std::string>& keys, const std::string& key, const std::vector<std::string>& locales);

// The items of a list value, separated by ";" ("\;" is a ";" within an
// item); empty items are left out.
std::vector<std::string> list(std::string_view value);

} // namespace quarn::DesktopEntry
