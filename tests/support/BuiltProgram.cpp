/*
 * Sets up the environment and files that the built program reads on a throwaway machine, and gives
 * the paths where it leaves its socket, settings and journal. Every wait is bounded in real time.
 * waitUntil polls a condition every 10 ms against a steady clock. waitForExit and run use it with
 * a non-blocking waitpid. quit sends SIGTERM and then uses waitForExit. childrenOf reads the
 * kernel's list of children under /proc.
 */
#include "support/BuiltProgram.h"

#include "app/Journal.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

// Spawned programs get this process's environment as it stands when they start.
extern char** environ;

namespace fs = std::filesystem;

namespace quarn::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void withoutDesktopSession(ThrowawayMachine& machine, const std::optional<std::string>& display)
{
    machine.setEnv("DISPLAY", display);
    machine.setEnv("WAYLAND_DISPLAY", std::nullopt);
    // With no display the platform is "offscreen"; with one it is "xcb".
    machine.setEnv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    // The session bus address is set to a path in the scratch folder rather than unset.
    machine.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (machine.scratch() / "no-bus").string());
}

void writeBuiltCopySettings(const ThrowawayMachine& machine, bool onboarded)
{
    std::vector<std::pair<std::string, bool>> flags;
    if (onboarded)
        flags.emplace_back("onboarded", true);
    // fs::canonical throws when the build folder has no Quarn.app, so this needs a finished build.
    machine.writeSettings(
        "app.quarn.Quarn", {{"moveNotNowAt", fs::canonical(QUARN_TEST_BUILD_DIR "/Quarn.app").string()}}, flags);
}

fs::path makeLinkSender(const ThrowawayMachine& machine, const std::string& name, const std::string& identifier)
{
    // The script passes every argument on to the launcher. The returned path is
    // Contents/MacOS/<name> inside the made app.
    return machine.makeApp({.name = name,
               .identifier = identifier,
               .script = "#!/bin/sh\n" + shellQuoted(builtLauncher) + " \"$@\"\n"})
        / "Contents" / "MacOS" / name;
}

void writeProgramRules(const ThrowawayMachine& machine, const std::string& text)
{
    const fs::path folder = machine.configHome() / "quarn";
    fs::create_directories(folder);
    // Truncating replaces any rules written earlier in the same test.
    std::ofstream(folder / "rules.json", std::ios::binary | std::ios::trunc) << text;
}

fs::path programStateFolder(const ThrowawayMachine& machine)
{
    return machine.stateHome() / "quarn";
}

void writeChromeProfiles(const ThrowawayMachine& machine)
{
    const fs::path chrome = machine.configHome() / "google-chrome";
    fs::create_directories(chrome / "Profile 1");
    std::ofstream(chrome / "Local State")
        << R"({"profile": {"info_cache": {"Default": {"name": "Me"}, "Profile 1": {"name": "Work"}}}})";
}

fs::path programSocket(const ThrowawayMachine& machine)
{
    // The socket is beside the scratch folder, not in it: a "run" folder under scratch's parent.
    return machine.scratch().parent_path() / "run" / "app.quarn.Quarn" / "links.sock";
}

fs::path programSettings(const ThrowawayMachine& machine)
{
    return machine.configHome() / "quarn" / "preferences.plist";
}

std::vector<std::string> journalTexts(const fs::path& folder)
{
    std::vector<std::string> texts;
    for (const auto& entry : Journal(folder).entries(Date{}))
        texts.push_back(entry.text);
    return texts;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    // The condition gets one last look before the deadline is tested. With a 25 ms bound, it is
    // tested at about 0, 10, 20 and 30 ms, and the result is false only after the look at 30 ms
    // fails.
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds bound)
{
    int status = 0;
    // waitpid returns the pid only once the child has ended and been reaped; until then WNOHANG
    // makes it return at once, so the loop can poll.
    const bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, bound);
    // A timeout and an end by signal both give no status. A child that times out here is left
    // running.
    if (!ended || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

std::optional<int> run(
    const std::string& program, const std::vector<std::string>& arguments, std::chrono::milliseconds bound)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so `program` must be a path.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    // On timeout the child is killed and reaped with a blocking wait, so no zombie stays behind.
    if (!waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, bound)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

bool quit(pid_t pid)
{
    // When kill fails, there is no wait. No status compares unequal to 0, so a timeout gives
    // false.
    return kill(pid, SIGTERM) == 0 && waitForExit(pid) == 0;
}

std::vector<pid_t> childrenOf(pid_t pid)
{
    // This lists only the children started by the process's main thread. A missing file gives an
    // empty list.
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (long child = 0; in >> child;)
        children.push_back(pid_t(child));
    return children;
}

} // namespace quarn::test
