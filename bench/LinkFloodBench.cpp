// What a flood of bad requests on the link socket costs the links of a real
// sender and the running program's memory, with the program running on a
// throwaway machine (a temporary folder as system root, home and runtime
// directory). One run reports:
//
// - BM_RefusedFlood: FLOOD_SENDERS (8) local senders, each sending requests
//   of 16 MiB of one-byte links one after another (each refused once it
//   passes the caps), for FLOOD_SECONDS (10). Meanwhile links are clicked
//   one after another as the desktop does (the bundle's executable started
//   with a link): good_link_ms is the median time from that start to the
//   fallback app's start, good_link_max_ms the longest, good_links how many
//   opened during the flood. idle_MiB is the program's resident memory
//   before the flood, peak_above_idle_MiB its peak during the flood
//   (VmHWM, reset through /proc/<pid>/clear_refs as the flood begins) less
//   idle_MiB, after_MiB its resident memory SETTLE_SECONDS (5) after the
//   flood, and refused_per_s the requests refused.
// - BM_HeldRequests: the same, with each sender holding HELD_CONNECTIONS
//   (16) connections that each send all but the end of a request near the
//   caps (links of HELD_LINK_LENGTH bytes, 1 MiB) and then wait, opening
//   new ones as the program drops them.
//
// A flood stops early once the program holds more than FLOOD_RSS_LIMIT_MIB
// (2048) MiB, so that a program without bounds does not take the machine's
// memory; a good link that does not open within 30 s counts as 30 s.
//
// Build first (the bundle must exist), then run
// build/release/bench/LinkFloodBench; with QUARN_BENCH_BUILD_DIR set to
// another build folder, the bundle of that build is measured instead.

#include "BenchTools.h"
#include "platform/linux/links/LinkChannel.h"
#include "support/SocketSender.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace LinkChannel = quarn::LinkChannel;
namespace LinkMessages = quarn::LinkMessages;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using quarn::bench::buildFolder;
using quarn::bench::median;
using quarn::bench::setting;
using quarn::bench::spawn;
using quarn::bench::writeFile;

const std::string launcher = buildFolder() + "/Quarn.app/Contents/MacOS/Quarn";
constexpr const char* bundleID = "app.quarn.Quarn";
constexpr auto goodLinkBound = 30s;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A field of /proc/<pid>/status, in MiB; 0 once the process is gone.
double statusMiB(pid_t pid, const std::string& field)
{
    return double(quarn::test::procStatusBytes(pid, field)) / (1024.0 * 1024.0);
}

// A connection to the program's socket whose sends and reads give up after
// a second (so that a flood can be stopped).
class Connection : public quarn::test::SocketSender {
public:
    explicit Connection(const fs::path& socketFile)
        : SocketSender(socketFile, std::chrono::seconds(1))
    {
    }
};

// A throwaway machine with the program running and a fallback app that
// signals its start through a FIFO.
class Machine {
public:
    Machine()
    {
        m_root = quarn::bench::enterThrowawayMachine("quarn-flood");
        m_started.emplace(m_root / "started");
        m_started->makeApp(m_root / "system/Applications", "Fallback", "com.example.fallback");
        writeFile(m_root / "home/.config/quarn/rules.json",
            R"({"version": 1, "fallback": {"app": "com.example.fallback"}, "rules": []})");
        m_socket = LinkChannel::socketPath(m_root / "run" / bundleID);
        start();
    }

    ~Machine()
    {
        stop();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // A fresh program, resting after its first link.
    void start()
    {
        stop();
        m_instance = spawn(launcher, {"--at-login"}, {}, (m_root / "quarn.log").string());
        const auto deadline = Clock::now() + 10s;
        while (!fs::exists(m_socket)) {
            if (Clock::now() > deadline)
                throw std::runtime_error("the program did not start");
            std::this_thread::sleep_for(10ms);
        }
        if (!click("https://warm-up.example/"))
            throw std::runtime_error("the program opens no link");
        std::this_thread::sleep_for(3s);
    }

    void stop()
    {
        if (m_instance <= 0)
            return;
        kill(m_instance, SIGTERM);
        const auto deadline = Clock::now() + 10s;
        while (waitpid(m_instance, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(m_instance, SIGKILL);
                waitpid(m_instance, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        m_instance = -1;
    }

    pid_t instance() const { return m_instance; }
    const fs::path& socketFile() const { return m_socket; }

    // The time from starting the launcher with `link` to the app's start;
    // none when it did not start within goodLinkBound.
    std::optional<Clock::duration> click(const std::string& link)
    {
        m_started->take();
        const auto start = Clock::now();
        const pid_t pid = spawn(launcher, {link}, {}, "");
        std::optional<Clock::duration> took;
        while (Clock::now() - start < goodLinkBound) {
            if (m_started->take() > 0) {
                took = Clock::now() - start;
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        waitpid(pid, nullptr, 0);
        return took;
    }

private:
    fs::path m_root;
    fs::path m_socket;
    std::optional<quarn::bench::StartSignal> m_started;
    pid_t m_instance = -1;
};

Machine& machine()
{
    static Machine made;
    return made;
}

// One flooding sender's work until `stop`; how many of its requests were refused.
using Flooder = std::function<long(const fs::path& socketFile, const std::atomic<bool>& stop)>;

long refusedRequests(const fs::path& socketFile, const std::atomic<bool>& stop)
{
    std::string request = "quarn 1\n";
    while (request.size() < (16u << 20) - 8)
        request += "url 1\nx";
    request += "end\n";
    long refused = 0;
    while (!stop) {
        Connection connection(socketFile);
        if (!connection.isOpen()) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        connection.send(request, stop);
        if (connection.answer(stop).starts_with("error"))
            ++refused;
    }
    return refused;
}

long heldRequests(const fs::path& socketFile, const std::atomic<bool>& stop)
{
    const std::size_t held = std::size_t(setting("HELD_CONNECTIONS", 16));
    std::string request = "quarn 1\n";
    const std::string link = "https://" + std::string(std::size_t(setting("HELD_LINK_LENGTH", 1 << 20)) - 8, 'a');
    std::size_t items = 0;
    while (request.size() + link.size() + 16 < LinkMessages::maxRequestLength && ++items < LinkMessages::maxItems)
        request += "url " + std::to_string(link.size()) + "\n" + link;
    long refused = 0;
    std::vector<std::unique_ptr<Connection>> connections;
    while (!stop) {
        std::erase_if(connections, [&](const std::unique_ptr<Connection>& connection) {
            if (!connection->isDone())
                return false;
            ++refused;
            return true;
        });
        while (connections.size() < held && !stop) {
            auto connection = std::make_unique<Connection>(socketFile);
            if (!connection->isOpen())
                break;
            connection->send(request, stop);
            connections.push_back(std::move(connection));
        }
        std::this_thread::sleep_for(10ms);
    }
    return refused;
}

void flood(benchmark::State& state, const Flooder& flooder)
{
    Machine& m = machine();
    const long senders = setting("FLOOD_SENDERS", 8);
    const auto duration = std::chrono::seconds(setting("FLOOD_SECONDS", 10));
    const double rssLimit = double(setting("FLOOD_RSS_LIMIT_MIB", 2048));
    const auto settle = std::chrono::seconds(setting("SETTLE_SECONDS", 5));
    for (auto _ : state) {
        m.start();
        const pid_t instance = m.instance();
        const double idle = statusMiB(instance, "VmRSS");
        std::ofstream("/proc/" + std::to_string(instance) + "/clear_refs") << "5";

        std::atomic<bool> stop = false;
        std::atomic<long> refused = 0;
        std::vector<std::thread> threads;
        for (long i = 0; i < senders; ++i)
            threads.emplace_back([&] { refused += flooder(m.socketFile(), stop); });
        // Stops the flood at its end, or early when the program grows too much.
        bool tooLarge = false;
        std::thread watch([&] {
            const auto end = Clock::now() + duration;
            while (!stop && Clock::now() < end) {
                if (statusMiB(instance, "VmRSS") > rssLimit) {
                    tooLarge = true;
                    break;
                }
                std::this_thread::sleep_for(10ms);
            }
            stop = true;
        });
        const auto began = Clock::now();
        std::this_thread::sleep_for(500ms); // the flood is under way

        std::vector<double> delays;
        int link = 0;
        while (!stop) {
            const auto took = m.click("https://good.example/" + std::to_string(++link));
            // A link that opened only once the flood was over was held up by all of it.
            delays.push_back(milliseconds(took ? *took : goodLinkBound));
        }
        const double flooded = std::chrono::duration<double>(Clock::now() - began).count();
        watch.join();
        for (auto& thread : threads)
            thread.join();
        const double peak = statusMiB(instance, "VmHWM");
        std::this_thread::sleep_for(settle);

        state.counters["senders"] = double(senders);
        state.counters["flood_s"] = flooded;
        state.counters["stopped_large"] = tooLarge ? 1 : 0;
        state.counters["good_links"] = double(delays.size());
        state.counters["good_link_ms"] = median(delays);
        state.counters["good_link_max_ms"] = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
        state.counters["idle_MiB"] = idle;
        state.counters["peak_above_idle_MiB"] = peak - idle;
        state.counters["after_MiB"] = statusMiB(instance, "VmRSS");
        state.counters["refused_per_s"] = double(refused) / flooded;
    }
}

void BM_RefusedFlood(benchmark::State& state)
{
    flood(state, refusedRequests);
}
BENCHMARK(BM_RefusedFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HeldRequests(benchmark::State& state)
{
    flood(state, heldRequests);
}
BENCHMARK(BM_HeldRequests)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
