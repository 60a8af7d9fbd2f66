#include "app/Updater.h"

#include "app/Launcher.h"
#include "platform/Clock.h"
#include "platform/Executor.h"
#include "platform/FileIO.h"
#include "platform/Files.h"
#include "platform/MainBundle.h"
#include "platform/Online.h"
#include "platform/ProgramFolders.h"
#include "platform/SystemInfo.h"
#include "platform/SystemVersion.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <QPointer>

#include <charconv>

namespace fs = std::filesystem;

namespace quarn {
namespace {

constexpr const char* appName = "Quarn.app";
constexpr const char* workFolderPrefix = "Quarn-update";

std::string describe(const UrlError& error)
{
    return error.status ? Updater::UpdateError::server(*error.status).description() : error.description;
}

void removeFolder(const fs::path& folder)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

bool isWritable(const fs::path& path)
{
    return QFileInfo(FileIO::qPath(path)).isWritable();
}

} // namespace

std::string Updater::UpdateError::description() const
{
    switch (kind) {
    case Kind::server:
        return "the server answered " + std::to_string(status);
    case Kind::unzip:
        return "the download couldn’t be unzipped";
    }
    return {};
}

Updater::Updater(const Platform& platform, std::function<bool()> isIdle, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_log(platform.log, "update")
    , m_isIdle(std::move(isIdle))
    , m_hooks(std::move(hooks))
    , m_requirement(m_hooks.requirement.value_or(UpdateVerifier::requirement()))
{
    if (!m_hooks.relaunch) {
        m_hooks.relaunch
            = [launcher = Launcher(platform)](const std::string& opening, const std::optional<std::string>& detaching) {
                  return launcher.launchRelaunchScript(opening, detaching);
              };
    }
    if (!m_hooks.systemVersion)
        m_hooks.systemVersion = OperatingSystem::version;

    UserDefaults& defaults = *m_platform.defaults;
    defaults.registerDefaults({{autoUpdateKey, true}});
    if (const double seconds = defaults.floating(lastCheckedKey); seconds > 0)
        m_lastChecked = dateFromSeconds1970(seconds);
    m_updatedFrom = defaults.text(updatedFromKey);
}

Updater::~Updater()
{
    m_schedule.cancel();
    m_installWatch.cancel();
    // Nothing else would ever clear its work folder away.
    if (m_stagedFolder)
        removeFolder(*m_stagedFolder);
}

// --- Facts about the running copy ---

std::optional<bool> Updater::takeReopenAfterUpdate(UserDefaults& defaults)
{
    const auto stored = defaults.object(reopenAfterUpdateKey);
    if (!stored)
        return std::nullopt;
    defaults.remove(reopenAfterUpdateKey);
    return stored->asFlag().value_or(false);
}

bool Updater::isDebugBuild(const MainBundle& bundle)
{
    return bundle.isDebug();
}

std::int64_t Updater::runningBuild(const MainBundle& bundle)
{
    if (!bundle.build)
        return 0;
    std::string_view text = *bundle.build;
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative))
        text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    // Read with its sign, so that the lowest 64-bit number still fits.
    const std::string digits = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

std::string Updater::runningVersion(const MainBundle& bundle)
{
    return bundle.shortVersion.value_or("");
}

bool Updater::autoUpdate(const UserDefaults& defaults)
{
    return defaults.flag(autoUpdateKey);
}

bool Updater::canInstall(const MainBundle& bundle)
{
    if (isDebugBuild(bundle) || !bundle.location)
        return false;
    const fs::path location(*bundle.location);
    return isWritable(location.parent_path()) && isWritable(location);
}

std::string Updater::bundlePath() const
{
    const MainBundle* bundle = m_platform.mainBundle;
    return bundle && bundle->location ? *bundle->location : std::string();
}

// --- Published state ---

void Updater::setState(State state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    // The watch ends at its first idle moment even when nothing could go in
    // then (a check was running); back to waiting, it looks again.
    if (m_state.kind == State::Kind::ready && m_staged && !m_installWatch.isActive())
        watchForIdle();
    emit stateChanged();
}

void Updater::setLastChecked(std::optional<Date> date)
{
    if (date == m_lastChecked)
        return;
    m_lastChecked = date;
    emit lastCheckedChanged();
}

void Updater::setUpdatedFrom(std::optional<std::string> version)
{
    if (version == m_updatedFrom)
        return;
    m_updatedFrom = std::move(version);
    emit updatedFromChanged();
}

// --- Schedule and check ---

void Updater::start()
{
    if (m_scheduleStarted || isDebugBuild(*m_platform.mainBundle))
        return;
    m_scheduleStarted = true;
    m_schedule = m_platform.scheduler->after(firstCheckDelay, [self = QPointer(this)] {
        if (self)
            self->scheduledWake();
    });
}

void Updater::scheduledWake()
{
    if (!autoUpdate(*m_platform.defaults)) {
        sleepUntilNextCheck();
        return;
    }
    check([self = QPointer(this)] {
        if (self)
            self->sleepUntilNextCheck();
    });
}

void Updater::sleepUntilNextCheck()
{
    m_schedule = m_platform.scheduler->after(checkInterval, [self = QPointer(this)] {
        if (self)
            self->scheduledWake();
    });
}

void Updater::checkNow()
{
    check();
}

void Updater::check(std::function<void()> done)
{
    if (m_state.kind == State::Kind::downloading || m_state.kind == State::Kind::checking || m_installing) {
        if (done)
            done();
        return;
    }
    const State previous = m_state;
    setState(State::checking());
    m_platform.urlSession->data(UpdateFeed::feedURL().text(),
        [self = QPointer(this), previous, done = std::move(done)](UrlSession::DataResult result) mutable {
            if (self)
                self->finishCheck(previous, std::move(result), std::move(done));
        });
}

void Updater::finishCheck(const State& previous, UrlSession::DataResult result, std::function<void()> done)
{
    std::optional<UpdateFeed> feed;
    std::string error;
    if (const auto* failure = std::get_if<UrlError>(&result)) {
        error = describe(*failure);
    } else {
        auto decoded = UpdateFeed::decode(std::get<std::string>(result));
        if (decoded)
            feed = std::move(*decoded);
        else
            error = decoded.error();
    }
    if (!feed) {
        m_log.error("Update check failed: %{public}s", {error});
        setState(previous.kind == State::Kind::ready ? previous : State::failed("Couldn’t check: " + error));
        if (done)
            done();
        return;
    }

    const Date now = m_platform.clock->now();
    setLastChecked(now);
    setUpdatedFrom(std::nullopt);
    m_platform.defaults->remove(updatedFromKey);
    m_platform.defaults->set(lastCheckedKey, secondsSince1970(now));
    actOn(*feed, previous, now, std::move(done));
}

void Updater::actOn(const UpdateFeed& feed, const State& previous, Date now, std::function<void()> done)
{
    const MainBundle& bundle = *m_platform.mainBundle;
    const std::int64_t build = runningBuild(bundle);
    switch (feed.verdict(build, m_hooks.systemVersion())) {
    case UpdateFeed::Verdict::update:
        if (m_staged && m_stagedBuild == feed.build) {
            setState(previous); // the same update is already waiting
            break;
        }
        if (canInstall(bundle)) {
            download(feed, std::move(done));
            return;
        }
        m_log.notice("Quarn %{public}s is out; %{public}s isn’t writable", {feed.version, bundlePath()});
        setState(State::manual(feed.version));
        break;
    case UpdateFeed::Verdict::current:
        m_log.notice("Up to date at build %ld; the feed has %ld", {build, feed.build});
        setState(State::upToDate(now));
        break;
    case UpdateFeed::Verdict::needsNewerSystem:
        m_log.notice("Quarn %{public}s needs %{public}s %{public}s",
            {feed.version, m_platform.systemInfo ? m_platform.systemInfo->distributionName() : std::string("Linux"),
                feed.minimumSystemVersion});
        setState(State::needsNewerSystem(feed.version, feed.minimumSystemVersion));
        break;
    case UpdateFeed::Verdict::untrusted:
        m_log.error("Feed refused: %{public}s", {feed.url.text()});
        setState(State::failed("Couldn’t check: the update feed isn’t valid"));
        break;
    }
    if (done)
        done();
}

// --- Download, verification and staging ---

void Updater::download(const UpdateFeed& feed, std::function<void()> done)
{
    setState(State::downloading(feed.version));
    m_log.notice("Downloading Quarn %{public}s (build %ld)", {feed.version, feed.build});

    // In the program's cache folder where that is on the installed bundle's
    // file system, else beside the bundle: putting the new one in place is
    // a rename within one file system.
    const MainBundle* bundle = m_platform.mainBundle;
    const std::string bundleID = bundle ? bundle->identifier.value_or("") : std::string();
    auto folder = Files::makeReplacementFolder(bundlePath(), workFolderPrefix, ProgramFolders::of(bundleID).cache);
    if (!folder) {
        downloadFailed(feed, std::nullopt, folder.error(), done);
        return;
    }
    const fs::path work = *folder;
    const fs::path archive = work / "Quarn.zip";
    m_platform.urlSession->download(feed.url.text(), archive,
        [self = QPointer(this), feed, work, archive, done = std::move(done)](std::optional<UrlError> error) {
            if (!self) {
                removeFolder(work);
                return;
            }
            if (error) {
                self->downloadFailed(feed, work, describe(*error), done);
                return;
            }
            using Result = Expected<fs::path, std::string>;
            self->m_platform.executor->run<Result>(
                [archive, feed, work, requirement = self->m_requirement] {
                    return unpack(archive, feed, work, requirement);
                },
                [self, feed, work, done](Result result) {
                    if (!self) {
                        removeFolder(work);
                        return;
                    }
                    if (!result) {
                        self->downloadFailed(feed, work, result.error(), done);
                        return;
                    }
                    self->stage(feed, work, *result);
                    if (done)
                        done();
                });
        });
}

Expected<fs::path, std::string> Updater::unpack(const fs::path& archive, const UpdateFeed& feed, const fs::path& folder,
    const UpdateVerifier::Requirement& requirement)
{
    const auto online = Online::services();
    if (!online)
        return unexpected(online.error());
    // Nothing of the download is looked into before its digest matches.
    if (const auto failure = (*online)->checkHash(archive, feed.sha256))
        return unexpected(failure->description());
    const fs::path unzipped = folder / "unzipped";
    if (!(*online)->extractZip(archive, unzipped))
        return unexpected(UpdateError::unzip().description());
    const fs::path app = unzipped / appName;
    if (const auto failure = (*online)->checkApp(app, feed, requirement))
        return unexpected(failure->description());
    return app;
}

void Updater::downloadFailed(const UpdateFeed& feed, const std::optional<fs::path>& workFolder,
    const std::string& description, const std::function<void()>& done)
{
    if (workFolder)
        removeFolder(*workFolder);
    m_log.error("Update to %{public}s failed: %{public}s", {feed.version, description});
    setState(State::failed("Couldn’t update to " + feed.version + ": " + description));
    if (done)
        done();
}

void Updater::stage(const UpdateFeed& feed, const fs::path& workFolder, const fs::path& app)
{
    // A newer update takes the place of one staged before.
    if (m_stagedFolder && *m_stagedFolder != workFolder)
        removeFolder(*m_stagedFolder);
    m_staged = app;
    m_stagedFolder = workFolder;
    m_stagedFeed = feed;
    m_stagedBuild = feed.build;
    setState(State::ready(feed.version));
    m_log.notice("Quarn %{public}s is ready", {feed.version});
    watchForIdle();
}

void Updater::discardStaged()
{
    m_installWatch.cancel();
    if (m_stagedFolder)
        removeFolder(*m_stagedFolder);
    m_staged.reset();
    m_stagedFolder.reset();
    m_stagedFeed.reset();
    m_stagedBuild = 0;
}

// --- Install ---

void Updater::watchForIdle()
{
    m_installWatch.cancel();
    m_installWatch = m_platform.scheduler->after(idleLookInterval, [self = QPointer(this)] {
        if (self)
            self->lookForIdle();
    });
}

void Updater::lookForIdle()
{
    if (autoUpdate(*m_platform.defaults) && !isDebugBuild(*m_platform.mainBundle) && m_isIdle && m_isIdle()) {
        install(false);
        return;
    }
    m_installWatch = m_platform.scheduler->after(idleLookInterval, [self = QPointer(this)] {
        if (self)
            self->lookForIdle();
    });
}

void Updater::install(bool reopen)
{
    if (m_state.kind != State::Kind::ready || !m_staged || !m_stagedFeed || m_installing)
        return;
    m_installing = true;
    // The staged copy waited in a folder of the user's; it goes in place only
    // if it still is exactly what was verified.
    m_platform.executor->run<std::optional<UpdateVerifier::Failure>>(
        [app = *m_staged, feed = *m_stagedFeed, requirement = m_requirement] {
            const auto online = Online::services();
            // Loaded already to verify the download; should it fail now, the
            // copy can't be checked and goes nowhere.
            if (!online)
                return std::optional(UpdateVerifier::Failure::unreadable());
            return (*online)->checkApp(app, feed, requirement);
        },
        [self = QPointer(this), reopen, version = m_state.version](std::optional<UpdateVerifier::Failure> failure) {
            if (self)
                self->finishInstall(reopen, version, failure);
        });
}

void Updater::finishInstall(
    bool reopen, const std::string& version, const std::optional<UpdateVerifier::Failure>& recheck)
{
    m_installing = false;
    if (recheck) {
        installFailed(version, recheck->description());
        return;
    }
    const std::string installed = bundlePath();
    if (const auto failure
        = Files::replaceItem(installed, *m_staged, m_hooks.moves ? *m_hooks.moves : Files::systemMoves())) {
        std::string description = failure->description;
        if (failure->originalMovedTo) {
            // The installed copy lies in the work folder now, which must
            // therefore stay; the user needs to know where.
            m_stagedFolder.reset();
            description += "; the installed copy is left at " + failure->originalMovedTo->string();
        }
        installFailed(version, description);
        return;
    }
    // The old bundle now lies where the staged one was; it goes with the
    // work folder.
    discardStaged();
    m_log.notice("Installed Quarn %{public}s; relaunching", {version});
    m_platform.defaults->set(updatedFromKey, runningVersion(*m_platform.mainBundle));
    m_platform.defaults->set(reopenAfterUpdateKey, reopen);

    if (const auto error = m_hooks.relaunch(installed, std::nullopt)) {
        // The new copy is in place and starts the next time the program
        // does; only the relaunch is missing, so say that rather than
        // reporting a failed install.
        m_log.error("Relaunch failed: %{public}s", {*error});
        setState(State::failed("Installed " + version + "; couldn’t relaunch: " + *error));
        return;
    }
    if (m_platform.workspace)
        m_platform.workspace->terminate();
}

void Updater::installFailed(const std::string& version, const std::string& description)
{
    m_log.error("Install failed: %{public}s", {description});
    discardStaged();
    setState(State::failed("Couldn’t install " + version + ": " + description));
}

} // namespace quarn
