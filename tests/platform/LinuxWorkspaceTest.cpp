#include "platform/linux/LinuxWorkspace.h"
#include "support/HangBound.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ThrowawayMachine;

class LinuxWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override { test::coreApplication(); }

    // Puts a stand-in for xdg-open first in PATH; it writes its arguments to
    // the returned file, one a line.
    fs::path fakeXdgOpen()
    {
        const auto bin = machine.scratch() / "bin";
        const auto record = machine.scratch() / "xdg-open.record";
        machine.writeExecutable(bin / "xdg-open",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + test::shellQuoted(record.string() + ".part") + " && mv "
                + test::shellQuoted(record.string() + ".part") + " " + test::shellQuoted(record.string()) + "\n");
        machine.setEnv("PATH", bin.string() + ":" + std::getenv("PATH"));
        return record;
    }

    // The processes whose parent is this one, zombies included.
    static std::set<pid_t> children()
    {
        std::set<pid_t> found;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream stat(entry.path() / "stat");
            std::string text;
            std::getline(stat, text);
            const auto close = text.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(text.substr(close + 2));
            char state = 0;
            pid_t parent = 0;
            if (rest >> state >> parent && parent == getpid())
                found.insert(pid_t(std::stol(name)));
        }
        return found;
    }

    static std::vector<std::string> lines(const fs::path& file)
    {
        std::ifstream in(file);
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

    ThrowawayMachine machine;
    LinuxWorkspace workspace;
};

// The desktop's file manager, as far as revealing goes.
class TestFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::vector<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown.push_back(uris); }
};

// Orphans go to init while the test runs, not to this program (which an
// earlier test may have made their reaper).
class NoOrphansAdopted {
public:
    NoOrphansAdopted()
    {
        prctl(PR_GET_CHILD_SUBREAPER, &m_was);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    ~NoOrphansAdopted() { prctl(PR_SET_CHILD_SUBREAPER, m_was); }

private:
    int m_was = 0;
};

TEST_F(LinuxWorkspaceTest, StartsTheAppWithTheLinkAndLeavesNoChildBehind)
{
    const NoOrphansAdopted toInit;
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    const std::string link = "https://example.com/a b?q=1&r=$HOME#'x'";
    const auto before = children();
    ASSERT_TRUE(workspace.openWithApp(link, browser.string(), true));
    // Neither the app nor anything that started it is a child of this
    // program, running or ended.
    EXPECT_EQ(children(), before);
    const auto record = ThrowawayMachine::waitForRecord(browser);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, std::vector<std::string>{link});
    EXPECT_NE(record->parentPID, long(getpid()));
}

TEST_F(LinuxWorkspaceTest, AnAppGetsTheActivationItIsGivenAndNoProgramGetsThisProcesssOwn)
{
    machine.setEnv("XDG_ACTIVATION_TOKEN", "stale");
    machine.setEnv("DESKTOP_STARTUP_ID", "stale-id");
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    const Activation given{"kwin-1", "host-1_TIME1"};
    const struct {
        bool activates;
        Activation activation;
        Activation seen;
    } cases[] = {
        {true, given, given}, {true, {"kwin-2", std::nullopt}, {"kwin-2", std::nullopt}}, {true, {}, {}},
        {false, given, {}}, // kept behind
    };
    for (const auto& c : cases) {
        fs::remove(ThrowawayMachine::recordPath(browser));
        ASSERT_TRUE(workspace.openWithApp("https://example.com/", browser.string(), c.activates, c.activation));
        const auto record = ThrowawayMachine::waitForRecord(browser);
        ASSERT_TRUE(record);
        EXPECT_EQ((Activation{record->activationToken, record->startupID}), c.seen) << c.activation.token.value_or("");
    }

    const auto bin = machine.scratch() / "bin";
    const auto xdgOpen = machine.writeRecordingProgram(bin / "xdg-open");
    machine.setEnv("PATH", bin.string() + ":" + std::getenv("PATH"));
    ASSERT_TRUE(workspace.openWithDefaultApp("mailto:someone@example.com"));
    const auto record = ThrowawayMachine::waitForRecord(xdgOpen);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->activationToken, std::nullopt);
    EXPECT_EQ(record->startupID, std::nullopt);
}

TEST_F(LinuxWorkspaceTest, FailsForWhatCannotStart)
{
    const auto broken = machine.makeApp(
        {.name = "Broken", .identifier = "com.example.broken", .script = "#!/nonexistent/interpreter\n"});
    const auto hollow = machine.makeApp({.name = "Hollow", .identifier = "com.example.hollow"});
    fs::remove(hollow / "Contents/MacOS/Hollow");
    const auto nameless
        = machine.makeApp({.name = "Nameless", .identifier = "com.example.nameless", .executable = ".."});

    const auto before = children();
    for (const auto& location : {broken, hollow, nameless, machine.scratch() / "Missing.app", machine.scratch()})
        EXPECT_FALSE(workspace.openWithApp("https://example.com/", location.string(), false)) << location;
    EXPECT_EQ(children(), before);
}

TEST_F(LinuxWorkspaceTest, HandsLinksForTheDefaultAppToXdgOpen)
{
    const auto record = fakeXdgOpen();
    ASSERT_TRUE(workspace.openWithDefaultApp("mailto:someone@example.com;x"));
    ASSERT_TRUE(test::processEventsUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(lines(record), std::vector<std::string>{"mailto:someone@example.com;x"});
}

TEST_F(LinuxWorkspaceTest, RevealsFilesInTheFileManagerOrOpensTheirFolder)
{
    const test::PrivateBus bus;
    if (!bus.problem().empty())
        GTEST_SKIP() << "No message bus for the test: " << bus.problem();
    const auto record = fakeXdgOpen();
    const auto folder = machine.configHome() / "quarn #1";
    const auto file = folder / "rules.json";
    {
        auto client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-workspace"));
        auto desktop = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-file-manager"));
        ASSERT_TRUE(client.isConnected() && desktop.isConnected());
        LinuxWorkspace onBus(client);

        // No file manager on the bus: the folder opens instead.
        onBus.revealFile(file.string());
        ASSERT_TRUE(test::processEventsUntil([&] { return fs::exists(record); }));
        EXPECT_EQ(lines(record), std::vector<std::string>{folder.string()});
        fs::remove(record);

        TestFileManager fileManager;
        ASSERT_TRUE(desktop.registerObject(
            QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        onBus.revealFile(file.string());
        ASSERT_TRUE(test::processEventsUntil([&] { return !fileManager.shown.empty(); }));
        EXPECT_EQ(fileManager.shown.front(),
            QStringList{QStringLiteral("file://") + QString::fromStdString(machine.home().string())
                + QStringLiteral("/.config/quarn%20%231/rules.json")});
        desktop.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-workspace"));
    QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-file-manager"));
    // The file manager answered, so nothing was opened besides.
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(LinuxWorkspaceTest, TerminateEndsTheEventLoop)
{
    QTimer::singleShot(0, [this] { workspace.terminate(); });
    QTimer bound; // should quitting not work
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    bound.start(test::hangBoundMs);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

} // namespace
} // namespace quarn

#include "LinuxWorkspaceTest.moc"
