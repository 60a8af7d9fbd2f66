#include "platform/linux/xdg/LinuxLaunchServices.h"

#include "core/Text.h"
#include "platform/FileIO.h"
#include "platform/MainBundle.h"
#include "platform/ProgramFolders.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/xdg/DesktopEntry.h"
#include "platform/linux/xdg/MimeAppsCache.h"
#include "platform/linux/xdg/MimeAppsList.h"
#include "platform/linux/xdg/XdgPaths.h"
#include "platform/linux/xdg/XfceHelpers.h"

#include <QByteArrayList>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace quarn {
namespace {

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The identifier names a file: reverse-DNS characters only, so it can
// neither leave the folder nor break the desktop entry's name.
bool isUsableBundleID(const std::string& id)
{
    return !id.empty() && id.size() <= 200 && id.front() != '.' && std::all_of(id.begin(), id.end(), [](char c) {
        return isAsciiAlpha(c) || isAsciiDigit(c) || c == '.' || c == '-' || c == '_';
    });
}

// RFC 3986 scheme syntax; anything else would break the MimeType list.
bool isScheme(const std::string& scheme)
{
    return !scheme.empty() && isAsciiAlpha(scheme.front()) && std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

std::string lowercased(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

std::string desktopEntry(const BundleInfo& bundle)
{
    std::string mimeTypes;
    for (const auto& scheme : bundle.urlSchemes) {
        if (isScheme(scheme))
            mimeTypes += "x-scheme-handler/" + lowercased(scheme) + ";";
    }
    // This program's own entry says what it is, where menus file it, and
    // which windows are its own: each build's windows carry its bundle
    // identifier as their class, as the entry's name does.
    const bool own
        = *bundle.identifier == MainBundle::releaseIdentifier || MainBundle::isDebugIdentifier(*bundle.identifier);
    std::string entry = "[Desktop Entry]\nType=Application\n";
    entry += "Name=" + DesktopEntry::escapeValue(bundle.displayName) + "\n";
    if (own)
        entry += "GenericName=Link Router\n";
    entry += "Exec=" + DesktopEntry::escapeValue(DesktopEntry::quoteArgument(*bundle.executablePath()) + " %u") + "\n";
    if (!mimeTypes.empty())
        entry += "MimeType=" + mimeTypes + "\n";
    // It takes part in startup notification, so that the desktop hands each
    // start an activation token, which goes on to the browser a link opens in.
    if (own)
        entry += "Categories=Network;WebBrowser;\nStartupNotify=true\nStartupWMClass=" + *bundle.identifier + "\n";
    entry += std::string(LinuxLaunchServices::bundleKey) + "=" + DesktopEntry::escapeValue(bundle.location) + "\n";
    return entry;
}

// A desktop file ID as the lists and the desktop name them ("firefox-esr.desktop").
bool isDesktopID(std::string_view id)
{
    return id.size() <= 255 && id.ends_with(".desktop") && BundleFiles::isPlainFileName(id) && Text::isValidUtf8(id)
        && std::none_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool isTrue(const std::map<std::string, std::string>& keys, const std::string& key)
{
    const auto it = keys.find(key);
    return it != keys.end() && it->second == "true";
}

// Whether a TryExec program is there to run.
bool isInstalledProgram(const std::string& program)
{
    if (program.empty())
        return true;
    if (program.front() == '/')
        return QFileInfo(FileIO::qPath(program)).isExecutable();
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}

bool listsType(const std::map<std::string, std::string>& keys, std::string_view mimeType)
{
    const auto it = keys.find("MimeType");
    if (it == keys.end())
        return false;
    std::string_view rest = it->second;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        const auto type = rest.substr(0, semicolon);
        if (type.size() == mimeType.size()
            && std::equal(type.begin(), type.end(), mimeType.begin(),
                [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; }))
            return true;
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
    return false;
}

bool isWebScheme(const std::string& scheme)
{
    const auto lower = lowercased(scheme);
    return lower == "http" || lower == "https";
}

// Whether an entry the lists name can be used: not hidden (deleted), and
// its TryExec program, if any, is there.
bool isUsable(const std::map<std::string, std::string>& keys)
{
    if (isTrue(keys, "Hidden"))
        return false;
    const auto tryExec = keys.find("TryExec");
    return tryExec == keys.end() || isInstalledProgram(tryExec->second);
}

// An entry's InitialPreference; 0 when it has none that reads as a number.
long initialPreference(const std::map<std::string, std::string>& keys)
{
    const auto it = keys.find("InitialPreference");
    if (it == keys.end())
        return 0;
    long value = 0;
    const auto& text = it->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The file a program name runs, every link followed: a path as it is, a bare
// name looked up in $PATH. None when there is no such program.
std::optional<fs::path> programFile(const std::string& program)
{
    if (program.empty())
        return std::nullopt;
    fs::path path;
    if (program.find('/') != std::string::npos) {
        path = program;
    } else {
        const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
        if (found.isEmpty())
            return std::nullopt;
        path = FileIO::stdPath(found);
    }
    std::error_code error;
    auto file = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    return file;
}

// The freedesktop lookup of default applications: the mimeapps.list files
// of the configuration folders and then of the applications folders, each
// folder's desktop-specific lists before its plain one, and the desktop
// entries of the applications folders. The types looked up are URL
// schemes' ("x-scheme-handler/https"); a list is read once while it stays
// as it is (MimeAppsCache), and looks the same all through a lookup.
class Associations {
public:
    Associations()
        : m_desktops(XdgPaths::currentDesktops())
    {
        m_folders = listFolders(&m_firstApplications);
    }

    // The folders of the lists in their order of precedence: the
    // configuration folders, then from `firstApplications` on the
    // applications folders.
    static std::vector<fs::path> listFolders(std::size_t* firstApplications = nullptr)
    {
        std::vector<fs::path> folders{XdgPaths::configHome()};
        for (const auto& dir : XdgPaths::configDirs())
            folders.push_back(dir);
        if (firstApplications)
            *firstApplications = folders.size();
        folders.push_back(XdgPaths::dataHome() / "applications");
        for (const auto& dir : XdgPaths::dataDirs())
            folders.push_back(dir / "applications");
        return folders;
    }

    // The names of the lists in each folder, in their order: the current
    // desktop's own before the plain one.
    static std::vector<std::string> listNames(const std::vector<std::string>& desktops)
    {
        std::vector<std::string> names;
        for (const auto& desktop : desktops)
            names.push_back(desktop + "-mimeapps.list");
        names.emplace_back("mimeapps.list");
        return names;
    }

    struct Entry {
        std::size_t folder = 0; // index into the folders
        std::map<std::string, std::string> keys;
    };
    using LeftOut = std::function<bool(const std::string& id, const Entry& entry)>;

    // The installed entry of a desktop file ID: the first file of that ID in
    // the applications folders, unless it is hidden (deleted) or its TryExec
    // program is missing.
    // Looked up once per lookup, however often the lists name it.
    std::optional<Entry> entry(std::string_view id) const
    {
        if (!isDesktopID(id))
            return std::nullopt;
        const auto known = m_entries.find(id);
        if (known != m_entries.end())
            return known->second;
        std::optional<Entry> found;
        for (std::size_t i = m_firstApplications; i < m_folders.size(); ++i) {
            const auto file = DesktopEntry::fileIn(m_folders[i], id);
            if (!file)
                continue;
            if (auto keys = DesktopEntry::read(*file); keys && isUsable(*keys))
                found = Entry{i, std::move(*keys)};
            break;
        }
        return m_entries.emplace(std::string(id), std::move(found)).first->second;
    }

    // The first entry listed as a default for the type that is installed and
    // associated with the type, but those `leftOut` names.
    std::optional<std::string> defaultFor(const std::string& mimeType, const LeftOut& leftOut = {})
    {
        const auto names = listNames(m_desktops);
        for (std::size_t i = 0; i < m_folders.size(); ++i) {
            for (const auto& name : names) {
                for (const auto& id : values(m_folders[i] / name).listed(MimeAppsList::defaultApplications, mimeType)) {
                    const auto found = entry(id);
                    if (found && isAssociated(id, *found, mimeType) && !(leftOut && leftOut(id, *found)))
                        return id;
                }
            }
        }
        return std::nullopt;
    }

    // The application the desktop opens the type with, but those `leftOut`
    // names, as the xdg tools find it on any desktop: the lists'
    // default; else the first installed entry of the older indexes of the
    // applications folders (defaults.list, then the mimeinfo.cache
    // update-desktop-database writes; the menu's own, by $XDG_MENU_PREFIX,
    // first); else the entry declaring the type with the highest
    // InitialPreference, the first in the folders' order of those alike;
    // else, for web links, the entry of the distribution's chosen browser
    // (the x-www-browser alternative).
    std::optional<std::string> desktopChoice(const std::string& mimeType, const LeftOut& leftOut)
    {
        const auto wanted = [&](const std::string& id, const Entry& found) { return !leftOut(id, found); };
        if (auto id = defaultFor(mimeType, leftOut))
            return id;

        std::vector<std::string> prefixes;
        const std::string menuPrefix = qEnvironmentVariable("XDG_MENU_PREFIX").toStdString();
        if (!menuPrefix.empty() && menuPrefix.find('/') == std::string::npos)
            prefixes.push_back(menuPrefix);
        prefixes.emplace_back();
        for (std::size_t i = m_firstApplications; i < m_folders.size(); ++i) {
            for (const auto& prefix : prefixes) {
                for (const auto& [name, group] : {std::pair{"defaults.list", MimeAppsList::defaultApplications},
                         std::pair{"mimeinfo.cache", MimeAppsList::mimeCache}}) {
                    for (const auto& id : values(m_folders[i] / (prefix + name)).listed(group, mimeType)) {
                        if (const auto found = entry(id); found && wanted(id, *found))
                            return id;
                    }
                }
            }
        }

        const auto installed = installedEntries();
        const std::pair<std::string, Entry>* best = nullptr;
        for (const auto& candidate : installed) {
            if (!listsType(candidate.second.keys, mimeType) || !wanted(candidate.first, candidate.second))
                continue;
            if (!best || initialPreference(candidate.second.keys) > initialPreference(best->second.keys))
                best = &candidate;
        }
        if (best)
            return best->first;

        if (mimeType != "x-scheme-handler/http" && mimeType != "x-scheme-handler/https")
            return std::nullopt;
        const auto browser = programFile("x-www-browser");
        return browser ? entryRunning(*browser, leftOut, installed) : std::nullopt;
    }

    // The entry of the browser Xfce's preferred web browser helper starts,
    // but those `leftOut` names: the application entry of the helper's own
    // name, else the first shown in menus that runs the helper's program
    // (for Debian's sensible-browser, the program it hands links on to).
    // None when Xfce names no helper, one of `ownHelper`, or none of them.
    std::optional<std::string> xfceChoice(
        const LeftOut& leftOut, const std::function<bool(const std::string& helperID)>& ownHelper)
    {
        const auto helper = XfceHelpers::preferredBrowser();
        if (!helper || ownHelper(*helper))
            return std::nullopt;
        const std::string id = *helper + ".desktop";
        if (const auto found = entry(id); found && !leftOut(id, *found))
            return id;
        std::optional<fs::path> program;
        for (const auto& name : XfceHelpers::helperPrograms(*helper)) {
            if ((program = programFile(name)))
                break;
        }
        if (program && program == programFile("sensible-browser"))
            program = sensibleBrowserProgram();
        return program ? entryRunning(*program, leftOut, installedEntries()) : std::nullopt;
    }

private:
    // The first of `installed` shown in menus whose command runs `program`,
    // but those `leftOut` names.
    static std::optional<std::string> entryRunning(
        const fs::path& program, const LeftOut& leftOut, const std::vector<std::pair<std::string, Entry>>& installed)
    {
        for (const auto& [id, found] : installed) {
            const auto exec = found.keys.find("Exec");
            if (isTrue(found.keys, "NoDisplay") || exec == found.keys.end() || (leftOut && leftOut(id, found)))
                continue;
            if (const auto command = DesktopEntry::parseExec(exec->second);
                command && programFile(command->head.front()) == program)
                return id;
        }
        return std::nullopt;
    }

    // The program Debian's sensible-browser hands a link to on a graphical
    // session: the one $BROWSER names, else the x-www-browser alternative.
    static std::optional<fs::path> sensibleBrowserProgram()
    {
        const std::string named = qEnvironmentVariable("BROWSER").toStdString();
        if (auto program = programFile(named); program && program != programFile("sensible-browser"))
            return program;
        return programFile("x-www-browser");
    }

    // Added and removed associations hold for the entries of their own
    // folder and of the folders after it, so only the folders up to the
    // entry's own count, the first to name the entry deciding; in the
    // entry's folder its own MimeType comes last.
    bool isAssociated(const std::string& id, const Entry& entry, const std::string& mimeType)
    {
        for (std::size_t i = 0; i <= entry.folder; ++i) {
            const auto& list = values(m_folders[i] / "mimeapps.list");
            const auto names = [&](std::string_view group) {
                const auto ids = list.listed(group, mimeType);
                return std::find(ids.begin(), ids.end(), id) != ids.end();
            };
            if (names(MimeAppsList::addedAssociations))
                return true;
            if (names(MimeAppsList::removedAssociations))
                return false;
        }
        return listsType(entry.keys, mimeType);
    }

    // Every installed entry of the applications folders, in the order the
    // xdg tools come upon them: folder by folder, in each the files by name
    // and then the subfolders by name. An ID counts once, where it is first
    // seen, so a hidden entry hides the same ID in later folders.
    std::vector<std::pair<std::string, Entry>> installedEntries() const
    {
        std::vector<std::pair<std::string, Entry>> found;
        std::set<std::string> seen;
        for (std::size_t i = m_firstApplications; i < m_folders.size(); ++i)
            collectEntries(i, m_folders[i], {}, 0, seen, found);
        return found;
    }

    void collectEntries(std::size_t folder, const fs::path& path, const fs::path& relative, int depth,
        std::set<std::string>& seen, std::vector<std::pair<std::string, Entry>>& found) const
    {
        constexpr int maxDepth = 8;
        std::vector<fs::path> files, subfolders;
        std::error_code error;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            const auto& child = it->path();
            if (child.extension() == ".desktop" && it->is_regular_file(error))
                files.push_back(child);
            else if (depth < maxDepth && it->is_directory(error) && !it->is_symlink(error))
                subfolders.push_back(child);
        }
        std::sort(files.begin(), files.end());
        std::sort(subfolders.begin(), subfolders.end());
        for (const auto& file : files) {
            const std::string id = DesktopEntry::desktopID(relative / file.filename());
            if (!isDesktopID(id) || !seen.insert(id).second)
                continue;
            if (auto keys = DesktopEntry::read(file); keys && isUsable(*keys))
                found.emplace_back(id, Entry{folder, std::move(*keys)});
        }
        for (const auto& subfolder : subfolders)
            collectEntries(folder, subfolder, relative / subfolder.filename(), depth + 1, seen, found);
    }

    // The file's values for URL schemes, the same all through the lookup,
    // and read only when no lookup read the file as it is now; none when
    // it is missing or cannot be read.
    const MimeAppsList::Values& values(const fs::path& path)
    {
        auto it = m_values.find(path);
        if (it == m_values.end())
            it = m_values.emplace(path, MimeAppsCache::schemeValues(path)).first;
        return *it->second;
    }

    std::vector<fs::path> m_folders;
    std::size_t m_firstApplications = 0;
    std::vector<std::string> m_desktops;
    std::map<fs::path, std::shared_ptr<const MimeAppsList::Values>> m_values;
    mutable std::map<std::string, std::optional<Entry>, std::less<>> m_entries;
};

// Whether an entry is one of this program's: the entry of the bundle being
// registered, an entry named for any build of the program, or any entry
// leading back to a bundle.
bool isOwnEntry(const std::string& id, const Associations::Entry& entry, const std::string& ownID)
{
    if (id == ownID || entry.keys.contains(LinuxLaunchServices::bundleKey))
        return true;
    std::string_view name = id;
    if (!name.ends_with(".desktop"))
        return false;
    name.remove_suffix(std::string_view(".desktop").size());
    return name == MainBundle::releaseIdentifier || MainBundle::isDebugIdentifier(name);
}

bool isCurrentDesktop(std::string_view name)
{
    const auto desktops = XdgPaths::currentDesktops();
    return std::find(desktops.begin(), desktops.end(), name) != desktops.end();
}

// The bundle Xfce's helper of this id leads back to; none for a helper
// that is not one of this program's.
std::optional<std::string> xfceHelperBundle(const std::string& helperID)
{
    const auto file = XfceHelpers::helperFile(helperID);
    const auto keys = file ? DesktopEntry::read(*file, {LinuxLaunchServices::bundleKey}) : std::nullopt;
    if (!keys)
        return std::nullopt;
    const auto it = keys->find(LinuxLaunchServices::bundleKey);
    return it == keys->end() ? std::nullopt : std::optional(it->second);
}

bool isOwnHelper(const std::string& helperID, const std::string& ownID)
{
    return helperID + ".desktop" == ownID || helperID == MainBundle::releaseIdentifier
        || MainBundle::isDebugIdentifier(helperID) || xfceHelperBundle(helperID);
}

// Keeps the browser the desktop opens web links with while this program is
// not in the way: worked out leaving this program's entries out, so that
// neither its own registration nor a desktop that already answers with it
// can take the place of the browser from before. On Xfce that is the
// browser of Xfce's preferred helper, where it names one. Once the desktop
// answers with this program, the earlier record stays.
void rememberPreviousDefault(const std::string& ownID, Log* log)
{
    Associations lookup;
    const std::string type = "x-scheme-handler/https";
    const auto previous = LinuxLaunchServices::previousDefaultBrowser(log);
    const auto leftOut
        = [&](const std::string& id, const Associations::Entry& entry) { return isOwnEntry(id, entry, ownID); };
    const auto ownHelper = [&](const std::string& helperID) { return isOwnHelper(helperID, ownID); };
    const bool xfce = isCurrentDesktop("xfce");
    if (previous) {
        if (const auto helper = xfce ? XfceHelpers::preferredBrowser() : std::nullopt) {
            if (ownHelper(*helper))
                return;
        } else if (const auto current = lookup.defaultFor(type)) {
            if (const auto entry = lookup.entry(*current); entry && leftOut(*current, *entry))
                return;
        }
    }
    auto before = xfce ? lookup.xfceChoice(leftOut, ownHelper) : std::nullopt;
    if (!before)
        before = lookup.desktopChoice(type, leftOut);
    if (!before || before == previous)
        return;
    // What is not a regular file (nor a link to one) was said when it was
    // read, and stays: a write would replace it, or what a link leads to.
    const auto path = LinuxLaunchServices::previousDefaultPath();
    std::error_code error;
    const auto there = fs::status(path, error).type();
    if (there != fs::file_type::regular && there != fs::file_type::not_found)
        return;
    FileIO::writeAtomically(path, *before + "\n", {.makeFolder = true});
}

// The line naming the bundle's icon, where it is a picture the desktop can
// draw; empty otherwise.
std::string iconLine(const BundleInfo& bundle)
{
    if (!bundle.iconFile)
        return {};
    std::error_code error;
    const fs::path resources = fs::path(bundle.location) / "Contents" / "Resources";
    for (const auto& name : {*bundle.iconFile, *bundle.iconFile + ".png", *bundle.iconFile + ".svg"}) {
        if ((name.ends_with(".png") || name.ends_with(".svg")) && fs::is_regular_file(resources / name, error))
            return "Icon=" + DesktopEntry::escapeValue((resources / name).string()) + "\n";
    }
    return {};
}

// Writes the desktop entry of a readable bundle with a usable identifier.
bool writeEntry(const BundleInfo& bundle)
{
    std::string entry = desktopEntry(bundle) + iconLine(bundle);
    const fs::path path = LinuxLaunchServices::desktopEntryPath(*bundle.identifier);
    // Registered at every start, before the first link goes out: an entry
    // that already says this stays as it is, so the start waits for no disk
    // and the desktop's watchers see no change. But as the desktop runs its
    // Exec for every web link, no other user may write to it: one an earlier
    // run made under a loose umask is closed to them.
    if (FileIO::readAll(path) == entry) {
        constexpr auto othersWrite = fs::perms::group_write | fs::perms::others_write;
        std::error_code error;
        if ((fs::status(path, error).permissions() & othersWrite) != fs::perms::none && !error)
            fs::permissions(path, othersWrite, fs::perm_options::remove, error);
        return true;
    }
    // The desktop's file, readable as the desktop's other entries are.
    return FileIO::writeAtomically(path, entry, {.makeFolder = true, .ownerOnly = false});
}

// The bundle at `location` when it can be registered.
std::optional<BundleInfo> registrable(const std::string& location)
{
    std::error_code error;
    const auto absolute = fs::absolute(location, error);
    if (error)
        return std::nullopt;
    auto bundle = BundleFiles::read(absolute);
    if (!bundle || !bundle->identifier || !isUsableBundleID(*bundle->identifier) || !bundle->executable)
        return std::nullopt;
    return bundle;
}

// The text of one of the desktop's files: empty when there is none, none
// when it is there but cannot be read (such a file is left alone rather than
// replaced by one holding only what this program writes).
std::optional<std::string> desktopFileText(const fs::path& path)
{
    if (!QFile::exists(FileIO::qPath(path)))
        return std::string();
    const auto bytes = FileIO::readBytes(path);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->constData(), std::size_t(bytes->size()));
}

// The desktop's file: it keeps the permissions it has.
bool writeDesktopFile(const fs::path& path, const std::string& text)
{
    return FileIO::writeAtomically(path, text, {.makeFolder = true, .ownerOnly = false});
}

// A desktop's own list that names another application first for the type
// takes `ownID` in its place; one naming none for the type is left as it is.
bool correctDesktopList(const fs::path& path, const std::string& type, const std::string& ownID)
{
    if (!QFile::exists(FileIO::qPath(path)))
        return true;
    const auto text = desktopFileText(path);
    if (!text)
        return false;
    const auto named = MimeAppsList::defaults(*text, type);
    if (named.empty() || named.front() == ownID)
        return true;
    return writeDesktopFile(path, MimeAppsList::withDefault(*text, type, ownID));
}

// KDE's programs open web links with the browser kdeglobals names, whatever
// the lists say. It is set as KDE's settings set it where KDE is the
// desktop, and wherever the file names a browser already (KDE's programs
// read it on any desktop); elsewhere the file is left alone. The change is
// announced as KDE's settings announce theirs: KDE's running programs read
// the file again then, and open the next link with the new browser.
bool setKdeBrowser(const std::string& ownID, QDBusConnection& sessionBus)
{
    constexpr std::string_view group = "General";
    constexpr std::string_view key = "BrowserApplication";
    const auto path = LinuxLaunchServices::kdeGlobalsPath();
    const auto text = desktopFileText(path);
    if (!text)
        return false;
    const auto named = MimeAppsList::value(*text, group, key);
    if (named == ownID || (!named && !isCurrentDesktop("kde")))
        return true;
    if (!writeDesktopFile(path, MimeAppsList::withValue(*text, group, key, ownID)))
        return false;
    if (sessionBus.isConnected()) {
        // The groups and keys that changed: a{saay}.
        using Changes = QHash<QString, QByteArrayList>;
        static const bool registered = [] {
            qDBusRegisterMetaType<QByteArrayList>();
            qDBusRegisterMetaType<Changes>();
            return true;
        }();
        Q_UNUSED(registered);
        auto changed = QDBusMessage::createSignal(
            QStringLiteral("/kdeglobals"), QStringLiteral("org.kde.kconfig.notify"), QStringLiteral("ConfigChanged"));
        changed << QVariant::fromValue(Changes{{QString::fromLatin1(group.data(), qsizetype(group.size())),
            {QByteArray(key.data(), qsizetype(key.size()))}}});
        sessionBus.send(changed);
    }
    return true;
}

// Xfce opens web links with its preferred helper, whatever the lists say:
// where Xfce is the desktop, the bundle's own helper (named after its
// identifier, as xdg-settings names the helper it makes of an entry) is
// made the preferred one.
bool setXfceBrowser(const BundleInfo& bundle)
{
    if (!isCurrentDesktop("xfce"))
        return true;
    const auto helper = XfceHelpers::browserHelper(bundle.displayName, *bundle.executablePath(),
        iconLine(bundle) + LinuxLaunchServices::bundleKey + "=" + DesktopEntry::escapeValue(bundle.location) + "\n");
    return helper && XfceHelpers::setPreferredBrowser(*bundle.identifier, *helper);
}

} // namespace

LinuxLaunchServices::LinuxLaunchServices(QDBusConnection sessionBus, Log* log)
    : m_sessionBus(std::move(sessionBus))
    , m_log(log)
{
}

fs::path LinuxLaunchServices::desktopEntryPath(const std::string& bundleID)
{
    return XdgPaths::dataHome() / "applications" / (bundleID + ".desktop");
}

fs::path LinuxLaunchServices::mimeAppsListPath()
{
    return XdgPaths::configHome() / "mimeapps.list";
}

fs::path LinuxLaunchServices::previousDefaultPath()
{
    return XdgPaths::configHome() / ProgramFolders::name(MainBundle::releaseIdentifier) / "previous-default-browser";
}

std::optional<std::string> LinuxLaunchServices::defaultDesktopID(const std::string& scheme)
{
    if (!isScheme(scheme))
        return std::nullopt;
    return Associations().defaultFor("x-scheme-handler/" + lowercased(scheme));
}

std::optional<std::string> LinuxLaunchServices::previousDefaultBrowser(Log* log)
{
    const auto text = FileIO::readAll(previousDefaultPath(), log);
    if (!text)
        return std::nullopt;
    const auto end = text->find('\n');
    std::string id = text->substr(0, end);
    if (!isDesktopID(id))
        return std::nullopt;
    return id;
}

std::vector<fs::path> LinuxLaunchServices::registeredBundles()
{
    std::vector<fs::path> entries;
    std::error_code error;
    const fs::path folder = XdgPaths::dataHome() / "applications";
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".desktop")
            entries.push_back(it->path());
    }
    // A reading of the installed apps that could not list them is no account of them.
    BundleFiles::ReadFailures::note(folder, error);
    std::sort(entries.begin(), entries.end());
    std::vector<fs::path> bundles;
    for (const auto& entry : entries) {
        const auto keys = DesktopEntry::read(entry, {bundleKey});
        if (!keys)
            continue;
        if (const auto it = keys->find(bundleKey); it != keys->end() && !it->second.empty())
            bundles.emplace_back(it->second);
    }
    return bundles;
}

bool LinuxLaunchServices::registerBundle(const std::string& location)
{
    const auto bundle = registrable(location);
    if (!bundle)
        return false;
    // Before the entry is there: a bundle that takes web links may take
    // over from the desktop's browser, which is noted while it is known.
    if (std::any_of(bundle->urlSchemes.begin(), bundle->urlSchemes.end(), isWebScheme))
        rememberPreviousDefault(*bundle->identifier + ".desktop", m_log);
    return writeEntry(*bundle);
}

std::optional<BundleInfo> LinuxLaunchServices::defaultApplication(const std::string& scheme) const
{
    const auto id = defaultDesktopID(scheme);
    if (!id)
        return std::nullopt;
    const auto found = Associations().entry(*id);
    if (!found)
        return std::nullopt;
    const auto bundle = found->keys.find(bundleKey);
    if (bundle == found->keys.end())
        return std::nullopt; // an application of the desktop, not a bundle
    // On Xfce its own preferred browser takes most links (xdg-open, the
    // menu, the file manager): the bundle is the default where that is its
    // helper as well.
    if (isWebScheme(scheme) && isCurrentDesktop("xfce")) {
        if (const auto helper = XfceHelpers::preferredBrowser(); helper && xfceHelperBundle(*helper) != bundle->second)
            return std::nullopt;
    }
    return BundleFiles::read(bundle->second);
}

bool LinuxLaunchServices::setDefaultApplication(const std::string& location, const std::string& scheme)
{
    if (!isScheme(scheme))
        return false;
    const auto bundle = registrable(location);
    if (!bundle)
        return false;
    const std::string ownID = *bundle->identifier + ".desktop";
    if (isWebScheme(scheme))
        rememberPreviousDefault(ownID, m_log);
    if (!writeEntry(*bundle))
        return false;

    const std::string type = "x-scheme-handler/" + lowercased(scheme);
    const auto list = desktopFileText(mimeAppsListPath());
    if (!list || !writeDesktopFile(mimeAppsListPath(), MimeAppsList::withDefault(*list, type, ownID)))
        return false;
    // Where the desktop's own list in the same folder names another
    // application for the type, that one stays the default: it is corrected
    // too. Each is tried even when another could not be.
    bool taken = true;
    for (const auto& desktop : XdgPaths::currentDesktops())
        taken = correctDesktopList(XdgPaths::configHome() / (desktop + "-mimeapps.list"), type, ownID) && taken;
    if (isWebScheme(scheme)) {
        taken = setKdeBrowser(ownID, m_sessionBus) && taken;
        taken = setXfceBrowser(*bundle) && taken;
    }
    return taken;
}

std::vector<fs::path> LinuxLaunchServices::mimeAppsLists()
{
    const auto names = Associations::listNames(XdgPaths::currentDesktops());
    std::vector<fs::path> lists;
    for (const auto& folder : Associations::listFolders()) {
        for (const auto& name : names)
            lists.push_back(folder / name);
    }
    return lists;
}

std::vector<fs::path> LinuxLaunchServices::defaultsFiles()
{
    auto files = mimeAppsLists();
    for (auto& file : XfceHelpers::preferencesFiles())
        files.push_back(std::move(file));
    return files;
}

void LinuxLaunchServices::noteDesktopBrowser(Log* log)
{
    rememberPreviousDefault({}, log);
}

fs::path LinuxLaunchServices::kdeGlobalsPath()
{
    return XdgPaths::configHome() / "kdeglobals";
}

} // namespace quarn
