#pragma once

// Machines for the General page's tests and screenshots: the model of a
// machine with three browsers (Firefox with two profiles), the program's
// icon, a fake network, mail and system names; and an updater of its own
// brought to any of its states through a fake network, the signed release
// of the ready state included.

#include "app/Updater.h"
#include "core/UpdateVerifier.h"
#include "platform/Mail.h"
#include "platform/MainBundle.h"
#include "support/FakeDefaults.h"
#include "support/FakeSystem.h"
#include "support/FakeSystemInfo.h"
#include "support/FakeTime.h"
#include "support/FakeUrlSession.h"
#include "support/RecordingLog.h"
#include "support/SigningKeys.h"
#include "support/ThrowawayMachine.h"
#include "support/Zip.h"
#include "ui/RulesPageFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarn::test {

// The e-mail program: takes a message or not, as the test says, at once or,
// while `holding`, when the test answers.
class FakeMail : public Mail {
public:
    bool takes = true;
    bool holding = false;
    std::vector<Message> composed;

    void compose(const Message& message, std::function<void(bool)> done) override
    {
        composed.push_back(message);
        if (holding)
            m_waiting.push_back(std::move(done));
        else
            done(takes);
    }

    // Answers the messages held so far.
    void answer(bool taken)
    {
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto& done : waiting)
            done(taken);
    }

private:
    std::vector<std::function<void(bool)>> m_waiting;
};

// The program's images, from this build's bundle, in a test bundle.
inline void copyProgramImages(const std::filesystem::path& bundle)
{
    std::filesystem::create_directories(bundle / "Contents");
    std::filesystem::copy(QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/Resources", bundle / "Contents/Resources",
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// The Rules page's machine with what the General page needs too.
class GeneralMachine : public RulesMachine {
public:
    GeneralMachine()
    {
        copyProgramImages(harness.quarnBundle);
        harness.mainBundle.shortVersion = "1.3";
        harness.mainBundle.build = "100";
        harness.platform.urlSession = &session;
        harness.platform.systemInfo = &systemInfo;
        harness.platform.mail = &mail;
        harness.writeInAppSupport("Firefox/profiles.ini",
            "[Profile0]\nName=Work\nPath=work\n[Profile1]\nName=Personal\nPath=personal\nDefault=1\n");
    }

    FakeUrlSession session;
    FakeSystemInfo systemInfo;
    FakeMail mail;
};

// An updater on a machine of its own, running Quarn 1.3 (100).
class UpdaterScene {
public:
    static constexpr const char* team = "TEAM123456";

    UpdaterScene()
    {
        running = machine.makeApp(
            {.name = "Quarn", .identifier = "app.quarn.Quarn", .shortVersion = "1.3", .build = "100"});
        copyProgramImages(running);
        bundle = MainBundle{.identifier = "app.quarn.Quarn",
            .location = std::filesystem::canonical(running).string(),
            .shortVersion = "1.3",
            .build = "100"};
        platform.clock = &clock;
        platform.scheduler = &scheduler;
        platform.executor = &executor;
        platform.defaults = &defaults;
        platform.log = &log;
        platform.mainBundle = &bundle;
        platform.urlSession = &session;
        platform.workspace = &workspace;
        platform.systemInfo = &systemInfo;
    }

    // The updater, made once the test has set what it reads at its start.
    Updater& make()
    {
        Updater::Hooks hooks;
        hooks.relaunch = [this](const std::string& opening, const std::optional<std::string>&) {
            relaunched.push_back(opening);
            return std::optional<std::string>();
        };
        hooks.systemVersion = [] { return SystemVersion{12, 0, 0}; };
        hooks.requirement = UpdateVerifier::Requirement{"app.quarn.Quarn", team, SigningKeys::shared().maker};
        updater = std::make_unique<Updater>(
            platform, [] { return false; }, hooks);
        return *updater;
    }

    void answerFeed(const std::string& version, std::int64_t build, const std::string& sha256 = std::string(64, 'a'),
        const std::string& minimum = "12")
    {
        session.answers[UpdateFeed::feedURL().text()] = {std::nullopt,
            "{\"version\":\"" + version + "\",\"build\":" + std::to_string(build) + ",\"url\":\"" + releaseURL(version)
                + "\",\"sha256\":\"" + sha256 + "\",\"minimumSystemVersion\":\"" + minimum + "\"}"};
    }

    // A signed Quarn `version` (`build`) on the network, named by the feed.
    void publish(const std::string& version, std::int64_t build)
    {
        const auto folder = machine.scratch() / ("release-" + version);
        const auto app = machine.makeApp(
            {.name = "Quarn", .identifier = "app.quarn.Quarn", .shortVersion = version, .build = std::to_string(build)},
            folder);
        EXPECT_EQ(SigningKeys::shared().sign("maker.pem", "app.quarn.Quarn", team, app), 0);
        const auto zip = folder / "release.zip";
        EXPECT_TRUE(writeZip(zip, entriesOf(folder, app)));
        std::ifstream in(zip, std::ios::binary);
        session.answers[releaseURL(version)] = {std::nullopt, std::string(std::istreambuf_iterator<char>(in), {})};
        const auto digest = UpdateVerifier::sha256(zip);
        answerFeed(version, build, digest ? *digest : std::string());
    }

    // Brings the updater from idle to a state of `kind` the way the network
    // would: idle stays as it is.
    void reach(Updater::State::Kind kind)
    {
        using Kind = Updater::State::Kind;
        switch (kind) {
        case Kind::idle:
            return;
        case Kind::checking:
            session.holding = true;
            updater->checkNow();
            return;
        case Kind::upToDate:
            answerFeed("1.3", 100);
            break;
        case Kind::downloading:
            answerFeed("1.4", 101);
            session.holding = true;
            updater->checkNow();
            session.answerHeld(); // the feed; the download waits
            return;
        case Kind::ready:
            publish("1.4", 101);
            break;
        case Kind::needsNewerSystem:
            answerFeed("1.4", 101, std::string(64, 'a'), "13");
            break;
        case Kind::failed:
            session.answers[UpdateFeed::feedURL().text()] = {UrlError{404, "Not Found"}, {}};
            break;
        case Kind::manual: {
            // A copy that can't replace itself, as the debug build.
            answerFeed("1.4", 101);
            const auto identifier = bundle.identifier;
            bundle.identifier = "app.quarn.Quarn.debug";
            updater->checkNow();
            bundle.identifier = identifier;
            return;
        }
        }
        updater->checkNow();
    }

    static std::string releaseURL(const std::string& version)
    {
        return "https://" + UpdateFeed::host() + "/Quarn-" + version + ".zip";
    }

    ThrowawayMachine machine;
    std::filesystem::path running;
    FakeClock clock;
    FakeScheduler scheduler{&clock};
    InlineExecutor executor;
    FakeDefaults defaults;
    RecordingLog log;
    FakeUrlSession session;
    FakeWorkspace workspace;
    FakeSystemInfo systemInfo;
    MainBundle bundle;
    Platform platform;
    std::vector<std::string> relaunched;
    std::unique_ptr<Updater> updater;
};

} // namespace quarn::test
