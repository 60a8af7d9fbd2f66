#include "platform/linux/xdg/LinuxLoginItem.h"

#include "platform/FileIO.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/links/LinkChannel.h"
#include "platform/linux/xdg/DesktopEntry.h"
#include "platform/linux/xdg/XdgPaths.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// The Exec value that starts the program at login, unescaped: the program
// is told so, and shows nothing.
std::string execLine(const std::string& executable)
{
    return DesktopEntry::quoteArgument(executable) + " " + std::string(LinkChannel::atLoginArgument);
}

// The one earlier versions wrote, which starts the program as the user's
// opening of it.
std::string olderExecLine(const std::string& executable)
{
    return DesktopEntry::quoteArgument(executable);
}

// `bundle` has an executable.
std::optional<std::string> writeEntry(const fs::path& path, const BundleInfo& bundle)
{
    // Never open to others' writes, whatever the umask: what is added
    // there runs at the user's login.
    errno = 0;
    if (!FileIO::makeFolders(path.parent_path(), false))
        return "Couldn’t create " + path.parent_path().string() + ": " + std::strerror(errno ? errno : EIO);

    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name="
        + DesktopEntry::escapeValue(bundle.displayName) + "\n" + "Exec="
        + DesktopEntry::escapeValue(execLine(*bundle.executablePath())) + "\n" + "X-GNOME-Autostart-enabled=true\n";
    QString failure;
    // The desktop's file, readable as the desktop's other entries are.
    if (!FileIO::writeAtomically(path, text, {.ownerOnly = false, .error = &failure}))
        return "Couldn’t write " + path.string() + ": " + failure.toStdString();
    return std::nullopt;
}

} // namespace

LinuxLoginItem::LinuxLoginItem(const MainBundle& bundle)
    : m_bundle(bundle)
{
}

fs::path LinuxLoginItem::entryPath(const std::string& identifier)
{
    return XdgPaths::configHome() / "autostart" / (identifier + ".desktop");
}

std::optional<std::string> LinuxLoginItem::identifier() const
{
    // The identifier names a file; one that is no plain name (it comes from
    // the bundle's Info.plist) gives no entry at all.
    const std::string identifier = m_bundle.identifier.value_or(QUARN_BUNDLE_ID);
    if (!BundleFiles::isPlainFileName(identifier + ".desktop") || identifier.empty())
        return std::nullopt;
    return identifier;
}

bool LinuxLoginItem::isEnabled() const
{
    const auto id = identifier();
    if (!id || !m_bundle.location)
        return false;
    const auto bundle = BundleFiles::read(*m_bundle.location);
    if (!bundle || !bundle->executablePath())
        return false;
    const auto keys = DesktopEntry::read(entryPath(*id));
    if (!keys)
        return false;
    const auto value = [&](const std::string& key) {
        const auto found = keys->find(key);
        return found == keys->end() ? std::string() : found->second;
    };
    if (value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false")
        return false;
    const std::string exec = value("Exec");
    if (exec == execLine(*bundle->executablePath()))
        return true;
    if (exec != olderExecLine(*bundle->executablePath()))
        return false;
    // An earlier version's entry would show the settings window at every
    // login: it is written again as this version writes it.
    writeEntry(entryPath(*id), *bundle);
    return true;
}

std::optional<std::string> LinuxLoginItem::setEnabled(bool enabled)
{
    const auto id = identifier();
    if (!id)
        return "The application has no valid bundle identifier.";
    const fs::path path = entryPath(*id);
    std::error_code error;

    if (!enabled) {
        // Whatever entry carries our name goes, also one an earlier copy of
        // the program left: the user asked for the program not to start.
        const auto status = fs::symlink_status(path, error);
        if (error || !fs::exists(status))
            return std::nullopt;
        if (fs::is_directory(status))
            return "Couldn’t remove " + path.string() + ": it is a folder.";
        if (!fs::remove(path, error) && error)
            return "Couldn’t remove " + path.string() + ": " + error.message();
        return std::nullopt;
    }

    if (!m_bundle.location)
        return "The application does not run from an application bundle.";
    const auto bundle = BundleFiles::read(*m_bundle.location);
    if (!bundle || !bundle->executablePath())
        return "The application bundle at " + *m_bundle.location + " has no executable.";
    return writeEntry(path, *bundle);
}

} // namespace quarn
