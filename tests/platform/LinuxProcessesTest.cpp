#include "platform/linux/processes/LinuxProcesses.h"
#include "platform/linux/LinuxApps.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/DiskFiles.h"
#include "support/FakeWindowManager.h"
#include "support/ProcFolder.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ChildProcess;

using test::ProcFolder;

class LinuxProcessesTest : public ::testing::Test {
protected:
    // A copy of sleep(1): a real program, so /proc/PID/exe lies where it is copied.
    // Children start with posix_spawn, which returns once they run their program.
    fs::path programIn(const fs::path& folder, const std::string& name) const
    {
        fs::create_directories(folder);
        const auto path = folder / name;
        fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
        return path;
    }

    test::ThrowawayMachine machine;
    LinuxProcesses processes;
    ProcFolder proc{machine.scratch() / "proc"};
    const std::string userUnit = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
};

TEST_F(LinuxProcessesTest, ReadsTheParentFromStat)
{
    const struct {
        const char* stat;
        std::optional<ProcessID> parent;
    } cases[] = {
        {"42 (bash) S 17 42 42 0 -1", 17},
        {"42 (a) 9 (b) R 1 42", 1},
        {"42 (x)) S 5 0", 5},
        {"42 (x)", std::nullopt},
        {"42 (x) S", std::nullopt},
        {"42 (x) S nine 0", std::nullopt},
        {"nonsense", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxProcesses::parentInStat(c.stat), c.parent) << c.stat;

    EXPECT_EQ(processes.parentPID(getpid()), getppid());

    // A command name that looks like more fields.
    const auto odd = programIn(machine.scratch(), "a) 1 (b c");
    const ChildProcess child(odd.string(), {"600"});
    EXPECT_EQ(processes.parentPID(child.pid()), getpid());
}

TEST_F(LinuxProcessesTest, FindsTheBundleOfAProgramOrScript)
{
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    const auto program = programIn(browser / "Contents/MacOS", "Browser");
    const ChildProcess direct(program.string(), {"600"});
    EXPECT_EQ(processes.runningApplication(direct.pid()),
        (RunningApplication{direct.pid(), browser.string(), "com.example.browser"}));

    // A helper app inside another app is its own running application.
    const auto helperBundle
        = machine.makeApp({.name = "Helper", .identifier = "com.example.helper"}, browser / "Contents/Frameworks");
    const auto helper = programIn(helperBundle / "Contents/MacOS", "Helper");
    const ChildProcess nested(helper.string(), {"600"});
    EXPECT_EQ(processes.runningApplication(nested.pid()),
        (RunningApplication{nested.pid(), helperBundle.string(), "com.example.helper"}));

    // A shell running an app's script executable.
    const auto scripted = machine.makeApp(
        {.name = "Scripted", .identifier = "com.example.scripted", .script = "#!/bin/sh\nsleep 600 &\nwait\n"});
    const auto script = scripted / "Contents/MacOS/Scripted";
    const ChildProcess shell(script.string(), {});
    EXPECT_EQ(processes.runningApplication(shell.pid()),
        (RunningApplication{shell.pid(), scripted.string(), "com.example.scripted"}));

    // The same script run by name from its folder.
    const auto cwd = fs::current_path();
    fs::current_path(script.parent_path());
    const ChildProcess relative("/bin/sh", {"Scripted"});
    fs::current_path(cwd);
    const auto found = processes.runningApplication(relative.pid());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bundleIdentifier, "com.example.scripted");

    // The same script read through a descriptor of the shell's own, as
    // process substitution hands it: this program's descriptor of that
    // number is some other file, or none.
    const auto runs = [](const ChildProcess& child, const std::string& path) {
        return test::waitUntil([&] {
            const auto cmdline = test::readFile("/proc/" + std::to_string(child.pid()) + "/cmdline");
            return cmdline.find(path) != std::string::npos && cmdline.find("exec") == std::string::npos;
        });
    };
    for (const std::string path : {"/dev/fd/7", "/proc/self/fd/7"}) {
        const ChildProcess substituted("/bin/sh", {"-c", "exec /bin/sh " + path + " 7<'" + script.string() + "'"});
        ASSERT_TRUE(runs(substituted, path));
        const auto through = processes.runningApplication(substituted.pid());
        ASSERT_TRUE(through) << path;
        EXPECT_EQ(through->bundleIdentifier, "com.example.scripted") << path;
    }
    // A descriptor open on no file of a bundle is no app's.
    const ChildProcess piped("/bin/sh", {"-c", "exec /bin/sh /dev/stdin <<'X'\nsleep 600\nX\n"});
    ASSERT_TRUE(runs(piped, "/dev/stdin"));
    EXPECT_EQ(processes.runningApplication(piped.pid()), std::nullopt);
}

TEST_F(LinuxProcessesTest, ProcessesOutsideBundlesAndGoneOnesHaveNoApplication)
{
    const ChildProcess plain("/bin/sh", {"-c", "sleep 600 & wait"});
    EXPECT_EQ(processes.runningApplication(plain.pid()), std::nullopt);
    EXPECT_EQ(processes.runningApplication(getpid()), std::nullopt);

    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    EXPECT_EQ(processes.runningApplication(gone), std::nullopt);
    EXPECT_EQ(processes.parentPID(gone), std::nullopt);
    EXPECT_EQ(processes.runningApplication(0), std::nullopt);
    EXPECT_EQ(processes.parentPID(0), std::nullopt);
}

TEST_F(LinuxProcessesTest, DesktopAppsByTheirProgramOrScript)
{
    // An app installed as a desktop entry, its program behind a wrapper
    // script, and one whose command is a script that stays running.
    const auto program = programIn(machine.scratch() / "lib/chat", "chat-bin");
    const auto wrapper
        = machine.writeExecutable(machine.scratch() / "bin/chat", "#!/bin/sh\nexec " + program.string() + " \"$@\"\n");
    const auto script = machine.writeExecutable(machine.scratch() / "bin/notes", "#!/bin/sh\nsleep 600 &\nwait\n");
    machine.installDesktopEntry(
        "org.example.Chat.desktop", "[Desktop Entry]\nType=Application\nName=Chat\nExec=" + wrapper.string() + " %u\n");
    machine.installDesktopEntry(
        "notes.desktop", "[Desktop Entry]\nType=Application\nName=Notes\nExec=" + script.string() + "\n");
    const LinuxApps apps(nullptr, "app.quarn.Quarn");
    const LinuxProcesses desktop(&apps);
    const auto made = machine.dataHome() / "app.quarn.Quarn/Desktop Apps";

    const ChildProcess chat(wrapper.string(), {"600"});
    // Asked while the wrapper is in the middle of handing over, the system
    // shows neither program for a moment: ask once its program runs.
    ASSERT_TRUE(test::waitUntil([&] {
        std::error_code error;
        return fs::read_symlink("/proc/" + std::to_string(chat.pid()) + "/exe", error) == program;
    }));
    EXPECT_EQ(desktop.runningApplication(chat.pid()),
        (RunningApplication{chat.pid(), (made / "org.example.Chat.app").string(), "org.example.Chat"}));
    // The same program started on its own is still the app's.
    const ChildProcess direct(program.string(), {"600"});
    EXPECT_EQ(desktop.runningApplication(direct.pid())->bundleIdentifier, "org.example.Chat");
    const ChildProcess notes(script.string(), {});
    EXPECT_EQ(desktop.runningApplication(notes.pid())->bundleIdentifier, "notes");

    // Only bundles without the index; and other programs are no app.
    EXPECT_EQ(processes.runningApplication(chat.pid()), std::nullopt);
    const ChildProcess plain("/bin/sh", {"-c", "sleep 600 & wait"});
    EXPECT_EQ(desktop.runningApplication(plain.pid()), std::nullopt);
}

TEST_F(LinuxProcessesTest, OfEntriesStartingOneProgramTheOneTheProcesssArgumentsTell)
{
    // A terminal as Debian installs it: its windows, and its preferences as
    // an entry of their own, both starting one program found in $PATH. A
    // shell stands for the program: it runs on with any arguments. A viewer
    // has only entries that add arguments of their own.
    const auto bin = machine.scratch() / "bin";
    fs::create_directories(bin);
    fs::copy_file("/bin/sh", bin / "xfce4-terminal");
    fs::copy_file("/bin/sh", bin / "viewer");
    machine.setEnv("PATH", bin.string() + ":" + std::getenv("PATH"));
    machine.installDesktopEntry("xfce4-terminal.desktop",
        "[Desktop Entry]\nName=Xfce Terminal\nGenericName=Terminal Emulator\nExec=xfce4-terminal\n"
        "Icon=org.xfce.terminal\nTerminal=false\nStartupNotify=true\nType=Application\n"
        "Categories=GTK;System;TerminalEmulator;\n");
    machine.installDesktopEntry("xfce4-terminal-settings.desktop",
        "[Desktop Entry]\nName=Xfce Terminal Settings\nExec=xfce4-terminal --preferences\n"
        "Icon=org.xfce.terminal-settings\nTerminal=false\nStartupNotify=true\nType=Application\n"
        "Categories=GTK;System;Settings;X-XFCE-SettingsDialog;X-XFCE-PersonalSettings;\nOnlyShowIn=XFCE;\n");
    machine.installDesktopEntry(
        "viewer-edit.desktop", "[Desktop Entry]\nType=Application\nName=Edit\nExec=env LANG=C viewer --edit %F\n");
    machine.installDesktopEntry(
        "viewer-show.desktop", "[Desktop Entry]\nType=Application\nName=Show\nExec=viewer %F --slides\n");
    const LinuxApps apps(nullptr, "app.quarn.Quarn");
    const LinuxProcesses desktop(&apps);

    const struct {
        std::string program;
        std::vector<std::string> arguments; // after the shell's own
        std::string app;
    } cases[] = {
        {"xfce4-terminal", {}, "xfce4-terminal"}, {"xfce4-terminal", {"--tab", "--title=x"}, "xfce4-terminal"},
        {"xfce4-terminal", {"--preferences"}, "xfce4-terminal-settings"},
        {"viewer", {"--slides", "a.png"}, "viewer-show"}, {"viewer", {"--edit"}, "viewer-edit"},
        {"viewer", {}, "viewer-edit"}, // neither fits: the first
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"-c", "sleep 600; :", c.program};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ChildProcess process((bin / c.program).string(), arguments);
        const auto app = desktop.runningApplication(process.pid());
        EXPECT_EQ(app ? app->bundleIdentifier : std::nullopt, c.app) << ::testing::PrintToString(c.arguments);
    }
}

TEST_F(LinuxProcessesTest, SandboxesByTheirUnit)
{
    // The entries the sandboxes export lead to the apps.
    machine.installDesktopEntry("org.mozilla.firefox.desktop",
        "[Desktop Entry]\nType=Application\nName=Firefox\nExec=/bin/true run org.mozilla.firefox @@u %u @@\n"
        "X-Flatpak=org.mozilla.firefox\n");
    machine.installDesktopEntry(
        "org.example.Exported.desktop", "[Desktop Entry]\nType=Application\nName=Exported\nExec=/bin/true %u\n");
    machine.installDesktopEntry("firefox_firefox.desktop",
        "[Desktop Entry]\nType=Application\nName=Firefox\nExec=/bin/true %u\nX-SnapInstanceName=firefox\n");
    machine.installDesktopEntry(
        "signal-desktop_signal-desktop.desktop", "[Desktop Entry]\nType=Application\nName=Signal\nExec=/bin/true %u\n");
    const LinuxApps apps(nullptr, "app.quarn.Quarn");
    EXPECT_EQ(apps.flatpakApp("org.mozilla.firefox")->displayName, "Firefox");
    EXPECT_EQ(apps.flatpakApp("org.example.Exported")->identifier, "org.example.Exported");
    EXPECT_EQ(apps.flatpakApp("org.example.Missing"), std::nullopt);
    EXPECT_EQ(apps.snapApp("firefox")->identifier, "org.mozilla.firefox");
    EXPECT_EQ(apps.snapApp("signal-desktop")->identifier, "org.whispersystems.signal-desktop");
    EXPECT_EQ(apps.snapApp("signal"), std::nullopt);

    // A sandboxed process runs a program of the sandbox's: its unit tells.
    const struct {
        std::string unit;
        std::optional<std::string> app;
    } cases[] = {
        {"app-flatpak-org.mozilla.firefox-2466.scope", "org.mozilla.firefox"},
        {"app-flatpak-org.example.Exported-12.scope", "org.example.Exported"},
        {"snap.signal-desktop.signal-desktop-7c5e1ba1-2d41-4a4d-9e2c-3b1c0f5b8f8e.scope",
            "org.whispersystems.signal-desktop"},
        {"app-flatpak-org.example.Missing-12.scope", std::nullopt},
    };
    ProcessID pid = 100;
    for (const auto& c : cases) {
        proc.add(++pid, "S 1 1 1", userUnit + c.unit);
        proc.exe(pid, "/usr/lib/firefox/firefox-bin");
        const auto found = LinuxProcesses(&apps, proc.root).runningApplication(pid);
        EXPECT_EQ(found ? found->bundleIdentifier : std::nullopt, c.app) << c.unit;
    }
}

TEST_F(LinuxProcessesTest, TheAppsTheDesktopStartedAProcessFor)
{
    machine.installDesktopEntry(
        "org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true %u\n");
    machine.installDesktopEntry("firefox-esr.desktop",
        "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=/bin/true %u\n", machine.dataDir());
    const auto kdeEntry = machine.installDesktopEntry(
        "kde4/okular.desktop", "[Desktop Entry]\nType=Application\nName=Okular\nExec=/bin/true %u\n");
    const auto editorEntry = machine.dataHome() / "applications/org.example.Editor.desktop";
    const LinuxApps apps(nullptr, "app.quarn.Quarn");
    const LinuxProcesses fromFolder(&apps, proc.root);
    const auto identifier
        = [](const std::optional<RunningApplication>& app) { return app ? app->bundleIdentifier : std::nullopt; };

    // The unit's app id is a desktop entry's id; known apps by the tables' identifiers.
    const struct {
        std::string unit;
        std::optional<std::string> app;
    } units[] = {
        {"app-gnome-org.example.Editor-4242.scope", "org.example.Editor"},
        {"app-gnome-firefox\\x2desr-4242.scope", "org.mozilla.firefox"},
        {"app-KDE-kde4\\x2dokular@a1.service", "kde4-okular"},
        {"app-gnome-org.example.Missing-4242.scope", std::nullopt},
        {"vte-spawn-4a1b2c3d.scope", std::nullopt},
    };
    ProcessID pid = 200;
    for (const auto& c : units) {
        proc.add(++pid, "S 1 1 1", userUnit + c.unit);
        EXPECT_EQ(identifier(fromFolder.scopeApplication(pid)), c.app) << c.unit;
    }
    EXPECT_EQ(fromFolder.scopeApplication(999), std::nullopt); // gone

    // The environment's record of an app's start, inherited by what the
    // app starts; not the one made for the process itself.
    const std::string entry = "GIO_LAUNCHED_DESKTOP_FILE=", launched = "GIO_LAUNCHED_DESKTOP_FILE_PID=";
    const struct {
        std::vector<std::string> variables;
        std::optional<std::string> app;
    } records[] = {
        {{entry + editorEntry.string(), launched + "77"}, "org.example.Editor"},
        {{launched + "77", entry + editorEntry.string()}, "org.example.Editor"},
        {{entry + editorEntry.string()}, "org.example.Editor"},
        {{entry + kdeEntry.string(), launched + "77"}, "kde4-okular"},
        {{entry + (machine.dataDir() / "applications/firefox-esr.desktop").string()}, "org.mozilla.firefox"},
        // An entry started from where no menu reads: by its name.
        {{entry + "/opt/editor/org.example.Editor.desktop"}, "org.example.Editor"},
        // Set for the process itself: it names the process's own app.
        {{entry + editorEntry.string(), launched + "%PID%"}, std::nullopt},
        {{entry + editorEntry.string() + "x", launched + "77"}, std::nullopt},
        {{entry + "org.example.Editor.desktop"}, std::nullopt},
        {{launched + "77"}, std::nullopt},
    };
    pid = 300;
    for (const auto& c : records) {
        ++pid;
        std::string environ = "LANG=C";
        environ += '\0';
        for (const auto& variable : c.variables)
            environ += variable + '\0';
        if (const auto at = environ.find("%PID%"); at != std::string::npos)
            environ.replace(at, 5, std::to_string(pid));
        environ += "HOME=/home/me";
        environ += '\0';
        proc.add(pid, "S 1 1 1", "0::/", environ);
        EXPECT_EQ(identifier(fromFolder.launchedApplication(pid)), c.app) << ::testing::PrintToString(c.variables);
    }
}

TEST_F(LinuxProcessesTest, GroupsSessionsAndTheSenderOfALauncher)
{
    const struct {
        const char* stat;
        std::optional<ProcessSession> session;
    } stats[] = {
        {"42 (bash) S 17 42 40 34816 42", ProcessSession{42, 40}},
        {"42 (a) b) S 17 7 6 0", ProcessSession{7, 6}},
        {"42 (bash) S 17 42", std::nullopt},
        {"42 (bash) S 17 x 40", std::nullopt},
    };
    for (const auto& c : stats)
        EXPECT_EQ(LinuxProcesses::sessionInStat(c.stat), c.session) << c.stat;

    // A launcher (9) and its possible parents: the app that started it, in
    // its session; process 1; a subreaper in a session of its own.
    proc.add(10, "S 5 10 10");
    proc.add(20, "S 1 20 20");
    proc.add(30, "S 1 10 10");
    proc.add(31, "Z 30 10 10"); // ended, not reaped
    const LinuxProcesses fromFolder(nullptr, proc.root);
    const struct {
        ProcessID parent;
        ProcessID session;
        std::optional<ProcessID> sender;
    } launchers[] = {
        {10, 10, 10},
        {1, 10, 9},
        {20, 10, 9},
        {10, 20, 9},
    };
    for (const auto& c : launchers) {
        proc.add(9, "S " + std::to_string(c.parent) + " 10 " + std::to_string(c.session));
        EXPECT_EQ(fromFolder.senderOf(9), c.sender) << c.parent << " " << c.session;
    }
    EXPECT_EQ(fromFolder.senderOf(8), std::nullopt); // gone

    EXPECT_EQ(fromFolder.sessionOf(31), std::nullopt);
    EXPECT_EQ(fromFolder.groupMembers(10), (std::vector<ProcessID>{9, 10, 30}));
    EXPECT_EQ(fromFolder.groupMembers(20), std::vector<ProcessID>{20});

    // The real ones: a child in a group of its own, and what it starts.
    const LinuxProcesses real;
    EXPECT_EQ(real.sessionOf(getpid()), (ProcessSession{getpgrp(), getsid(0)}));
    const ChildProcess shell("/bin/sh", {"-c", "sleep 600 & wait"});
    ASSERT_TRUE(test::waitUntil([&] { return real.groupMembers(shell.pid()).size() == 2; }));
    EXPECT_EQ(real.groupMembers(shell.pid()).front(), shell.pid());
    EXPECT_EQ(real.sessionOf(shell.pid()), (ProcessSession{shell.pid(), getsid(0)}));
    EXPECT_EQ(real.senderOf(shell.pid()), getpid());
}

TEST_F(LinuxProcessesTest, KeptReadingsReadEachFileOnceOnThisThreadUntilTheyGo)
{
    proc.add(10, "S 5 10 10");
    const LinuxProcesses fromFolder(nullptr, proc.root);
    {
        const auto kept = fromFolder.keepReadings();
        ASSERT_TRUE(kept);
        EXPECT_FALSE(fromFolder.keepReadings()); // the outer one keeps them
        EXPECT_EQ(fromFolder.parentPID(10), 5);
        proc.add(10, "S 7 12 12");
        EXPECT_EQ(fromFolder.sessionOf(10), (ProcessSession{10, 10})); // from the same reading
        EXPECT_EQ(std::async(std::launch::async, [&] { return fromFolder.parentPID(10); }).get(), 7);
    }
    EXPECT_EQ(fromFolder.parentPID(10), 7);
}

// The fields of /proc/PID/stat after the command name, as the kernel
// writes them: parent 1, the flags (memory laid out at random, or not), the
// start time and the start of the arguments.
std::string statWith(unsigned long long startTime, unsigned long long argumentsStart, bool randomized = true)
{
    std::string stat = "S 1 50 50";
    for (int field = 7; field <= 52; ++field)
        stat += ' '
            + std::to_string(field == 9 ? (randomized ? 0x00400100 : 0x00000100)
                    : field == 22       ? startTime
                    : field == 48       ? argumentsStart
                                        : 0);
    return stat;
}

TEST_F(LinuxProcessesTest, AProcesssFileKeptOpenForTheNextLinkReadsItAsItIsNowAndNothingOnceItEnded)
{
    test::adoptOrphans();
    // A shell whose child outlives it: this process adopts the child.
    const fs::path pidFile = machine.scratch() / "child.pid";
    std::optional<ChildProcess> shell;
    shell.emplace("/bin/sh",
        std::vector<std::string>{"-c",
            "sleep 600 & echo $! > '" + pidFile.string() + ".new'; mv '" + pidFile.string() + ".new' '"
                + pidFile.string() + "'; exec sleep 600"});
    std::string text;
    ASSERT_TRUE(test::waitUntil([&] { return !(text = test::readFile(pidFile)).empty(); }));
    const ProcessID child = ProcessID(std::stoi(text));
    const auto parentNow = [&] {
        const auto kept = processes.keepReadings(); // as for a link
        return processes.parentPID(child);
    };
    EXPECT_EQ(parentNow(), shell->pid());

    kill(shell->pid(), SIGKILL);
    int status = 0;
    waitpid(shell->pid(), &status, 0);
    EXPECT_EQ(parentNow(), getpid());

    shell.reset(); // the child ends too, and is reaped
    EXPECT_EQ(parentNow(), std::nullopt);
}

TEST_F(LinuxProcessesTest, WhatAProgramStartedWithIsReadOnceWhileItRunsIt)
{
    const struct {
        std::string stat;
        std::optional<LinuxProcesses::ProgramMark> mark;
    } stats[] = {
        {"50 (sh) " + statWith(1234, 0x7ffd2000), LinuxProcesses::ProgramMark{1234, 0x7ffd2000}},
        {"50 (a) 9 (b) " + statWith(7, 8) + "\n", LinuxProcesses::ProgramMark{7, 8}},
        // Hidden from this user: the addresses read 0.
        {"50 (sh) " + statWith(1234, 0), std::nullopt},
        // Not laid out at random: the next program's arguments may lie there too.
        {"50 (sh) " + statWith(1234, 0x7ffd2000, false), std::nullopt},
        {"50 (sh) S 1 50 50 0 -1 4194304", std::nullopt},
        {"50 (sh)", std::nullopt},
    };
    for (const auto& c : stats)
        EXPECT_EQ(LinuxProcesses::programMarkInStat(c.stat), c.mark) << c.stat;
    const auto own = LinuxProcesses::programMarkInStat(test::readFile("/proc/self/stat"));
    ASSERT_TRUE(own);
    EXPECT_NE(own->argumentsStart, 0u);

    // A shell (50) running the script of one app, then, as the same process,
    // that of another.
    const auto first = machine.makeApp({.name = "First", .identifier = "com.example.first", .script = "#!/bin/sh\n"});
    const auto second
        = machine.makeApp({.name = "Second", .identifier = "com.example.second", .script = "#!/bin/sh\n"});
    const auto runs = [&](const fs::path& app) {
        std::ofstream(proc.root / "50/cmdline", std::ios::binary)
            << "/bin/sh" << '\0' << (app / "Contents/MacOS" / app.stem()).string() << '\0';
    };
    // Each question with readings of its own, as a link's walk asks.
    const LinuxProcesses fromFolder(nullptr, proc.root);
    const auto appOf = [&] {
        const auto kept = fromFolder.keepReadings();
        const auto app = fromFolder.runningApplication(50);
        return app ? app->bundleIdentifier : std::nullopt;
    };
    proc.add(50, statWith(1234, 0x7ffd2000));
    proc.exe(50, "/bin/sh");
    // A read that failed is no answer to keep.
    fs::remove(proc.root / "50/cmdline");
    EXPECT_EQ(appOf(), std::nullopt);
    runs(first);
    EXPECT_EQ(appOf(), "com.example.first");
    runs(second); // its arguments rewritten: the script it started with stays
    EXPECT_EQ(appOf(), "com.example.first");
    proc.add(50, statWith(1234, 0x7ffc8000)); // a new program: its arguments lie elsewhere
    EXPECT_EQ(appOf(), "com.example.second");
    runs(first);
    proc.add(50, statWith(999, 0x7ffc8000)); // another process under the same id
    EXPECT_EQ(appOf(), "com.example.first");
    proc.exe(50, "/usr/bin/bash"); // another program
    runs(second);
    EXPECT_EQ(appOf(), "com.example.second");
    // No file where its first word points is an answer, and kept.
    proc.add(50, statWith(999, 0x7ffc1000));
    std::ofstream(proc.root / "50/cmdline", std::ios::binary) << "/bin/sh" << '\0' << "/nowhere/at/all" << '\0';
    EXPECT_EQ(appOf(), std::nullopt);
    runs(second);
    EXPECT_EQ(appOf(), std::nullopt);
    // Where the addresses are hidden, each question reads anew.
    proc.add(50, statWith(999, 0));
    runs(first);
    EXPECT_EQ(appOf(), "com.example.first");
    runs(second);
    EXPECT_EQ(appOf(), "com.example.second");

    // A real shell that runs one app's script and then, with exec, the
    // other's: the same program under the same id.
    const auto secondScript = second / "Contents/MacOS/Second";
    machine.writeExecutable(secondScript, "#!/bin/sh\nsleep 600 &\nwait\n");
    const auto handOver = machine.makeApp({.name = "HandOver",
        .identifier = "com.example.handover",
        .script = "#!/bin/sh\nwhile [ ! -e \"$0.go\" ]; do sleep 0.02; done\nexec /bin/sh '" + secondScript.string()
            + "' now\n"});
    const auto script = handOver / "Contents/MacOS/HandOver";
    const ChildProcess shell(script.string(), {});
    const auto realAppOf = [&] {
        const auto kept = processes.keepReadings();
        const auto app = processes.runningApplication(shell.pid());
        return app ? app->bundleIdentifier : std::nullopt;
    };
    EXPECT_EQ(realAppOf(), "com.example.handover");
    std::ofstream(script.string() + ".go").flush();
    ASSERT_TRUE(test::waitUntil([&] {
        return test::readFile("/proc/" + std::to_string(shell.pid()) + "/cmdline").find("now") != std::string::npos;
    }));
    EXPECT_EQ(realAppOf(), "com.example.second");
}

TEST_F(LinuxProcessesTest, TheAppsOfAWaylandSessionFromItsProcesses)
{
    const auto program = programIn(machine.scratch() / "lib/notes", "notes-bin");
    machine.installDesktopEntry("org.example.Notes.desktop",
        "[Desktop Entry]\nType=Application\nName=Notes\nExec=" + program.string() + " %u\n");
    machine.installDesktopEntry(
        "org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true %u\n");
    machine.installDesktopEntry("org.example.Daemon.desktop",
        "[Desktop Entry]\nType=Application\nName=Daemon\nExec=/bin/true\nNoDisplay=true\n");
    const LinuxApps apps(nullptr, "app.quarn.Quarn");
    // The editor's two processes, a helper of it in its unit, the notes app
    // by its program, a background app kept out of the menus, and a shell.
    proc.add(101, "S 1 101 101", userUnit + "app-gnome-org.example.Editor-101.scope");
    proc.add(102, "S 101 101 101", userUnit + "app-gnome-org.example.Editor-101.scope");
    proc.exe(102, "/bin/sh");
    proc.add(103, "S 1 103 103", userUnit + "app-gnome-org.example.Daemon-103.scope");
    proc.add(104, "S 1 104 104", "0::/user.slice/user-1000.slice/session-2.scope\n");
    proc.exe(104, fs::canonical(program));
    proc.add(105, "S 1 105 105", "0::/user.slice/user-1000.slice/session-2.scope\n");
    proc.exe(105, "/bin/sh");
    const LinuxProcesses fromFolder(&apps, proc.root);

    machine.setEnv("DISPLAY", std::nullopt);
    machine.setEnv("WAYLAND_DISPLAY", "wayland-0");
    std::vector<std::optional<std::string>> listed;
    for (const auto& app : fromFolder.regularApplications())
        listed.push_back(app.bundleIdentifier);
    EXPECT_EQ(listed, (std::vector<std::optional<std::string>>{"org.example.Editor", "org.example.Notes"}));
}

TEST_F(LinuxProcessesTest, NoWindowApplicationsWithoutX11)
{
    machine.setEnv("DISPLAY", std::nullopt);
    EXPECT_EQ(processes.frontmostApplication(), std::nullopt);
    EXPECT_TRUE(processes.regularApplications().empty());
    machine.setEnv("DISPLAY", ":97"); // no server there
    EXPECT_EQ(processes.frontmostApplication(), std::nullopt);
    EXPECT_TRUE(processes.regularApplications().empty());
}

TEST_F(LinuxProcessesTest, ApplicationsOfTheWindowsTheWindowManagerLists)
{
    const test::VirtualDisplay display;
    if (!display.problem().empty())
        GTEST_SKIP() << "No X server for the test: " << display.problem();
    machine.setEnv("DISPLAY", display.name());
    test::FakeWindowManager windowManager(display.name());
    ASSERT_TRUE(windowManager.isConnected());

    // Before a window manager lists anything there is nothing to tell.
    EXPECT_TRUE(processes.regularApplications().empty());
    EXPECT_EQ(processes.frontmostApplication(), std::nullopt);

    const auto editorBundle = machine.makeApp({.name = "Editor", .identifier = "com.example.editor"});
    const auto browserBundle = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    const ChildProcess editor(programIn(editorBundle / "Contents/MacOS", "Editor").string(), {"600"});
    const auto browserProgram = programIn(browserBundle / "Contents/MacOS", "Browser").string();
    const ChildProcess browser(browserProgram, {"600"});
    const ChildProcess browserHelper(browserProgram, {"601"});
    const ChildProcess panel("/bin/sleep", {"600"}); // a desktop panel: no bundle

    const auto browserWindow = windowManager.makeWindow(browser.pid());
    const auto editorWindow = windowManager.makeWindow(editor.pid());
    const auto panelWindow = windowManager.makeWindow(panel.pid());
    const auto silentWindow = windowManager.makeWindow(std::nullopt);
    const auto secondEditorWindow = windowManager.makeWindow(editor.pid());
    const auto helperWindow = windowManager.makeWindow(browserHelper.pid());
    windowManager.setClientList(
        {panelWindow, browserWindow, silentWindow, editorWindow, secondEditorWindow, helperWindow});

    // Each application once, at its first window, in the list's order.
    EXPECT_EQ(processes.regularApplications(),
        (std::vector<RunningApplication>{
            {browser.pid(), browserBundle.string(), "com.example.browser"},
            {editor.pid(), editorBundle.string(), "com.example.editor"},
        }));

    windowManager.setActiveWindow(secondEditorWindow);
    EXPECT_EQ(processes.frontmostApplication(),
        (RunningApplication{editor.pid(), editorBundle.string(), "com.example.editor"}));
    windowManager.setActiveWindow(silentWindow);
    EXPECT_EQ(processes.frontmostApplication(), std::nullopt);
}

TEST_F(LinuxProcessesTest, PanelsDesktopsAndWindowsOffTheTaskbarAreNoApplications)
{
    const test::VirtualDisplay display;
    if (!display.problem().empty())
        GTEST_SKIP() << "No X server for the test: " << display.problem();
    machine.setEnv("DISPLAY", display.name());
    test::FakeWindowManager windowManager(display.name());
    ASSERT_TRUE(windowManager.isConnected());

    // Each kind of window from an app of its own.
    const auto start = [&](const std::string& name) {
        const auto bundle = machine.makeApp({.name = name, .identifier = "com.example." + name});
        return std::make_unique<ChildProcess>(
            programIn(bundle / "Contents/MacOS", name).string(), std::vector<std::string>{"600"});
    };
    const auto panel = start("Panel");
    const auto desktop = start("Desktop");
    const auto popup = start("Popup");
    const auto editor = start("Editor");
    const auto notes = start("Notes");
    const auto mail = start("Mail");

    // As a panel and a desktop describe themselves: several types or states,
    // the telling one not first.
    const auto panelWindow = windowManager.makeWindow(panel->pid());
    windowManager.setWindowTypes(panelWindow, {"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DOCK"});
    windowManager.setWindowStates(panelWindow,
        {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR"});
    const auto desktopWindow = windowManager.makeWindow(desktop->pid());
    windowManager.setWindowTypes(desktopWindow, {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    const auto popupWindow = windowManager.makeWindow(popup->pid());
    windowManager.setWindowStates(popupWindow, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"});
    // An ordinary window says it is one, or says nothing; one that is only
    // kept off the pager still shows in the taskbar.
    const auto editorWindow = windowManager.makeWindow(editor->pid());
    windowManager.setWindowTypes(editorWindow, {"_NET_WM_WINDOW_TYPE_NORMAL"});
    windowManager.setWindowStates(editorWindow, {"_NET_WM_STATE_SKIP_PAGER"});
    const auto notesWindow = windowManager.makeWindow(notes->pid());
    // An app with a dock and an ordinary window counts by the ordinary one.
    const auto mailDock = windowManager.makeWindow(mail->pid());
    windowManager.setWindowTypes(mailDock, {"_NET_WM_WINDOW_TYPE_DOCK"});
    const auto mailWindow = windowManager.makeWindow(mail->pid());
    windowManager.setWindowTypes(mailWindow, {"_NET_WM_WINDOW_TYPE_DIALOG"});
    windowManager.setClientList(
        {panelWindow, mailDock, desktopWindow, popupWindow, editorWindow, notesWindow, mailWindow});

    std::vector<std::optional<std::string>> listed;
    for (const auto& app : processes.regularApplications())
        listed.push_back(app.bundleIdentifier);
    EXPECT_EQ(listed,
        (std::vector<std::optional<std::string>>{"com.example.Editor", "com.example.Notes", "com.example.Mail"}));
}

} // namespace
} // namespace quarn
