#include "platform/linux/links/LinkSocketServer.h"

#include "platform/linux/LinuxApps.h"
#include "platform/linux/files/LinuxFileEvents.h"

#include "support/DescriptorsUsedUp.h"
#include "support/DiskFiles.h"
#include "support/FakeFileEvents.h"
#include "support/FakeTime.h"
#include "support/HangBound.h"
#include "support/HeldExecutor.h"
#include "support/QtApp.h"
#include "support/RecordingLog.h"
#include "support/StrangerSocket.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;

using test::ThrowawayMachine;

struct Received {
    std::string text;
    ProcessID sender = 0;
    std::optional<std::string> source{};

    bool operator==(const Received&) const = default;
};

void PrintTo(const Received& received, std::ostream* out)
{
    *out << '"' << received.text << "\" from " << received.sender;
    if (received.source)
        *out << " (" << *received.source << ")";
}

// A client made with plain calls: it connects and sends at once, without
// any event loop, and reads what has come without waiting.
class RawClient {
public:
    explicit RawClient(const fs::path& socketFile)
        : m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketFile.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void send(const std::string& bytes)
    {
        EXPECT_EQ(::send(m_fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    std::string received() const
    {
        char buffer[256];
        const ssize_t count = recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        return count > 0 ? std::string(buffer, std::size_t(count)) : std::string();
    }
    // The other end has closed, and nothing is left to read.
    bool isClosed() const
    {
        char byte = 0;
        return recv(m_fd, &byte, 1, MSG_DONTWAIT) == 0;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
};

struct LauncherRun {
    int exitCode = -1;
    std::string errors;
};

std::vector<std::string> linesOf(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LinkSocketServerTest : public ::testing::Test {
protected:
    LinkSocketServerTest()
    {
        test::coreApplication();
        auto made = LinkChannel::folder(QUARN_BUNDLE_ID);
        folder = std::get<fs::path>(made);
        auto claimed = LinkChannel::claim(folder);
        server = std::make_unique<LinkSocketServer>(std::move(std::get<LinkChannel::Claim>(claimed)), &log);
    }

    void install()
    {
        server->install({
            .identify =
                [this](ProcessID sender) {
                    identified.push_back(sender);
                    return sourceOf(sender);
                },
            .getURL =
                [this](const IncomingLinks::Link& link, IncomingLinks::Fate fate) {
                    received.push_back({link.text, link.sender, link.source});
                    activations.push_back(link.activation);
                    fates.push_back(std::move(fate));
                },
            .dropped =
                [this](const IncomingLinks::Link& link, IncomingLinks::Dropped why) {
                    dropped.push_back({{link.text, link.sender, link.source}, why});
                },
            .reopen = [this] { ++reopens; },
            .canOpen = {},
        });
    }

    // Runs the bundle's launcher as the desktop would, this test being the
    // app that sends the links, and serves it until it exits.
    LauncherRun runLauncher(
        const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess launcher;
        launcher.setProcessEnvironment(environment);
        launcher.start(QStringLiteral(QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn"), arguments);
        EXPECT_TRUE(test::processEventsUntil([&] { return launcher.state() == QProcess::NotRunning; }));
        if (launcher.state() != QProcess::NotRunning) {
            launcher.kill();
            launcher.waitForFinished();
            return {};
        }
        return {launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1,
            launcher.readAllStandardError().toStdString()};
    }

    // Whether `launcher` has ended, or ends within hangBound. QProcess's
    // own wait says no for a process whose end it has already seen, which
    // the event loop may have shown it at any moment before.
    static bool ends(QProcess& launcher)
    {
        return launcher.state() == QProcess::NotRunning || launcher.waitForFinished(test::hangBoundMs);
    }

    // Sends raw bytes from this process and waits for the answer (or for
    // the server to close the connection).
    std::string exchange(QLocalSocket& socket, const QByteArray& bytes, bool serve = true)
    {
        socket.write(bytes);
        socket.flush();
        if (!serve)
            return {};
        test::processEventsUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; });
        return socket.readAll().toStdString();
    }

    ThrowawayMachine machine;
    test::RecordingLog log;
    fs::path folder;
    std::unique_ptr<LinkSocketServer> server;
    std::function<std::optional<std::string>(ProcessID)> sourceOf = [](ProcessID) { return std::nullopt; };
    std::vector<ProcessID> identified;
    std::vector<Received> received;
    std::vector<std::pair<Received, IncomingLinks::Dropped>> dropped;
    std::vector<IncomingLinks::Fate> fates;
    std::vector<SharedActivation> activations;
    int reopens = 0;
};

TEST_F(LinkSocketServerTest, LinksFromALauncherArriveInOrderWithItsParentAsSender)
{
    sourceOf = [](ProcessID pid) { return std::optional<std::string>("app-of-" + std::to_string(pid)); };
    EXPECT_EQ(server->addOwnLinks({"https://own.example/", "https://own host/", " https://own.example/ü"}, 4242),
        (std::vector<LinkMessages::Refused>{{1, LinkMessages::Refused::Why::notALink}}));
    install();
    const std::string own = "app-of-4242";
    EXPECT_EQ(received,
        (std::vector<Received>{{"https://own.example/", 4242, own}, {"https://own.example/%C3%BC", 4242, own}}));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].first, (Received{"https://own host/", 4242, own}));
    EXPECT_EQ(dropped[0].second, IncomingLinks::Dropped::notALink);
    received.clear();
    dropped.clear();

    const auto run = runLauncher({"https://a.example/", "https://b.example/?q=1", "https://bücher.example/a b"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 3; }));
    const ProcessID self = ProcessID(getpid());
    const std::string app = "app-of-" + std::to_string(self);
    EXPECT_EQ(received,
        (std::vector<Received>{{"https://a.example/", self, app}, {"https://b.example/?q=1", self, app},
            {"https://xn--bcher-kva.example/a%20b", self, app}}));
    EXPECT_EQ(identified, (std::vector<ProcessID>{4242, self})); // once a request
    EXPECT_EQ(reopens, 0);

    EXPECT_EQ(runLauncher({}).exitCode, 0);
    EXPECT_TRUE(test::processEventsUntil([&] { return reopens == 1; }));
    EXPECT_EQ(received.size(), 3u);
    EXPECT_EQ(identified.size(), 2u); // a reopen has no links to tell the app of
}

TEST_F(LinkSocketServerTest, EachRequestsLinksShareTheActivationItsLauncherWasStartedWith)
{
    machine.setEnv("XDG_ACTIVATION_TOKEN", std::nullopt);
    machine.setEnv("DESKTOP_STARTUP_ID", std::nullopt);
    server->addOwnLinks({"https://own.example/1", "https://own.example/2"}, 4242, {"own", std::nullopt});
    install();
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("kwin-a"));
    environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("host-a_TIME1"));
    EXPECT_EQ(runLauncher({"https://a.example/1", "https://a.example/2"}, environment).exitCode, 0);
    EXPECT_EQ(runLauncher({"https://b.example/"}).exitCode, 0);
    ASSERT_TRUE(test::processEventsUntil([&] { return received.size() == 5; }));

    // Links of one request share it: the first start takes it.
    EXPECT_EQ(activations[0], activations[1]);
    EXPECT_EQ(activations[2], activations[3]);
    EXPECT_NE(activations[0], activations[2]);
    EXPECT_EQ(activations[1].take(), (Activation{"own", std::nullopt}));
    EXPECT_EQ(activations[0].take(), Activation{});
    EXPECT_EQ(activations[3].take(), (Activation{"kwin-a", "host-a_TIME1"}));
    EXPECT_EQ(activations[2].take(), Activation{});
    EXPECT_EQ(activations[4].take(), Activation{});
}

TEST_F(LinkSocketServerTest, TextsThatAreNoLinksAreNamedInTheAnswerAndTheOthersTaken)
{
    install();
    const auto run
        = runLauncher({"https://a.example/", "not a link", "https://bad host.example/", "https://b.example/"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors,
        "Quarn: not a link a browser can open, so not opened: “not a link”\n"
        "Quarn: not a link a browser can open, so not opened: “https://bad host.example/”\n");
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 2; }));
    const ProcessID self = ProcessID(getpid());
    EXPECT_EQ(received, (std::vector<Received>{{"https://a.example/", self}, {"https://b.example/", self}}));
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].first, (Received{"not a link", self}));
    EXPECT_EQ(dropped[1].first, (Received{"https://bad host.example/", self}));
    EXPECT_EQ(dropped[1].second, IncomingLinks::Dropped::notALink);

    // A link whose encoded form no browser can be started with: 44,000 "ü"
    // are 88 KB as written and 264 KB percent-encoded.
    std::string longLink = "https://long.example/";
    for (int i = 0; i < 44000; ++i)
        longLink += "ü";
    dropped.clear();
    const auto tooLong = runLauncher({QString::fromStdString(longLink)});
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_TRUE(tooLong.errors.starts_with(
        "Quarn: a link too long for a browser (over 128 KiB), so not opened: “https://long.example/ü"))
        << tooLong.errors.substr(0, 200);
    EXPECT_TRUE(test::processEventsUntil([&] { return dropped.size() == 1; }));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].second, IncomingLinks::Dropped::tooLong);
    EXPECT_EQ(received.size(), 2u);

    // The answer names them by their place in the request; "http:" has no
    // host for a browser to open.
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(LinkChannel::socketPath(folder).string()));
    ASSERT_TRUE(socket.waitForConnected(test::hangBoundMs));
    EXPECT_EQ(exchange(socket, "quarn 1\nurl 1\nxreopen\nurl 5\nhttp:url 0\nend\n"), "refused 1 3 4\n");
}

TEST_F(LinkSocketServerTest, WhereNoLinkCanOpenItsSenderHearsSoAndTheLinksAreHandedOnAllTheSame)
{
    int asked = 0;
    bool canOpen = false;
    server->install({
        .identify = {},
        .getURL =
            [&](const IncomingLinks::Link& link, IncomingLinks::Fate) {
                received.push_back({link.text, link.sender});
            },
        .dropped = {},
        .reopen = {},
        .canOpen =
            [&] {
                ++asked;
                return canOpen;
            },
    });
    const auto run = runLauncher({"https://a.example/", "not a link", "https://b.example/"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors,
        "Quarn: no browser is installed to open it in, so not opened: “https://a.example/”\n"
        "Quarn: not a link a browser can open, so not opened: “not a link”\n"
        "Quarn: no browser is installed to open it in, so not opened: “https://b.example/”\n");
    EXPECT_EQ(asked, 1); // once a request
    // The program journals them, and says why where the user looks.
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 2; }));

    // Nothing in the way: as ever. A reopen asks nothing.
    canOpen = true;
    EXPECT_EQ(runLauncher({"https://c.example/"}).exitCode, 0);
    EXPECT_EQ(runLauncher({}).exitCode, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 3; }));
}

// A first start with no browser: nothing kept of the apps, whose first
// reading is under way as the first launchers come.
TEST_F(LinkSocketServerTest, ItIsToldWhetherLinksCanOpenOnlyOnceTheAppsHaveBeenRead)
{
    machine.installDesktopEntry(
        "org.example.Notes.desktop", "[Desktop Entry]\nType=Application\nName=Notes\nExec=/bin/true %u\n");
    test::FakeFileEvents events;
    test::FakeScheduler scheduler;
    test::HeldExecutor reader;
    LinuxApps apps(&events, QUARN_BUNDLE_ID, &scheduler, &reader);
    server->setApps(&apps);
    std::vector<bool> told;
    server->install({
        .identify =
            [&](ProcessID sender) {
                identified.push_back(sender);
                return std::nullopt;
            },
        .getURL =
            [&](const IncomingLinks::Link& link, IncomingLinks::Fate) {
                received.push_back({link.text, link.sender});
            },
        .dropped = {},
        .reopen = {},
        // As the program tells: links are taken while the apps are not known.
        .canOpen =
            [&] {
                told.push_back(apps.hasIndex());
                return !apps.hasIndex() || !apps.appsForScheme("https").empty();
            },
    });
    const auto start = [](const QStringList& arguments) {
        auto launcher = std::make_unique<QProcess>();
        launcher->start(QStringLiteral(QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn"), arguments);
        return launcher;
    };
    // Both are read whole and wait for the reading; their links go in the
    // order they came.
    std::vector<std::unique_ptr<QProcess>> launchers;
    launchers.push_back(start({"https://a.example/"}));
    ASSERT_TRUE(test::processEventsUntil([&] { return identified.size() == 1; }));
    launchers.push_back(start({"https://b.example/", "not a link"}));
    ASSERT_TRUE(test::processEventsUntil([&] { return identified.size() == 2; }));
    EXPECT_TRUE(told.empty());
    reader.runHeld();
    ASSERT_TRUE(test::processEventsUntil([&] {
        return std::all_of(launchers.begin(), launchers.end(),
            [](const auto& launcher) { return launcher->state() == QProcess::NotRunning; });
    }));
    EXPECT_EQ(told, (std::vector<bool>{true, true}));
    for (const auto& launcher : launchers)
        EXPECT_EQ(launcher->exitCode(), 1);
    EXPECT_EQ(launchers[1]->readAllStandardError().toStdString(),
        "Quarn: no browser is installed to open it in, so not opened: “https://b.example/”\n"
        "Quarn: not a link a browser can open, so not opened: “not a link”\n");
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received,
        (std::vector<Received>{
            {"https://a.example/", ProcessID(getpid())}, {"https://b.example/", ProcessID(getpid())}}));

    // Known now: told at once.
    reader.runHeld();
    EXPECT_EQ(runLauncher({"https://c.example/"}).exitCode, 1);
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(LinkSocketServerTest, ATokenHoldingANulIsNoToken)
{
    install();
    RawClient client(LinkChannel::socketPath(folder));
    client.send(std::string("quarn 2\ntoken 3\na\0cstartup-id 2\nidurl 18\nhttps://a.example/end\n", 63));
    EXPECT_TRUE(test::processEventsUntil([&] { return !received.empty(); }));
    EXPECT_EQ(client.received(), "ok\n");
    EXPECT_EQ(activations.at(0).take(), (Activation{std::nullopt, "id"}));
}

TEST_F(LinkSocketServerTest, ARunningInstanceWhoseSocketIsRemovedListensAgain)
{
    LinuxFileEvents events;
    server->setFileEvents(&events);
    install();
    const fs::path socketFile = LinkChannel::socketPath(folder);
    const auto listening
        = [&] { return test::processEventsUntil([&] { return fs::exists(fs::symlink_status(socketFile)); }); };

    // As a cleaner of the runtime folder removes a file untouched for hours.
    ASSERT_TRUE(fs::remove(socketFile));
    ASSERT_TRUE(listening());
    EXPECT_NE(test::modeOf(socketFile) & fs::perms::sticky_bit, fs::perms::none);
    const auto run = runLauncher({"https://after.example/"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 1; }));

    // The lock too: no second instance can take it meanwhile.
    ASSERT_TRUE(fs::remove(LinkChannel::lockPath(folder)));
    EXPECT_TRUE(test::processEventsUntil([&] { return fs::exists(LinkChannel::lockPath(folder)); }));
    EXPECT_TRUE(std::holds_alternative<LinkChannel::AnotherInstance>(LinkChannel::claim(folder)));

    // The whole folder.
    fs::remove_all(folder);
    ASSERT_TRUE(listening());
    EXPECT_TRUE(std::holds_alternative<LinkChannel::AnotherInstance>(LinkChannel::claim(folder)));
    EXPECT_EQ(runLauncher({"https://again.example/"}).exitCode, 0);
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 2; }));
    const ProcessID self = ProcessID(getpid());
    EXPECT_EQ(received, (std::vector<Received>{{"https://after.example/", self}, {"https://again.example/", self}}));

    // Quitting removes the socket for good.
    server->finish(std::chrono::steady_clock::now());
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketFile)));
}

TEST_F(LinkSocketServerTest, ALauncherHandsLinksOnlyToTheInstanceNotToAProcessInItsPlace)
{
    LinuxFileEvents events;
    server->setFileEvents(&events);
    install();
    // Another process of the user renames its own listening socket onto
    // the socket's name. The instance sees that only when this test serves
    // it, after the launcher has met the stranger.
    test::StrangerSocket stranger(LinkChannel::socketPath(folder));
    ASSERT_TRUE(stranger.isListening());
    QProcess launcher;
    launcher.start(QStringLiteral(QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn"), {"https://mine.example/"});
    ASSERT_TRUE(stranger.waitForConnection());
    EXPECT_TRUE(test::processEventsUntil([&] { return launcher.state() == QProcess::NotRunning; }));
    test::stopProcess(launcher);
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    EXPECT_EQ(received, (std::vector<Received>{{"https://mine.example/", ProcessID(getpid())}}));
    EXPECT_EQ(stranger.received(), "");
}

TEST_F(LinkSocketServerTest, TheSendersAppIsAskedBeforeItsLauncherIsAnswered)
{
    // A sender often ends as soon as its launcher does: after that, there
    // is no app to ask about.
    QProcess launcher;
    bool launcherWaited = false;
    sourceOf = [&](ProcessID) {
        launcherWaited = launcher.state() == QProcess::Running && !launcher.waitForFinished(100);
        return std::optional<std::string>("com.example.sender");
    };
    install();
    QStringList links;
    for (int i = 0; i < 6; ++i)
        links << QStringLiteral("https://example.com/%1").arg(i);
    launcher.start(QStringLiteral(QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn"), links);
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 6; }));
    EXPECT_TRUE(launcherWaited);
    EXPECT_TRUE(ends(launcher));
    test::stopProcess(launcher);
    EXPECT_EQ(launcher.exitCode(), 0);
    EXPECT_EQ(identified.size(), 1u);
    for (const auto& link : received)
        EXPECT_EQ(link.source, "com.example.sender") << link.text;
}

TEST_F(LinkSocketServerTest, APeerOfAnotherUserIsRefused)
{
    server->setPeerUID(geteuid() + 1);
    install();
    const auto run = runLauncher({"https://a.example/"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("without an answer"), std::string::npos) << run.errors;
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(log.lines().at(0).message, "Refused a connection from user " + std::to_string(getuid()));
}

TEST_F(LinkSocketServerTest, TheSenderIsTheConnectingProcesssParentNeverTheMessage)
{
    std::vector<ProcessID> asked;
    server->setSenderLookup([&](ProcessID pid) {
        asked.push_back(pid);
        return pid == ProcessID(getpid()) ? std::optional<ProcessID>(77) : std::nullopt;
    });
    install();
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(LinkChannel::socketPath(folder).string()));
    ASSERT_TRUE(socket.waitForConnected(test::hangBoundMs));
    EXPECT_EQ(exchange(socket, "quarn 1\nurl 6\nx://12end\n"), "ok\n");
    EXPECT_EQ(asked, std::vector<ProcessID>{ProcessID(getpid())});
    EXPECT_TRUE(test::processEventsUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<Received>{{"x://12", 77}}));

    // A sender whose parent cannot be read is not known: 0.
    received.clear();
    const auto run = runLauncher({"https://a.example/"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(test::processEventsUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<Received>{{"https://a.example/", 0}}));
}

TEST_F(LinkSocketServerTest, RequestsWaitForTheHandlerAndBadOnesAreAnsweredWithAnError)
{
    QLocalSocket early;
    early.connectToServer(QString::fromStdString(LinkChannel::socketPath(folder).string()));
    ASSERT_TRUE(early.waitForConnected(test::hangBoundMs));
    exchange(early, "quarn 1\nreopen\nend\n", false);
    QCoreApplication::processEvents();
    EXPECT_EQ(reopens, 0);

    install();
    test::processEventsUntil([&] { return early.state() == QLocalSocket::UnconnectedState; });
    EXPECT_EQ(early.readAll().toStdString(), "ok\n");
    EXPECT_TRUE(test::processEventsUntil([&] { return reopens == 1; }));

    QLocalSocket wrong;
    wrong.connectToServer(QString::fromStdString(LinkChannel::socketPath(folder).string()));
    ASSERT_TRUE(wrong.waitForConnected(test::hangBoundMs));
    EXPECT_EQ(exchange(wrong, "quarn 3\nurl 1\nxend\n"), "error unsupported version\n");
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(reopens, 1);
}

TEST_F(LinkSocketServerTest, ALauncherIsAnsweredBeforeItsLinksAreHandledAndTheyAllFollowInOrder)
{
    // However long the links take, the launcher's wait does not grow with
    // their number: it has its answer while the first one is still handled.
    QStringList arguments;
    std::vector<Received> expected;
    for (int i = 0; i < 300; ++i) {
        arguments << QStringLiteral("https://example.com/%1").arg(i);
        expected.push_back({arguments.back().toStdString(), ProcessID(getpid())});
    }
    QProcess launcher;
    bool answeredFirst = false;
    server->install({
        .identify = {},
        .getURL =
            [&](const IncomingLinks::Link& link, IncomingLinks::Fate) {
                if (received.empty())
                    answeredFirst = ends(launcher);
                received.push_back({link.text, link.sender});
            },
        .dropped = {},
        .reopen = {},
        .canOpen = {},
    });
    launcher.start(QStringLiteral(QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn"), arguments);
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == expected.size(); }));
    EXPECT_TRUE(answeredFirst);
    test::stopProcess(launcher);
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    EXPECT_EQ(received, expected);
}

TEST_F(LinkSocketServerTest, RequestsAreAnsweredWhileEarlierLinksWaitAndLinksKeepTheirOrder)
{
    const fs::path socketFile = LinkChannel::socketPath(folder);
    RawClient first(socketFile);
    first.send("quarn 1\nurl 2\na:url 2\nb:end\n");
    RawClient second(socketFile);
    second.send("quarn 1\nreopen\nurl 2\nc:end\n");
    std::vector<std::string> answersAtFirstLink;
    server->install({
        .identify = {},
        .getURL =
            [&](const IncomingLinks::Link& link, IncomingLinks::Fate) {
                if (received.empty())
                    answersAtFirstLink = {first.received(), second.received()};
                received.push_back({link.text, link.sender});
            },
        .dropped = {},
        .reopen =
            [&] {
                received.push_back({"reopen", 0});
            },
        .canOpen = {},
    });
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(answersAtFirstLink, (std::vector<std::string>{"ok\n", "ok\n"}));
    const ProcessID sender = ProcessID(getppid());
    EXPECT_EQ(received, (std::vector<Received>{{"a:", sender}, {"b:", sender}, {"reopen", 0}, {"c:", sender}}));
}

// So that the links of one request that go to one browser can start it together.
TEST_F(LinkSocketServerTest, ARequestsLinksAreHandedOnInOneTurnOfTheEventLoop)
{
    std::vector<std::string> texts;
    std::optional<std::size_t> byTheNextTurn;
    server->install({
        .identify = {},
        .getURL =
            [&](const IncomingLinks::Link& link, IncomingLinks::Fate) {
                if (texts.empty())
                    QTimer::singleShot(0, [&] { byTheNextTurn = texts.size(); });
                texts.push_back(link.text);
            },
        .dropped = {},
        .reopen = {},
        .canOpen = {},
    });
    QStringList links;
    for (int i = 1; i <= 5; ++i)
        links << QStringLiteral("https://example.com/%1").arg(i);
    EXPECT_EQ(runLauncher(links).exitCode, 0);
    ASSERT_TRUE(test::processEventsUntil([&] { return byTheNextTurn.has_value(); }));
    EXPECT_EQ(*byTheNextTurn, 5u);
}

TEST_F(LinkSocketServerTest, AHugeRequestHoldsUpNoOtherAndOneTooLargeIsRefused)
{
    // Requests take turns: a later one does not wait for all of an earlier one.
    const fs::path socketFile = LinkChannel::socketPath(folder);
    std::string huge = "quarn 1\n";
    for (std::size_t i = 0; i < LinkMessages::maxItems; ++i)
        huge += "url 4\nh:" + std::to_string(i % 100 / 10) + std::to_string(i % 10);
    huge += "end\n";
    RawClient first(socketFile);
    first.send(huge);
    RawClient second(socketFile);
    second.send("quarn 1\nurl 7\nlater:1end\n");
    install();
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == LinkMessages::maxItems + 1; }));
    const auto later = std::find(received.begin(), received.end(), Received{"later:1", ProcessID(getppid())});
    ASSERT_NE(later, received.end());
    EXPECT_EQ(later - received.begin(), std::ptrdiff_t(LinkSocketServer::itemsPerTurn));
    // Each request's links stay in their order, and a batch sent at once together.
    EXPECT_EQ(received.front().text, "h:00");
    EXPECT_EQ(received.back().text, "h:95");

    // One link too many, or too many bytes: refused, and the launcher says why.
    QStringList tooMany;
    for (std::size_t i = 0; i <= LinkMessages::maxItems; ++i)
        tooMany << QStringLiteral("https://example.com/%1").arg(i);
    received.clear();
    auto run = runLauncher(tooMany);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(
        run.errors, "Quarn: the running instance refused the links: too many links: at most 4096 in one request\n");
    // More bytes than a program's arguments can hold: refused once they
    // pass the bound, before the rest is sent, and the sender learns why.
    LinkChannel::Sent sent;
    std::atomic<bool> done = false;
    std::thread sender([&] {
        const std::vector<LinkMessages::Item> items(LinkMessages::maxRequestLength / 100000 + 1,
            LinkMessages::Item::url("https://" + std::string(100000, 'a')));
        sent = LinkChannel::send(folder, items);
        done = true;
    });
    EXPECT_TRUE(test::processEventsUntil([&] { return done.load(); }));
    sender.join();
    EXPECT_EQ(sent.kind, LinkChannel::Sent::Kind::failed);
    EXPECT_EQ(sent.message, "the running instance refused the links: request too long: at most 4 MiB");
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
}

TEST_F(LinkSocketServerTest, ARequestWhoseSenderStoppedWaitingIsNotHandled)
{
    // A launcher that gave up (the instance was stopped for a while) has
    // told its sender the links were not taken; it may send them again.
    RawClient gone(LinkChannel::socketPath(folder));
    gone.send("quarn 1\nurl 2\na:end\n");
    gone.close();
    RawClient waiting(LinkChannel::socketPath(folder));
    waiting.send("quarn 1\nurl 2\nb:end\n");
    install();
    EXPECT_TRUE(test::processEventsUntil([&] { return !received.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (std::vector<Received>{{"b:", ProcessID(getppid())}}));
    EXPECT_EQ(waiting.received(), "ok\n");
}

TEST_F(LinkSocketServerTest, RunningOutOfDescriptorsPausesTakingConnectionsInsteadOfSpinning)
{
    test::FakeScheduler scheduler;
    server->setScheduler(&scheduler);
    install();
    RawClient client(LinkChannel::socketPath(folder));
    client.send("quarn 1\nurl 2\na:end\n");
    const auto failedAccepts = [&] {
        const auto messages = log.messages();
        return std::count_if(messages.begin(), messages.end(),
            [](const std::string& message) { return message.starts_with("Cannot take a connection"); });
    };
    {
        test::DescriptorsUsedUp exhausted;
        EXPECT_TRUE(test::processEventsUntil([&] { return failedAccepts() > 0; }));
        // The connection still waits, and nothing tries again before the pause is over.
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(failedAccepts(), 1);
        EXPECT_EQ(log.messages().at(0), "Cannot take a connection (Too many open files): trying again in 1000 ms");
        // Said once for the whole shortage, however often it is tried again.
        for (int i = 0; i < 5; ++i)
            scheduler.advance(LinkSocketServer::pauseWhenOutOfDescriptors);
        EXPECT_EQ(failedAccepts(), 1);
    }
    EXPECT_TRUE(received.empty());
    scheduler.advance(LinkSocketServer::pauseWhenOutOfDescriptors);
    EXPECT_TRUE(test::processEventsUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<Received>{{"a:", ProcessID(getppid())}}));
    EXPECT_EQ(client.received(), "ok\n");

    // A new shortage, once connections were taken again, is said again.
    RawClient another(LinkChannel::socketPath(folder));
    another.send("quarn 1\nurl 2\nb:end\n");
    {
        test::DescriptorsUsedUp exhausted;
        EXPECT_TRUE(test::processEventsUntil([&] { return failedAccepts() == 2; }));
        scheduler.advance(LinkSocketServer::pauseWhenOutOfDescriptors);
        EXPECT_EQ(failedAccepts(), 2);
    }
    scheduler.advance(LinkSocketServer::pauseWhenOutOfDescriptors);
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 2; }));
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

class KeptLinksTest : public LinkSocketServerTest {
protected:
    KeptLinksTest()
    {
        server->setClock(&clock);
        server->keepPendingLinksIn(programFolder);
    }

    fs::path keptFile() const { return programFolder / PendingLinks::fileName; }

    // The links the kept file holds and that are not marked settled, "?"
    // after those whose picker was asking.
    std::vector<std::string> keptTexts() const
    {
        std::ifstream in(keptFile());
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const fs::path copy = machine.scratch() / "copy";
        fs::create_directories(copy);
        std::ofstream(copy / PendingLinks::fileName, std::ios::trunc) << bytes;
        std::vector<std::string> texts;
        for (const auto& entry : PendingLinks(copy).takeOver())
            texts.push_back(entry.link.text + (entry.asking ? "?" : ""));
        return texts;
    }

    // When each was answered for, that many seconds ago.
    std::string ago(int seconds) const { return std::to_string(secondsSince1970(clock.now()) - seconds); }

    test::FakeClock clock;
    fs::path programFolder = machine.stateHome() / "quarn";
};

TEST_F(KeptLinksTest, EachLinkIsKeptUntilItsFateIsSettledAndNoLonger)
{
    std::vector<std::vector<std::string>> keptAtEachLink;
    std::vector<bool> privateAtEachLink;
    server->install({
        .identify = [](ProcessID) { return std::optional<std::string>("com.example.sender"); },
        .getURL =
            [&](const IncomingLinks::Link& link, IncomingLinks::Fate fate) {
                privateAtEachLink.push_back(
                    fs::status(keptFile()).permissions() == (fs::perms::owner_read | fs::perms::owner_write));
                keptAtEachLink.push_back(linesOf(keptFile()));
                received.push_back({link.text, link.sender, link.source});
                fates.push_back(std::move(fate));
            },
        .dropped = {},
        .reopen = {},
        .canOpen = {},
    });
    const auto run = runLauncher({"https://a.example/", "https://b.example/", "https://c.example/"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 3; }));
    // All were in the file when the first was handed on, with their sender's app.
    ASSERT_EQ(keptAtEachLink.size(), 3u);
    ASSERT_EQ(keptAtEachLink[0].size(), 3u);
    EXPECT_NE(keptAtEachLink[0][1].find(R"("text":"https://b.example/")"), std::string::npos);
    EXPECT_NE(keptAtEachLink[0][1].find(R"("source":"com.example.sender")"), std::string::npos);
    EXPECT_EQ(privateAtEachLink, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(test::modeOf(programFolder), fs::perms::owner_all);
    // Handed on, but not seen through: a process that died now would leave them.
    EXPECT_EQ(
        keptTexts(), (std::vector<std::string>{"https://a.example/", "https://b.example/", "https://c.example/"}));

    // Each settled link is marked at once, whatever the others do; one that
    // waits in the picker says so; the file goes with the last.
    fates[1].settled();
    fates[2].asking();
    EXPECT_EQ(keptTexts(), (std::vector<std::string>{"https://a.example/", "https://c.example/?"}));
    fates[1].settled(); // told twice, written once
    fates[0].settled();
    EXPECT_EQ(keptTexts(), (std::vector<std::string>{"https://c.example/?"}));
    EXPECT_EQ(linesOf(keptFile()).size(), 3u + 3u); // the entries, two settled, one asking
    fates[2].settled();
    EXPECT_TRUE(keptTexts().empty());
}

TEST_F(KeptLinksTest, ANextStartOpensWhatAnEarlierRunAnsweredForWithinAMinute)
{
    fs::create_directories(programFolder);
    std::ofstream(keptFile()) << R"({"id":1,"t":)" << ago(61)
                              << R"(,"text":"https://old.example/","sender":5,"source":"com.example.old"})"
                              << "\n"
                              << R"({"id":2,"t":)" << ago(59)
                              << R"(,"text":"https://young.example/","sender":6,"source":"com.example.young"})"
                              << "\n"
                              << R"({"id":3,"t":)" << ago(5) << R"(,"text":"https://handled.example/","sender":6})"
                              << "\n"
                              << R"({"done":3})"
                              << "\n"
                              << R"({"id":4,"t":)" << ago(1) << R"(,"text":"https://young.example/second","sender":0})"
                              << "\n"
                              << R"({"id":6,"t":)" << ago(2) << R"(,"text":"https://asked.example/","sender":7})"
                              << "\n"
                              << R"({"asking":6})"
                              << "\n"
                              << R"({"id":5,"t":)" << ago(0)
                              << R"(,"text":"https://cut.example/)"; // where the process died
    server->addOwnLinks({"https://own.example/"}, 4242);
    install();
    // This start's own at once, then the earlier run's before any other request.
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received,
        (std::vector<Received>{{"https://own.example/", 4242}, {"https://young.example/", 6, "com.example.young"},
            {"https://young.example/second", 0}}));
    // Too old to surprise the user with, or waiting for the user's answer
    // when the run ended: not opened, and the handler hears why.
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].first, (Received{"https://old.example/", 5, "com.example.old"}));
    EXPECT_EQ(dropped[0].second, IncomingLinks::Dropped::tooLate);
    EXPECT_EQ(dropped[1].first, (Received{"https://asked.example/", 7}));
    EXPECT_EQ(dropped[1].second, IncomingLinks::Dropped::inPicker);
    EXPECT_EQ(keptTexts(), (std::vector<std::string>{"https://young.example/", "https://young.example/second"}));
    for (const auto& fate : fates)
        fate.settled();
    EXPECT_TRUE(keptTexts().empty());

    // Quitting before their turn came, with no time left: they wait for
    // the next start, which opens them if it comes soon enough.
    received.clear();
    fates.clear();
    std::vector<LinkMessages::Item> items;
    std::vector<Received> all;
    for (int i = 0; i < 200; ++i) {
        items.push_back(LinkMessages::Item::url("l:" + std::to_string(i)));
        all.push_back({items.back().text, ProcessID(getppid())});
    }
    RawClient client(LinkChannel::socketPath(folder));
    client.send(LinkMessages::encode(items));
    EXPECT_TRUE(test::processEventsUntil([&] { return client.received() == "ok\n"; }));
    server->finish(std::chrono::steady_clock::now());
    const std::size_t left = all.size() - received.size();
    ASSERT_GT(left, 0u);
    EXPECT_EQ(log.messages().back(),
        "Quit with " + std::to_string(left) + " links not opened yet: the next start opens them");
    // Those handed on are seen through, all but the first.
    const std::size_t handedOn = received.size();
    for (std::size_t i = 1; i < fates.size(); ++i)
        fates[i].settled();
    EXPECT_EQ(keptTexts().size(), left + (handedOn > 0 ? 1 : 0));

    server.reset();
    auto claimed = LinkChannel::claim(folder);
    server = std::make_unique<LinkSocketServer>(std::move(std::get<LinkChannel::Claim>(claimed)), &log);
    server->setClock(&clock);
    server->keepPendingLinksIn(programFolder);
    clock.advance(std::chrono::seconds(59));
    std::vector<Received> expected;
    if (handedOn > 0)
        expected.push_back(all.front());
    expected.insert(expected.end(), all.begin() + std::ptrdiff_t(handedOn), all.end());
    received.clear();
    install();
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == expected.size(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(received, expected); // each not seen through, once and in order
}

TEST_F(KeptLinksTest, AnEarlierRunsFileIsReadOffTheMainThreadAndWhatComesMeanwhileIsKept)
{
    test::HeldExecutor executor;
    server->setExecutor(&executor);
    fs::create_directories(programFolder);
    std::ofstream(keptFile()) << R"({"id":1,"t":)" << ago(3) << R"(,"text":"https://earlier.example/","sender":0})"
                              << "\n";
    install();
    // The file waits to be read; a new request is answered and handed on meanwhile.
    ASSERT_EQ(executor.held.size(), 1u);
    const auto run = runLauncher({"https://new.example/a", "https://new.example/b"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 2; }));
    fates[0].settled();
    fates[1].asking();

    // Once read, the earlier run's link comes next, and the file keeps it
    // beside what this run has not seen through.
    executor.runHeld();
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received.back(), (Received{"https://earlier.example/", 0}));
    EXPECT_EQ(keptTexts(), (std::vector<std::string>{"https://earlier.example/", "https://new.example/b?"}));
    fates[2].settled();
    fates[1].settled();
    EXPECT_TRUE(keptTexts().empty());
}

// Only a link answered for within the last minute opens: not one whose
// time no date can hold, nor one with no time (NaN as some JSON writers put
// it, a text, none), nor one dated ahead of now by more than that (no clock
// of this program wrote it), nor one so far from now that the time between
// is more than a duration holds. However many are not opened, each is
// journalled, and the log says so in one line.
TEST_F(KeptLinksTest, OnlyATimeWithinAMinuteOfNowOpensAndOneLineSaysWhatDoesNot)
{
    fs::create_directories(programFolder);
    std::ofstream out(keptFile());
    int id = 1;
    // The "t" member of each entry, if any.
    for (const std::string& t : {std::string("17689880000"), std::string("1e308"), std::string("-1e308"),
             std::string("1.7e19"), std::string("-1.7e19"), std::string("1e30"), std::string("-8.9e9"),
             std::string("8.9e9"), ago(-3600), ago(61), std::string("NaN"), std::string("-Infinity"),
             R"(")" + ago(1) + R"(")", std::string("null"), std::string()})
        out << R"({"id":)" << id++ << (t.empty() ? "" : R"(,"t":)" + t)
            << R"(,"text":"https://far.example/","sender":0})"
            << "\n";
    out << R"({"id":)" << id << R"(,"t":)" << ago(1) << R"(,"text":"https://near.example/","sender":0})"
        << "\n";
    out.close();
    install();
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received, (std::vector<Received>{{"https://near.example/", 0}}));
    EXPECT_EQ(dropped.size(), 15u);
    const auto messages = log.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                  [](const std::string& message) { return message.starts_with("The last run ended"); }),
        1);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                  "The last run ended before it opened 16 of the links it took: 1 open now; 15 were taken longer ago "
                  "and 0 waited in the picker, and are not opened"),
        messages.end())
        << ::testing::PrintToString(messages);
}

// Links that cannot be kept for a next start (a full disk, or something
// that is no file in the file's place) are opened all the same; the log
// says so once while that lasts, not for every request, and once it is over.
TEST_F(KeptLinksTest, LinksThatCannotBeKeptAreSaidSoOnceWhileThatLasts)
{
    install();
    fs::create_directories(programFolder);
    ASSERT_EQ(mkfifo(keptFile().c_str(), 0600), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runLauncher({QString("https://a.example/%1").arg(i)}).exitCode, 0);
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 3; }));
    const auto said = [&](std::string_view start) {
        const auto messages = log.messages();
        return std::count_if(
            messages.begin(), messages.end(), [&](const std::string& message) { return message.starts_with(start); });
    };
    EXPECT_EQ(said("Couldn’t keep the links for the next start"), 1);

    fs::remove(keptFile());
    EXPECT_EQ(runLauncher({"https://b.example/"}).exitCode, 0);
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(said("Keeping the links for the next start again"), 1);
    EXPECT_EQ(keptTexts(), std::vector<std::string>{"https://b.example/"});
}

TEST_F(LinkSocketServerTest, QuittingHandsOnEveryAnsweredLinkAtOnceAndTakesNoMoreRequests)
{
    const fs::path socketFile = LinkChannel::socketPath(folder);
    RawClient first(socketFile);
    first.send("quarn 1\nurl 2\na:url 2\nb:end\n");
    RawClient second(socketFile);
    second.send("quarn 1\nreopen\nurl 2\nc:end\n");
    RawClient unfinished(socketFile);
    unfinished.send("quarn 1\nurl 2\nd:");
    install();
    EXPECT_TRUE(received.empty()); // their turn has not come yet

    server->finish(std::chrono::steady_clock::now() + 5s);
    const ProcessID sender = ProcessID(getppid());
    EXPECT_EQ(received, (std::vector<Received>{{"a:", sender}, {"b:", sender}, {"c:", sender}}));
    EXPECT_EQ(reopens, 0); // nothing shows any more
    EXPECT_EQ(first.received(), "ok\n");
    // Cut off: its launcher tells its sender the links were not taken.
    EXPECT_TRUE(unfinished.isClosed());

    // Later programs find nobody listening but the lock still held: they
    // wait for the next instance rather than become a second one.
    EXPECT_FALSE(fs::exists(socketFile));
    EXPECT_EQ(LinkChannel::send(folder, {LinkMessages::Item::url("e:")}).kind, LinkChannel::Sent::Kind::noInstance);
    EXPECT_TRUE(std::holds_alternative<LinkChannel::AnotherInstance>(LinkChannel::claim(folder)));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 3u);
}

} // namespace
} // namespace quarn
