#include "platform/linux/LinkSocketServer.h"

#include "support/FakeTime.h"
#include "support/QtApp.h"
#include "support/RecordingLog.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ThrowawayMachine;

struct Received {
    std::string text;
    ProcessID sender = 0;

    bool operator==(const Received&) const = default;
};

void PrintTo(const Received& received, std::ostream* out)
{
    *out << '"' << received.text << "\" from " << received.sender;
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
    void close()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
};

// While it lives, this process can open no further file descriptor.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // The lowest free number is the one the next descriptor would get.
        const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        const rlimit lowered{rlim_t(lowestFree), m_saved.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        EXPECT_LT(open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    }
    ~DescriptorsUsedUp() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    rlimit m_saved{};
};

struct LauncherRun {
    int exitCode = -1;
    std::string errors;
};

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
            .getURL =
                [this](const std::string& text, ProcessID sender) {
                    received.push_back({text, sender});
                },
            .reopen = [this] { ++reopens; },
        });
    }

    // Runs the bundle's launcher as the desktop would, this test being the
    // app that sends the links, and serves it until it exits.
    LauncherRun runLauncher(const QStringList& arguments)
    {
        QProcess launcher;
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
    std::vector<Received> received;
    int reopens = 0;
};

TEST_F(LinkSocketServerTest, LinksFromALauncherArriveInOrderWithItsParentAsSender)
{
    server->addOwnLinks({"https://own.example/"}, 4242);
    install();
    EXPECT_EQ(received, (std::vector<Received>{{"https://own.example/", 4242}}));

    const auto run = runLauncher({"https://a.example/", "not a link", "https://b.example/?q=1"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Not checked here: dropping what is no link is the receiver's business.
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(received,
        (std::vector<Received>{{"https://own.example/", 4242}, {"https://a.example/", ProcessID(getpid())},
            {"not a link", ProcessID(getpid())}, {"https://b.example/?q=1", ProcessID(getpid())}}));
    EXPECT_EQ(reopens, 0);

    EXPECT_EQ(runLauncher({}).exitCode, 0);
    EXPECT_TRUE(test::processEventsUntil([&] { return reopens == 1; }));
    EXPECT_EQ(received.size(), 4u);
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
    server->setParentLookup([&](ProcessID pid) {
        asked.push_back(pid);
        return pid == ProcessID(getpid()) ? std::optional<ProcessID>(77) : std::nullopt;
    });
    install();
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(LinkChannel::socketPath(folder).string()));
    ASSERT_TRUE(socket.waitForConnected(2000));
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
    ASSERT_TRUE(early.waitForConnected(2000));
    exchange(early, "quarn 1\nreopen\nend\n", false);
    QCoreApplication::processEvents();
    EXPECT_EQ(reopens, 0);

    install();
    test::processEventsUntil([&] { return early.state() == QLocalSocket::UnconnectedState; });
    EXPECT_EQ(early.readAll().toStdString(), "ok\n");
    EXPECT_TRUE(test::processEventsUntil([&] { return reopens == 1; }));

    QLocalSocket wrong;
    wrong.connectToServer(QString::fromStdString(LinkChannel::socketPath(folder).string()));
    ASSERT_TRUE(wrong.waitForConnected(2000));
    EXPECT_EQ(exchange(wrong, "quarn 2\nurl 1\nx\nend\n"), "error unsupported version\n");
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
        .getURL =
            [&](const std::string& text, ProcessID sender) {
                if (received.empty())
                    answeredFirst = launcher.waitForFinished(5000);
                received.push_back({text, sender});
            },
        .reopen = {},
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
    first.send("quarn 1\nurl 1\naurl 1\nbend\n");
    RawClient second(socketFile);
    second.send("quarn 1\nreopen\nurl 1\ncend\n");
    std::vector<std::string> answersAtFirstLink;
    server->install({
        .getURL =
            [&](const std::string& text, ProcessID sender) {
                if (received.empty())
                    answersAtFirstLink = {first.received(), second.received()};
                received.push_back({text, sender});
            },
        .reopen =
            [&] {
                received.push_back({"reopen", 0});
            },
    });
    EXPECT_TRUE(test::processEventsUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(answersAtFirstLink, (std::vector<std::string>{"ok\n", "ok\n"}));
    const ProcessID sender = ProcessID(getppid());
    EXPECT_EQ(received, (std::vector<Received>{{"a", sender}, {"b", sender}, {"reopen", 0}, {"c", sender}}));
}

TEST_F(LinkSocketServerTest, ARequestWhoseSenderStoppedWaitingIsNotHandled)
{
    // A launcher that gave up (the instance was stopped for a while) has
    // told its sender the links were not taken; it may send them again.
    RawClient gone(LinkChannel::socketPath(folder));
    gone.send("quarn 1\nurl 1\naend\n");
    gone.close();
    RawClient waiting(LinkChannel::socketPath(folder));
    waiting.send("quarn 1\nurl 1\nbend\n");
    install();
    EXPECT_TRUE(test::processEventsUntil([&] { return !received.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (std::vector<Received>{{"b", ProcessID(getppid())}}));
    EXPECT_EQ(waiting.received(), "ok\n");
}

TEST_F(LinkSocketServerTest, RunningOutOfDescriptorsPausesTakingConnectionsInsteadOfSpinning)
{
    test::FakeScheduler scheduler;
    server->setScheduler(&scheduler);
    install();
    RawClient client(LinkChannel::socketPath(folder));
    client.send("quarn 1\nurl 1\naend\n");
    const auto failedAccepts = [&] {
        const auto messages = log.messages();
        return std::count_if(messages.begin(), messages.end(),
            [](const std::string& message) { return message.starts_with("Cannot take a connection"); });
    };
    {
        DescriptorsUsedUp exhausted;
        EXPECT_TRUE(test::processEventsUntil([&] { return failedAccepts() > 0; }));
        // The connection still waits, and nothing tries again before the pause is over.
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(failedAccepts(), 1);
        EXPECT_EQ(log.messages().at(0), "Cannot take a connection (Too many open files): trying again in 1000 ms");
        scheduler.advance(LinkSocketServer::pauseWhenOutOfDescriptors);
        EXPECT_EQ(failedAccepts(), 2);
    }
    EXPECT_TRUE(received.empty());
    scheduler.advance(LinkSocketServer::pauseWhenOutOfDescriptors);
    EXPECT_TRUE(test::processEventsUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<Received>{{"a", ProcessID(getppid())}}));
    EXPECT_EQ(client.received(), "ok\n");
}

} // namespace
} // namespace quarn
