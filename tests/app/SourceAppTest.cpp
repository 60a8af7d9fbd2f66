#include "app/SourceApp.h"
#include "platform/MainBundle.h"
#include "platform/Platform.h"
#include "platform/linux/links/LinkSocketServer.h"
#include "platform/linux/LinuxApps.h"
#include "platform/linux/processes/LinuxProcesses.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/FakeSystem.h"
#include "support/FakeWindowManager.h"
#include "support/ProcFolder.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QScopeGuard>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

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

TEST_F(SourceAppTest, TheEvidenceALauncherCarriesInItsOrder)
{
    // The files of processes, as /proc shows them where the desktop starts
    // apps in units of their own: a launcher of this program's (its
    // program in a bundle of ours), orphaned or with a parent that passes
    // a link on.
    const auto ours = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"});
    const auto launcher = ours / "Contents/MacOS/Quarn";
    const auto entry = [&](const std::string& id, const std::string& name) {
        return machine.installDesktopEntry(
            id + ".desktop", "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true %u\n");
    };
    entry("org.example.Editor", "Editor");
    const auto notes = entry("org.example.Notes", "Notes");
    entry("app.quarn.Quarn", "Quarn");
    const test::ProcFolder proc{machine.scratch() / "proc"};
    const std::string unit = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    const std::string editorUnit = unit + "app-gnome-org.example.Editor-4242.scope";
    const std::string ownUnit = unit + "app-KDE-app.quarn.Quarn@c0ffee.service";
    const std::string notesRecord
        = "GIO_LAUNCHED_DESKTOP_FILE=" + notes.string() + '\0' + "GIO_LAUNCHED_DESKTOP_FILE_PID=4300" + '\0';
    // An opener the editor ran, in its unit and session; a service of no
    // app, which leads a session of its own; a subreaper in a session of
    // its own.
    proc.add(301, "S 1 301 40", editorUnit);
    proc.add(302, "S 1 302 302");
    proc.add(303, "S 1 303 303");
    // Openers a Qt app started detached (a double fork whose middle process
    // made session 600 and ended), the second started by the first: in the
    // editor's unit as KIO names it, or where the desktop makes no units.
    const std::string kioUnit = unit + "app-org.example.Editor-0f1e2d3c4b5a69788796a5b4c3d2e1f0.scope";
    proc.add(304, "S 1 600 600", kioUnit);
    proc.add(305, "S 304 600 600", kioUnit);
    proc.add(306, "S 1 600 600");
    proc.add(307, "S 306 600 600");

    const struct {
        const char* what;
        std::string stat, cgroup, environ;
        std::optional<std::string> source;
    } cases[] = {
        {"orphaned in the editor's unit", "S 1 500 40", editorUnit, "", "org.example.Editor"},
        {"in a unit of its own, started by the opener", "S 301 500 40", ownUnit, "", "org.example.Editor"},
        {"the record of the notes app's start comes before the unit", "S 1 500 40", editorUnit, notesRecord,
            "org.example.Notes"},
        {"orphaned with nothing to tell", "S 1 500 40", ownUnit, "", "com.example.chat"},
        {"adopted by a subreaper", "S 303 500 40", "0::/", "", "com.example.chat"},
        {"started by a service of no app", "S 302 500 302", "0::/", "", std::nullopt},
        {"started by a detached opener in the app's unit", "S 305 600 600", kioUnit, "", "org.example.Editor"},
        {"started by a detached opener, nothing else telling", "S 307 600 600", "0::/", "", "com.example.chat"},
    };
    for (const auto& c : cases) {
        proc.add(500, c.stat, c.cgroup, c.environ);
        proc.exe(500, launcher);
        ProcessesWithFrontmost fromFolder(&apps, proc.root);
        fromFolder.frontmost = processes.frontmost;
        Platform withFolder = platform;
        withFolder.processes = &fromFolder;
        EXPECT_EQ(sourceApp(withFolder, 500), c.source) << c.what;
    }
}

// A tree of processes started with plain forks, the way apps hand links
// on: every process makes a session or a process group of its own if it
// should, starts its children, and becomes its program, or ends when it has
// none (the middle process of a double fork). The launcher among them waits
// until all the others have become their programs, then becomes the
// bundle's launcher, sending a link. Everything is prepared before the
// first fork: a forked child of a threaded program may only make system
// calls until it runs a program.
class ProcessTree {
public:
    struct Node {
        enum class Makes { nothing, session, group };
        Makes makes = Makes::nothing;
        std::optional<fs::path> program{}; // run with "600"; none: ends at once
        std::vector<Node> children{};
        bool launcher = false;
        // The launcher's environment: with "%PID%" in a value, its own id.
        std::vector<std::string> environment{};
    };

    // Starts `root` below this process, which adopts the orphans.
    explicit ProcessTree(const Node& root)
        : m_marker(std::to_string(getpid()) + "-" + std::to_string(++s_trees))
    {
        test::adoptOrphans();
        // Every process of the tree carries it from its fork on.
        setenv(markerName, m_marker.c_str(), 1);
        prepare(root);
        for (auto& node : m_nodes) {
            m_argv.emplace_back();
            for (auto& word : node.argv)
                m_argv.back().push_back(word.data());
            m_argv.back().push_back(nullptr);
            m_envp.emplace_back();
            for (auto& word : node.envp)
                m_envp.back().push_back(word.data());
            m_envp.back().push_back(nullptr);
        }
        int gate[2];
        if (pipe2(gate, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        m_gate = gate[0];
        m_gateWrite = gate[1];
        const pid_t pid = fork();
        if (pid == 0)
            run(0);
        close(gate[0]);
        close(gate[1]);
    }

    ~ProcessTree()
    {
        unsetenv(markerName);
        // Its processes are found by the marker in their environment.
        const std::string marker = std::string(markerName) + "=" + m_marker + '\0';
        std::set<pid_t> killed;
        for (int round = 0; round < 3; ++round) {
            std::error_code error;
            for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
                const std::string name = it->path().filename().string();
                if (name.find_first_not_of("0123456789") != std::string::npos || name == std::to_string(getpid()))
                    continue;
                std::ifstream in(it->path() / "environ", std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (text.find(marker) != std::string::npos && kill(pid_t(std::stoi(name)), SIGKILL) == 0)
                    killed.insert(pid_t(std::stoi(name)));
            }
        }
        // All of them come back here to be reaped, with the middle
        // processes that ended below them; other children of the test
        // (programs it started beside the tree) run on.
        const auto deadline = std::chrono::steady_clock::now() + test::hangBound;
        while (std::chrono::steady_clock::now() < deadline) {
            while (waitpid(-1, nullptr, WNOHANG) > 0) { }
            if (std::none_of(killed.begin(), killed.end(), [](pid_t pid) { return kill(pid, 0) == 0; }))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ProcessTree(const ProcessTree&) = delete;
    ProcessTree& operator=(const ProcessTree&) = delete;

private:
    struct Prepared {
        Node::Makes makes = Node::Makes::nothing;
        std::vector<std::string> argv, envp;
        std::vector<std::size_t> children;
        bool launcher = false;
        std::size_t pidAt = std::string::npos; // where in which envp word the launcher's id goes
        std::size_t pidWord = 0;
    };

    std::size_t prepare(const Node& node)
    {
        const std::size_t at = m_nodes.size();
        m_nodes.emplace_back();
        Prepared prepared;
        prepared.makes = node.makes;
        prepared.launcher = node.launcher;
        if (node.launcher)
            prepared.argv = {QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn", "https://tree.example/"};
        else if (node.program)
            prepared.argv = {node.program->string(), "600"};
        for (char** variable = environ; *variable; ++variable)
            prepared.envp.emplace_back(*variable);
        for (const auto& variable : node.environment) {
            if (const auto pid = variable.find("%PID%"); pid != std::string::npos) {
                prepared.pidWord = prepared.envp.size();
                prepared.pidAt = pid;
                prepared.envp.push_back(variable.substr(0, pid) + std::string(10, ' ') + variable.substr(pid + 5));
            } else {
                prepared.envp.push_back(variable);
            }
        }
        for (const auto& child : node.children)
            prepared.children.push_back(prepare(child));
        m_nodes[at] = std::move(prepared);
        return at;
    }

    // In the forked child: only system calls from here on.
    [[noreturn]] void run(std::size_t at)
    {
        Prepared& node = m_nodes[at];
        if (node.makes == Node::Makes::session)
            setsid();
        else if (node.makes == Node::Makes::group)
            setpgid(0, 0);
        for (const auto child : node.children) {
            if (fork() == 0)
                run(child);
        }
        if (node.launcher) {
            close(m_gateWrite);
            char byte = 0;
            for (;;) {
                const ssize_t count = read(m_gate, &byte, 1);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    break;
            }
            if (node.pidAt != std::string::npos) {
                char* digits = m_envp[at][node.pidWord] + node.pidAt;
                char text[12];
                int length = 0;
                for (pid_t pid = getpid(); pid > 0; pid /= 10)
                    text[length++] = char('0' + pid % 10);
                for (int i = 0; i < length; ++i)
                    digits[i] = text[length - 1 - i];
                digits[length] = '\0';
            }
        }
        if (!node.argv.empty())
            execve(m_argv[at][0], m_argv[at].data(), m_envp[at].data());
        _exit(node.argv.empty() ? 0 : 127);
    }

    static constexpr const char* markerName = "QUARN_TEST_TREE";
    static inline int s_trees = 0;
    std::string m_marker;
    std::vector<Prepared> m_nodes;
    std::vector<std::vector<char*>> m_argv, m_envp; // made once every node is prepared
    int m_gate = -1, m_gateWrite = -1;
};

// The whole path of a link: a launcher that an app hands the link to
// through a tree of processes connects to the instance's socket, and the
// instance names its sender's app while the launcher waits.
class SenderTraceTest : public SourceAppTest {
protected:
    SenderTraceTest()
    {
        test::coreApplication();
        for (const char* variable : {"GIO_LAUNCHED_DESKTOP_FILE", "GIO_LAUNCHED_DESKTOP_FILE_PID"})
            machine.setEnv(variable, std::nullopt);
        const auto folder = std::get<fs::path>(LinkChannel::folder(QUARN_BUNDLE_ID));
        server = std::make_unique<LinkSocketServer>(std::get<LinkChannel::Claim>(LinkChannel::claim(folder)));
        server->install({
            .identify = [this](ProcessID sender) { return sourceApp(platform, sender); },
            .getURL = [this](const IncomingLinks::Link& link, const IncomingLinks::Fate& fate) {
                received.push_back(link);
                fate.settled();
            },
            .dropped = [](const IncomingLinks::Link&, IncomingLinks::Dropped) {},
            .reopen = [] {},
            .canOpen = {},
        });
        writer = appProgram("Writer", "com.example.writer");
        notes = appProgram("Notes", "com.example.notes");
        console = appProgram("Console", "com.example.console");
    }

    fs::path appProgram(const std::string& name, const std::string& identifier) const
    {
        const auto bundle = machine.makeApp({.name = name, .identifier = identifier});
        const auto program = bundle / "Contents/MacOS" / name;
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        return program;
    }

    // The link the tree's launcher sent, as the instance took it.
    std::optional<IncomingLinks::Link> linkFrom(const ProcessTree::Node& root)
    {
        received.clear();
        const ProcessTree tree(root);
        if (!test::processEventsUntil([&] { return !received.empty(); }))
            return std::nullopt;
        return received.front();
    }

    std::unique_ptr<LinkSocketServer> server;
    std::vector<IncomingLinks::Link> received;
    fs::path writer, notes, console;
};

using Node = ProcessTree::Node;
using Makes = Node::Makes;

// A double fork: the middle process ends at once, orphaning the launcher.
Node doubleFork(std::vector<std::string> environment = {})
{
    return Node{.children = {Node{.launcher = true, .environment = std::move(environment)}}};
}

TEST_F(SenderTraceTest, ADoubleForkedLauncherIsTracedByItsGroupAndSession)
{
    const struct {
        const char* shape;
        Node root;
        std::optional<std::string> source;
    } cases[] = {
        {"the app leads the group", Node{Makes::session, writer, {doubleFork()}}, "com.example.writer"},
        {"the only app of the group",
            Node{Makes::session, "/bin/sleep", {Node{Makes::nothing, writer, {doubleFork()}}}}, "com.example.writer"},
        // No telling which: the chain was cut, so the frontmost app.
        {"two apps in the group",
            Node{Makes::session, "/bin/sleep",
                {Node{Makes::nothing, writer, {doubleFork()}}, Node{Makes::nothing, notes}}},
            "com.example.chat"},
        // A terminal's shell leads a session, its job a group of its own.
        {"a job in a terminal's session",
            Node{Makes::nothing, console,
                {Node{Makes::session, "/bin/sleep", {Node{Makes::group, std::nullopt, {Node{.launcher = true}}}}}}},
            "com.example.console"},
    };
    for (const auto& c : cases) {
        const auto link = linkFrom(c.root);
        ASSERT_TRUE(link) << c.shape;
        EXPECT_EQ(link->source, c.source) << c.shape;
        // The launcher itself stands for its sender: its parent is this
        // test, which adopted it.
        EXPECT_NE(link->sender, ProcessID(getpid())) << c.shape;
    }
}

TEST_F(SenderTraceTest, ALinkHandedOnDetachedIsFromTheAppOfTheFocusedWindow)
{
    // Qt apps hand links to the desktop's opener detached: a double fork
    // whose middle process makes a session and ends, and the opener starts
    // another (as on KDE) that starts the launcher. Nothing of the app is
    // left in the chain, its group or its session: the X11 window the user
    // clicked in tells, as the window manager has it focused.
    const test::VirtualDisplay display;
    if (!display.problem().empty())
        GTEST_SKIP() << "No X server for the test: " << display.problem();
    machine.setEnv("DISPLAY", display.name());
    test::FakeWindowManager windowManager(display.name());
    ASSERT_TRUE(windowManager.isConnected());
    LinuxProcesses desktop(&apps);
    platform.processes = &desktop;
    // Started as Qt starts programs (as the display is), which the tree's
    // end does not wait for.
    QProcess writerApp, notesApp;
    const auto start = [](QProcess& app, const fs::path& program) {
        app.start(QString::fromStdString(program.string()), {"600"});
        return app.waitForStarted(test::hangBoundMs);
    };
    ASSERT_TRUE(start(writerApp, writer));
    ASSERT_TRUE(start(notesApp, notes));
    const auto stop = qScopeGuard([&] {
        test::stopProcess(writerApp);
        test::stopProcess(notesApp);
    });

    const struct {
        std::uint32_t window;
        std::optional<std::string> source;
    } cases[] = {
        {windowManager.makeWindow(pid_t(writerApp.processId())), "com.example.writer"},
        {windowManager.makeWindow(pid_t(notesApp.processId())), "com.example.notes"},
        {0, std::nullopt},
    };
    const Node detached{Makes::session, std::nullopt,
        {Node{Makes::nothing, "/bin/sleep", {Node{Makes::nothing, "/bin/sleep", {Node{.launcher = true}}}}}}};
    for (const auto& c : cases) {
        windowManager.setActiveWindow(c.window);
        const auto link = linkFrom(detached);
        ASSERT_TRUE(link) << c.window;
        EXPECT_EQ(link->source, c.source) << c.window;
    }
}

TEST_F(SenderTraceTest, TheEnvironmentsRecordOfTheSendersStartButNotOfItsOwn)
{
    const auto editorEntry = machine.installDesktopEntry(
        "org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true %u\n");
    const auto ownEntry = machine.installDesktopEntry(
        "app.quarn.Quarn.desktop", "[Desktop Entry]\nType=Application\nName=Quarn\nExec=/bin/true %u\n");
    const std::string entry = "GIO_LAUNCHED_DESKTOP_FILE=", launched = "GIO_LAUNCHED_DESKTOP_FILE_PID=";
    const struct {
        std::vector<std::string> environment;
        std::optional<std::string> source;
    } cases[] = {
        // Inherited from an editor the desktop started.
        {{entry + editorEntry.string(), launched + "4242"}, "org.example.Editor"},
        // Made when the launcher itself was started, or naming this
        // program: no sender's, so the frontmost app, the chain being cut.
        {{entry + editorEntry.string(), launched + "%PID%"}, "com.example.chat"},
        {{entry + ownEntry.string(), launched + "4242"}, "com.example.chat"},
    };
    for (const auto& c : cases) {
        const auto link = linkFrom(Node{Makes::session, std::nullopt, {doubleFork(c.environment)}});
        ASSERT_TRUE(link) << ::testing::PrintToString(c.environment);
        EXPECT_EQ(link->source, c.source) << ::testing::PrintToString(c.environment);
    }
}

} // namespace
} // namespace quarn
