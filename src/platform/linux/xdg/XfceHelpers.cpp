/*
 * Reads and writes which web browser helper Xfce uses, and finds what such a helper runs.
 * preferredBrowser takes the first WebBrowser value across preferencesFiles, in their order.
 * helperFile and helperPrograms look up a helper's entry in the data folders and read the programs
 * it names. browserHelper builds the text of a new entry, and setPreferredBrowser writes that
 * entry plus the WebBrowser key into the user's helpers.rc. Because helpers.rc has no group
 * header, every read or edit adds settingsHeader in memory and strips it again before writing.
 */
#include "platform/linux/xdg/XfceHelpers.h"

#include "core/Ascii.h"
#include "core/Text.h"
#include "platform/FileIO.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/xdg/DesktopEntry.h"
#include "platform/linux/xdg/MimeAppsList.h"
#include "platform/linux/xdg/XdgPaths.h"

#include <QFile>

#include <algorithm>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace quarn::XfceHelpers {
namespace {

constexpr std::string_view browserKey = "WebBrowser";

bool isHelperID(std::string_view id)
{
    // An id passes only if it is at most 200 bytes long, passes BundleFiles::isPlainFileName, is
    // valid UTF-8 and holds no byte below 0x20 and no DEL. It ends up both in a file path and in a
    // settings line.
    return id.size() <= 200 && BundleFiles::isPlainFileName(id) && Text::isValidUtf8(id)
        && std::none_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Xfce's settings are the keys before any group: read and changed as the
// keys of a group whose header, put before them, no file has.
constexpr std::string_view settings = "helpers.rc";
const std::string settingsHeader = "[" + std::string(settings) + "]\n";

std::optional<std::string> browserOf(std::string_view text)
{
    // For example, "WebBrowser=my-web\n" is read as "[helpers.rc]\nWebBrowser=my-web\n", which
    // yields "my-web".
    return MimeAppsList::value(settingsHeader + std::string(text), settings, browserKey);
}

std::string withBrowser(std::string_view text, std::string_view helperID)
{
    // The added header is cut off again by its length, so the text that gets written has no group
    // header.
    return MimeAppsList::withValue(settingsHeader + std::string(text), settings, browserKey, helperID)
        .substr(settingsHeader.size());
}

// One of a helper's commands without its arguments, unquoted as Xfce's
// shell-like reading does for the quotes that matter here.
std::optional<std::string> firstWord(std::string_view command)
{
    command = Ascii::trimmed(command);
    if (command.empty())
        return std::nullopt;
    // A quoted command yields the text between the opening quote and the next quote of the same
    // kind, with no escape handling. For example, "'/opt/my web/run' %s" gives "/opt/my web/run".
    // A quote that is never closed gives none.
    if (command.front() == '\'' || command.front() == '"') {
        const auto close = command.find(command.front(), 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return std::string(command.substr(1, close - 1));
    }
    // An unquoted command yields everything up to the first space or tab, or the whole rest if
    // there is neither. For example, "run --new" gives "run".
    return std::string(command.substr(0, command.find_first_of(" \t")));
}

} // namespace

fs::path preferencesPath()
{
    return XdgPaths::configHome() / "xfce4" / "helpers.rc";
}

std::vector<fs::path> preferencesFiles()
{
    // The user's own file comes first, so its choice wins over any system-wide file.
    std::vector<fs::path> files{preferencesPath()};
    for (const auto& dir : XdgPaths::configDirs())
        files.push_back(dir / "xfce4" / "helpers.rc");
    return files;
}

fs::path helperPath(std::string_view helperID)
{
    return XdgPaths::dataHome() / "xfce4" / "helpers" / (std::string(helperID) + ".desktop");
}

std::optional<std::string> preferredBrowser()
{
    for (const auto& file : preferencesFiles()) {
        const auto text = FileIO::readAll(file);
        if (!text)
            continue;
        // The first file that holds the key settles the answer. If its value is not a usable id,
        // the result is none, and later files are not consulted.
        if (auto id = browserOf(*text))
            return isHelperID(*id) ? std::move(id) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<fs::path> helperFile(std::string_view helperID)
{
    // The id is checked before it becomes part of a path; an invalid id finds nothing.
    if (!isHelperID(helperID))
        return std::nullopt;
    // The data home comes before the data dirs, so the user's own helper hides a system helper
    // with the same id.
    std::vector<fs::path> folders{XdgPaths::dataHome()};
    for (const auto& dir : XdgPaths::dataDirs())
        folders.push_back(dir);
    const std::string name = std::string(helperID) + ".desktop";
    for (const auto& folder : folders) {
        const auto file = folder / "xfce4" / "helpers" / name;
        std::error_code error;
        // The error_code overload makes an unreadable folder count as "no file here", and the
        // search moves on.
        if (fs::is_regular_file(file, error))
            return file;
    }
    return std::nullopt;
}

std::vector<std::string> helperPrograms(std::string_view helperID)
{
    const auto file = helperFile(helperID);
    // Only the two program keys are read. A missing helper or an entry that cannot be read gives
    // an empty list.
    const auto keys = file ? DesktopEntry::read(*file, {"X-XFCE-Binaries", "X-XFCE-Commands"}) : std::nullopt;
    if (!keys)
        return {};
    std::vector<std::string> programs;
    if (const auto it = keys->find("X-XFCE-Binaries"); it != keys->end())
        programs = DesktopEntry::list(it->second);
    // A first command naming a real program replaces the binaries. For example,
    // X-XFCE-Commands='/usr/bin/web' "%s"; gives ["/usr/bin/web"], while a first command of %B
    // keeps the X-XFCE-Binaries list.
    if (const auto it = keys->find("X-XFCE-Commands"); it != keys->end()) {
        const auto commands = DesktopEntry::list(it->second);
        // "%B" stands for the first of the binaries that is installed.
        if (auto program = commands.empty() ? std::nullopt : firstWord(commands.front()); program && *program != "%B")
            programs = {std::move(*program)};
    }
    return programs;
}

std::optional<std::string> browserHelper(
    const std::string& name, const std::string& program, const std::string& extraLines)
{
    // Xfce splits its commands at ";", puts the link in for "%s" and reads
    // each command as a shell would: single quotes keep everything else.
    if (program.empty() || std::any_of(program.begin(), program.end(), [](char c) {
            return c == ';' || c == '%' || c == '\'' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        }))
        return std::nullopt;
    // Single quotes wrap the program, which is why a quote inside it is refused above. Both
    // command keys end in ";", as list values. For example, /usr/bin/web becomes
    // X-XFCE-CommandsWithParameter='/usr/bin/web' "%s";.
    const std::string quoted = "'" + program + "'";
    std::string text = "[Desktop Entry]\nVersion=1.0\nType=X-XFCE-Helper\n";
    // Only the name goes through escapeValue.
    text += "Name=" + DesktopEntry::escapeValue(name) + "\n";
    text += "StartupNotify=true\nX-XFCE-Category=WebBrowser\n";
    text += "X-XFCE-Commands=" + quoted + ";\n";
    text += "X-XFCE-CommandsWithParameter=" + quoted + " \"%s\";\n";
    // extraLines is appended unchanged, so it must already consist of whole lines ending in
    // newlines.
    text += extraLines;
    return text;
}

bool setPreferredBrowser(std::string_view helperID, const std::string& helperText)
{
    if (!isHelperID(helperID))
        return false;
    const fs::path helper = helperPath(helperID);
    // The helper is written only when its current content differs, so repeated calls leave it
    // untouched. If writing it fails, false is returned before helpers.rc is touched.
    if (FileIO::readAll(helper) != helperText
        && !FileIO::writeAtomically(helper, helperText, {.makeFolder = true, .ownerOnly = false}))
        return false;
    const fs::path path = preferencesPath();
    std::string text;
    // A missing helpers.rc starts from empty text. One that exists but cannot be read returns
    // false, so its lines are never replaced by the key alone.
    if (QFile::exists(FileIO::qPath(path))) {
        const auto bytes = FileIO::readBytes(path);
        if (!bytes)
            return false;
        text.assign(bytes->constData(), std::size_t(bytes->size()));
    }
    // If the file already names this id, nothing is rewritten.
    if (browserOf(text) == helperID)
        return true;
    return FileIO::writeAtomically(path, withBrowser(text, helperID), {.makeFolder = true, .ownerOnly = false});
}

} // namespace quarn::XfceHelpers
