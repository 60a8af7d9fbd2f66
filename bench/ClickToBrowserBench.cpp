// The time a click waits for, and what each link costs the running program,
// with the program running on a throwaway machine (a temporary folder as
// system root, home and runtime directory). One run reports:
//
// - BM_ClickToBrowser: from starting the bundle's executable with a link
//   (`Quarn URL`, as the desktop does) to the browser's executable running,
//   for a link of the fallback route (the program starts the app itself) and
//   one of the profile route (the program runs the open helper, which starts
//   the browser with the profile), each as a ratio to the floor: two bare
//   process starts (the fake browser started directly, twice), the least a
//   click can cost when the desktop starts one process and that one starts
//   the browser. Medians of rounds that take the five measurements in a
//   shuffled order; handover_ms is the launcher's own run, from its start to
//   the program's answer, and open_helper_ms the open helper's part of the
//   profile route (run directly with the profile's arguments, to the
//   browser's start).
// - BM_InstanceCPUPerLink: the running program's CPU time (user and system,
//   from /proc/<pid>/stat) per link of each route, over a series of clicks,
//   the work a link leaves for later (the counts saved 2 s after the last
//   link) included; beside it, the CPU time of the processes it started and
//   reaped (the short-lived starters of detached apps, the open helper).
// - BM_LinkBurst: 10,000 links of the fallback route handed straight to the
//   program's link socket one after another: the wall time until the last
//   app has started, and the program's CPU time for them.
//
// Build first (the bundle must exist), then run
// build/release/bench/ClickToBrowserBench; with QUARN_BENCH_BUILD_DIR set to
// another build folder, the bundle of that build is measured instead.

#include "BenchTools.h"
#include "platform/linux/links/LinkChannel.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace LinkChannel = quarn::LinkChannel;
namespace LinkMessages = quarn::LinkMessages;
using Clock = std::chrono::steady_clock;

using quarn::bench::buildFolder;
using quarn::bench::median;
using quarn::bench::spawn;
using quarn::bench::writeFile;

const std::string launcher = buildFolder() + "/Quarn.app/Contents/MacOS/Quarn";
const std::string openHelperPath = buildFolder() + "/Quarn.app/Contents/Helpers/open";
constexpr const char* bundleID = "app.quarn.Quarn";

// Links a rule sends to a browser profile, and links for the fallback app.
const std::string profileLinks = "https://work.example/";
const std::string fallbackLinks = "https://other.example/";

// The program saves the counts 2 s after the last link; a little more is
// quiet.
constexpr auto settleTime = std::chrono::milliseconds(2500);

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// A throwaway machine with the program running, a Chromium-family browser
// with a profile, and a fallback app. Both apps signal their start by
// writing a byte to a FIFO.
class Machine {
public:
    Machine()
    {
        m_root = quarn::bench::enterThrowawayMachine("quarn-bench");
        const fs::path home = m_root / "home";
        const fs::path run = m_root / "run";

        m_started.emplace(m_root / "started");
        const fs::path applications = m_root / "system/Applications";
        m_browser = m_started->makeApp(applications, "Google Chrome", "com.google.Chrome");
        m_browserBundle = applications / "Google Chrome.app";
        m_started->makeApp(applications, "Fallback", "com.example.fallback");
        const fs::path chrome = home / ".config/google-chrome";
        fs::create_directories(chrome / "Profile 1");
        writeFile(chrome / "Local State", R"({"profile": {"info_cache": {"Profile 1": {"name": "Work"}}}})");
        writeFile(home / ".config/quarn/rules.json", R"({"version": 1, "fallback": {"app": "com.example.fallback"},
            "rules": [{"id": "work", "from": "*", "match": {"kind": "domains", "values": ["work.example"]},
                       "open": {"app": "com.google.Chrome", "profile": "Profile 1"}}]})");

        m_channel = run / bundleID;
        m_instance = spawn(launcher, {"--at-login"}, {}, (m_root / "quarn.log").string());
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!fs::exists(LinkChannel::socketPath(m_channel))) {
            if (Clock::now() > deadline)
                throw std::runtime_error("the program did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The first links also wait for the rest of the start-up.
        click(profileLinks + "warm-up");
        click(fallbackLinks + "warm-up");
    }

    ~Machine()
    {
        kill(m_instance, SIGTERM);
        waitpid(m_instance, nullptr, 0);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    const fs::path& browserExecutable() const { return m_browser; }
    const fs::path& browserBundle() const { return m_browserBundle; }

    // Seconds from starting the launcher with `link` to its exit, once the
    // program has taken the link (and started opening it); then waits for
    // the app, so the next run starts from quiet.
    double handOver(const std::string& link)
    {
        const auto start = Clock::now();
        const pid_t pid = spawn(launcher, {link}, {}, "");
        waitpid(pid, nullptr, 0);
        const auto ended = Clock::now();
        waitForStarts(1);
        return seconds(ended - start);
    }

    // Seconds from starting the launcher with `link` to an app signalling
    // its start.
    double click(const std::string& link) { return run(launcher, {link}); }

    // Seconds from starting `program` with `arguments` to an app signalling
    // its start.
    double run(const std::string& program, const std::vector<std::string>& arguments)
    {
        const auto start = Clock::now();
        const pid_t pid = spawn(program, arguments, {}, "");
        waitForStarts(1);
        const auto started = Clock::now();
        waitpid(pid, nullptr, 0);
        return seconds(started - start);
    }

    // Hands `link` to the program over its socket, as the launcher does.
    void send(const std::string& link)
    {
        const auto sent = LinkChannel::send(m_channel, {LinkMessages::Item::url(link)});
        if (sent.kind != LinkChannel::Sent::Kind::delivered)
            throw std::runtime_error("the program did not take a link: " + sent.message);
    }

    // The app starts signalled so far, without waiting.
    int takeStarts() { return m_started->take(); }

    void waitForStarts(int count) { m_started->waitFor(count); }

    using CPU = quarn::bench::ProcessCPU;

    // The program's CPU time so far, user and system, in seconds.
    CPU instanceCPU() const { return quarn::bench::processCPU(m_instance); }

    // Waits until the program has done what the links before left for later.
    static void settle() { std::this_thread::sleep_for(settleTime); }

private:
    fs::path m_root;
    std::optional<quarn::bench::StartSignal> m_started;
    fs::path m_browser;
    fs::path m_browserBundle;
    fs::path m_channel;
    pid_t m_instance = -1;
};

Machine& machine()
{
    static Machine made;
    return made;
}

int counter = 0;

std::string nextLink(const std::string& route)
{
    return route + std::to_string(++counter);
}

void BM_ClickToBrowser(benchmark::State& state)
{
    Machine& m = machine();
    constexpr int rounds = 200;
    enum Measurement { bareStarts, fallbackRoute, profileRoute, launcherRun, openHelper };
    std::array<std::vector<double>, 5> times;
    std::mt19937 random(19);
    const std::string browser = m.browserExecutable().string();
    const std::vector<std::string> openArguments{
        "-na", m.browserBundle().string(), "--args", "--profile-directory=Profile 1", "https://bare.example/"};
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            std::array<Measurement, 5> order{bareStarts, fallbackRoute, profileRoute, launcherRun, openHelper};
            std::shuffle(order.begin(), order.end(), random);
            for (const Measurement measurement : order) {
                switch (measurement) {
                case bareStarts:
                    times[bareStarts].push_back(
                        m.run(browser, {"https://bare.example/"}) + m.run(browser, {"https://bare.example/"}));
                    break;
                case fallbackRoute:
                    times[fallbackRoute].push_back(m.click(nextLink(fallbackLinks)));
                    break;
                case profileRoute:
                    times[profileRoute].push_back(m.click(nextLink(profileLinks)));
                    break;
                case launcherRun:
                    times[launcherRun].push_back(m.handOver(nextLink(profileLinks)));
                    break;
                case openHelper:
                    times[openHelper].push_back(m.run(openHelperPath, openArguments));
                    break;
                }
            }
        }
    }
    const double bare = median(times[bareStarts]);
    state.counters["floor_ms"] = bare * 1e3;
    state.counters["fallback_ms"] = median(times[fallbackRoute]) * 1e3;
    state.counters["fallback_x"] = median(times[fallbackRoute]) / bare;
    state.counters["profile_ms"] = median(times[profileRoute]) * 1e3;
    state.counters["profile_x"] = median(times[profileRoute]) / bare;
    state.counters["handover_ms"] = median(times[launcherRun]) * 1e3;
    state.counters["open_helper_ms"] = median(times[openHelper]) * 1e3;
}
BENCHMARK(BM_ClickToBrowser)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InstanceCPUPerLink(benchmark::State& state)
{
    Machine& m = machine();
    constexpr int links = 300;
    for (auto _ : state) {
        for (const auto& [route, name] : {std::pair{fallbackLinks, "fallback"}, {profileLinks, "profile"}}) {
            Machine::settle();
            const auto before = m.instanceCPU();
            for (int i = 0; i < links; ++i)
                m.click(nextLink(route));
            Machine::settle();
            const auto after = m.instanceCPU();
            state.counters[std::string(name) + "_cpu_ms"] = (after.own - before.own) / links * 1e3;
            state.counters[std::string(name) + "_children_cpu_ms"] = (after.children - before.children) / links * 1e3;
        }
    }
}
BENCHMARK(BM_InstanceCPUPerLink)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LinkBurst(benchmark::State& state)
{
    Machine& m = machine();
    constexpr int links = 10000;
    for (auto _ : state) {
        Machine::settle();
        m.takeStarts();
        const auto before = m.instanceCPU();
        const auto start = Clock::now();
        int started = 0;
        for (int i = 0; i < links; ++i) {
            m.send(nextLink(fallbackLinks));
            started += m.takeStarts();
        }
        m.waitForStarts(links - started);
        const double wall = seconds(Clock::now() - start);
        Machine::settle();
        const auto after = m.instanceCPU();
        state.counters["links"] = links;
        state.counters["wall_s"] = wall;
        state.counters["cpu_s"] = after.own - before.own;
        state.counters["cpu_per_link_ms"] = (after.own - before.own) / links * 1e3;
        state.counters["children_cpu_s"] = after.children - before.children;
    }
}
BENCHMARK(BM_LinkBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
