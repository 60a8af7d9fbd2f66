#include "app/Updater.h"

#include "platform/MainBundle.h"
#include "support/DiskFiles.h"
#include "support/FakeDefaults.h"
#include "support/FakeDesktop.h"
#include "support/FakeFiles.h"
#include "support/FakeSystem.h"
#include "support/FakeSystemInfo.h"
#include "support/FakeTime.h"
#include "support/FakeUrlSession.h"
#include "support/QtApp.h"
#include "support/RecordingLog.h"
#include "support/SigningKeys.h"
#include "support/TempDir.h"
#include "support/ThrowawayMachine.h"
#include "support/Zip.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <set>

namespace quarn {

void PrintTo(const Updater::State& state, std::ostream* out)
{
    static const char* const names[]
        = {"upToDate", "downloading", "ready", "needsNewerSystem", "failed", "manual", "idle", "checking"};
    *out << names[static_cast<int>(state.kind)] << "(" << state.version << state.minimumSystemVersion << state.message;
    if (state.date)
        *out << secondsSince1970(*state.date);
    *out << ")";
}

namespace {

using test::readFile;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = Updater::State;

const std::string& host()
{
    return UpdateFeed::host();
}

std::string feedJSON(const std::string& version, std::int64_t build, const std::string& url, const std::string& sha256,
    const std::string& minimum = "12")
{
    return "{\"version\":\"" + version + "\",\"build\":" + std::to_string(build) + ",\"url\":\"" + url
        + "\",\"sha256\":\"" + sha256 + "\",\"minimumSystemVersion\":\"" + minimum + "\"}";
}

// The platform of a test: virtual time, settings in memory, a recording
// log, a fake network and a running copy described by `bundle`.
class UpdaterFixture : public testing::Test {
protected:
    UpdaterFixture()
        : m_scheduler(&m_clock)
    {
        test::coreApplication();
        m_bundle = MainBundle{.identifier = "app.quarn.Quarn",
            .location = (m_dir.path() / "Applications/Quarn.app").string(),
            .shortVersion = "1.3",
            .build = "100"};
        m_platform.clock = &m_clock;
        m_platform.scheduler = &m_scheduler;
        m_platform.executor = &m_executor;
        m_platform.defaults = &m_defaults;
        m_platform.log = &m_log;
        m_platform.mainBundle = &m_bundle;
        m_platform.urlSession = &m_session;
        m_platform.workspace = &m_workspace;
        m_platform.systemInfo = &m_systemInfo;
    }

    std::unique_ptr<Updater> makeUpdater()
    {
        Updater::Hooks hooks;
        hooks.relaunch = [this](const std::string& opening, const std::optional<std::string>& detaching) {
            m_relaunches.emplace_back(opening, detaching);
            return m_relaunchError;
        };
        hooks.systemVersion = [this] { return m_system; };
        hooks.requirement = m_requirement;
        hooks.moves = m_moves;
        auto updater = std::make_unique<Updater>(
            m_platform, [this] { return m_idle; }, hooks);
        QObject::connect(
            updater.get(), &Updater::stateChanged, [this, raw = updater.get()] { m_states.push_back(raw->state()); });
        return updater;
    }

    void answerFeed(const std::string& json) { m_session.answers[UpdateFeed::feedURL().text()] = {std::nullopt, json}; }
    void failFeed(UrlError error) { m_session.answers[UpdateFeed::feedURL().text()] = {error, {}}; }
    bool logged(const std::string& message) const
    {
        const auto messages = m_log.messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    test::TempDir m_dir;
    test::FakeClock m_clock;
    test::FakeScheduler m_scheduler;
    test::InlineExecutor m_executor;
    test::FakeDefaults m_defaults;
    test::RecordingLog m_log;
    test::FakeUrlSession m_session;
    test::FakeWorkspace m_workspace;
    test::FakeSystemInfo m_systemInfo;
    MainBundle m_bundle;
    Platform m_platform;
    SystemVersion m_system{12, 0, 0};
    UpdateVerifier::Requirement m_requirement{"app.quarn.Quarn", "TEAM123456", std::string(64, '0')};
    Files::Moves* m_moves = nullptr; // the system's
    bool m_idle = false;
    std::optional<std::string> m_relaunchError;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_relaunches;
    std::vector<State> m_states;
};

// --- Checking ---

using UpdaterTest = UpdaterFixture;

TEST_F(UpdaterTest, ChecksAMinuteAfterStartThenADayAfterEachCheckEnds)
{
    auto updater = makeUpdater();
    answerFeed(feedJSON("1.3", 100, "https://" + host() + "/Quarn.zip", std::string(64, 'a')));
    m_session.holding = true;
    updater->start();
    updater->start();

    m_scheduler.advance(59s);
    EXPECT_TRUE(m_session.requests.empty());
    m_scheduler.advance(1s);
    ASSERT_EQ(m_session.requests, std::vector<std::string>{UpdateFeed::feedURL().text()});
    EXPECT_EQ(updater->state(), State::checking());

    // Nothing overlaps a running check, and the day starts when it ends.
    updater->checkNow();
    m_scheduler.advance(30h);
    EXPECT_EQ(m_session.requests.size(), 1u);
    m_session.answerHeld();
    const Date ended = m_clock.now();
    EXPECT_EQ(updater->state(), State::upToDate(ended));
    EXPECT_EQ(updater->lastChecked(), ended);
    m_scheduler.advance(24h - 1s);
    EXPECT_EQ(m_session.requests.size(), 1u);
    m_scheduler.advance(1s);
    EXPECT_EQ(m_session.requests.size(), 2u);
    m_session.answerHeld();
    m_scheduler.advance(24h);
    EXPECT_EQ(m_session.requests.size(), 3u);
    EXPECT_EQ(m_states.front(), State::checking());
    EXPECT_EQ(m_states[1], State::upToDate(ended));
}

TEST_F(UpdaterTest, ADailyCheckThatFellDueInSleepRunsOnWaking)
{
    // As the platform does: the wake notice reaches the scheduler.
    test::FakeSystemEvents events;
    QObject::connect(&events, &SystemEvents::didWake, [this] { m_scheduler.machineDidWake(); });
    auto updater = makeUpdater();
    answerFeed(feedJSON("1.3", 100, "https://" + host() + "/Quarn.zip", std::string(64, 'a')));
    updater->start();
    m_scheduler.advance(60s);
    ASSERT_EQ(m_session.requests.size(), 1u);

    // Used for the evening, then asleep for the night.
    m_scheduler.advance(6h);
    m_scheduler.sleep(20h);
    EXPECT_EQ(m_session.requests.size(), 1u);
    events.wake();
    EXPECT_EQ(m_session.requests.size(), 2u);
    EXPECT_EQ(updater->lastChecked(), m_clock.now());

    // A short nap changes nothing; the next check is a day after this one.
    m_scheduler.advance(1h);
    m_scheduler.sleep(1h);
    events.wake();
    EXPECT_EQ(m_session.requests.size(), 2u);
    m_scheduler.advance(22h - 1s);
    EXPECT_EQ(m_session.requests.size(), 2u);
    m_scheduler.advance(1s);
    EXPECT_EQ(m_session.requests.size(), 3u);
}

TEST_F(UpdaterTest, SkipsScheduledChecksWhileAutomaticUpdatesAreOff)
{
    auto updater = makeUpdater();
    EXPECT_TRUE(Updater::autoUpdate(m_defaults)); // registered as on
    answerFeed(feedJSON("1.3", 100, "https://" + host() + "/Quarn.zip", std::string(64, 'a')));
    m_defaults.set(Updater::autoUpdateKey, false);
    updater->start();
    m_scheduler.advance(60s);
    EXPECT_TRUE(m_session.requests.empty());
    updater->checkNow();
    EXPECT_EQ(m_session.requests.size(), 1u);
    m_defaults.set(Updater::autoUpdateKey, true);
    m_scheduler.advance(24h - 1s);
    EXPECT_EQ(m_session.requests.size(), 1u);
    m_scheduler.advance(1s);
    EXPECT_EQ(m_session.requests.size(), 2u);
}

TEST_F(UpdaterTest, DebugBuildChecksOnlyWhenAskedAndLeavesTheUpdateToTheUser)
{
    m_bundle.identifier = "app.quarn.Quarn.debug";
    fs::create_directories(*m_bundle.location);
    auto updater = makeUpdater();
    answerFeed(feedJSON("1.4", 101, "https://" + host() + "/Quarn.zip", std::string(64, 'a')));
    updater->start();
    m_scheduler.advance(48h);
    EXPECT_TRUE(m_session.requests.empty());

    updater->checkNow();
    EXPECT_EQ(updater->state(), State::manual("1.4"));
    EXPECT_EQ(m_session.requests.size(), 1u); // nothing downloaded
    EXPECT_TRUE(logged("Quarn 1.4 is out; " + *m_bundle.location + " isn’t writable"));
}

TEST_F(UpdaterTest, EndsEachCheckInTheStateOfWhatItFound)
{
    const std::string zip = "https://" + host() + "/Quarn.zip";
    const std::string digest(64, 'a');
    const std::string notJSON = "{\"version\":\"1.4\"}";
    const std::string decodeError = UpdateFeed::decode(notJSON).error();
    const struct {
        const char* what;
        std::optional<std::string> feed;
        std::optional<UrlError> error;
        State state;
        std::string logLine;
    } cases[] = {
        {"current", feedJSON("1.3", 100, zip, digest), {}, State::upToDate(m_clock.now()),
            "Up to date at build 100; the feed has 100"},
        {"older", feedJSON("1.2", 99, zip, digest, "99"), {}, State::upToDate(m_clock.now()),
            "Up to date at build 100; the feed has 99"},
        {"newer system", feedJSON("1.4", 101, zip, digest, "12.1"), {}, State::needsNewerSystem("1.4", "12.1"),
            "Quarn 1.4 needs Debian GNU/Linux 12.1"},
        {"untrusted", feedJSON("1.4", 101, "http://" + host() + "/Quarn.zip", digest), {},
            State::failed("Couldn’t check: the update feed isn’t valid"),
            "Feed refused: http://" + host() + "/Quarn.zip"},
        {"not writable", feedJSON("1.4", 101, zip, digest), {}, State::manual("1.4"),
            "Quarn 1.4 is out; " + *m_bundle.location + " isn’t writable"},
        {"404", {}, UrlError{404, "Not Found"}, State::failed("Couldn’t check: the server answered 404"),
            "Update check failed: the server answered 404"},
        {"not HTTP", {}, UrlError{0, "?"}, State::failed("Couldn’t check: the server answered 0"),
            "Update check failed: the server answered 0"},
        {"offline", {}, UrlError{std::nullopt, "Host unreachable"}, State::failed("Couldn’t check: Host unreachable"),
            "Update check failed: Host unreachable"},
        {"not a feed", notJSON, {}, State::failed("Couldn’t check: " + decodeError),
            "Update check failed: " + decodeError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        m_defaults.set(Updater::updatedFromKey, "1.2");
        m_defaults.set(Updater::lastCheckedKey, 1000.0);
        if (c.feed)
            answerFeed(*c.feed);
        else
            failFeed(*c.error);
        auto updater = makeUpdater();
        EXPECT_EQ(updater->updatedFrom(), "1.2");
        updater->checkNow();
        EXPECT_EQ(updater->state(), c.state);
        EXPECT_TRUE(logged(c.logLine)) << testing::PrintToString(m_log.messages());
        if (c.feed && *c.feed != notJSON) {
            // A successful fetch, whatever its verdict.
            EXPECT_EQ(updater->lastChecked(), m_clock.now());
            EXPECT_EQ(m_defaults.floating(Updater::lastCheckedKey), secondsSince1970(m_clock.now()));
            EXPECT_EQ(updater->updatedFrom(), std::nullopt);
            EXPECT_EQ(m_defaults.object(Updater::updatedFromKey), std::nullopt);
        } else {
            EXPECT_EQ(updater->lastChecked(), dateFromSeconds1970(1000.0));
            EXPECT_EQ(updater->updatedFrom(), "1.2");
        }
    }
}

TEST_F(UpdaterTest, ReadsItsSettingsAndTheRunningCopy)
{
    for (const double stored : {0.0, -5.0}) {
        m_defaults.set(Updater::lastCheckedKey, stored);
        EXPECT_EQ(makeUpdater()->lastChecked(), std::nullopt) << stored;
    }
    m_defaults.set(Updater::lastCheckedKey, 1767225600.5);
    EXPECT_EQ(makeUpdater()->lastChecked(), dateFromSeconds1970(1767225600.5));
    EXPECT_EQ(makeUpdater()->state(), State::idle());

    EXPECT_EQ(Updater::takeReopenAfterUpdate(m_defaults), std::nullopt);
    for (const bool reopen : {true, false}) {
        m_defaults.set(Updater::reopenAfterUpdateKey, reopen);
        EXPECT_EQ(Updater::takeReopenAfterUpdate(m_defaults), reopen);
        EXPECT_EQ(m_defaults.object(Updater::reopenAfterUpdateKey), std::nullopt);
    }

    const struct {
        std::optional<std::string> text;
        std::int64_t build;
    } builds[] = {{"120", 120}, {"+120", 120}, {"-7", -7}, {"1.2", 0}, {"", 0}, {" 1", 0}, {"+-1", 0}, {"+", 0},
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", 0},
        {std::nullopt, 0}};
    for (const auto& b : builds)
        EXPECT_EQ(Updater::runningBuild(MainBundle{.build = b.text}), b.build) << b.text.value_or("none");
    EXPECT_EQ(Updater::runningVersion(MainBundle{}), "");
    EXPECT_EQ(Updater::runningVersion(m_bundle), "1.3");

    EXPECT_FALSE(Updater::isDebugBuild(MainBundle{}));
    EXPECT_TRUE(Updater::isDebugBuild(MainBundle{.identifier = "app.quarn.Quarn.debug"}));
    for (const char* other : {"com.example.debug", "app.quarn.Quarn.debug.x", "app.quarn.quarn.debug"})
        EXPECT_FALSE(Updater::isDebugBuild(MainBundle{.identifier = other})) << other;
    EXPECT_FALSE(Updater::canInstall(m_bundle)); // not there
    fs::create_directories(*m_bundle.location);
    EXPECT_TRUE(Updater::canInstall(m_bundle));
    EXPECT_FALSE(Updater::canInstall(MainBundle{.identifier = "app.quarn.Quarn.debug", .location = m_bundle.location}));
    EXPECT_FALSE(Updater::canInstall(MainBundle{.identifier = "app.quarn.Quarn"}));

    EXPECT_EQ(Updater::UpdateError::server(500).description(), "the server answered 500");
    EXPECT_EQ(Updater::UpdateError::unzip().description(), "the download couldn’t be unzipped");
}

// --- Download, verification and install on a throwaway machine ---

class UpdaterInstallTest : public UpdaterFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(keys().maker.size(), 64u) << "is " << test::signingTool() << " built?";
        m_requirement.publicKey = keys().maker;
        m_running = makeBundle(m_machine.applications(), "1.3", "100", "old");
        m_bundle.location = fs::canonical(m_running).string();
        m_running = *m_bundle.location;
    }

    // A Quarn.app in `folder` with its version, build and a marker file.
    fs::path makeBundle(
        const fs::path& folder, const std::string& version, const std::string& build, const std::string& marker) const
    {
        const auto app = m_machine.makeApp(
            {.name = "Quarn", .identifier = "app.quarn.Quarn", .shortVersion = version, .build = build}, folder);
        std::ofstream(app / "Contents/marker") << marker;
        return app;
    }

    // A signed release of `build` zipped as the feed names it, answered by
    // the network; returns the feed.
    std::string publish(const std::string& version, const std::string& build, const char* key = "maker.pem",
        std::vector<test::ZipEntry> extra = {}, std::optional<std::string> digest = std::nullopt,
        const std::function<void(const fs::path& app)>& change = {})
    {
        const fs::path folder = m_machine.scratch() / ("release-" + version + "-" + key);
        fs::remove_all(folder);
        const auto app = makeBundle(folder, version, build, "new " + version);
        if (change)
            change(app);
        EXPECT_EQ(keys().sign(key, "app.quarn.Quarn", "TEAM123456", app), 0);
        auto entries = test::entriesOf(folder, app);
        entries.insert(entries.end(), extra.begin(), extra.end());
        const fs::path zip = folder / "release.zip";
        EXPECT_TRUE(test::writeZip(zip, entries));
        const std::string url = "https://" + host() + "/Quarn-" + version + ".zip";
        m_session.answers[url] = {std::nullopt, readFile(zip)};
        const std::string json
            = feedJSON(version, std::stoll(build), url, digest.value_or(*UpdateVerifier::sha256(zip)));
        answerFeed(json);
        return url;
    }

    std::string marker() const { return readFile(m_running / "Contents/marker"); }
    // The download's work folders: in the program's cache folder, or
    // beside the running copy where that lies on another file system.
    std::vector<fs::path> workFolders() const
    {
        std::vector<fs::path> found;
        for (const auto& [folder, prefix] : {std::pair{m_machine.cacheHome() / "quarn", "Quarn-update-"},
                 std::pair{m_machine.applications(), ".Quarn-update-"}}) {
            std::error_code missing;
            for (fs::directory_iterator it(folder, missing), end; !missing && it != end; it.increment(missing)) {
                if (it->path().filename().string().starts_with(prefix))
                    found.push_back(it->path());
            }
        }
        return found;
    }

    static const test::SigningKeys& keys() { return test::SigningKeys::shared(); }

    test::ThrowawayMachine m_machine;
    fs::path m_running;
};

TEST_F(UpdaterInstallTest, DownloadsVerifiesStagesAndInstallsAtAnIdleMoment)
{
    const std::string zip = publish("1.4", "101");
    auto updater = makeUpdater();
    m_session.holding = true;
    updater->checkNow();
    m_session.answerHeld();
    EXPECT_EQ(updater->state(), State::downloading("1.4"));
    EXPECT_EQ(m_session.requests.back(), zip);
    m_session.answerHeld();
    ASSERT_EQ(updater->state(), State::ready("1.4"));

    // Staged in the program's cache folder, on the running copy's file
    // system; the running copy is still the old one.
    ASSERT_EQ(workFolders().size(), 1u);
    EXPECT_EQ(workFolders()[0].parent_path(), m_machine.cacheHome() / "quarn");
    ASSERT_TRUE(updater->staged());
    EXPECT_EQ(*updater->staged(), workFolders()[0] / "unzipped/Quarn.app");
    EXPECT_EQ(readFile(*updater->staged() / "Contents/marker"), "new 1.4");
    EXPECT_EQ(marker(), "old");

    // Not while the user is busy, nor while automatic updates are off.
    m_scheduler.advance(120s);
    EXPECT_EQ(marker(), "old");
    m_idle = true;
    m_defaults.set(Updater::autoUpdateKey, false);
    m_scheduler.advance(60s);
    EXPECT_EQ(marker(), "old");
    m_defaults.set(Updater::autoUpdateKey, true);
    m_scheduler.advance(59s);
    EXPECT_EQ(marker(), "old");
    m_scheduler.advance(1s);

    EXPECT_EQ(marker(), "new 1.4");
    EXPECT_EQ(m_relaunches, (decltype(m_relaunches){{m_running.string(), std::nullopt}}));
    EXPECT_EQ(m_workspace.terminations, 1);
    EXPECT_EQ(m_defaults.text(Updater::updatedFromKey), "1.3");
    EXPECT_EQ(m_defaults.object(Updater::reopenAfterUpdateKey), DefaultsValue(false));
    EXPECT_TRUE(workFolders().empty());
    const auto messages = m_log.messages();
    EXPECT_EQ(messages,
        (std::vector<std::string>{
            "Downloading Quarn 1.4 (build 101)", "Quarn 1.4 is ready", "Installed Quarn 1.4; relaunching"}));
    // The watch has ended.
    m_scheduler.advance(10min);
    EXPECT_EQ(m_relaunches.size(), 1u);
}

TEST_F(UpdaterInstallTest, LooksForAnIdleMomentAgainWhenACheckEndsInReady)
{
    publish("1.4", "101");
    const std::string feed = m_session.answers[UpdateFeed::feedURL().text()].body;
    for (const bool fetchFails : {true, false}) {
        SCOPED_TRACE(fetchFails ? "a failed fetch" : "the same build again");
        m_session.holding = false;
        answerFeed(feed);
        auto updater = makeUpdater();
        updater->checkNow();
        ASSERT_EQ(updater->state(), State::ready("1.4"));

        // The idle moment comes while a check runs, when nothing can go in.
        if (fetchFails)
            failFeed(UrlError{std::nullopt, "Host unreachable"});
        m_session.holding = true;
        updater->checkNow();
        m_idle = true;
        m_scheduler.advance(60s);
        EXPECT_TRUE(m_relaunches.empty());
        m_session.answerHeld();
        ASSERT_EQ(updater->state(), State::ready("1.4"));

        m_scheduler.advance(60s);
        EXPECT_EQ(marker(), "new 1.4");
        EXPECT_EQ(m_relaunches.size(), 1u);
        m_relaunches.clear();
        m_idle = false;
        updater.reset();
        fs::remove_all(m_running);
        makeBundle(m_machine.applications(), "1.3", "100", "old");
    }
}

TEST_F(UpdaterInstallTest, RefusesABadDownloadAndLeavesTheInstalledCopyAlone)
{
    const std::string prefix = "Couldn’t update to 1.4: ";
    const fs::path escaped = m_machine.applications() / "escaped";
    const struct {
        const char* what;
        std::function<void()> publishIt;
        std::string description;
    } cases[] = {
        {"a wrong digest", [&] { publish("1.4", "101", "maker.pem", {}, std::string(64, '0')); },
            "the download doesn’t match the release"},
        {"a bad signature", [&] { publish("1.4", "101", "other.pem"); },
            "the new copy isn’t signed by Fennik (-67061)"},
        {"an executable that can't run",
            [&] {
                publish("1.4", "101", "maker.pem", {}, std::nullopt, [](const fs::path& app) {
                    fs::permissions(app / "Contents/MacOS/Quarn", fs::perms::owner_read | fs::perms::group_read);
                });
            },
            "the new copy isn’t signed by Fennik (-67010)"},
        {"a wrong build",
            [&] {
                publish("1.4", "101");
                const auto feed = UpdateFeed::decode(m_session.answers[UpdateFeed::feedURL().text()].body);
                answerFeed(feedJSON("1.4", 102, feed->url.text(), feed->sha256));
            },
            "the new copy is build 101, not the release’s"},
        {"an entry climbing out",
            [&] {
                publish("1.4", "101", "maker.pem", {{"Quarn.app/../../../escaped", test::ZipEntry::Kind::file, "x"}});
            },
            "the download couldn’t be unzipped"},
        {"no application at the top",
            [&] {
                const auto url = publish("1.4", "101");
                const fs::path other = m_machine.scratch() / "other.zip";
                test::writeZip(other, {{"Other.app/Contents/marker", test::ZipEntry::Kind::file, "x"}});
                m_session.answers[url].body = readFile(other);
                answerFeed(feedJSON("1.4", 101, url, *UpdateVerifier::sha256(other)));
            },
            "the new copy isn’t signed by Fennik (-67068)"},
        {"a server error",
            [&] {
                const auto url = publish("1.4", "101");
                m_session.answers[url] = {UrlError{500, "Internal Server Error"}, {}};
            },
            "the server answered 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        c.publishIt();
        auto updater = makeUpdater();
        updater->checkNow();
        EXPECT_EQ(updater->state(), State::failed(prefix + c.description));
        EXPECT_TRUE(logged("Update to 1.4 failed: " + c.description)) << testing::PrintToString(m_log.messages());
        EXPECT_EQ(updater->staged(), std::nullopt);
        EXPECT_EQ(marker(), "old");
        EXPECT_TRUE(workFolders().empty());
        EXPECT_FALSE(fs::exists(escaped));
        updater->install(true);
        m_scheduler.advance(10min);
        EXPECT_EQ(marker(), "old");
        EXPECT_TRUE(m_relaunches.empty());
    }
}

TEST_F(UpdaterInstallTest, ChecksTheStagedCopyAgainJustBeforeInstalling)
{
    publish("1.4", "101");
    auto updater = makeUpdater();
    updater->checkNow();
    ASSERT_EQ(updater->state(), State::ready("1.4"));
    std::ofstream(*updater->staged() / "Contents/MacOS/Quarn") << "#!/bin/sh\necho changed while it waited\n";

    updater->install(true);
    EXPECT_EQ(updater->state(), State::failed("Couldn’t install 1.4: the new copy isn’t signed by Fennik (-67055)"));
    EXPECT_TRUE(logged("Install failed: the new copy isn’t signed by Fennik (-67055)"));
    EXPECT_EQ(marker(), "old");
    EXPECT_EQ(updater->staged(), std::nullopt);
    EXPECT_TRUE(workFolders().empty());
    EXPECT_TRUE(m_relaunches.empty());
    EXPECT_EQ(m_workspace.terminations, 0);
    EXPECT_EQ(m_defaults.object(Updater::updatedFromKey), std::nullopt);
}

TEST_F(UpdaterInstallTest, RestartNowReopensAndAFailedRelaunchStillSaysItIsInstalled)
{
    publish("1.4", "101");
    auto updater = makeUpdater();
    updater->checkNow();
    ASSERT_EQ(updater->state(), State::ready("1.4"));
    m_relaunchError = "Resource temporarily unavailable";

    updater->install(true);
    EXPECT_EQ(marker(), "new 1.4");
    EXPECT_EQ(m_defaults.object(Updater::reopenAfterUpdateKey), DefaultsValue(true));
    EXPECT_EQ(m_defaults.text(Updater::updatedFromKey), "1.3");
    EXPECT_EQ(updater->state(), State::failed("Installed 1.4; couldn’t relaunch: Resource temporarily unavailable"));
    EXPECT_TRUE(logged("Relaunch failed: Resource temporarily unavailable"));
    EXPECT_EQ(updater->staged(), std::nullopt);
    EXPECT_EQ(m_relaunches.size(), 1u);
    EXPECT_EQ(m_workspace.terminations, 0);
    EXPECT_TRUE(workFolders().empty());
}

TEST_F(UpdaterInstallTest, NeverRemovesAWorkFolderHoldingTheInstalledCopy)
{
    // A file system that can't swap two items: the installed copy is moved
    // aside into the work folder, the new one takes its place.
    test::FakeMoves moves;
    m_moves = &moves;
    const struct {
        const char* what;
        std::set<std::size_t> failing; // aside, in place, back or on
        std::string error; // none: installed
        bool putBack;
    } cases[] = {
        {"installed", {}, "", false},
        {"put back", {1}, "Input/output error", true},
        {"not put back", {1, 2}, "Input/output error", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        publish("1.4", "101");
        auto updater = makeUpdater();
        updater->checkNow();
        ASSERT_EQ(updater->state(), State::ready("1.4"));
        const fs::path work = workFolders().at(0);
        const fs::path aside = work / "unzipped/Quarn.app.previous";
        moves.renames.clear();
        moves.failingRenames = c.failing;

        updater->install(true);
        updater.reset();
        if (c.error.empty()) {
            EXPECT_EQ(marker(), "new 1.4");
            EXPECT_EQ(m_relaunches.size(), 1u);
            EXPECT_TRUE(workFolders().empty());
        } else if (c.putBack) {
            EXPECT_EQ(m_states.back(), State::failed("Couldn’t install 1.4: " + c.error));
            EXPECT_EQ(marker(), "old");
            EXPECT_TRUE(workFolders().empty());
        } else {
            const std::string description = c.error + "; the installed copy is left at " + aside.string();
            EXPECT_EQ(m_states.back(), State::failed("Couldn’t install 1.4: " + description));
            EXPECT_TRUE(logged("Install failed: " + description));
            EXPECT_FALSE(fs::exists(m_running));
            EXPECT_EQ(readFile(aside / "Contents/marker"), "old");
            EXPECT_EQ(workFolders(), std::vector<fs::path>{work});
            fs::remove_all(work);
        }
        EXPECT_EQ(moves.renames.size(), 3u);
        m_relaunches.clear();
        fs::remove_all(m_running);
        makeBundle(m_machine.applications(), "1.3", "100", "old");
    }
}

TEST_F(UpdaterInstallTest, KeepsAStagedUpdateUntilANewerOneIsStaged)
{
    publish("1.4", "101");
    auto updater = makeUpdater();
    updater->checkNow();
    ASSERT_EQ(updater->state(), State::ready("1.4"));
    const auto first = workFolders();

    // A failed check and a check finding the same build keep it waiting.
    const std::string feed = m_session.answers[UpdateFeed::feedURL().text()].body;
    failFeed(UrlError{std::nullopt, "Host unreachable"});
    updater->checkNow();
    EXPECT_EQ(updater->state(), State::ready("1.4"));
    answerFeed(feed);
    const auto asked = m_session.requests.size();
    updater->checkNow();
    EXPECT_EQ(updater->state(), State::ready("1.4"));
    EXPECT_EQ(m_session.requests.size(), asked + 1); // the feed, no download

    // A newer build is downloaded; meanwhile nothing installs.
    publish("1.5", "102");
    m_session.holding = true;
    updater->checkNow();
    m_session.answerHeld();
    EXPECT_EQ(updater->state(), State::downloading("1.5"));
    updater->install(true);
    EXPECT_EQ(marker(), "old");
    m_session.answerHeld();
    ASSERT_EQ(updater->state(), State::ready("1.5"));
    ASSERT_EQ(workFolders().size(), 1u);
    EXPECT_NE(workFolders(), first);

    // Quitting without installing takes the staged copy away with it.
    updater.reset();
    EXPECT_TRUE(workFolders().empty());
    EXPECT_EQ(marker(), "old");
}

TEST_F(UpdaterInstallTest, AnswersArrivingAfterTheUpdaterWentChangeNothing)
{
    publish("1.4", "101");
    m_session.holding = true;
    auto updater = makeUpdater();
    updater->checkNow();
    updater.reset();
    m_session.answerHeld();
    EXPECT_EQ(m_session.held(), 0u);

    updater = makeUpdater();
    updater->checkNow();
    m_session.answerHeld(); // the feed; the download waits
    ASSERT_EQ(workFolders().size(), 1u);
    updater.reset();
    m_session.answerHeld();
    EXPECT_TRUE(workFolders().empty());
    EXPECT_EQ(marker(), "old");
}

} // namespace
} // namespace quarn
