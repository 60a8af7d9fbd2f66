#include "app/SourceApp.h"
#include "platform/MainBundle.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxApps.h"
#include "platform/linux/LinuxProcesses.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/FakeSystem.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ChildProcess;

// The real process table, with a frontmost application the test chooses.
class ProcessesWithFrontmost : public LinuxProcesses {
public:
    using LinuxProcesses::LinuxProcesses;
    std::optional<RunningApplication> frontmost;
    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
};

class SourceAppTest : public ::testing::Test {
protected:
    SourceAppTest()
    {
        platform.apps = &apps;
        platform.processes = &processes;
        platform.mainBundle = &main;
        processes.frontmost = RunningApplication{1234, "/Applications/Chat.app", "com.example.chat"};
        // chain.sh LEVELS PIDFILE: LEVELS shells one below the other, then a
        // last process that writes its id and sleeps.
        chain = machine.writeExecutable(machine.scratch() / "chain.sh",
            "#!/bin/sh\n"
            "if [ \"$1\" -gt 0 ]; then\n"
            "  /bin/sh \"$0\" $(($1 - 1)) \"$2\" &\n"
            "  wait\n"
            "else\n"
            "  echo $$ > \"$2.part\" && mv \"$2.part\" \"$2\"\n"
            "  exec sleep 600\n"
            "fi\n");
        terminal = machine.makeApp({.name = "Terminal",
            .identifier = "com.example.terminal",
            .script = "#!/bin/sh\n" + test::shellQuoted(chain.string()) + " \"$1\" \"$2\" &\nwait\n"});
    }

    // Starts the terminal app with `levels` processes below it; the lowest
    // one's id is the sender.
    std::unique_ptr<ChildProcess> startTree(int levels, pid_t& sender)
    {
        const auto pidFile = machine.scratch() / ("sender-" + std::to_string(levels));
        auto app = std::make_unique<ChildProcess>((terminal / "Contents/MacOS/Terminal").string(),
            std::vector<std::string>{std::to_string(levels - 1), pidFile.string()});
        sender = 0;
        test::waitUntil([&] { return static_cast<bool>(std::ifstream(pidFile) >> sender) && sender > 0; });
        return app;
    }

    test::ThrowawayMachine machine;
    LinuxApps apps;
    ProcessesWithFrontmost processes{&apps};
    MainBundle main{.identifier = "app.quarn.Quarn"};
    Platform platform;
    fs::path chain, terminal;
};

TEST_F(SourceAppTest, TheSendersOwnApplication)
{
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    const auto program = browser / "Contents/MacOS/Browser";
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    const ChildProcess process(program.string(), {"600"});
    EXPECT_EQ(sourceApp(platform, process.pid()), "com.example.browser");

    pid_t sender = 0;
    const auto tree = startTree(1, sender); // the terminal's own shell is the sender's parent
    ASSERT_GT(sender, 0);
    EXPECT_EQ(sourceApp(platform, processes.parentPID(sender).value()), "com.example.terminal");
}

TEST_F(SourceAppTest, AnAppOfTheDesktopStartedByItsCommand)
{
    // A chat app installed as a desktop entry: its command is a wrapper
    // script that ends in the program, which starts a shell that sends the link.
    const auto program = machine.scratch() / "lib/chat/chat-bin";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sh", program);
    const auto wrapper = machine.writeExecutable(machine.scratch() / "bin/chat",
        "#!/bin/sh\nexec " + test::shellQuoted(program.string()) + " " + test::shellQuoted(chain.string())
            + " 1 \"$1\"\n");
    machine.installDesktopEntry("org.example.Chat.desktop",
        "[Desktop Entry]\nType=Application\nName=Chat\nExec=" + wrapper.string() + " %u\nIcon=chat\n");

    const auto app = apps.appWithBundleID("org.example.Chat");
    ASSERT_TRUE(app);
    const auto pidFile = machine.scratch() / "sender";
    const auto command = app->launchCommand({pidFile.string()});
    const ChildProcess chat(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
    pid_t sender = 0;
    test::waitUntil([&] { return static_cast<bool>(std::ifstream(pidFile) >> sender) && sender > 0; });
    ASSERT_GT(sender, 0);
    EXPECT_EQ(sourceApp(platform, sender), "org.example.Chat");
}

TEST_F(SourceAppTest, AHelperInsideAnotherAppCountsAsThatApp)
{
    for (const bool outerHasID : {true, false}) {
        const auto outer = machine.makeApp({.name = outerHasID ? "Chat" : "Plain",
            .identifier = outerHasID ? std::optional<std::string>("com.example.chat") : std::nullopt});
        const auto helper = machine.makeApp(
            {.name = "Helper", .identifier = "com.example.chat.helper"}, outer / "Contents/Frameworks");
        const auto program = helper / "Contents/MacOS/Helper";
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        const ChildProcess process(program.string(), {"600"});
        EXPECT_EQ(sourceApp(platform, process.pid()), outerHasID ? "com.example.chat" : "com.example.chat.helper");
    }
}

TEST_F(SourceAppTest, WalksUpToSevenAncestors)
{
    const struct {
        int depth; // of the terminal app above the sender
        std::optional<std::string> source;
    } cases[] = {
        {2, "com.example.terminal"},
        {7, "com.example.terminal"},
        {8, std::nullopt},
    };
    for (const auto& c : cases) {
        pid_t sender = 0;
        const auto tree = startTree(c.depth, sender);
        ASSERT_GT(sender, 0) << c.depth;
        EXPECT_EQ(sourceApp(platform, sender), c.source) << c.depth;
    }
}

TEST_F(SourceAppTest, FrontmostAppWhenThePidTellsNothing)
{
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);

    for (const ProcessID pid : {0, 1, -5, gone})
        EXPECT_EQ(sourceApp(platform, pid), "com.example.chat") << pid;

    processes.frontmost->bundleIdentifier = "app.quarn.Quarn"; // this program
    EXPECT_EQ(sourceApp(platform, 0), std::nullopt);
    processes.frontmost = std::nullopt;
    EXPECT_EQ(sourceApp(platform, 1), std::nullopt);
}

TEST(SourceAppWalkTest, StopsWithoutAFrontmostFallback)
{
    test::FakeApps apps;
    test::FakeProcesses processes;
    Platform platform{.apps = &apps, .processes = &processes};
    processes.frontmost = RunningApplication{50, "/Applications/Chat.app", "com.example.chat"};
    processes.parents = {{10, 1}, {20, 20}, {30, 31}, {31, 32}};
    processes.applications[32] = {32, "/Applications/Terminal.app", "com.example.terminal"};

    EXPECT_EQ(sourceApp(platform, 10), std::nullopt); // reached the first process
    EXPECT_EQ(sourceApp(platform, 20), std::nullopt); // its own parent
    EXPECT_EQ(sourceApp(platform, 30), "com.example.terminal");
    processes.parents.erase(31); // an ancestor that cannot be read ends the walk
    EXPECT_EQ(sourceApp(platform, 30), std::nullopt);
}

} // namespace
} // namespace quarn
