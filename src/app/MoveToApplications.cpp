/*
 * Decides at launch whether this copy should offer to move itself into an Applications folder,
 * then carries out the answer given in the move window. run() resolves the bundle and home paths,
 * classifies where the bundle sits and either returns false so the launch goes on, or shows the
 * window and keeps the rest of the launch in m_then. move() and openThatOne() copy the values they
 * need and send the blocking file work to the platform's executor. The result comes back on the
 * main thread through a QPointer-guarded callback, which either relaunches through the hook and
 * terminates this process, or records the failure in MoveState. m_then is emptied by notNow()
 * before it runs and by a relaunch that started, so the waiting launch runs at most once.
 */
#include "app/MoveToApplications.h"

#include "app/Launcher.h"
#include "app/Updater.h"
#include "core/Uuid.h"
#include "platform/Apps.h"
#include "platform/DiskImageVolumes.h"
#include "platform/Executor.h"
#include "platform/ExtendedAttributes.h"
#include "platform/FileIO.h"
#include "platform/Files.h"
#include "platform/MainBundle.h"
#include "platform/ProgramFolders.h"
#include "platform/RunningCopies.h"
#include "platform/SystemFolders.h"
#include "platform/Trash.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <system_error>
#include <variant>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// The path with symbolic links resolved, or as given when it can't be.
std::string resolved(const std::string& path)
{
    // canonicalFilePath() is empty when the path does not exist, so such a path is kept as given
    // rather than becoming an empty string.
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical.toStdString();
}

// The result of a successful move, carried from the executor back to the main thread: where the
// bundle now is, and the disk image to eject, if any.
struct Installed {
    fs::path bundle;
    std::optional<std::string> mount;
};

} // namespace

MoveState::MoveState(QObject* parent)
    : QObject(parent)
{
}

void MoveState::setKind(Kind kind)
{
    // Setting the value it already holds emits nothing, so the window redraws only on a real
    // change; the other two setters do the same.
    if (kind == m_kind)
        return;
    m_kind = std::move(kind);
    emit changed();
}

void MoveState::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    emit changed();
}

// Passing nullopt clears a shown failure, as move() does before each new attempt.
void MoveState::setError(std::optional<std::string> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    emit changed();
}

MoveToApplications::MoveToApplications(const Platform& platform, WindowMaker makeWindow, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_makeWindow(std::move(makeWindow))
    , m_hooks(std::move(hooks))
    , m_log(platform.log, "install")
{
    // The default relaunch hook owns a Launcher built from the same platform, captured by value,
    // so it does not depend on this object's members.
    if (!m_hooks.relaunch) {
        m_hooks.relaunch
            = [launcher = Launcher(platform)](const std::string& opening, const std::optional<std::string>& detaching) {
                  return launcher.launchRelaunchScript(opening, detaching);
              };
    }
    if (!m_hooks.moves)
        m_hooks.moves = &Files::systemMoves();
}

MoveToApplications::~MoveToApplications() = default;

// The checks run from cheapest to costliest; each early false means no window, no kept `then`, and
// the caller goes on with the launch itself.
bool MoveToApplications::run(std::function<void()> then)
{
    const MainBundle& bundle = *m_platform.mainBundle;
    if (Updater::isDebugBuild(bundle))
        return false;
    const UserDefaults& defaults = *m_platform.defaults;
    // Any stored text switches the offer off, whatever that text is.
    if (defaults.text(shotKey))
        return false;
    if (defaults.flag(snapshotKey))
        return false;
    // A program started outside a bundle has nothing to move.
    if (!bundle.location)
        return false;

    // Both paths are resolved before classifying, so a bundle or home folder reached through a
    // symbolic link is judged by where it really is.
    m_path = resolved(*bundle.location);
    m_home = resolved(QDir::homePath().toStdString());
    m_location = InstallLocation::of(m_path, m_home, SystemFolders::root().string(), mountPoints());
    if (m_location == InstallLocation::applications())
        return false;

    // The stored answer only counts when it equals the key made from this path and home; any other
    // stored value leaves the offer on.
    if (defaults.text(notNowAtKey) == InstallLocation::notNowKey(m_path, m_home)) {
        m_log.notice("Running from %{public}s; Not Now was picked there", {locationText()});
        return false;
    }
    m_log.notice("Running from %{public}s; asking to move", {locationText()});
    // When a copy already exists, the window opens on the offer to switch to it rather than on the
    // move.
    if (auto copy = existingCopy())
        m_state.setKind(MoveState::Kind::alreadyThere(std::move(*copy)));
    // Kept before the window is made, so a window whose close arrives at once still finds the
    // launch waiting and treats it as Not Now.
    m_then = std::move(then);
    showWindow();
    return true;
}

std::optional<std::string> MoveToApplications::existingCopy() const
{
    const MainBundle& bundle = *m_platform.mainBundle;
    if (!bundle.identifier)
        return std::nullopt;
    // Running copies are looked at first, so a running copy in Applications wins over any copy on
    // disk, whatever its build.
    if (m_platform.runningCopies) {
        const auto root = SystemFolders::root().string();
        const ProcessID self = ProcessID(QCoreApplication::applicationPid());
        std::optional<std::vector<std::string>> volumes; // read when a copy is to be placed
        for (const auto& copy : m_platform.runningCopies->withBundleIdentifier(*bundle.identifier)) {
            if (copy.pid == self || copy.bundleLocation.empty())
                continue;
            // Mount points are read at most once, and only when some other running copy with a
            // location needs to be classified.
            if (!volumes)
                volumes = mountPoints();
            // Taken whatever its build: two copies must not run side by side.
            if (InstallLocation::of(resolved(copy.bundleLocation), m_home, root, *volumes)
                == InstallLocation::applications())
                return copy.bundleLocation;
        }
    }
    const std::int64_t build = Updater::runningBuild(bundle);
    // The system's folder is tried before the user's; the first newer copy found is returned.
    for (const fs::path& folder : {SystemFolders::applications(), fs::path(m_home) / "Applications"}) {
        const std::string candidate = (folder / bundleName).string();
        if (isNewerCopy(*m_platform.apps, candidate, *bundle.identifier, build))
            return candidate;
    }
    return std::nullopt;
}

bool MoveToApplications::isNewerCopy(
    const Apps& apps, const std::string& bundle, const std::string& bundleID, std::int64_t build)
{
    const auto info = apps.bundleAt(bundle);
    if (!info || info->identifier != bundleID)
        return false;
    // Their build is wrapped in a MainBundle so that it is read the same way this program's own
    // build is.
    const std::int64_t theirs = Updater::runningBuild(MainBundle{.build = info->build});
    // The copy there stays rather than being replaced by this build.
    return InstalledCopy::keeps(false, theirs, build);
}

void MoveToApplications::notNow()
{
    m_platform.defaults->set(notNowAtKey, InstallLocation::notNowKey(m_path, m_home));
    m_log.notice("Not Now; staying at %{public}s", {locationText()});
    // m_then is emptied before close(): close() reports windowWillClose(), which would otherwise
    // call notNow() a second time and run `then` twice.
    auto then = std::move(m_then);
    m_then = nullptr;
    if (m_window)
        m_window->close();
    if (then)
        then();
}

// A close asked for while a move or a switch is under way is refused; moveFailed() and a failed
// switch end the work and allow closing again.
bool MoveToApplications::windowShouldClose() const
{
    return !m_state.working();
}

// After a successful relaunch m_then is empty, so the close that comes with quitting is not stored
// as Not Now.
void MoveToApplications::windowWillClose()
{
    if (m_then && !m_state.working())
        notNow();
}

void MoveToApplications::showWindow()
{
    // The window is made only once and reused by later calls; with no maker nothing shows, yet
    // run() still keeps `then` and waits.
    if (!m_window && m_makeWindow)
        m_window = m_makeWindow(*this);
    if (m_window)
        m_window->show();
}

void MoveToApplications::move()
{
    // Checked again at the click, because a copy may have been installed or started since run();
    // the window then switches its offer instead of moving.
    if (auto copy = existingCopy()) {
        m_state.setKind(MoveState::Kind::alreadyThere(std::move(*copy)));
        return;
    }
    m_state.setWorking(true);
    m_state.setError(std::nullopt);

    // Everything the worker needs is copied here, so the work on the executor's thread reads no
    // member of this object.
    const MainBundle& bundle = *m_platform.mainBundle;
    const fs::path source = m_path;
    const InstallLocation location = m_location;
    const auto identifier = bundle.identifier;
    const auto build = bundle.build;
    const fs::path systemApplications = SystemFolders::applications();
    const fs::path home = m_home;
    const InstallServices services{*m_platform.trash, *m_platform.extendedAttributes, *m_hooks.moves, m_platform.log};
    const DiskImageVolumes* volumes = m_platform.diskImageVolumes;
    const Apps* apps = m_platform.apps;
    using Result = std::variant<Installed, std::string>;
    // The variant holds the installed result, or the description of the failure when install()
    // failed.
    m_platform.executor->run<Result>(
        [=]() -> Result {
            auto installed = install(source, location.copiesInstead(), systemApplications, home, services);
            if (!installed)
                return installed.error();
            // The disk image is looked for only after the install has succeeded.
            return Installed{*installed, diskImageToEject(location, identifier, build, *volumes, *apps)};
        },
        [self = QPointer(this)](Result result) {
            // The controller may be destroyed before the worker ends; the QPointer is then null
            // and the result is dropped.
            if (!self)
                return;
            if (const auto* failure = std::get_if<std::string>(&result))
                self->moveFailed(*failure);
            else
                self->installed(std::get<Installed>(result).bundle, std::get<Installed>(result).mount);
        });
}

void MoveToApplications::installed(const fs::path& bundle, const std::optional<std::string>& mount)
{
    m_log.notice("Installed at %{private}s; ejecting a disk image: %{bool}d", {bundle.string(), mount.has_value()});
    // A relaunch that cannot start is shown as a failed move, even though the bundle is already
    // installed.
    if (const auto error = relaunch(bundle.string(), mount))
        moveFailed(*error);
}

void MoveToApplications::moveFailed(const std::string& description)
{
    m_log.error("Move failed: %{public}s", {description});
    // Ending the work lets the window close again and lets the user retry with the error shown.
    m_state.setWorking(false);
    m_state.setError("Couldn’t move Quarn: " + description);
}

void MoveToApplications::openThatOne(const std::string& url)
{
    // Unlike move(), this does no file work: only the disk image lookup runs on the executor, and
    // then the copy at `url` is opened.
    m_state.setWorking(true);
    const MainBundle& bundle = *m_platform.mainBundle;
    const InstallLocation location = m_location;
    const auto identifier = bundle.identifier;
    const auto build = bundle.build;
    const DiskImageVolumes* volumes = m_platform.diskImageVolumes;
    const Apps* apps = m_platform.apps;
    using Mount = std::optional<std::string>;
    m_platform.executor->run<Mount>([=] { return diskImageToEject(location, identifier, build, *volumes, *apps); },
        [self = QPointer(this), url](Mount mount) {
            if (self)
                self->switchToThatOne(url, mount);
        });
}

void MoveToApplications::switchToThatOne(const std::string& url, const std::optional<std::string>& mount)
{
    m_log.notice("Opening the copy already in Applications");
    // On success relaunch() has already asked this process to end; only a failure needs the window
    // updated.
    if (const auto error = relaunch(url, mount)) {
        m_log.error("Opening the other copy failed: %{public}s", {*error});
        m_state.setWorking(false);
        m_state.setError("Couldn’t open it: " + *error);
    }
}

std::optional<std::string> MoveToApplications::relaunch(const std::string& url, const std::optional<std::string>& mount)
{
    // A hook failure returns before m_then is touched, so the launch is still waiting and the
    // window can try again.
    if (auto error = m_hooks.relaunch(url, mount))
        return error;
    // The launch goes on in the new copy, never here.
    m_then = nullptr;
    m_platform.workspace->terminate();
    return std::nullopt;
}

fs::path MoveToApplications::installFolder(const fs::path& systemApplications, const fs::path& home)
{
    const QFileInfo system(FileIO::qPath(systemApplications));
    // For example, an unwritable system folder gives home/Applications, which need not exist yet;
    // install() makes it.
    return system.isDir() && system.isWritable() ? systemApplications : home / "Applications";
}

Expected<fs::path, std::string> MoveToApplications::install(const fs::path& source, bool copy,
    const fs::path& systemApplications, const fs::path& home, const InstallServices& services)
{
    const fs::path folder = installFolder(systemApplications, home);
    // Only the user's folder is made and checked; the system's was already found to be a writable
    // folder.
    if (folder != systemApplications) {
        // The desktop entry and the autostart entry run the program from
        // here: no other user may put a copy of their own in its place,
        // whatever the umask.
        std::error_code error;
        if (!FileIO::makeFolders(folder, false, &error))
            return unexpected(error.message());
        constexpr auto othersWrite = fs::perms::group_write | fs::perms::others_write;
        // This only writes to the log: the install goes on in such a folder.
        if ((fs::status(folder, error).permissions() & othersWrite) != fs::perms::none) {
            Logger(services.log, "install")
                .error("Installing in %{public}s, which other users may write to: they could put a program of "
                       "their own in the place of the one the desktop starts",
                    {ProgramFolders::shown(folder, home)});
        }
    }
    const fs::path destination = folder / bundleName;
    // In the same folder, so that putting it in place is a rename.
    const fs::path temporary = folder / (".Quarn-" + Uuid::random() + ".app");

    if (auto failure = copy ? Files::copyItem(source, temporary) : Files::moveItem(source, temporary, services.moves))
        return unexpected(std::move(*failure));

    std::optional<std::string> failure;
    std::error_code error;
    // symlink_status() makes a symbolic link at the destination, even a dangling one, count as an
    // item to put in the Trash rather than being followed.
    if (fs::symlink_status(destination, error).type() != fs::file_type::not_found)
        failure = services.trash.moveToTrash(destination);
    if (!failure) {
        // rename() returns 0 on success, otherwise an error code that system_category() turns into
        // the text reported.
        if (const int renamed = services.moves.rename(temporary, destination); renamed != 0)
            failure = std::system_category().message(renamed);
    }
    if (failure) {
        // Whatever the undo meets, the failure reported is the one above;
        // an older copy already in the Trash stays there.
        if (copy)
            Files::removeItem(temporary);
        else
            Files::moveItem(temporary, source, services.moves);
        return unexpected(std::move(*failure));
    }

    // The mark is taken off the whole installed tree only once it is in place under its final
    // name.
    services.attributes.removeRecursively(destination, std::string(quarantineAttribute));
    return destination;
}

std::optional<std::string> MoveToApplications::diskImageToEject(const InstallLocation& location,
    const std::optional<std::string>& bundleID, const std::optional<std::string>& build,
    const DiskImageVolumes& volumes, const Apps& apps)
{
    // A copy that is moved rather than copied leaves no volume behind to eject.
    if (!location.copiesInstead())
        return std::nullopt;
    // Only a disk image is ejected: a copy run from the user's own drive (a
    // stick, another partition) is copied off it, and the drive stays.
    std::vector<std::string> images;
    // Only mount points of volumes marked as disk images are kept; all others are never
    // candidates.
    for (auto& volume : volumes.volumes()) {
        if (volume.diskImage)
            images.push_back(std::move(volume.mountPoint));
    }
    // For a translocated copy location.mountPath is not used; each mounted image is probed for a
    // "Quarn.app" with the same identifier and build, and the first match is returned.
    if (location.kind == InstallLocation::Kind::translocated) {
        for (const auto& mount : images) {
            if (volumeHoldsThisCopy(mount, bundleID, build, apps))
                return mount;
        }
        return std::nullopt;
    }
    // For example, a copy on a stick mounted at some mount path is absent from `images`, so none
    // is returned and the stick stays.
    if (std::find(images.begin(), images.end(), location.mountPath) != images.end())
        return location.mountPath;
    return std::nullopt;
}

bool MoveToApplications::volumeHoldsThisCopy(const std::string& mount, const std::optional<std::string>& bundleID,
    const std::optional<std::string>& build, const Apps& apps)
{
    const auto info = apps.bundleAt((fs::path(mount) / bundleName).string());
    // The identifier and build are compared as optionals, so absent matches only absent.
    return info && info->identifier == bundleID && info->build == build;
}

std::vector<std::string> MoveToApplications::mountPoints() const
{
    // Without the disk-image service there are no mount points, so no location is classified as a
    // volume.
    if (!m_platform.diskImageVolumes)
        return {};
    return DiskImages::mountPoints(m_platform.diskImageVolumes->volumes());
}

std::string MoveToApplications::locationText() const
{
    // Only used for log lines; a volume's text also carries its mount path.
    switch (m_location.kind) {
    case InstallLocation::Kind::volume:
        return "volume(\"" + m_location.mountPath + "\")";
    case InstallLocation::Kind::applications:
        return "applications";
    case InstallLocation::Kind::translocated:
        return "translocated";
    case InstallLocation::Kind::elsewhere:
        return "elsewhere";
    }
    // Reached only for a kind value outside the enum's cases.
    return "elsewhere";
}

} // namespace quarn
