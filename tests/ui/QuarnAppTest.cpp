// The built program, end to end, on a throwaway machine: started offscreen
// as the desktop starts it, it routes links from an app to a browser's
// profile and to the fallback, journals and counts them, and quits cleanly
// on SIGTERM, writing the counts it still held.

#include "app/Journal.h"
#include "support/ChildProcess.h"
#include "support/DiskFiles.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::readFile;
using test::ThrowawayMachine;
using Clock = std::chrono::steady_clock;

const std::string launcher = QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn";

// Waits at most `bound` of real time for `condition`.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Waits for a child of this process to end; its exit status, or none when it
// did not end (or ended by a signal) within `bound`.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds bound)
{
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, bound);
    if (!ended || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

// Runs a program to its end, at most `bound`; its exit status.
std::optional<int> run(
    const std::string& program, const std::vector<std::string>& arguments, std::chrono::milliseconds bound)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    const auto status = waitForExit(pid, bound);
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return status;
}

// The processes a process has started.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (long child = 0; in >> child;)
        children.push_back(pid_t(child));
    return children;
}

class QuarnAppEndToEndTest : public ::testing::Test {
protected:
    QuarnAppEndToEndTest()
    {
        machine.setEnv("DISPLAY", std::nullopt);
        machine.setEnv("WAYLAND_DISPLAY", std::nullopt);
        machine.setEnv("QT_QPA_PLATFORM", "offscreen");
        // No desktop session: notifications and portals stay out of it.
        machine.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (machine.scratch() / "no-bus").string());

        browser = machine.makeApp(
            {.name = "Google Chrome", .identifier = "com.google.Chrome", .schemes = {"http", "https"}});
        fallback
            = machine.makeApp({.name = "Fallback", .identifier = "com.example.fallback", .schemes = {"http", "https"}});
        // An app that opens links as the desktop does: by starting Quarn with them.
        chat = machine.makeApp({.name = "Chat",
                   .identifier = "com.example.chat",
                   .script = "#!/bin/sh\n" + test::shellQuoted(launcher) + " \"$@\"\nstatus=$?\nexit $status\n"})
            / "Contents" / "MacOS" / "Chat";

        const fs::path appSupport = machine.home() / "Library" / "Application Support";
        const fs::path chrome = appSupport / "Google" / "Chrome";
        fs::create_directories(chrome / "Profile 1");
        std::ofstream(chrome / "Local State")
            << R"({"profile": {"info_cache": {"Default": {"name": "Me"}, "Profile 1": {"name": "Work"}}}})";
        folder = appSupport / "Quarn";
        fs::create_directories(folder);
        std::ofstream(folder / "rules.json") << R"({"version": 1, "fallback": {"app": "com.example.fallback"},
            "rules": [{"id": "work", "from": "com.example.chat", "match": {"kind": "domains", "values": ["work.example"]},
                       "open": {"app": "com.google.Chrome", "profile": "Profile 1"}}]})";
    }

    std::vector<std::string> journalTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : Journal(folder).entries(Date{}))
            texts.push_back(entry.text);
        return texts;
    }

    ThrowawayMachine machine;
    fs::path browser, fallback, chat, folder;
};

TEST_F(QuarnAppEndToEndTest, RoutesLinksFromTheDesktopToProfilesAndTheFallbackAndQuitsCleanly)
{
    // The first link starts the program: no instance runs, so the launcher
    // becomes it, with the app as the sender.
    const auto sent = Clock::now();
    test::ChildProcess firstClick(chat.string(), {"https://work.example/a?x=1"});
    const auto opened = ThrowawayMachine::waitForRecord(browser, 15s);
    ASSERT_TRUE(opened) << "the browser was not started";
    EXPECT_EQ(
        opened->arguments, (std::vector<std::string>{"--profile-directory=Profile 1", "https://work.example/a?x=1"}));

    const auto instances = childrenOf(firstClick.pid());
    ASSERT_EQ(instances.size(), 1u);
    const pid_t instance = instances[0];

    ASSERT_TRUE(waitUntil([&] { return !journalTexts().empty(); }, 5s));
    const auto texts = journalTexts();
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                  [](const std::string& text) {
                      return text.starts_with("Link from com.example.chat →")
                          && text.find("com.google.Chrome") != std::string::npos;
                  }),
        texts.end())
        << ::testing::PrintToString(texts);
    const fs::path desktopEntry = machine.dataHome() / "applications" / "app.quarn.Quarn.desktop";
    EXPECT_NE(readFile(desktopEntry).find("Quarn.app/Contents/MacOS/Quarn %u"), std::string::npos)
        << readFile(desktopEntry);

    // Counts are written 2 s after the last counted link.
    const fs::path counts = folder / "counts.json";
    ASSERT_TRUE(waitUntil([&] { return readFile(counts).find("\"work\":1") != std::string::npos; }, 10s))
        << readFile(counts);
    EXPECT_GE(Clock::now() - sent, 2s);

    // A link no rule takes, handed to the running instance, reaches the fallback.
    EXPECT_EQ(run(chat.string(), {"https://other.example/b"}, 10s), 0);
    const auto fellBack = ThrowawayMachine::waitForRecord(fallback, 10s);
    ASSERT_TRUE(fellBack);
    EXPECT_EQ(fellBack->arguments, std::vector<std::string>{"https://other.example/b"});
    EXPECT_EQ(childrenOf(firstClick.pid()), std::vector<pid_t>{instance}); // still the one instance

    // Once it is the default browser (as `xdg-settings set default-web-browser`
    // or its own make-default action leave it), the desktop's links reach it:
    // xdg-open, which looks for handlers only where there is a display,
    // starts it through the entry its start-up installed.
    std::ofstream(machine.configHome() / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=app.quarn.Quarn.desktop\n"
           "x-scheme-handler/https=app.quarn.Quarn.desktop\n";
    fs::remove(ThrowawayMachine::recordPath(fallback));
    machine.setEnv("DISPLAY", ":99");
    EXPECT_EQ(run("/usr/bin/xdg-open", {"https://desktop.example/c"}, 10s), 0);
    machine.setEnv("DISPLAY", std::nullopt);
    const auto fromDesktop = ThrowawayMachine::waitForRecord(fallback, 10s);
    ASSERT_TRUE(fromDesktop);
    EXPECT_EQ(fromDesktop->arguments, std::vector<std::string>{"https://desktop.example/c"});

    // SIGTERM quits as the user would, writing the count still waiting.
    ASSERT_EQ(kill(instance, SIGTERM), 0);
    EXPECT_EQ(waitForExit(firstClick.pid(), 10s), 0);
    EXPECT_FALSE(test::isAlive(instance));
    EXPECT_NE(readFile(counts).find("\"fallback\":2"), std::string::npos) << readFile(counts);
    EXPECT_FALSE(fs::exists(machine.scratch().parent_path() / "run" / "app.quarn.Quarn" / "links.sock"));
}

} // namespace
} // namespace quarn
