/*
 * Tests RelaunchScript, a shell script run as /bin/sh -c with all its values passed as positional
 * arguments: it waits for the old process to end, opens the new copy with an open command and,
 * given a mount point, detaches the disk image behind it. The fixture puts scripts named findmnt
 * and udisksctl first on PATH; each appends its arguments to a file under log(), findmnt answers
 * /dev/loop7, and udisksctl fails the first unmount only, so the retry path runs. OldProcess
 * supplies a real pid that ends on time and is reaped at once, and ThrowawayMachine makes app
 * bundles and records their openings.
 */
#include "app/RelaunchScript.h"

#include "support/ChildProcess.h"
#include "support/DiskFiles.h"
#include "support/HangBound.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <thread>

// The process environment, which posix_spawn hands to the child.
extern char** environ;

namespace quarn {
namespace {

using test::readFile;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A process standing for the program that is quitting: it runs for
// `seconds` and is reaped the moment it ends, as the real one is by its
// parent, so that it is gone rather than a zombie.
class OldProcess {
public:
    explicit OldProcess(const char* seconds)
    {
        // posix_spawn takes a non-const argv, hence the casts; a failed spawn leaves the pid at
        // -1, which the tests' ASSERT_GT catches.
        char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>(seconds), nullptr};
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
        // The thread waits on the child so it is reaped the moment it exits; m_ended is atomic
        // because the test thread polls it while this thread sets it.
        m_reaper = std::thread([this] {
            int status = 0;
            if (m_pid > 0)
                waitpid(m_pid, &status, 0);
            m_ended = true;
        });
    }
    // Joining blocks until the child has ended, so an OldProcess cannot be destroyed before its
    // sleep is over.
    ~OldProcess() { m_reaper.join(); }

    pid_t pid() const { return m_pid; }
    bool ended() const { return m_ended; }

private:
    pid_t m_pid = -1;
    std::atomic<bool> m_ended = false;
    std::thread m_reaper;
};

class RelaunchScriptTest : public testing::Test {
protected:
    RelaunchScriptTest()
    {
        // A Qt core application must exist before the tests process events or run a QProcess.
        test::coreApplication();
        // Stand-ins for udisks and findmnt that say what they were asked.
        m_machine.writeExecutable(bin() / "findmnt",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + test::shellQuoted((log() / "findmnt").string())
                + "\necho /dev/loop7\n");
        // udisksctl logs every call; only unmount can fail, and only while the busy-once file is
        // absent, which that call creates, so the first unmount exits 1 and the later ones
        // succeed.
        m_machine.writeExecutable(bin() / "udisksctl",
            "#!/bin/sh\necho \"$*\" >> " + test::shellQuoted((log() / "udisksctl").string())
                + "\n[ \"$1\" != unmount ] && exit 0\n"
                  "[ -e "
                + test::shellQuoted((log() / "busy-once").string()) + " ] || { touch "
                + test::shellQuoted((log() / "busy-once").string()) + "; exit 1; }\n");
        fs::create_directories(log());
        // bin comes first on PATH, so the script finds these before any installed tools.
        m_machine.setEnv("PATH", bin().string() + ":" + std::getenv("PATH"));
    }

    fs::path bin() const { return m_machine.scratch() / "bin"; }
    fs::path log() const { return m_machine.scratch() / "log"; }
    // The open helper built with the tests, inside the app bundle's Helpers folder.
    static std::string openTool() { return std::string(QUARN_TEST_BUILD_DIR) + "/Quarn.app/Contents/Helpers/open"; }

    test::ThrowawayMachine m_machine;
};

TEST_F(RelaunchScriptTest, TakesItsValuesAsArgumentsOnly)
{
    // The script text is the -c argument, then "sh" as $0, then pid, app path, mount point (empty
    // when there is none), open command and the timeout in whole seconds, so 60s becomes "60".
    const auto arguments
        = RelaunchScript::arguments(4242, "/Applications/Quarn.app", std::nullopt, "/usr/bin/open-it", 60s);
    EXPECT_EQ(arguments,
        (std::vector<std::string>{"-c", std::string(RelaunchScript::text()), "sh", "4242", "/Applications/Quarn.app",
            "", "/usr/bin/open-it", "60"}));
    // Index 5 is the mount point, and the timeout defaults to 60 seconds.
    EXPECT_EQ(RelaunchScript::arguments(1, "/x", "/media/u/Quarn", "/o")[5], "/media/u/Quarn");
    EXPECT_EQ(RelaunchScript::arguments(1, "/x", std::nullopt, "/o").back(), "60");
    EXPECT_EQ(std::count(RelaunchScript::text().begin(), RelaunchScript::text().end(), '\n'), 2);
}

TEST_F(RelaunchScriptTest, OpensTheNewCopyOnceTheOldProcessHasEnded)
{
    // Quotes, spaces and shell syntax in the path reach the app unchanged.
    const fs::path folder = m_machine.applications() / "Apps $(exit 1) \"q\" 'it'";
    const fs::path app = m_machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"}, folder);
    // The old process lives 0.6 s; every 10 ms the loop checks that the app is not yet opened
    // while it runs.
    OldProcess old("0.6");
    ASSERT_GT(old.pid(), 0);

    // start returns nullopt when the script was launched.
    ASSERT_EQ(RelaunchScript::start(RelaunchScript::arguments(old.pid(), app.string(), std::nullopt, openTool())),
        std::nullopt);
    while (!old.ended()) {
        EXPECT_FALSE(test::ThrowawayMachine::record(app)) << "opened while the old process ran";
        std::this_thread::sleep_for(10ms);
    }
    const auto record = test::ThrowawayMachine::waitForRecord(app);
    ASSERT_TRUE(record);
    // The app is opened with no arguments.
    EXPECT_TRUE(record->arguments.empty());
    // Without a disk image nothing is detached.
    EXPECT_FALSE(fs::exists(log() / "findmnt"));
    EXPECT_FALSE(fs::exists(log() / "udisksctl"));
}

TEST_F(RelaunchScriptTest, DetachesTheDiskImageItRanFromAfterOpening)
{
    const fs::path app = m_machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"});
    // With "0" the process ends at once, and waiting for the reaper means the script finds the pid
    // already gone.
    OldProcess old("0");
    while (!old.ended())
        std::this_thread::sleep_for(1ms);

    ASSERT_EQ(
        RelaunchScript::start(RelaunchScript::arguments(old.pid(), app.string(), "/media/me/Quarn 1.4", openTool())),
        std::nullopt);
    ASSERT_TRUE(test::ThrowawayMachine::waitForRecord(app));
    // The first unmount finds the image busy; the second, a second later, ejects it.
    const std::string expected = "unmount --no-user-interaction -b /dev/loop7\n"
                                 "unmount --no-user-interaction -b /dev/loop7\n"
                                 "loop-delete --no-user-interaction -b /dev/loop7\n";
    ASSERT_TRUE(test::processEventsUntil([&] { return readFile(log() / "udisksctl") == expected; }))
        << readFile(log() / "udisksctl");
    // findmnt is asked for the SOURCE of the exact mount point, space included, logged one
    // argument per line.
    EXPECT_EQ(readFile(log() / "findmnt"), "-n\n-o\nSOURCE\n--mountpoint\n/media/me/Quarn 1.4\n");
}

TEST_F(RelaunchScriptTest, GivesUpWithoutRelaunchingWhenTheOldProcessStays)
{
    const fs::path app = m_machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"});
    // A 30 s sleep outlasts the 1 s timeout passed below, so the script must give up.
    test::ChildProcess old("/bin/sleep", {"30"});

    // Run directly with QProcess rather than start, to read its exit code and standard error.
    QProcess script;
    QStringList arguments;
    for (const auto& argument : RelaunchScript::arguments(old.pid(), app.string(), std::nullopt, openTool(), 1s))
        arguments.append(QString::fromStdString(argument));
    script.start(QStringLiteral("/bin/sh"), arguments);
    ASSERT_TRUE(script.waitForFinished(test::hangBoundMs));
    EXPECT_EQ(script.exitCode(), 1);
    EXPECT_EQ(script.readAllStandardError().toStdString(),
        "[app.quarn.Quarn:relaunch] error: Quarn (process " + std::to_string(old.pid())
            + ") didn’t quit within 1 s; not relaunching\n");
    // The old process is left running and the app is never opened.
    EXPECT_TRUE(test::isAlive(old.pid()));
    EXPECT_FALSE(test::ThrowawayMachine::record(app));
}

TEST_F(RelaunchScriptTest, OpensWithTheNewCopysOwnOpenCommandWhenItHasOne)
{
    const fs::path with = m_machine.makeApp({.name = "With"});
    m_machine.writeExecutable(with / "Contents/Helpers/open", "#!/bin/sh\n");
    const fs::path without = m_machine.makeApp({.name = "Without"});
    const fs::path unusable = m_machine.makeApp({.name = "Unusable"});
    // A directory at the helper path is not an executable file, so it is passed over like a
    // missing one.
    fs::create_directories(unusable / "Contents/Helpers/open");

    // openCommand prefers the new copy's own Contents/Helpers/open when that is a usable
    // executable, otherwise the running copy's.
    EXPECT_EQ(RelaunchScript::openCommand(with.string(), "/running/open"), (with / "Contents/Helpers/open").string());
    EXPECT_EQ(RelaunchScript::openCommand(without.string(), "/running/open"), "/running/open");
    EXPECT_EQ(RelaunchScript::openCommand(unusable.string(), "/running/open"), "/running/open");
}

} // namespace
} // namespace quarn
