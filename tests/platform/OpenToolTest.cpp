/*
 * Tests the built open helper in the bundle's Helpers folder by spawning it as a real process and
 * capturing its standard error. ThrowawayMachine makes throwaway apps that record the arguments,
 * activation token and startup ID they were started with. The tests compare those records with the
 * helper's flags, such as -n, -a, -b, -g and --args. They also check that failures end with status
 * 1 or 2 and a message starting with "open: ", and that the helper returns while the app it
 * started keeps running.
 */
#include "platform/linux/LinuxApps.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/DesktopEntries.h"
#include "support/HangBound.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <signal.h>

extern char** environ;

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ThrowawayMachine;

struct Outcome {
    int status = -1; // exit status; -1 when it did not end in time
    std::string errors;
};

// Runs the built open helper and waits for it, reading its standard error
// to the end: a helper whose started app kept that pipe would not return.
Outcome runOpen(const std::vector<std::string>& arguments)
{
    const std::string tool = std::string(QUARN_TEST_BUILD_DIR) + "/Quarn.app/Contents/Helpers/open";
    // argv points into `tool` and `arguments`, which must outlive the spawn; posix_spawn takes
    // non-const pointers but the strings are not changed.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) // only the dup on standard error reaches open
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the target, so in the child standard error becomes the pipe's
    // write end.
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, errors[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read would never see end of file while this process
    // still holds a writer.
    close(errors[1]);
    if (spawned != 0) {
        close(errors[0]);
        // A failed pipe or spawn returns the default Outcome, whose status stays -1.
        return {};
    }

    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + test::hangBound;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{errors[0], POLLIN, 0};
        // Polling for 50 ms at a time lets the loop check the deadline even while the helper stays
        // silent.
        if (poll(&readable, 1, 50) > 0) {
            char buffer[512];
            const ssize_t got = read(errors[0], buffer, sizeof buffer);
            if (got > 0) {
                outcome.errors.append(buffer, std::size_t(got));
                continue;
            }
            // A read of zero means every writer has closed, including any app the helper started
            // that inherited standard error.
            ended = true; // end of file
            break;
        }
    }
    close(errors[0]);
    // Past the deadline the helper is killed, so waitpid below cannot block.
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Only a normal exit before the deadline sets the status; a helper killed or ended by a signal
    // keeps -1.
    if (ended && WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    return outcome;
}

class OpenToolTest : public ::testing::Test {
protected:
    ThrowawayMachine machine;
};

TEST_F(OpenToolTest, StartsTheAppWithTheArgumentsAfterArgs)
{
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    // This app lies in the home's applications folder, where the -b case must find it by its
    // identifier.
    const auto home = machine.makeApp({.name = "Home", .identifier = "com.example.home"}, machine.homeApplications());
    // The activation it was started with goes on to the app, unless the app stays behind.
    machine.setEnv("XDG_ACTIVATION_TOKEN", "kwin-1");
    machine.setEnv("DESKTOP_STARTUP_ID", "host-1_TIME1");
    const struct {
        std::vector<std::string> arguments;
        fs::path app;
        std::vector<std::string> received;
        bool activated;
    } cases[] = {
        {{"-na", browser.string(), "--args", "--profile-directory=Profile 1", "https://example.com/?a=1&b"}, browser,
            {"--profile-directory=Profile 1", "https://example.com/?a=1&b"}, true},
        {{"-gna", browser.string(), "--args", "-P", "Work", "-new-tab", "https://example.com/"}, browser,
            {"-P", "Work", "-new-tab", "https://example.com/"}, false},
        {{"-n", "-g", "-a", browser.string(), "--args"}, browser, {}, false},
        {{"-b", "com.example.home", "--args", "x"}, home, {"x"}, true},
        {{browser.string()}, browser, {}, true},
    };
    for (const auto& c : cases) {
        // The browser serves several cases, so its record from an earlier case is removed first;
        // otherwise waitForRecord could return that stale record.
        fs::remove(ThrowawayMachine::recordPath(c.app));
        const auto outcome = runOpen(c.arguments);
        EXPECT_EQ(outcome.status, 0) << c.arguments.front() << outcome.errors;
        const auto record = ThrowawayMachine::waitForRecord(c.app);
        ASSERT_TRUE(record) << c.arguments.front();
        EXPECT_EQ(record->arguments, c.received) << c.arguments.front();
        EXPECT_EQ(record->activationToken, c.activated ? std::optional<std::string>("kwin-1") : std::nullopt)
            << c.arguments.front();
        EXPECT_EQ(record->startupID, c.activated ? std::optional<std::string>("host-1_TIME1") : std::nullopt)
            << c.arguments.front();
    }
}

TEST_F(OpenToolTest, StartsADesktopAppWithItsCommand)
{
    const test::DesktopEntries desktop(machine);
    desktop.installBrowsers();
    // Looked up by its bundle ID among the desktop entries that installBrowsers put in place.
    const auto firefox = LinuxApps().appWithBundleID("org.mozilla.firefox"); // Flatpak's
    ASSERT_TRUE(firefox);
    const auto outcome
        = runOpen({"-na", firefox->location, "--args", "-P", "Work", "-new-tab", "https://example.com/"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    const auto record = ThrowawayMachine::waitForRecord(desktop.flatpak());
    ASSERT_TRUE(record);
    // The recorded arguments are those of the entry's command, with the arguments passed after
    // --args placed between its @@u and @@ markers.
    EXPECT_EQ(record->arguments,
        (std::vector<std::string>{"run", "--branch=stable", "--arch=x86_64", "--command=firefox", "--file-forwarding",
            "org.mozilla.firefox", "@@u", "-P", "Work", "-new-tab", "https://example.com/", "@@"}));
}

TEST_F(OpenToolTest, FailsWithAMessage)
{
    // The broken app names an interpreter that does not exist, so starting it fails; the nameless
    // one has an empty executable name.
    const auto broken = machine.makeApp(
        {.name = "Broken", .identifier = "com.example.broken", .script = "#!/nonexistent/interpreter\n"});
    const auto nameless = machine.makeApp({.name = "Nameless", .identifier = "com.example.nameless", .executable = ""});
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"-na", (machine.scratch() / "Missing.app").string(), "--args", "x"}, 1},
        {{"-na", machine.scratch().string(), "--args"}, 1},
        {{"-b", "com.example.nobody", "--args"}, 1},
        {{"-na", broken.string(), "--args"}, 1},
        {{"-na", nameless.string(), "--args"}, 1},
        {{}, 2},
        {{"-na"}, 2},
        {{"-x", broken.string()}, 2},
        {{"-a", broken.string(), "-b", "com.example.broken"}, 2},
        {{"-a", broken.string(), "stray"}, 2},
    };
    for (const auto& c : cases) {
        const auto outcome = runOpen(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(outcome.status, c.status) << shown;
        EXPECT_TRUE(outcome.errors.starts_with("open: ")) << shown << ": " << outcome.errors;
    }
}

TEST_F(OpenToolTest, ReturnsWhileTheAppRuns)
{
    const auto pidFile = machine.scratch() / "app.pid";
    // The script writes its PID to a .part file and then renames it, so the reader never sees a
    // half-written PID; exec keeps that same PID for the sleep.
    const auto lasting = machine.makeApp({.name = "Lasting",
        .identifier = "com.example.lasting",
        .script = "#!/bin/sh\necho $$ > " + test::shellQuoted(pidFile.string() + ".part") + " && mv "
            + test::shellQuoted(pidFile.string() + ".part") + " " + test::shellQuoted(pidFile.string())
            + "\nexec sleep 600\n"});
    test::adoptOrphans(); // the app is detached from open: it comes back here to be reaped

    // An exit status of 0 while the app still sleeps shows the helper does not wait for the app.
    EXPECT_EQ(runOpen({"-na", lasting.string(), "--args"}).status, 0);
    pid_t app = 0;
    test::waitUntil([&] { return static_cast<bool>(std::ifstream(pidFile) >> app) && app > 0; });
    ASSERT_GT(app, 0);
    EXPECT_TRUE(test::isAlive(app));
    // The app is killed and reaped here, since adoptOrphans made this process its parent.
    kill(app, SIGKILL);
    waitpid(app, nullptr, 0);
}

} // namespace
} // namespace quarn
