#include "platform/linux/LinkSocketServer.h"

#include "support/QtApp.h"
#include "support/RecordingLog.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>

#include <unistd.h>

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
    EXPECT_EQ(received,
        (std::vector<Received>{{"https://own.example/", 4242}, {"https://a.example/", ProcessID(getpid())},
            {"not a link", ProcessID(getpid())}, {"https://b.example/?q=1", ProcessID(getpid())}}));
    EXPECT_EQ(reopens, 0);

    EXPECT_EQ(runLauncher({}).exitCode, 0);
    EXPECT_EQ(reopens, 1);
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
    EXPECT_EQ(received, (std::vector<Received>{{"x://12", 77}}));

    // A sender whose parent cannot be read is not known: 0.
    received.clear();
    const auto run = runLauncher({"https://a.example/"});
    EXPECT_EQ(run.exitCode, 0);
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
    EXPECT_EQ(reopens, 1);

    QLocalSocket wrong;
    wrong.connectToServer(QString::fromStdString(LinkChannel::socketPath(folder).string()));
    ASSERT_TRUE(wrong.waitForConnected(2000));
    EXPECT_EQ(exchange(wrong, "quarn 2\nurl 1\nx\nend\n"), "error unsupported version\n");
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(reopens, 1);
}

} // namespace
} // namespace quarn
