#pragma once

// The program's self-updater: checks the update feed once a day (and on
// request), downloads and verifies an update it may install, keeps it
// staged beside the running bundle, and installs it at an idle moment (or
// on Restart Now) by replacing the bundle and relaunching. Main thread only;
// what it found is its published `state`.

#include "core/Date.h"
#include "core/Expected.h"
#include "core/UpdateFeed.h"
#include "core/UpdateVerifier.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/UrlSession.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

struct MainBundle;
class UserDefaults;
namespace Files {
class Moves;
}

// What the updater reaches outside itself beyond the platform; each one
// left empty takes the program's own.
struct UpdaterHooks {
    // Starts the relaunch script that opens `opening` once this process
    // has ended; the error's description when it can't start. The
    // launcher's launchRelaunchScript.
    std::function<std::optional<std::string>(const std::string& opening, const std::optional<std::string>& detaching)>
        relaunch{};
    // The running system's version. OperatingSystem::version.
    std::function<SystemVersion()> systemVersion{};
    // What an update's signature must show. The release's requirement.
    std::optional<UpdateVerifier::Requirement> requirement{};
    // The moves that put the new copy in place. The system's.
    Files::Moves* moves = nullptr;
};

class Updater : public QObject {
    Q_OBJECT

public:
    // What the updater is doing or found.
    struct State {
        enum class Kind {
            upToDate, // `date`: when the check found the running build as new as the feed's
            downloading, // `version`: downloading and verifying it
            ready, // `version`: staged, waiting to be installed
            needsNewerSystem, // `version`, `minimumSystemVersion`
            failed, // `message`, shown as it is
            manual, // `version`: this copy can't install it itself
            idle, // no check yet in this run
            checking,
        };

        Kind kind = Kind::idle;
        std::optional<Date> date{};
        std::string version{};
        std::string minimumSystemVersion{};
        std::string message{};

        bool operator==(const State&) const = default;

        static State upToDate(Date date) { return {Kind::upToDate, date, {}, {}, {}}; }
        static State downloading(std::string version) { return {Kind::downloading, {}, std::move(version), {}, {}}; }
        static State ready(std::string version) { return {Kind::ready, {}, std::move(version), {}, {}}; }
        static State needsNewerSystem(std::string version, std::string minimum)
        {
            return {Kind::needsNewerSystem, {}, std::move(version), std::move(minimum), {}};
        }
        static State failed(std::string message) { return {Kind::failed, {}, {}, {}, std::move(message)}; }
        static State manual(std::string version) { return {Kind::manual, {}, std::move(version), {}, {}}; }
        static State idle() { return {}; }
        static State checking() { return {Kind::checking, {}, {}, {}, {}}; }
    };

    // The updater's own failures; the rest come from the session and the verifier.
    struct UpdateError {
        enum class Kind { server, unzip };

        Kind kind = Kind::server;
        int status = 0; // server: the HTTP status, 0 for an answer that wasn't HTTP

        bool operator==(const UpdateError&) const = default;

        static UpdateError server(int status) { return {Kind::server, status}; }
        static UpdateError unzip() { return {Kind::unzip, 0}; }

        std::string description() const;
    };

    using Hooks = UpdaterHooks;

    // The program's web site, where an update that can't be installed here
    // is downloaded by hand.
    static constexpr std::string_view website = "https://www.quarn.app/";

    static constexpr Scheduler::Duration firstCheckDelay = std::chrono::seconds(60);
    static constexpr Scheduler::Duration checkInterval = std::chrono::hours(24);
    static constexpr Scheduler::Duration idleLookInterval = std::chrono::seconds(60);

    // User defaults.
    static constexpr const char* autoUpdateKey = "autoUpdate";
    static constexpr const char* lastCheckedKey = "updateLastChecked";
    static constexpr const char* updatedFromKey = "updatedFrom";
    static constexpr const char* reopenAfterUpdateKey = "reopenAfterUpdate";

    // `isIdle` tells whether now is a moment to install without disturbing
    // the user. Uses the platform's clock, scheduler, executor, user
    // defaults, log, main bundle, URL session and workspace. Registers
    // "autoUpdate" as true and reads the last check and the replaced
    // version from the user defaults.
    Updater(const Platform& platform, std::function<bool()> isIdle, Hooks hooks = {}, QObject* parent = nullptr);
    // A staged update that was never installed goes with its work folder.
    ~Updater() override;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    const State& state() const { return m_state; }
    const std::optional<Date>& lastChecked() const { return m_lastChecked; }
    const std::optional<std::string>& updatedFrom() const { return m_updatedFrom; }
    // The verified application waiting to be installed.
    const std::optional<std::filesystem::path>& staged() const { return m_staged; }

    // Starts the daily schedule: the first check 60 s from now, then 24 h
    // after each check ends, each one only while "autoUpdate" is on. Once
    // per updater; never in the debug build.
    void start();
    // Starts a check now (Check Now).
    void checkNow();
    // One check with its outcome in `state`; nothing when a check or a
    // download is running. `done` runs once it has ended, download
    // included, unless the updater is gone by then.
    void check(std::function<void()> done = {});
    // Looks for an idle moment every 60 s and installs the staged update at
    // the first, while "autoUpdate" is on. Replaces any earlier watch.
    void watchForIdle();
    // While `ready`: checks the staged application once more, puts it in
    // place of the running bundle, relaunches and quits. `reopen` is stored
    // as "reopenAfterUpdate" (true for Restart Now).
    void install(bool reopen);

    // "reopenAfterUpdate" as a flag, none when absent (the start is no
    // relaunch after an update); removed in any case.
    static std::optional<bool> takeReopenAfterUpdate(UserDefaults& defaults);
    static bool isDebugBuild(const MainBundle& bundle);
    // CFBundleVersion as a whole decimal number (an optional sign, digits,
    // fitting 64 bits); 0 for anything else.
    static std::int64_t runningBuild(const MainBundle& bundle);
    // CFBundleShortVersionString, or the empty text.
    static std::string runningVersion(const MainBundle& bundle);
    static bool autoUpdate(const UserDefaults& defaults);
    // Whether this copy may replace itself: not the debug build, and both
    // the folder holding the bundle and the bundle are writable.
    static bool canInstall(const MainBundle& bundle);

    // Checks the archive's digest, unpacks it into `folder`/"unzipped" and
    // checks the application "Quarn.app" found there against `requirement`
    // and the feed's build. Blocking; any thread. The application's path, or
    // the description of the failure.
    static Expected<std::filesystem::path, std::string> unpack(const std::filesystem::path& archive,
        const UpdateFeed& feed, const std::filesystem::path& folder, const UpdateVerifier::Requirement& requirement);

signals:
    void stateChanged();
    void lastCheckedChanged();
    void updatedFromChanged();

private:
    void setState(State state);
    void setLastChecked(std::optional<Date> date);
    void setUpdatedFrom(std::optional<std::string> version);
    void scheduledWake();
    void lookForIdle();
    void sleepUntilNextCheck();
    void finishCheck(const State& previous, UrlSession::DataResult result, std::function<void()> done);
    void actOn(const UpdateFeed& feed, const State& previous, Date now, std::function<void()> done);
    void download(const UpdateFeed& feed, std::function<void()> done);
    void downloadFailed(const UpdateFeed& feed, const std::optional<std::filesystem::path>& workFolder,
        const std::string& description, const std::function<void()>& done);
    void stage(const UpdateFeed& feed, const std::filesystem::path& workFolder, const std::filesystem::path& app);
    void finishInstall(bool reopen, const std::string& version, const std::optional<UpdateVerifier::Failure>& recheck);
    void installFailed(const std::string& version, const std::string& description);
    void discardStaged();
    std::string bundlePath() const;

    Platform m_platform;
    Logger m_log;
    std::function<bool()> m_isIdle;
    Hooks m_hooks;
    UpdateVerifier::Requirement m_requirement;

    State m_state;
    std::optional<Date> m_lastChecked;
    std::optional<std::string> m_updatedFrom;
    bool m_scheduleStarted = false;
    Scheduler::Handle m_schedule;
    Scheduler::Handle m_installWatch;
    std::optional<std::filesystem::path> m_staged;
    std::optional<std::filesystem::path> m_stagedFolder; // the staged update's work folder
    std::optional<UpdateFeed> m_stagedFeed;
    std::int64_t m_stagedBuild = 0;
    bool m_installing = false; // the staged copy is being checked once more before it goes in place
};

} // namespace quarn
