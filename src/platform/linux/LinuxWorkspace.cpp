#include "platform/linux/LinuxWorkspace.h"

#include "platform/FileIO.h"
#include "platform/linux/LinuxApps.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/processes/Spawn.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

namespace quarn {
namespace {

// With the activation's tokens and no others: none are ours to hand on.
bool startDetached(
    const std::string& program, const std::vector<std::string>& arguments, const Activation& activation = {})
{
    // Fails when the program cannot be executed: the exec error comes back.
    return Spawn::detached(program, arguments, activation) == 0;
}

// A file manager started on demand by the bus may take a while to answer.
constexpr int fileManagerTimeout = 10000; // ms

} // namespace

LinuxWorkspace::LinuxWorkspace(QDBusConnection sessionBus, const LinuxApps* apps)
    : m_bus(std::move(sessionBus))
    , m_apps(apps)
{
}

bool LinuxWorkspace::openWithApp(
    const std::string& url, const std::string& appLocation, bool activates, const Activation& activation)
{
    return openAllWithApp({url}, appLocation, activates, activation);
}

bool LinuxWorkspace::openAllWithApp(
    const std::vector<std::string>& urls, const std::string& appLocation, bool activates, const Activation& activation)
{
    const auto bundle = m_apps ? m_apps->bundleAt(appLocation) : BundleFiles::read(appLocation);
    if (!bundle)
        return false;
    // A bundle made for an app of the desktop names its command itself.
    auto command = bundle->launchCommand(urls);
    if (command.empty())
        return false;
    const std::string program = command.front();
    command.erase(command.begin());
    // Without the tokens the desktop keeps it behind; with them, whether it
    // comes forward is still the desktop's to decide.
    return startDetached(program, command, activates ? activation : Activation{});
}

bool LinuxWorkspace::openWithDefaultApp(const std::string& url)
{
    return startDetached("xdg-open", {url});
}

void LinuxWorkspace::terminate()
{
    QCoreApplication::exit(0);
}

void LinuxWorkspace::revealFile(const std::string& path)
{
    const QString file = QFileInfo(FileIO::qPath(path)).absoluteFilePath();
    const QString folder = QFileInfo(file).absolutePath();
    const auto openFolder = [folder = FileIO::stdPath(folder).string()] { startDetached("xdg-open", {folder}); };
    if (!m_bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    // The watcher deletes itself and needs nothing of this object, so the
    // answer may come after the workspace has gone.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, fileManagerTimeout));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openFolder](QDBusPendingCallWatcher* w) {
        if (w->isError())
            openFolder();
        w->deleteLater();
    });
}

void LinuxWorkspace::openSystemSettings(const std::string& address)
{
    qInfo("No settings page for %s on this desktop", address.c_str());
}

} // namespace quarn
