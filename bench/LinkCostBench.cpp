// What a link the user clicks costs the running program, measured from
// outside as the user pays it: the built program runs as the instance on a
// throwaway machine (a temporary folder as system root, home and runtime
// directory) with RULES (50) domain rules, each sending its domain to a
// browser of the desktop (a desktop entry whose command signals its start
// through a FIFO and opens nothing). LINKS (500) links with tracking
// parameters are clicked one after another as the desktop does (the
// bundle's executable started with the link), each to the next rule's
// domain, and each waited for until the browser has started. Everything
// the program does for a link is in the figure: the journal, the counts
// (saved 2 s after the last link, within the measurement), the file of
// waiting links, logging, the sender's app and the browser's start.
//
// The links come from two senders, one series each: an app (a bundle in
// the machine's Applications whose script starts the launcher for each
// link it is given, as an app hands a clicked link to the desktop), and
// this benchmark itself, a process with no app above it, whose every link
// has the program look through its ancestors and session for one. Both
// senders live on from link to link, as an app's process or a terminal's
// shell does: what their programs started with is read for their first
// link only, what can change (parents, units) for each.
//
// In the same run, between the links, the browser's command is started
// directly twice in a row (two bare process starts: the least a click
// costs when the desktop starts one process and that one starts the
// browser). One run reports, for each sender (app_ and no_app_):
//
// - instance_cpu_ms: the instance's own CPU time (user and system, its
//   threads, from /proc/<pid>/stat) per link; instance_children_cpu_ms
//   that of the processes it started and reaped per link (the short-lived
//   starters of detached programs);
// - bare_starts_cpu_ms: the CPU time of the two bare process starts, and
//   instance_x the instance's CPU per link as a ratio to it;
// - launcher_cpu_ms: the launcher's own CPU time per link;
// - click_ms and bare_starts_ms: the median wall time of a click to the
//   browser's start, and of the two bare starts.
//
// Build first (the bundle must exist), then run build/release/bench/LinkCostBench
// on a quiet machine; with QUARN_BENCH_BUILD_DIR set to another build
// folder, the bundle of that build is measured instead.

#include "BenchTools.h"
#include "platform/linux/links/LinkChannel.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using quarn::bench::buildFolder;
using quarn::bench::median;
using quarn::bench::setting;
using quarn::bench::spawn;
using quarn::bench::writeFile;

const std::string launcher = buildFolder() + "/Quarn.app/Contents/MacOS/Quarn";
constexpr const char* bundleID = "app.quarn.Quarn";
constexpr const char* browserID = "org.example.Recorder";
constexpr const char* senderID = "org.example.Chat";

// The program saves the counts 2 s after the last link; a little more is
// quiet.
constexpr auto settleTime = 2500ms;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// The CPU time, user and system, of the children this process has reaped.
double reapedChildrenCPU()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The link of rule `rule`'s domain, with the parameters trackers add.
std::string trackedLink(long rule, long n)
{
    return "https://www.site" + std::to_string(rule) + ".example/articles/" + std::to_string(n)
        + "?id=42&utm_source=newsletter&utm_medium=email&utm_campaign=spring&fbclid=IwAR2x7";
}

using CPU = quarn::bench::ProcessCPU;
using quarn::bench::processCPU;

class Machine {
public:
    explicit Machine(long rules)
    {
        m_root = quarn::bench::enterThrowawayMachine("quarn-link-cost");

        m_started.emplace(m_root / "started");
        m_browser = m_started->makeDesktopApp(
            m_root / "home/.local/share", m_root / "programs", std::string(browserID) + ".desktop", "Recorder");
        std::string list;
        for (long i = 0; i < rules; ++i) {
            const std::string n = std::to_string(i);
            list += std::string(i ? ",\n" : "") + R"({"id": "rule-)" + n
                + R"(", "from": "*", "match": {"kind": "domains", "values": ["site)" + n + R"(.example"]},
                   "open": {"app": ")"
                + browserID + R"("}})";
        }
        writeFile(m_root / "home/.config/quarn/rules.json",
            R"({"version": 1, "fallback": {"app": ")" + std::string(browserID) + R"("}, "rules": [)" + list + "]}");

        // The app the links of the first series come from: its script
        // starts the launcher with each line it is given.
        const fs::path chat = m_root / "system/Applications/Chat.app";
        writeFile(chat / "Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>"
                + std::string(senderID)
                + "</string><key>CFBundleName</key><string>Chat</string>"
                  "<key>CFBundleExecutable</key><string>chat</string></dict></plist>\n");
        writeFile(chat / "Contents/MacOS/chat",
            "#!/bin/sh\nwhile IFS= read -r link; do '" + launcher + "' \"$link\" >/dev/null 2>&1; done\n");
        fs::permissions(chat / "Contents/MacOS/chat", fs::perms::owner_all);

        m_instance = spawn(launcher, {"--at-login"}, {}, (m_root / "quarn.log").string());
        const fs::path socket = quarn::LinkChannel::socketPath(m_root / "run" / bundleID);
        const auto deadline = Clock::now() + 30s;
        while (!fs::exists(socket)) {
            if (Clock::now() > deadline)
                throw std::runtime_error("the program did not start");
            std::this_thread::sleep_for(10ms);
        }
        startSender(chat / "Contents/MacOS/chat");
    }

    ~Machine()
    {
        if (m_toSender >= 0)
            close(m_toSender); // the app's script ends with its input
        if (m_sender > 0)
            waitpid(m_sender, nullptr, 0);
        kill(m_instance, SIGTERM);
        waitpid(m_instance, nullptr, 0);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Seconds from starting the launcher with `link` to the browser's
    // start; the launcher is reaped before it returns.
    double click(const std::string& link) { return run(launcher, {link}); }

    // Seconds from the app being given `link` to the browser's start.
    double clickInApp(const std::string& link)
    {
        const std::string line = link + "\n";
        const auto start = Clock::now();
        if (write(m_toSender, line.data(), line.size()) != ssize_t(line.size()))
            throw std::runtime_error("the app took no link");
        m_started->waitFor(1);
        return seconds(Clock::now() - start);
    }

    // Seconds from starting the browser's command directly to its start.
    double startBrowser() { return run(m_browser.string(), {"https://bare.example/"}); }

    CPU instanceCPU() const { return processCPU(m_instance); }
    // What the app's launchers took, reaped by it.
    double senderChildrenCPU() const { return processCPU(m_sender).children; }

    pid_t instance() const { return m_instance; }

private:
    double run(const std::string& program, const std::vector<std::string>& arguments)
    {
        const auto start = Clock::now();
        const pid_t pid = spawn(program, arguments, {}, "");
        m_started->waitFor(1);
        const auto started = Clock::now();
        waitpid(pid, nullptr, 0);
        return seconds(started - start);
    }

    // The app, its input a pipe this process writes the links to.
    void startSender(const fs::path& script)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        const std::string program = script.string();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const int error = posix_spawn(&m_sender, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        m_toSender = ends[1];
        if (error != 0)
            throw std::runtime_error("cannot start the app");
    }

    fs::path m_root;
    std::optional<quarn::bench::StartSignal> m_started;
    fs::path m_browser;
    pid_t m_instance = -1;
    pid_t m_sender = -1;
    int m_toSender = -1;
};

// One series of `links` links from one sender; its figures under `prefix`.
// `launcherCPUSoFar` gives the CPU time of the launchers reaped so far, with
// the bare starts' when `withBareStarts` (this process reaps both).
template <typename Click, typename LauncherCPU>
void measure(benchmark::State& state, Machine& m, const std::string& prefix, long links, long rules, Click click,
    LauncherCPU launcherCPUSoFar, bool withBareStarts)
{
    std::this_thread::sleep_for(settleTime);
    std::vector<double> clicks;
    std::vector<double> bareStarts;
    double bareCPU = 0;
    const auto before = m.instanceCPU();
    const double launchersBefore = launcherCPUSoFar();
    for (long i = 0; i < links; ++i) {
        clicks.push_back(click(trackedLink(i % rules, i)));
        const double reaped = reapedChildrenCPU();
        bareStarts.push_back(m.startBrowser() + m.startBrowser());
        bareCPU += reapedChildrenCPU() - reaped;
    }
    std::this_thread::sleep_for(settleTime);
    const auto after = m.instanceCPU();
    const double launcherCPU = launcherCPUSoFar() - launchersBefore - (withBareStarts ? bareCPU : 0);
    const double instanceCPU = (after.own - before.own) / double(links) * 1e3;
    const double bare = bareCPU / double(links) * 1e3;
    state.counters[prefix + "instance_cpu_ms"] = instanceCPU;
    state.counters[prefix + "instance_children_cpu_ms"] = (after.children - before.children) / double(links) * 1e3;
    state.counters[prefix + "bare_starts_cpu_ms"] = bare;
    state.counters[prefix + "instance_x"] = bare > 0 ? instanceCPU / bare : 0;
    state.counters[prefix + "launcher_cpu_ms"] = launcherCPU / double(links) * 1e3;
    state.counters[prefix + "click_ms"] = median(clicks) * 1e3;
    state.counters[prefix + "bare_starts_ms"] = median(bareStarts) * 1e3;
}

void BM_LinkCost(benchmark::State& state)
{
    const long rules = setting("RULES", 50);
    const long links = setting("LINKS", 500);
    Machine m(rules);
    // The first links also wait for the rest of the start-up.
    for (long i = 0; i < 20; ++i) {
        m.click(trackedLink(i % rules, i));
        m.clickInApp(trackedLink(i % rules, i));
    }
    if (const char* pause = std::getenv("LINK_COST_PAUSE"); pause && *pause) {
        // Time to attach a profiler to the instance.
        std::fprintf(stderr, "instance %d\n", int(m.instance()));
        std::this_thread::sleep_for(std::chrono::seconds(std::atol(pause)));
    }
    for (auto _ : state) {
        state.counters["links"] = double(links);
        state.counters["rules"] = double(rules);
        measure(
            state, m, "app_", links, rules, [&](const std::string& link) { return m.clickInApp(link); },
            [&] { return m.senderChildrenCPU(); }, false);
        measure(
            state, m, "no_app_", links, rules, [&](const std::string& link) { return m.click(link); },
            [] { return reapedChildrenCPU(); }, true);
    }
}
BENCHMARK(BM_LinkCost)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
