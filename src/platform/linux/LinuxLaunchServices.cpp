#include "platform/linux/LinuxLaunchServices.h"

#include "platform/FileIO.h"
#include "platform/linux/BundleFiles.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/MimeAppsList.h"
#include "platform/linux/XdgPaths.h"

#include <QFile>

#include <algorithm>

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

// The installed desktop entry with this ID: the user's, then the system's.
std::optional<fs::path> findDesktopEntry(const std::string& id)
{
    if (!BundleFiles::isPlainFileName(id) || !id.ends_with(".desktop"))
        return std::nullopt;
    std::vector<fs::path> folders{XdgPaths::dataHome()};
    for (const auto& dir : XdgPaths::dataDirs())
        folders.push_back(dir);
    for (const auto& folder : folders) {
        std::error_code error;
        const auto path = folder / "applications" / id;
        if (fs::is_regular_file(path, error))
            return path;
    }
    return std::nullopt;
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
    return FileIO::writeAtomically(desktopEntryPath(*bundle->identifier), entry, {.makeFolder = true});
}

std::optional<BundleInfo> LinuxLaunchServices::defaultApplication(const std::string& scheme) const
{
    QFile file(FileIO::qPath(mimeAppsListPath()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    const auto ids = MimeAppsList::defaults(
        std::string_view(text.constData(), std::size_t(text.size())), "x-scheme-handler/" + lowercased(scheme));
    // The first listed entry that is installed is the default; an entry that
    // is gone passes the turn to the next.
    for (const auto& id : ids) {
        const auto entry = findDesktopEntry(id);
        if (!entry)
            continue;
        const auto keys = DesktopEntry::read(*entry);
        if (!keys)
            return std::nullopt;
        const auto bundle = keys->find(bundleKey);
        if (bundle == keys->end())
            return std::nullopt; // an application of the desktop, not a bundle
        return BundleFiles::read(bundle->second);
    }
    return std::nullopt;
}

bool LinuxLaunchServices::setDefaultApplication(const std::string& location, const std::string& scheme)
{
    if (!isScheme(scheme) || !registerBundle(location))
        return false;
    const auto bundle = BundleFiles::read(location); // registered, so it is readable and has an identifier
    if (!bundle || !bundle->identifier)
        return false;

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
    const auto updated = MimeAppsList::withDefault(std::string_view(old.constData(), std::size_t(old.size())),
        "x-scheme-handler/" + lowercased(scheme), *bundle->identifier + ".desktop");
    return FileIO::writeAtomically(path, updated, {.makeFolder = true});
}

} // namespace quarn
