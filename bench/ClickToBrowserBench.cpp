// The time a click waits for: from starting the bundle's executable with a
// link (`Quarn URL`, as the desktop does) to the browser's executable
// running, with the program already running on a throwaway machine (a
// temporary folder as system root, home and runtime directory). Beside it,
// two bare process starts on the same machine (the fake browser started
// directly, twice), the least a click can cost when the desktop starts one
// process and that one starts the browser.
//
// Each repetition is one link; read the medians. Build first (the bundle
// must exist), then run build/release/bench/ClickToBrowserBench.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string launcher = QUARN_BENCH_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn";

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& output = "")
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

// A throwaway machine with the program running, a Chromium-family browser
// with a profile, and a fallback app. Both apps signal their start by
// writing a byte to a FIFO.
class Machine {
public:
    Machine()
    {
        std::string pattern = (fs::temp_directory_path() / "quarn-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_root = pattern;
        const fs::path home = m_root / "home";
        const fs::path run = m_root / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        setenv("QUARN_SYSTEM_ROOT", (m_root / "system").c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_root / "system/usr/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (m_root / "no-bus").string()).c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");

        m_fifo = m_root / "started";
        if (mkfifo(m_fifo.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make the FIFO");
        // Held open for writing too, so reading never sees an end.
        m_fifoFD = open(m_fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

        m_browser = makeApp("Google Chrome", "com.google.Chrome");
        makeApp("Fallback", "com.example.fallback");
        const fs::path support = home / "Library/Application Support";
        fs::create_directories(support / "Google/Chrome/Profile 1");
        writeFile(
            support / "Google/Chrome/Local State", R"({"profile": {"info_cache": {"Profile 1": {"name": "Work"}}}})");
        writeFile(support / "Quarn/rules.json", R"({"version": 1, "fallback": {"app": "com.example.fallback"},
            "rules": [{"id": "work", "from": "*", "match": {"kind": "domains", "values": ["work.example"]},
                       "open": {"app": "com.google.Chrome", "profile": "Profile 1"}}]})");

        m_instance = spawn(launcher, {}, (m_root / "quarn.log").string());
        const fs::path socket = run / "app.quarn.Quarn" / "links.sock";
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!fs::exists(socket)) {
            if (Clock::now() > deadline)
                throw std::runtime_error("the program did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The first link also waits for the rest of the start-up.
        click("https://work.example/warm-up");
        click("https://other.example/warm-up");
    }

    ~Machine()
    {
        kill(m_instance, SIGTERM);
        waitpid(m_instance, nullptr, 0);
        close(m_fifoFD);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    const fs::path& browserExecutable() const { return m_browser; }

    // Seconds from starting the launcher with `link` to its exit, once the
    // program has taken the link (and started opening it); then waits for
    // the app, so the next run starts from quiet.
    double handOver(const std::string& link)
    {
        const auto start = Clock::now();
        const pid_t pid = spawn(launcher, {link});
        waitpid(pid, nullptr, 0);
        const auto ended = Clock::now();
        waitForStart();
        return std::chrono::duration<double>(ended - start).count();
    }

    // Seconds from starting `program` (the launcher by default) to an app
    // signalling its start.
    double click(const std::string& link, const std::string& program = launcher)
    {
        const auto start = Clock::now();
        const pid_t pid = spawn(program, {link});
        waitForStart();
        const auto started = Clock::now();
        waitpid(pid, nullptr, 0);
        return std::chrono::duration<double>(started - start).count();
    }

private:
    fs::path makeApp(const std::string& name, const std::string& identifier)
    {
        const fs::path bundle = m_root / "system/Applications" / (name + ".app");
        writeFile(bundle / "Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>"
                + identifier + "</string><key>CFBundleName</key><string>" + name
                + "</string><key>CFBundleExecutable</key><string>app</string>"
                  "<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key>"
                  "<array><string>http</string><string>https</string></array></dict></array></dict></plist>\n");
        const fs::path executable = bundle / "Contents/MacOS/app";
        writeFile(executable, "#!/bin/sh\nprintf x > '" + m_fifo.string() + "'\n");
        fs::permissions(executable, fs::perms::owner_all);
        return executable;
    }

    void waitForStart()
    {
        pollfd entry{m_fifoFD, POLLIN, 0};
        if (poll(&entry, 1, 10000) != 1)
            throw std::runtime_error("no app started");
        char byte = 0;
        [[maybe_unused]] const ssize_t got = read(m_fifoFD, &byte, 1);
    }

    fs::path m_root;
    fs::path m_fifo;
    fs::path m_browser;
    int m_fifoFD = -1;
    pid_t m_instance = -1;
};

Machine& machine()
{
    static Machine made;
    return made;
}

int counter = 0;

// A link a rule sends to a browser profile: the program runs the open
// helper, which starts the browser with the profile's argument.
void BM_ClickToBrowserProfile(benchmark::State& state)
{
    Machine& m = machine();
    for (auto _ : state)
        state.SetIterationTime(m.click("https://work.example/" + std::to_string(++counter)));
}
BENCHMARK(BM_ClickToBrowserProfile)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A link for the fallback app: the program starts the app itself.
void BM_ClickToFallbackApp(benchmark::State& state)
{
    Machine& m = machine();
    for (auto _ : state)
        state.SetIterationTime(m.click("https://other.example/" + std::to_string(++counter)));
}
BENCHMARK(BM_ClickToFallbackApp)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Part of the above: the launcher's run, from its start to the program's answer.
void BM_HandOver(benchmark::State& state)
{
    Machine& m = machine();
    for (auto _ : state)
        state.SetIterationTime(m.handOver("https://work.example/" + std::to_string(++counter)));
}
BENCHMARK(BM_HandOver)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The floor: two bare process starts, each the fake browser started
// directly and timed the same way, one after the other.
void BM_TwoBareProcessStarts(benchmark::State& state)
{
    Machine& m = machine();
    const std::string browser = m.browserExecutable().string();
    for (auto _ : state)
        state.SetIterationTime(m.click("https://work.example/", browser) + m.click("https://work.example/", browser));
}
BENCHMARK(BM_TwoBareProcessStarts)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
