#include "platform/linux/LinuxLaunchServices.h"

#include "core/Text.h"
#include "platform/FileIO.h"
#include "platform/MainBundle.h"
#include "platform/linux/BundleFiles.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/MimeAppsList.h"
#include "platform/linux/XdgPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <map>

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
    std::string entry = "[Desktop Entry]\nType=Application\n";
    entry += "Name=" + DesktopEntry::escapeValue(bundle.displayName) + "\n";
    entry += "Exec=" + DesktopEntry::escapeValue(DesktopEntry::quoteArgument(*bundle.executablePath()) + " %u") + "\n";
    if (!mimeTypes.empty())
        entry += "MimeType=" + mimeTypes + "\n";
    entry += std::string(LinuxLaunchServices::bundleKey) + "=" + DesktopEntry::escapeValue(bundle.location) + "\n";
    return entry;
}

// A desktop file ID as the lists and the desktop name them ("firefox-esr.desktop").
bool isDesktopID(std::string_view id)
{
    return id.size() <= 255 && id.ends_with(".desktop") && BundleFiles::isPlainFileName(id) && Text::isValidUtf8(id)
        && std::none_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The file of a desktop file ID in one applications folder, where "a-b.desktop"
// may also be "b.desktop" in the folder "a".
std::optional<fs::path> entryFileIn(const fs::path& folder, std::string_view id)
{
    std::error_code error;
    if (const auto path = folder / std::string(id); fs::is_regular_file(path, error))
        return path;
    for (auto dash = id.find('-'); dash != std::string_view::npos; dash = id.find('-', dash + 1)) {
        const std::string_view prefix = id.substr(0, dash);
        if (!BundleFiles::isPlainFileName(prefix) || !fs::is_directory(folder / std::string(prefix), error))
            continue;
        if (auto found = entryFileIn(folder / std::string(prefix), id.substr(dash + 1)))
            return found;
    }
    return std::nullopt;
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

// The freedesktop lookup of default applications: the mimeapps.list files
// of the configuration folders and then of the applications folders, each
// folder's desktop-specific lists before its plain one, and the desktop
// entries of the applications folders. Files are read once per lookup.
class Associations {
public:
    Associations()
    {
        m_folders.push_back(XdgPaths::configHome());
        for (const auto& dir : XdgPaths::configDirs())
            m_folders.push_back(dir);
        m_firstApplications = m_folders.size();
        m_folders.push_back(XdgPaths::dataHome() / "applications");
        for (const auto& dir : XdgPaths::dataDirs())
            m_folders.push_back(dir / "applications");
        m_desktops = XdgPaths::currentDesktops();
    }

    struct Entry {
        std::size_t folder = 0; // index into the folders
        std::map<std::string, std::string> keys;
    };

    // The installed entry of a desktop file ID: the first file of that ID in
    // the applications folders, unless it is hidden (deleted) or its TryExec
    // program is missing.
    std::optional<Entry> entry(std::string_view id) const
    {
        if (!isDesktopID(id))
            return std::nullopt;
        for (std::size_t i = m_firstApplications; i < m_folders.size(); ++i) {
            const auto file = entryFileIn(m_folders[i], id);
            if (!file)
                continue;
            auto keys = DesktopEntry::read(*file);
            if (!keys || isTrue(*keys, "Hidden"))
                return std::nullopt;
            if (const auto tryExec = keys->find("TryExec");
                tryExec != keys->end() && !isInstalledProgram(tryExec->second))
                return std::nullopt;
            return Entry{i, std::move(*keys)};
        }
        return std::nullopt;
    }

    // The first entry listed as a default for the type that is installed and
    // associated with the type.
    std::optional<std::string> defaultFor(const std::string& mimeType)
    {
        for (std::size_t i = 0; i < m_folders.size(); ++i) {
            std::vector<std::string> names;
            for (const auto& desktop : m_desktops)
                names.push_back(desktop + "-mimeapps.list");
            names.emplace_back("mimeapps.list");
            for (const auto& name : names) {
                for (const auto& id : MimeAppsList::defaults(text(m_folders[i] / name), mimeType)) {
                    const auto found = entry(id);
                    if (found && isAssociated(id, *found, mimeType))
                        return id;
                }
            }
        }
        return std::nullopt;
    }

private:
    // Added and removed associations hold for the entries of their own
    // folder and of the folders after it, so only the folders up to the
    // entry's own count, the first to name the entry deciding; in the
    // entry's folder its own MimeType comes last.
    bool isAssociated(const std::string& id, const Entry& entry, const std::string& mimeType)
    {
        for (std::size_t i = 0; i <= entry.folder; ++i) {
            const auto& list = text(m_folders[i] / "mimeapps.list");
            const auto names = [&](std::string_view group) {
                const auto ids = MimeAppsList::listed(list, group, mimeType);
                return std::find(ids.begin(), ids.end(), id) != ids.end();
            };
            if (names(MimeAppsList::addedAssociations))
                return true;
            if (names(MimeAppsList::removedAssociations))
                return false;
        }
        return listsType(entry.keys, mimeType);
    }

    // The file's text; empty when it is missing or cannot be read.
    const std::string& text(const fs::path& path)
    {
        auto it = m_texts.find(path);
        if (it == m_texts.end())
            it = m_texts.emplace(path, FileIO::readAll(path).value_or(std::string())).first;
        return it->second;
    }

    std::vector<fs::path> m_folders;
    std::size_t m_firstApplications = 0;
    std::vector<std::string> m_desktops;
    std::map<fs::path, std::string> m_texts;
};

// Whether a desktop file ID is one of this program's: the entry of the bundle
// being made the default, or any entry leading back to a bundle.
bool isOwnEntry(const std::string& id, const std::string& ownID)
{
    if (id == ownID)
        return true;
    const auto found = Associations().entry(id);
    return found && found->keys.contains(LinuxLaunchServices::bundleKey);
}

// The desktop's own answer for the default browser, from its settings tool;
// none when it has none, fails or takes too long.
std::optional<std::string> desktopDefaultBrowser()
{
    constexpr int timeLimit = 5000; // ms
    QProcess process;
    process.setProgram(QStringLiteral("xdg-settings"));
    process.setArguments({QStringLiteral("get"), QStringLiteral("default-web-browser")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeLimit))
        return std::nullopt;
    if (!process.waitForFinished(timeLimit)) {
        process.kill();
        process.waitForFinished(timeLimit);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    const QByteArray output = process.readAllStandardOutput();
    const auto end = output.indexOf('\n');
    const std::string id = output.left(end < 0 ? output.size() : end).trimmed().toStdString();
    if (!isDesktopID(id))
        return std::nullopt;
    return id;
}

// Keeps the default browser from before this program took over, unless that
// is one of this program's entries (a claim made while one of them already
// is the default keeps the earlier record).
void rememberPreviousDefault(const std::string& ownID)
{
    auto current = Associations().defaultFor("x-scheme-handler/https");
    if (!current)
        current = desktopDefaultBrowser();
    if (!current || isOwnEntry(*current, ownID) || current == LinuxLaunchServices::previousDefaultBrowser())
        return;
    FileIO::writeAtomically(LinuxLaunchServices::previousDefaultPath(), *current + "\n", {.makeFolder = true});
}

} // namespace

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
    return XdgPaths::configHome() / std::string(MainBundle::releaseIdentifier) / "previous-default-browser";
}

std::optional<std::string> LinuxLaunchServices::defaultDesktopID(const std::string& scheme)
{
    if (!isScheme(scheme))
        return std::nullopt;
    return Associations().defaultFor("x-scheme-handler/" + lowercased(scheme));
}

std::optional<std::string> LinuxLaunchServices::previousDefaultBrowser()
{
    const auto text = FileIO::readAll(previousDefaultPath());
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
    for (fs::directory_iterator it(XdgPaths::dataHome() / "applications", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".desktop")
            entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    std::vector<fs::path> bundles;
    for (const auto& entry : entries) {
        const auto keys = DesktopEntry::read(entry);
        if (!keys)
            continue;
        if (const auto it = keys->find(bundleKey); it != keys->end() && !it->second.empty())
            bundles.emplace_back(it->second);
    }
    return bundles;
}

bool LinuxLaunchServices::registerBundle(const std::string& location)
{
    std::error_code error;
    const auto absolute = fs::absolute(location, error);
    if (error)
        return false;
    const auto bundle = BundleFiles::read(absolute);
    if (!bundle || !bundle->identifier || !isUsableBundleID(*bundle->identifier) || !bundle->executable)
        return false;
    std::string entry = desktopEntry(*bundle);
    // The bundle's icon, where it is a picture the desktop can draw.
    if (bundle->iconFile) {
        const fs::path resources = fs::path(bundle->location) / "Contents" / "Resources";
        for (const auto& name : {*bundle->iconFile, *bundle->iconFile + ".png", *bundle->iconFile + ".svg"}) {
            if ((name.ends_with(".png") || name.ends_with(".svg")) && fs::is_regular_file(resources / name, error)) {
                entry += "Icon=" + DesktopEntry::escapeValue((resources / name).string()) + "\n";
                break;
            }
        }
    }
    // The desktop's file, readable as the desktop's other entries are.
    return FileIO::writeAtomically(
        desktopEntryPath(*bundle->identifier), entry, {.makeFolder = true, .ownerOnly = false});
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
    return BundleFiles::read(bundle->second);
}

bool LinuxLaunchServices::setDefaultApplication(const std::string& location, const std::string& scheme)
{
    if (!isScheme(scheme) || !registerBundle(location))
        return false;
    const auto bundle = BundleFiles::read(location); // registered, so it is readable and has an identifier
    if (!bundle || !bundle->identifier)
        return false;
    const std::string ownID = *bundle->identifier + ".desktop";
    if (const auto lower = lowercased(scheme); lower == "http" || lower == "https")
        rememberPreviousDefault(ownID);

    const auto path = mimeAppsListPath();
    QByteArray old;
    if (QFile::exists(FileIO::qPath(path))) {
        // A list that is there but cannot be read is left alone rather than
        // replaced by one holding only this default.
        const auto bytes = FileIO::readBytes(path);
        if (!bytes)
            return false;
        old = *bytes;
    }
    const auto updated = MimeAppsList::withDefault(
        std::string_view(old.constData(), std::size_t(old.size())), "x-scheme-handler/" + lowercased(scheme), ownID);
    // The desktop's file: it keeps the permissions it has.
    return FileIO::writeAtomically(path, updated, {.makeFolder = true, .ownerOnly = false});
}

} // namespace quarn
