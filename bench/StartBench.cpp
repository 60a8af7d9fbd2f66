// What the user waits for when the program is not running yet, when a
// link asks for the picker, and when the settings window opens again. Each
// run interleaves the program's measurements with their references in a
// shuffled order, many rounds, and reports medians and 90th percentiles
// (`_p90`) in milliseconds.
//
// - BM_ColdStart: from starting the bundle's executable with one link, no
//   instance running (`Quarn URL`, as the desktop does), to the browser's
//   executable running (a script that signals its start through a FIFO),
//   on Qt's offscreen platform; then the instance is ended for the next
//   round. Beside it, bench/reference/BareQtStart: a bare QApplication on the
//   same platform, one turn of the event loop, then the same browser started
//   (`reference_ms`), or exiting at once (`bare_exit_ms`: from its start to
//   its end). `cold_x` is the program against the reference. With
//   QUARN_BENCH_COMPARE_DIR set to another build folder, that build's
//   bundle is measured in the same rounds too (`compare_ms`, `compare_x`).
// - BM_ManyApps/<entries>/<browsers>: a cold start, as BM_ColdStart, on a
//   machine whose applications folder holds that many desktop entries
//   (each of its own program; with browsers=1 each takes https links) and
//   where the program is the default browser: `first_link_ms`, from
//   starting the bundle's executable to the browser running, on a start
//   after two that made the bundles and the index of the apps, and
//   `first_routed_ms`, from that start to the link's routing as the journal
//   times it (the link on its way, before the browser starts); then
//   `peak_mb`, the instance's peak resident memory once it has read the
//   apps again (3 s after such a start) and gone quiet (its CPU time
//   standing still for a second).
//   With QUARN_BENCH_COMPARE_DIR, the other build in the same rounds
//   (`compare_...`).
// - BM_ManyAppsFirstAndLater/<entries>: that many desktop entries, every
//   other one a browser, all running one program (as the web-app shortcuts
//   of one browser do), beside none, in the same rounds, from starting the
//   bundle's executable with one link to the browser running: a first start,
//   with no index of the apps and no bundles made for them (`many_first`,
//   `none_first`), and a later one, with the index the run before kept
//   (`many_later`, `none_later`); `first_over_none_ms` and
//   `later_over_none_ms` are the differences of the medians.
// - BM_PickerOnScreen: on an X server of its own (Xvfb) with openbox, Shift
//   held (xdotool), from starting the bundle's executable with one link to
//   the picker's window mapped and drawn in (the X server's DAMAGE
//   extension reports the program's drawing into it), then closed with
//   Escape: with an instance that has shown the picker before, once it has
//   rested long enough to give back what its closed windows held (`warm`,
//   at least `rest` after its last picker closed) and half a second after
//   its last picker closed (`warm_soon`); with one that has run a while but
//   never shown it (`first`), and with none running (`cold`). The
//   references: `floor`, two bare process starts (`true`, twice), and
//   `tool_again`, bench/reference/BareWindows's tool window shown again,
//   from starting bench/reference/Poke (a launcher without Qt) that asks
//   it to, to the window drawn. `warm_x`, `warm_soon_x` and `first_x` are
//   the program against `tool_again`; `warm_vs_first` the warm picker
//   against the first.
// - BM_SettingsOnScreen: on the same kind of display, from starting the
//   bundle's executable without links (which shows the settings window of
//   the running instance) to the window drawn, then closed by the window
//   manager's close: reopened once the instance rested `rest` after it
//   closed (`reopen`, what its closed windows held given back), and half a
//   second after (`reopen_soon`). The instance's resident memory as it
//   rests before a reopen: `rss_closed_mib` (median) and
//   `rss_closed_max_mib`; and once more after the rounds, past the
//   instance's first look for updates (a minute after its start; it fails
//   here, after loading what a look needs), as it rests after a reopen:
//   `rss_after_check_mib`. The reference, `bare_first_show`: a new 1320x800
//   window of bench/reference/BareWindows shown for the first time, from
//   starting Poke that asks for it to the window drawn. `reopen_x` is the
//   program against it.
// - BM_BigFiles: a preferences file of 60 MB and a mimeapps.list of
//   300,000 lines, each in a home of its own, beside a home without them, in
//   the same rounds: from starting the bundle's executable with one link to
//   the browser running, and the instance's peak resident memory.
//
// Build first (the bundle must exist), then run build/release/bench/StartBench;
// with QUARN_BENCH_BUILD_DIR set to another build folder, the bundle of that
// build is measured instead; QUARN_BENCH_ROUNDS sets the number of rounds.

#include "BenchTools.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quarn::bench::buildFolder;
using quarn::bench::median;
using quarn::bench::spawn;
using quarn::bench::writeFile;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string bundle = buildFolder() + "/Quarn.app";
const std::string reference = QUARN_BENCH_REFERENCE;
const std::string windowsReference = QUARN_BENCH_WINDOWS;
const std::string poke = QUARN_BENCH_POKE;
// How long an instance rests after its windows closed before it is asked
// again, in the measurements that ask once it gave back what they held.
constexpr auto rest = 4s;

std::optional<std::string> comparedBundle()
{
    const char* chosen = std::getenv("QUARN_BENCH_COMPARE_DIR");
    return chosen && *chosen ? std::optional<std::string>(std::string(chosen) + "/Quarn.app") : std::nullopt;
}

int rounds(int fallback)
{
    const char* chosen = std::getenv("QUARN_BENCH_ROUNDS");
    return chosen && std::atoi(chosen) > 0 ? std::atoi(chosen) : fallback;
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The value below which `fraction` of the values lie (nearest rank).
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(fraction * double(values.size()) + 0.999999);
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void report(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    state.counters[name + "_ms"] = median(values);
    state.counters[name + "_p90_ms"] = percentile(values, 0.9);
}

// One measurement: the time it took, and the CPU time the process that
// showed the window spent meanwhile (all its threads), in milliseconds.
struct Taken {
    double wall = 0;
    std::optional<double> cpu;
};

struct Times {
    std::vector<double> wall;
    std::vector<double> cpu;

    void add(const Taken& taken)
    {
        wall.push_back(taken.wall);
        if (taken.cpu)
            cpu.push_back(*taken.cpu);
    }
};

// Medians and 90th percentiles, and the median CPU time (`_cpu_ms`).
void report(benchmark::State& state, const std::string& name, const Times& times)
{
    report(state, name, times.wall);
    if (!times.cpu.empty())
        state.counters[name + "_cpu_ms"] = median(times.cpu);
}

void end(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

bool installed(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t colon = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, colon - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = colon + 1;
    }
    return false;
}

// A throwaway home of a user who has used the program before (onboarded,
// the move offer declined where the build lies), with its own system root,
// runtime folder and so its own instance, and a fallback browser that
// signals its start through a FIFO.
class Home {
public:
    // `display`: the X display the program shows on; none for Qt's offscreen
    // platform. `program`: the bundle that runs there.
    explicit Home(std::optional<std::string> display = std::nullopt, const std::string& program = bundle)
        : m_launcher(program + "/Contents/MacOS/Quarn")
    {
        std::string pattern = (fs::temp_directory_path() / "quarn-start-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_root = pattern;
        const fs::path home = m_root / "home";
        m_environment = quarn::bench::machineEnvironment(m_root);
        m_environment.push_back("PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
        if (display) {
            m_environment.push_back("DISPLAY=" + *display);
            m_environment.push_back("QT_QPA_PLATFORM=xcb");
        } else {
            m_environment.push_back("QT_QPA_PLATFORM=offscreen");
        }
        for (const char* passed : {"LANG", "LC_ALL"}) {
            if (const char* value = std::getenv(passed))
                m_environment.push_back(std::string(passed) + "=" + value);
        }

        m_started.emplace(m_root / "started");
        m_browser = m_started->makeApp(m_root / "system/Applications", "Fallback", "com.example.fallback");
        writeFile(home / ".config/quarn/rules.json", R"({"version": 1, "fallback": {"app": "com.example.fallback"}})");
        writeFile(home / ".config/quarn/preferences.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>onboarded</key><true/><key>moveNotNowAt</key><string>"
                + fs::canonical(program).string() + "</string></dict></plist>\n");
    }

    ~Home()
    {
        stop();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    const std::vector<std::string>& environment() const { return m_environment; }
    const fs::path& root() const { return m_root; }
    std::string browser() const { return m_browser.string(); }
    pid_t instance() const { return m_instance; }

    // Desktop entries in the machine's /usr/share/applications, each with a
    // program of its own (with `oneProgram`, all with one, each with an
    // argument of its own), as many names and comments as a real one has,
    // and with `browsers`, taking web links (with `everyOther`, every other
    // one). The program is the default browser, as where links come to it,
    // and has remembered the one before it.
    void addDesktopEntries(int count, bool browsers, bool everyOther = false, bool oneProgram = false)
    {
        const fs::path usr = m_root / "system/usr";
        fs::create_directories(usr / "share/applications");
        fs::create_directories(usr / "bin");
        for (int i = 0; i < count; ++i) {
            const std::string id = "org.example.App" + std::to_string(i);
            const fs::path program = usr / "bin" / (oneProgram ? std::string("apps") : "app" + std::to_string(i));
            if (!oneProgram || i == 0) {
                writeFile(program, "#!/bin/sh\nexit 0\n");
                fs::permissions(program, fs::perms::owner_all);
            }
            std::string entry = "[Desktop Entry]\nType=Application\nName=App " + std::to_string(i) + "\n";
            for (const char* language : {"de", "fr", "es", "it", "ja", "pt_BR", "ru", "zh_CN"}) {
                entry += std::string("Name[") + language + "]=App " + std::to_string(i) + " (" + language + ")\n";
                entry += std::string("Comment[") + language + "]=An application of the machine\n";
            }
            entry += "Icon=app" + std::to_string(i) + "\nExec=" + program.string()
                + (oneProgram ? " --app-id=app" + std::to_string(i) : std::string()) + " %U\nCategories=Utility;\n";
            entry += browsers && (!everyOther || i % 2 == 0)
                ? "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n"
                : "MimeType=text/plain;x-scheme-handler/app" + std::to_string(i) + ";\n";
            writeFile(usr / "share/applications" / (id + ".desktop"), entry);
        }
        const fs::path config = m_root / "home/.config";
        writeFile(config / "mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=app.quarn.Quarn.desktop\n"
            "x-scheme-handler/https=app.quarn.Quarn.desktop\n");
        writeFile(config / "quarn/previous-default-browser", "firefox-esr.desktop\n");
    }

    // Waits until the instance has been idle (no CPU time spent) for a
    // second, 60 s at most, and at least until it has read the apps again
    // (3 s after a start that answered from the index kept); then its peak
    // resident memory in megabytes.
    double quietPeakMegabytes() const
    {
        std::this_thread::sleep_for(4s);
        const auto cpuTime = [&] { return quarn::bench::processCPU(m_instance).own; };
        const auto deadline = Clock::now() + 60s;
        double before = cpuTime();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(1s);
            const double now = cpuTime();
            if (now == before)
                break;
            before = now;
        }
        std::ifstream status("/proc/" + std::to_string(m_instance) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmHWM:"))
                return std::stod(line.substr(6)) / 1024;
        }
        return 0;
    }

    // Starts the bundle's executable with `link`; the process becomes the
    // instance when none runs.
    pid_t click(const std::string& link) { return run({link}); }
    // Starts it without links, as reopening the program does: the instance
    // shows its settings window.
    pid_t reopen() { return run({}); }

    // Ends the instance, if one runs.
    void stop() { end(std::exchange(m_instance, -1)); }

    // What a start keeps of the apps for the next: the index and the bundles
    // made for the desktop's apps. Without them, a start is the first.
    void forgetApps()
    {
        std::error_code ignored;
        fs::remove(m_root / "home/.cache/quarn/apps-index", ignored);
        fs::remove_all(m_root / "home/.local/share/app.quarn.Quarn/Desktop Apps", ignored);
    }

    void waitForBrowser() { m_started->waitFor(1); }

    // The time the journal gives the routing of the link whose path ends
    // with `path`, on the system clock: the link on its way to the browser,
    // before the browser starts.
    std::optional<std::chrono::system_clock::time_point> routedAt(const std::string& path) const
    {
        // The journal's times are seconds since 2001-01-01 UTC.
        constexpr double since1970 = 978307200.0;
        const auto deadline = Clock::now() + 2s;
        do {
            std::ifstream journal(m_root / "home/.local/state/quarn/quarn-log.jsonl");
            for (std::string line; std::getline(journal, line);) {
                const auto time = line.find("\"t\":");
                if (line.find("\"path\":\"" + path + "\"") == std::string::npos || time == std::string::npos)
                    continue;
                const double seconds = std::stod(line.substr(time + 4)) + since1970;
                return std::chrono::system_clock::time_point(
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::duration<double>(seconds)));
            }
            std::this_thread::sleep_for(10ms);
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

private:
    pid_t run(const std::vector<std::string>& arguments)
    {
        const pid_t pid = spawn(m_launcher, arguments, m_environment, (m_root / "quarn.log").string());
        if (m_instance <= 0)
            m_instance = pid;
        return pid;
    }

    std::string m_launcher;
    fs::path m_root;
    std::optional<quarn::bench::StartSignal> m_started;
    fs::path m_browser;
    pid_t m_instance = -1;
    std::vector<std::string> m_environment;
};

void BM_ColdStart(benchmark::State& state)
{
    Home home;
    const auto comparedProgram = comparedBundle();
    std::unique_ptr<Home> compared;
    if (comparedProgram)
        compared = std::make_unique<Home>(std::nullopt, *comparedProgram);
    const std::string browser = home.browser();
    // The first start of a home makes its folders.
    for (Home* each : {&home, compared.get()}) {
        for (int i = 0; each && i < 3; ++i) {
            each->click("https://warm.example/");
            each->waitForBrowser();
            each->stop();
        }
    }
    const auto coldStart = [](Home& where, const std::string& link) {
        const auto start = Clock::now();
        where.click(link);
        where.waitForBrowser();
        const double taken = milliseconds(Clock::now() - start);
        where.stop();
        return taken;
    };
    enum Measurement { program, withBrowser, bareExit, comparedBuild };
    std::array<std::vector<double>, 4> times;
    std::mt19937 random(23);
    const int count = rounds(100);
    int link = 0;
    for (auto _ : state) {
        for (int round = 0; round < count; ++round) {
            std::vector<Measurement> order{program, withBrowser, bareExit};
            if (compared)
                order.push_back(comparedBuild);
            std::shuffle(order.begin(), order.end(), random);
            for (const Measurement measurement : order) {
                const auto start = Clock::now();
                switch (measurement) {
                case program:
                    times[program].push_back(coldStart(home, "https://cold.example/" + std::to_string(++link)));
                    break;
                case comparedBuild:
                    times[comparedBuild].push_back(
                        coldStart(*compared, "https://cold.example/" + std::to_string(++link)));
                    break;
                case withBrowser: {
                    const pid_t pid = spawn(reference, {browser, "https://cold.example/"}, home.environment());
                    home.waitForBrowser();
                    times[withBrowser].push_back(milliseconds(Clock::now() - start));
                    waitpid(pid, nullptr, 0);
                    break;
                }
                case bareExit:
                    waitpid(spawn(reference, {}, home.environment()), nullptr, 0);
                    times[bareExit].push_back(milliseconds(Clock::now() - start));
                    break;
                }
            }
        }
    }
    report(state, "cold", times[program]);
    report(state, "reference", times[withBrowser]);
    report(state, "bare_exit", times[bareExit]);
    state.counters["cold_x"] = median(times[program]) / median(times[withBrowser]);
    state.counters["cold_x_bare_exit"] = median(times[program]) / median(times[bareExit]);
    if (compared) {
        report(state, "compare", times[comparedBuild]);
        state.counters["compare_x"] = median(times[comparedBuild]) / median(times[withBrowser]);
    }
    state.counters["rounds"] = count;
}
BENCHMARK(BM_ColdStart)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ManyApps(benchmark::State& state)
{
    const int entries = int(state.range(0));
    const bool browsers = state.range(1) != 0;
    Home home;
    home.addDesktopEntries(entries, browsers);
    const auto comparedProgram = comparedBundle();
    std::unique_ptr<Home> compared;
    if (comparedProgram) {
        compared = std::make_unique<Home>(std::nullopt, *comparedProgram);
        compared->addDesktopEntries(entries, browsers);
    }
    // The first start makes the bundles of the apps, the second finds them
    // made; a start after that is one of every day.
    for (Home* each : {&home, compared.get()}) {
        for (int i = 0; each && i < 2; ++i) {
            each->click("https://warm.example/");
            each->waitForBrowser();
            each->quietPeakMegabytes();
            each->stop();
        }
    }
    std::array<std::vector<double>, 2> times;
    std::array<std::vector<double>, 2> routedTimes;
    std::array<std::vector<double>, 2> peaks;
    std::mt19937 random(31);
    const int count = rounds(5);
    int link = 0;
    for (auto _ : state) {
        for (int round = 0; round < count; ++round) {
            std::vector<int> order{0};
            if (compared)
                order.push_back(1);
            std::shuffle(order.begin(), order.end(), random);
            for (const int which : order) {
                Home& where = which == 0 ? home : *compared;
                const std::string path = "/" + std::to_string(++link);
                const auto started = std::chrono::system_clock::now();
                const auto start = Clock::now();
                where.click("https://many.example" + path);
                where.waitForBrowser();
                times[std::size_t(which)].push_back(milliseconds(Clock::now() - start));
                if (const auto routed = where.routedAt(path))
                    routedTimes[std::size_t(which)].push_back(
                        std::chrono::duration<double, std::milli>(*routed - started).count());
                peaks[std::size_t(which)].push_back(where.quietPeakMegabytes());
                where.stop();
            }
        }
    }
    report(state, "first_link", times[0]);
    report(state, "first_routed", routedTimes[0]);
    state.counters["peak_mb"] = median(peaks[0]);
    if (compared) {
        report(state, "compare_first_link", times[1]);
        report(state, "compare_first_routed", routedTimes[1]);
        state.counters["compare_peak_mb"] = median(peaks[1]);
    }
    state.counters["rounds"] = count;
}
BENCHMARK(BM_ManyApps)
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A machine with `entries` desktop entries, every other one a browser, all
// running one program, beside one with none, in the same rounds: a first start (no index of the
// apps, no bundles made for them) and a later one (the index the run before
// kept, its bundles made), each from starting the bundle's executable with
// one link to the browser running.
void BM_ManyAppsFirstAndLater(benchmark::State& state)
{
    const int entries = int(state.range(0));
    Home none;
    Home many;
    none.addDesktopEntries(0, false);
    many.addDesktopEntries(entries, true, true, true);
    for (Home* each : {&none, &many}) {
        each->click("https://warm.example/");
        each->waitForBrowser();
        each->quietPeakMegabytes();
        each->stop();
    }
    enum Measurement { noneFirst, noneLater, manyFirst, manyLater };
    std::array<std::vector<double>, 4> times;
    std::mt19937 random(37);
    const int count = rounds(5);
    int link = 0;
    for (auto _ : state) {
        for (int round = 0; round < count; ++round) {
            std::vector<Measurement> order{noneFirst, noneLater, manyFirst, manyLater};
            std::shuffle(order.begin(), order.end(), random);
            for (const Measurement measurement : order) {
                Home& where = measurement == noneFirst || measurement == noneLater ? none : many;
                if (measurement == noneFirst || measurement == manyFirst)
                    where.forgetApps();
                const auto start = Clock::now();
                where.click("https://many.example/" + std::to_string(++link));
                where.waitForBrowser();
                times[measurement].push_back(milliseconds(Clock::now() - start));
                // The apps read again and their bundles made, as a start leaves them.
                where.quietPeakMegabytes();
                where.stop();
            }
        }
    }
    report(state, "none_first", times[noneFirst]);
    report(state, "none_later", times[noneLater]);
    report(state, "many_first", times[manyFirst]);
    report(state, "many_later", times[manyLater]);
    state.counters["first_over_none_ms"] = median(times[manyFirst]) - median(times[noneFirst]);
    state.counters["later_over_none_ms"] = median(times[manyLater]) - median(times[noneLater]);
    state.counters["rounds"] = count;
}
BENCHMARK(BM_ManyAppsFirstAndLater)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Files far larger than the program's own, in one home each, beside a home
// without them, in the same shuffled rounds: a preferences file of 60 MB
// of short entries (`big_preferences`: it goes aside at each start, so each
// start finds it anew) and a mimeapps.list of 300,000 short lines
// (`big_mimeapps`), against `reference`; each from starting the bundle's
// executable with one link to the browser running, as BM_ColdStart, then
// the instance's peak resident memory once it has gone quiet
// (`..._peak_mb`). With QUARN_BENCH_COMPARE_DIR, another build in the same
// rounds (`compare_...`).
void BM_BigFiles(benchmark::State& state)
{
    std::string preferences = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                              "\t<key>onboarded</key>\n\t<true/>\n";
    for (int i = 0; preferences.size() < 60'000'000; ++i)
        preferences
            += "\t<key>filler" + std::to_string(i) + "</key>\n\t<string>value " + std::to_string(i) + "</string>\n";
    preferences += "</dict>\n</plist>\n";
    std::string mimeapps = "[Default Applications]\n";
    for (int i = 0; i < 300'000; ++i)
        mimeapps += "text/x-" + std::to_string(i) + "=a" + std::to_string(i) + ".desktop;\n";
    mimeapps += "x-scheme-handler/http=app.quarn.Quarn.desktop\nx-scheme-handler/https=app.quarn.Quarn.desktop\n";

    enum Measurement { plain, bigPreferences, bigMimeapps, count };
    const auto comparedProgram = comparedBundle();
    const std::size_t builds = comparedProgram ? 2 : 1;
    std::vector<std::unique_ptr<Home>> homes;
    for (std::size_t build = 0; build < builds; ++build) {
        for (int kind = 0; kind < count; ++kind) {
            homes.push_back(std::make_unique<Home>(std::nullopt, build == 0 ? bundle : *comparedProgram));
            homes.back()->addDesktopEntries(0, false);
        }
    }
    const auto home = [&](std::size_t build, Measurement kind) -> Home& { return *homes[build * count + kind]; };
    // Before each start: the big file in place, and nothing a start before set aside.
    const auto prepare = [&](std::size_t build, Measurement kind) {
        const fs::path config = fs::path(home(build, kind).root()) / "home/.config";
        if (kind == bigPreferences) {
            for (const auto& entry : fs::directory_iterator(config / "quarn")) {
                if (entry.path().filename().string().starts_with("preferences."))
                    fs::remove(entry.path());
            }
            writeFile(config / "quarn/preferences.plist", preferences);
        } else if (kind == bigMimeapps && fs::file_size(config / "mimeapps.list") != mimeapps.size()) {
            // Only when a start changed it: a file written a moment ago is
            // one the desktop may still be writing.
            writeFile(config / "mimeapps.list", mimeapps);
        }
    };
    for (std::size_t build = 0; build < builds; ++build) {
        for (int kind = 0; kind < count; ++kind) {
            Home& where = home(build, Measurement(kind));
            prepare(build, Measurement(kind));
            where.click("https://warm.example/");
            where.waitForBrowser();
            where.quietPeakMegabytes();
            where.stop();
        }
    }
    std::map<std::pair<std::size_t, int>, std::vector<double>> times;
    std::map<std::pair<std::size_t, int>, std::vector<double>> peaks;
    std::mt19937 random(41);
    const int roundCount = rounds(5);
    int link = 0;
    for (auto _ : state) {
        for (int round = 0; round < roundCount; ++round) {
            std::vector<std::pair<std::size_t, int>> order;
            for (std::size_t build = 0; build < builds; ++build) {
                for (int kind = 0; kind < count; ++kind)
                    order.emplace_back(build, kind);
            }
            std::shuffle(order.begin(), order.end(), random);
            for (const auto& [build, kind] : order) {
                Home& where = home(build, Measurement(kind));
                prepare(build, Measurement(kind));
                const auto start = Clock::now();
                where.click("https://big.example/" + std::to_string(++link));
                where.waitForBrowser();
                times[{build, kind}].push_back(milliseconds(Clock::now() - start));
                peaks[{build, kind}].push_back(where.quietPeakMegabytes());
                where.stop();
            }
        }
    }
    const char* names[] = {"reference", "big_preferences", "big_mimeapps"};
    for (std::size_t build = 0; build < builds; ++build) {
        for (int kind = 0; kind < count; ++kind) {
            const std::string name = (build == 0 ? "" : "compare_") + std::string(names[kind]);
            report(state, name, times[{build, kind}]);
            state.counters[name + "_peak_mb"] = median(peaks[{build, kind}]);
        }
    }
    state.counters["rounds"] = roundCount;
}
BENCHMARK(BM_BigFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

// An X server of its own with openbox managing it.
class Display {
public:
    Display()
    {
        int pipe[2];
        if (pipe2(pipe, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        // The server writes its display's number to descriptor 3 once it takes connections.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[]
            = {"Xvfb", "-noreset", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1600x1000x24", nullptr};
        const int error = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe[1]);
        if (error != 0) {
            close(pipe[0]);
            throw std::runtime_error("cannot start Xvfb");
        }
        std::string number;
        for (;;) {
            pollfd entry{pipe[0], POLLIN, 0};
            char c = 0;
            if (poll(&entry, 1, 10000) != 1 || read(pipe[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(pipe[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb gave no display");
        m_name = ":" + number;

        const fs::path home = fs::temp_directory_path() / ("quarn-start-wm-" + number);
        fs::create_directories(home);
        m_windowManager = spawn("openbox", {"--sm-disable"},
            {"PATH=" + std::string(std::getenv("PATH")), "DISPLAY=" + m_name, "HOME=" + home.string(),
                "XDG_DATA_DIRS=/usr/local/share:/usr/share", "XDG_CONFIG_DIRS=/etc/xdg"});
    }

    ~Display()
    {
        end(m_windowManager);
        end(m_server);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    const std::string& name() const { return m_name; }

    std::vector<std::string> environment() const
    {
        return {"PATH=" + std::string(std::getenv("PATH")), "DISPLAY=" + m_name};
    }

private:
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_name;
};

// What the X server tells of top-level windows: which are mapped, and when
// a client first drew into each since it was mapped (DAMAGE, spoken here
// directly: its two requests need no library of their own), and the
// keyboard's Shift.
class XWatch {
public:
    explicit XWatch(const std::string& display)
    {
        int screenNumber = 0;
        m_x = xcb_connect(display.c_str(), &screenNumber);
        if (xcb_connection_has_error(m_x))
            throw std::runtime_error("cannot connect to the X server");
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_x));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;

        const char name[] = "DAMAGE";
        auto* damage = xcb_query_extension_reply(m_x, xcb_query_extension(m_x, sizeof name - 1, name), nullptr);
        if (!damage || !damage->present) {
            std::free(damage);
            throw std::runtime_error("the X server has no DAMAGE extension");
        }
        m_damageOpcode = damage->major_opcode;
        m_damageNotify = damage->first_event;
        std::free(damage);
        struct {
            std::uint8_t major = 0, minor = 0; // QueryVersion
            std::uint16_t length = 0;
            std::uint32_t clientMajor = 1, clientMinor = 1;
        } version;
        std::free(xcb_wait_for_reply(m_x, sendDamageRequest(&version, sizeof version, false), nullptr));

        m_wmName = atom("_NET_WM_NAME");
        m_wmCheck = atom("_NET_SUPPORTING_WM_CHECK");
        m_protocols = atom("WM_PROTOCOLS");
        m_deleteWindow = atom("WM_DELETE_WINDOW");
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_x, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_x);
    }

    ~XWatch() { xcb_disconnect(m_x); }
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;

    // Waits until a window manager manages the screen.
    void waitForWindowManager()
    {
        const auto deadline = Clock::now() + 10s;
        for (;;) {
            auto* reply = xcb_get_property_reply(
                m_x, xcb_get_property(m_x, 0, m_root, m_wmCheck, XCB_ATOM_WINDOW, 0, 1), nullptr);
            const bool managed = reply && xcb_get_property_value_length(reply) > 0;
            std::free(reply);
            if (managed)
                return;
            if (Clock::now() > deadline)
                throw std::runtime_error("openbox did not take the display");
            std::this_thread::sleep_for(20ms);
        }
    }

    // When a client first drew into a mapped window titled `title`.
    Clock::time_point waitForDrawn(const std::string& title)
    {
        const auto deadline = Clock::now() + 20s;
        for (;;) {
            for (auto& [window, seen] : m_windows) {
                if (seen.mapped && seen.drawn && titleOf(window, seen) == title)
                    return *seen.drawn;
            }
            if (!pump(deadline))
                throw std::runtime_error("no window titled " + title + " was drawn");
        }
    }

    void waitForGone(const std::string& title)
    {
        const auto deadline = Clock::now() + 10s;
        for (;;) {
            const bool shown = std::any_of(m_windows.begin(), m_windows.end(),
                [&](auto& entry) { return entry.second.mapped && titleOf(entry.first, entry.second) == title; });
            if (!shown)
                return;
            if (!pump(deadline))
                throw std::runtime_error("the window titled " + title + " stays");
        }
    }

    // Asks the mapped window titled `title` to close, as the window
    // manager's close button does.
    void close(const std::string& title)
    {
        for (auto& [window, seen] : m_windows) {
            if (!seen.mapped || titleOf(window, seen) != title)
                continue;
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = m_protocols;
            message.data.data32[0] = m_deleteWindow;
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
            xcb_flush(m_x);
            return;
        }
        throw std::runtime_error("no window titled " + title + " to close");
    }

    bool shiftDown()
    {
        auto* reply = xcb_query_pointer_reply(m_x, xcb_query_pointer(m_x, m_root), nullptr);
        const bool down = reply && (reply->mask & XCB_MOD_MASK_SHIFT) != 0;
        std::free(reply);
        return down;
    }

private:
    struct Seen {
        bool mapped = false;
        std::optional<Clock::time_point> drawn;
        std::optional<std::string> title;
    };

    unsigned sendDamageRequest(void* request, std::size_t size, bool isVoid)
    {
        // xcb uses the two slots before the request's own.
        iovec parts[3];
        parts[2] = {request, size};
        const xcb_protocol_request_t protocol{1, nullptr, m_damageOpcode, std::uint8_t(isVoid ? 1 : 0)};
        return xcb_send_request(m_x, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &protocol);
    }

    xcb_atom_t atom(const char* name)
    {
        auto* reply
            = xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    const std::string& titleOf(xcb_window_t window, Seen& seen)
    {
        if (!seen.title) {
            auto* reply = xcb_get_property_reply(
                m_x, xcb_get_property(m_x, 0, window, m_wmName, XCB_ATOM_ANY, 0, 256), nullptr);
            if (reply && xcb_get_property_value_length(reply) > 0) {
                seen.title = std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                    std::size_t(xcb_get_property_value_length(reply)));
            }
            std::free(reply);
        }
        static const std::string untitled;
        return seen.title ? *seen.title : untitled;
    }

    void track(xcb_window_t window)
    {
        Seen& seen = m_windows[window];
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_x, window, XCB_CW_EVENT_MASK, &mask);
        struct {
            std::uint8_t major = 0, minor = 1; // Create
            std::uint16_t length = 0;
            std::uint32_t damage = 0, drawable = 0;
            std::uint8_t level = 0; // every drawing
            std::uint8_t pad[3] = {};
        } create;
        create.damage = xcb_generate_id(m_x);
        create.drawable = window;
        sendDamageRequest(&create, sizeof create, true);
        // Mapped before the watch began.
        auto* attributes = xcb_get_window_attributes_reply(m_x, xcb_get_window_attributes(m_x, window), nullptr);
        if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED)
            seen.mapped = true;
        std::free(attributes);
    }

    void handle(const xcb_generic_event_t& event)
    {
        const std::uint8_t type = event.response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            if (created.parent == m_root)
                track(created.window);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto& mapped = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            if (auto found = m_windows.find(mapped.window); found != m_windows.end())
                found->second.mapped = true;
        } else if (type == XCB_UNMAP_NOTIFY) {
            const auto& unmapped = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
            if (auto found = m_windows.find(unmapped.window); found != m_windows.end()) {
                found->second.mapped = false;
                found->second.drawn.reset();
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            m_windows.erase(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        } else if (type == m_damageNotify) {
            // DamageNotify: the drawable follows the event's code, detail and sequence number.
            xcb_window_t window = 0;
            std::memcpy(&window, reinterpret_cast<const char*>(&event) + 4, sizeof window);
            if (auto found = m_windows.find(window); found != m_windows.end() && found->second.mapped) {
                if (!found->second.drawn)
                    found->second.drawn = Clock::now();
            }
        }
    }

    // Handles what the server sent, waiting for it until `deadline`; false
    // when nothing came by then.
    bool pump(Clock::time_point deadline)
    {
        xcb_flush(m_x);
        xcb_generic_event_t* event = xcb_poll_for_event(m_x);
        if (!event) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd entry{xcb_get_file_descriptor(m_x), POLLIN, 0};
            if (left.count() <= 0 || poll(&entry, 1, int(left.count()) + 1) != 1)
                return false;
            event = xcb_poll_for_event(m_x);
        }
        while (event) {
            handle(*event);
            std::free(event);
            event = xcb_poll_for_event(m_x);
        }
        if (xcb_connection_has_error(m_x))
            throw std::runtime_error("the X server went away");
        return true;
    }

    xcb_connection_t* m_x = nullptr;
    xcb_window_t m_root = 0;
    std::uint8_t m_damageOpcode = 0;
    std::uint8_t m_damageNotify = 0;
    xcb_atom_t m_wmName = XCB_ATOM_NONE;
    xcb_atom_t m_wmCheck = XCB_ATOM_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
    std::map<xcb_window_t, Seen> m_windows;
};

// Shift held on the display while it lives: xdotool presses it and keeps
// it down until it is ended, when the key is let go.
class ShiftHeld {
public:
    ShiftHeld(const Display& display, XWatch& watch)
        : m_display(display)
        , m_watch(watch)
    {
        m_xdotool = spawn("xdotool", {"keydown", "shift", "sleep", "60", "keyup", "shift"}, display.environment());
        const auto deadline = Clock::now() + 5s;
        while (!m_watch.shiftDown()) {
            if (Clock::now() > deadline)
                throw std::runtime_error("Shift did not go down");
            std::this_thread::sleep_for(1ms);
        }
    }
    ~ShiftHeld()
    {
        end(m_xdotool);
        waitpid(spawn("xdotool", {"keyup", "shift"}, m_display.environment()), nullptr, 0);
        while (m_watch.shiftDown())
            std::this_thread::sleep_for(1ms);
    }
    ShiftHeld(const ShiftHeld&) = delete;
    ShiftHeld& operator=(const ShiftHeld&) = delete;

private:
    const Display& m_display;
    XWatch& m_watch;
    pid_t m_xdotool = -1;
};

// bench/reference/BareWindows running on the display, asked for its
// windows by bench/reference/Poke.
class ReferenceWindows {
public:
    explicit ReferenceWindows(const Display& display)
    {
        std::string pattern = (fs::temp_directory_path() / "quarn-windows-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_folder = pattern;
        m_socket = (m_folder / "socket").string();
        std::vector<std::string> environment = display.environment();
        environment.push_back("QT_QPA_PLATFORM=xcb");
        environment.push_back("HOME=" + m_folder.string());
        m_server = spawn(windowsReference, {m_socket}, environment);
        const auto deadline = Clock::now() + 20s;
        while (!fs::exists(m_socket)) {
            if (Clock::now() > deadline)
                throw std::runtime_error("the reference windows did not start");
            std::this_thread::sleep_for(5ms);
        }
    }
    ~ReferenceWindows()
    {
        end(m_server);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    ReferenceWindows(const ReferenceWindows&) = delete;
    ReferenceWindows& operator=(const ReferenceWindows&) = delete;

    pid_t pid() const { return m_server; }

    // Asks for the tool window or a new window, as a launcher would.
    void show(const std::string& which) const
    {
        int status = 0;
        waitpid(spawn(poke, {m_socket, which}), &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("the reference windows did not answer");
    }

private:
    fs::path m_folder;
    std::string m_socket;
    pid_t m_server = -1;
};

// The resident memory of a process, in MiB.
double residentMib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// The CPU time all threads of a process ran so far, in milliseconds (the
// scheduler's count, to the nanosecond).
double cpuMs(pid_t pid)
{
    double total = 0;
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream stat(task.path() / "schedstat");
        double ran = 0;
        if (stat >> ran)
            total += ran / 1e6;
    }
    return total;
}

// Sleeps until `since` lies `wait` back, if it does not yet.
void waitSince(Clock::time_point since, Clock::duration wait)
{
    std::this_thread::sleep_until(since + wait);
}

bool displayTools(benchmark::State& state)
{
    for (const char* program : {"Xvfb", "openbox", "xdotool"}) {
        if (!installed(program)) {
            state.SkipWithError((std::string(program) + " is not installed").c_str());
            return false;
        }
    }
    return true;
}

// The bundles the on-screen benchmarks measure: this build's, and the one
// QUARN_BENCH_COMPARE_DIR names, if any, whose counters start with
// `compare_`.
std::vector<std::pair<std::string, std::string>> measuredBundles()
{
    std::vector<std::pair<std::string, std::string>> bundles{{"", bundle}};
    if (const auto compared = comparedBundle())
        bundles.emplace_back("compare_", *compared);
    return bundles;
}

void BM_PickerOnScreen(benchmark::State& state)
{
    if (!displayTools(state))
        return;
    Display display;
    XWatch watch(display.name());
    watch.waitForWindowManager();
    ReferenceWindows references(display);
    constexpr const char* picker = "Quarn picker";
    constexpr const char* tool = "Bare tool window";
    const auto escape = [&] { waitpid(spawn("xdotool", {"key", "Escape"}, display.environment()), nullptr, 0); };

    // Shift held from before the click to the picker drawn; then the
    // picker is closed without a choice (Escape) and the key let go.
    int link = 0;
    const auto pick = [&](Home& home) {
        Taken taken;
        {
            ShiftHeld shift(display, watch);
            const pid_t instance = home.instance();
            const double cpuBefore = instance > 0 ? cpuMs(instance) : 0;
            const auto start = Clock::now();
            const pid_t pid = home.click("https://pick.example/" + std::to_string(++link));
            taken.wall = milliseconds(watch.waitForDrawn(picker) - start);
            if (instance > 0)
                taken.cpu = cpuMs(instance) - cpuBefore;
            // A launcher that handed its link over.
            if (pid != home.instance())
                waitpid(pid, nullptr, 0);
        }
        escape();
        watch.waitForGone(picker);
        return taken;
    };
    // The reference's tool window shown again, and hidden with Escape.
    const auto toolAgain = [&] {
        Taken taken;
        const double cpuBefore = cpuMs(references.pid());
        const auto start = Clock::now();
        references.show("tool");
        taken.wall = milliseconds(watch.waitForDrawn(tool) - start);
        taken.cpu = cpuMs(references.pid()) - cpuBefore;
        escape();
        watch.waitForGone(tool);
        return taken;
    };
    // A running instance's start-up is over.
    const auto started = [](Home& home) {
        home.click("https://start.example/");
        home.waitForBrowser();
        std::this_thread::sleep_for(1s);
    };

    // Per bundle: an instance that keeps running, one started for each
    // first picker, and when the first last closed its picker.
    struct Subject {
        std::string prefix;
        std::unique_ptr<Home> warm;
        std::unique_ptr<Home> fresh;
        Clock::time_point closed;
        Times warmTimes, soonTimes, firstTimes, coldTimes;
    };
    std::vector<Subject> subjects;
    for (const auto& [prefix, program] : measuredBundles()) {
        Subject subject{prefix, std::make_unique<Home>(display.name(), program),
            std::make_unique<Home>(display.name(), program), {}, {}, {}, {}, {}};
        started(*subject.warm);
        pick(*subject.warm);
        subject.closed = Clock::now();
        started(*subject.fresh);
        pick(*subject.fresh);
        subject.fresh->stop();
        pick(*subject.fresh);
        subject.fresh->stop();
        subjects.push_back(std::move(subject));
    }
    toolAgain();

    // A measurement: what (below) of which subject.
    enum Kind { floor, toolShownAgain, warmPicker, firstPicker, coldPicker };
    std::vector<std::pair<Kind, Subject*>> measurements{{floor, nullptr}, {toolShownAgain, nullptr}};
    for (Subject& subject : subjects) {
        for (const Kind kind : {warmPicker, firstPicker, coldPicker})
            measurements.emplace_back(kind, &subject);
    }
    std::vector<double> floorTimes;
    Times toolTimes;
    std::mt19937 random(29);
    const int roundCount = rounds(30);
    for (auto _ : state) {
        for (int round = 0; round < roundCount; ++round) {
            std::shuffle(measurements.begin(), measurements.end(), random);
            for (const auto& [kind, subject] : measurements) {
                switch (kind) {
                case floor: {
                    const auto start = Clock::now();
                    waitpid(spawn("true", {}), nullptr, 0);
                    waitpid(spawn("true", {}), nullptr, 0);
                    floorTimes.push_back(milliseconds(Clock::now() - start));
                    break;
                }
                case toolShownAgain:
                    toolTimes.add(toolAgain());
                    break;
                case warmPicker:
                    // Rested, what it held given back; then again at once.
                    waitSince(subject->closed, rest);
                    subject->warmTimes.add(pick(*subject->warm));
                    std::this_thread::sleep_for(500ms);
                    subject->soonTimes.add(pick(*subject->warm));
                    subject->closed = Clock::now();
                    break;
                case firstPicker:
                    started(*subject->fresh);
                    subject->firstTimes.add(pick(*subject->fresh));
                    subject->fresh->stop();
                    break;
                case coldPicker:
                    subject->coldTimes.add(pick(*subject->fresh));
                    subject->fresh->stop();
                    break;
                }
            }
        }
    }
    report(state, "floor", floorTimes);
    report(state, "tool_again", toolTimes);
    const double againReference = median(toolTimes.wall);
    for (const Subject& subject : subjects) {
        const std::string& p = subject.prefix;
        report(state, p + "warm", subject.warmTimes);
        report(state, p + "warm_soon", subject.soonTimes);
        report(state, p + "first", subject.firstTimes);
        report(state, p + "cold", subject.coldTimes.wall);
        state.counters[p + "warm_x"] = median(subject.warmTimes.wall) / againReference;
        state.counters[p + "warm_soon_x"] = median(subject.soonTimes.wall) / againReference;
        state.counters[p + "first_x"] = median(subject.firstTimes.wall) / againReference;
        state.counters[p + "warm_vs_first"] = median(subject.warmTimes.wall) / median(subject.firstTimes.wall);
    }
    state.counters["rounds"] = roundCount;
}
BENCHMARK(BM_PickerOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SettingsOnScreen(benchmark::State& state)
{
    if (!displayTools(state))
        return;
    Display display;
    XWatch watch(display.name());
    watch.waitForWindowManager();
    ReferenceWindows references(display);
    constexpr const char* settings = "Quarn";
    constexpr const char* bare = "Bare window";

    // The settings window shown, from the launcher's start, and closed.
    const auto open = [&](Home& home) {
        Taken taken;
        const double cpuBefore = cpuMs(home.instance());
        const auto start = Clock::now();
        const pid_t pid = home.reopen();
        taken.wall = milliseconds(watch.waitForDrawn(settings) - start);
        taken.cpu = cpuMs(home.instance()) - cpuBefore;
        waitpid(pid, nullptr, 0);
        watch.close(settings);
        watch.waitForGone(settings);
        return taken;
    };
    const auto bareFirstShow = [&] {
        Taken taken;
        const double cpuBefore = cpuMs(references.pid());
        const auto start = Clock::now();
        references.show("window");
        taken.wall = milliseconds(watch.waitForDrawn(bare) - start);
        taken.cpu = cpuMs(references.pid()) - cpuBefore;
        watch.close(bare);
        watch.waitForGone(bare);
        return taken;
    };

    struct Subject {
        std::string prefix;
        std::unique_ptr<Home> home;
        Clock::time_point started, closed;
        Times reopenTimes, soonTimes;
        std::vector<double> resident;
        double residentAfterCheck = 0;
    };
    std::vector<Subject> subjects;
    for (const auto& [prefix, program] : measuredBundles()) {
        Subject subject{prefix, std::make_unique<Home>(display.name(), program), Clock::now(), {}, {}, {}, {}, 0};
        subject.home->click("https://start.example/");
        subject.home->waitForBrowser();
        std::this_thread::sleep_for(1s);
        open(*subject.home);
        subject.closed = Clock::now();
        subjects.push_back(std::move(subject));
    }
    bareFirstShow();

    std::vector<Subject*> order{nullptr}; // none: the reference
    for (Subject& subject : subjects)
        order.push_back(&subject);
    Times referenceTimes;
    std::mt19937 random(31);
    const int roundCount = rounds(20);
    for (auto _ : state) {
        for (int round = 0; round < roundCount; ++round) {
            std::shuffle(order.begin(), order.end(), random);
            for (Subject* subject : order) {
                if (!subject) {
                    referenceTimes.add(bareFirstShow());
                    continue;
                }
                waitSince(subject->closed, rest);
                subject->resident.push_back(residentMib(subject->home->instance()));
                subject->reopenTimes.add(open(*subject->home));
                std::this_thread::sleep_for(500ms);
                subject->soonTimes.add(open(*subject->home));
                subject->closed = Clock::now();
            }
        }
    }
    // The first look for updates comes a minute after the start.
    for (Subject& subject : subjects) {
        waitSince(subject.started, 70s);
        open(*subject.home);
        subject.closed = Clock::now();
        waitSince(subject.closed, rest);
        subject.residentAfterCheck = residentMib(subject.home->instance());
    }
    report(state, "bare_first_show", referenceTimes);
    const double showReference = median(referenceTimes.wall);
    for (const Subject& subject : subjects) {
        const std::string& p = subject.prefix;
        report(state, p + "reopen", subject.reopenTimes);
        report(state, p + "reopen_soon", subject.soonTimes);
        state.counters[p + "reopen_x"] = median(subject.reopenTimes.wall) / showReference;
        state.counters[p + "reopen_soon_x"] = median(subject.soonTimes.wall) / showReference;
        state.counters[p + "rss_closed_mib"] = median(subject.resident);
        state.counters[p + "rss_closed_max_mib"] = *std::max_element(subject.resident.begin(), subject.resident.end());
        state.counters[p + "rss_after_check_mib"] = subject.residentAfterCheck;
    }
    state.counters["rounds"] = roundCount;
}
BENCHMARK(BM_SettingsOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
