// What the user waits for when the program is not running yet, and when a
// link asks for the picker. Each run interleaves the program's
// measurements with their references in a shuffled order, many rounds, and
// reports medians and 90th percentiles (`_p90`) in milliseconds.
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
//   after two that made the bundles and the index of the apps; then
//   `peak_mb`, the instance's peak resident memory once it has read the
//   apps again (3 s after such a start) and gone quiet (its CPU time
//   standing still for a second).
//   With QUARN_BENCH_COMPARE_DIR, the other build in the same rounds
//   (`compare_...`).
// - BM_PickerOnScreen: on an X server of its own (Xvfb) with openbox, Shift
//   held (xdotool), from starting the bundle's executable with one link to
//   the picker's window mapped and drawn in (the X server's DAMAGE
//   extension reports the program's drawing into it): with an instance that
//   has shown the picker before (`warm`), with one that has run a while but
//   never shown it (`first`), and with none running (`cold`). The
//   reference, `floor`, is two bare process starts (`true`, twice).
//   Skipped where Xvfb, openbox or xdotool is missing.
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
    std::string browser() const { return m_browser.string(); }
    pid_t instance() const { return m_instance; }

    // Desktop entries in the machine's /usr/share/applications, each with a
    // program of its own, as many names and comments as a real one has, and
    // with `browsers`, taking web links. The program is the default
    // browser, as where links come to it, and has remembered the one
    // before it.
    void addDesktopEntries(int count, bool browsers)
    {
        const fs::path usr = m_root / "system/usr";
        fs::create_directories(usr / "share/applications");
        fs::create_directories(usr / "bin");
        for (int i = 0; i < count; ++i) {
            const std::string id = "org.example.App" + std::to_string(i);
            const fs::path program = usr / "bin" / ("app" + std::to_string(i));
            writeFile(program, "#!/bin/sh\nexit 0\n");
            fs::permissions(program, fs::perms::owner_all);
            std::string entry = "[Desktop Entry]\nType=Application\nName=App " + std::to_string(i) + "\n";
            for (const char* language : {"de", "fr", "es", "it", "ja", "pt_BR", "ru", "zh_CN"}) {
                entry += std::string("Name[") + language + "]=App " + std::to_string(i) + " (" + language + ")\n";
                entry += std::string("Comment[") + language + "]=An application of the machine\n";
            }
            entry += "Icon=app" + std::to_string(i) + "\nExec=" + program.string() + " %U\nCategories=Utility;\n";
            entry += browsers ? "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n"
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
        const auto cpuTime = [&] {
            std::ifstream stat("/proc/" + std::to_string(m_instance) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // The fields after the command's name, which ends at the last ')'.
            std::istringstream fields(text.substr(text.rfind(')') + 2));
            std::string field;
            long long total = 0;
            for (int i = 3; fields >> field && i <= 15; ++i) {
                if (i >= 14)
                    total += std::stoll(field); // utime, stime
            }
            return total;
        };
        const auto deadline = Clock::now() + 60s;
        long long before = cpuTime();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(1s);
            const long long now = cpuTime();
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
    pid_t click(const std::string& link)
    {
        const pid_t pid = spawn(m_launcher, {link}, m_environment, (m_root / "quarn.log").string());
        if (m_instance <= 0)
            m_instance = pid;
        return pid;
    }

    // Ends the instance, if one runs.
    void stop() { end(std::exchange(m_instance, -1)); }

    void waitForBrowser() { m_started->waitFor(1); }

private:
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
                const auto start = Clock::now();
                where.click("https://many.example/" + std::to_string(++link));
                where.waitForBrowser();
                times[std::size_t(which)].push_back(milliseconds(Clock::now() - start));
                peaks[std::size_t(which)].push_back(where.quietPeakMegabytes());
                where.stop();
            }
        }
    }
    report(state, "first_link", times[0]);
    state.counters["peak_mb"] = median(peaks[0]);
    if (compared) {
        report(state, "compare_first_link", times[1]);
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
            = {"Xvfb", "-noreset", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x800x24", nullptr};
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

void BM_PickerOnScreen(benchmark::State& state)
{
    for (const char* program : {"Xvfb", "openbox", "xdotool"}) {
        if (!installed(program)) {
            state.SkipWithError((std::string(program) + " is not installed").c_str());
            return;
        }
    }
    Display display;
    XWatch watch(display.name());
    watch.waitForWindowManager();
    constexpr const char* picker = "Quarn picker";

    // Shift held from before the click to the picker drawn; then the
    // picker is closed without a choice (Escape) and the key let go.
    const auto pick = [&](Home& home, int& link) {
        double taken = 0;
        {
            ShiftHeld shift(display, watch);
            const auto start = Clock::now();
            const pid_t pid = home.click("https://pick.example/" + std::to_string(++link));
            taken = milliseconds(watch.waitForDrawn(picker) - start);
            // A launcher that handed its link over.
            if (pid != home.instance())
                waitpid(pid, nullptr, 0);
        }
        waitpid(spawn("xdotool", {"key", "Escape"}, display.environment()), nullptr, 0);
        watch.waitForGone(picker);
        return taken;
    };
    // A running instance's start-up is over.
    const auto started = [](Home& home) {
        home.click("https://start.example/");
        home.waitForBrowser();
        std::this_thread::sleep_for(1s);
    };

    Home warm(display.name());
    Home fresh(display.name());
    int link = 0;
    started(warm);
    pick(warm, link);
    started(fresh);
    pick(fresh, link);
    fresh.stop();
    pick(fresh, link);
    fresh.stop();

    enum Measurement { floor, warmPicker, firstPicker, coldPicker };
    std::array<std::vector<double>, 4> times;
    std::mt19937 random(29);
    const int count = rounds(40);
    for (auto _ : state) {
        for (int round = 0; round < count; ++round) {
            std::array<Measurement, 4> order{floor, warmPicker, firstPicker, coldPicker};
            std::shuffle(order.begin(), order.end(), random);
            for (const Measurement measurement : order) {
                switch (measurement) {
                case floor: {
                    const auto start = Clock::now();
                    waitpid(spawn("true", {}), nullptr, 0);
                    waitpid(spawn("true", {}), nullptr, 0);
                    times[floor].push_back(milliseconds(Clock::now() - start));
                    break;
                }
                case warmPicker:
                    times[warmPicker].push_back(pick(warm, link));
                    break;
                case firstPicker:
                    started(fresh);
                    times[firstPicker].push_back(pick(fresh, link));
                    fresh.stop();
                    break;
                case coldPicker:
                    times[coldPicker].push_back(pick(fresh, link));
                    fresh.stop();
                    break;
                }
            }
        }
    }
    report(state, "floor", times[floor]);
    report(state, "warm", times[warmPicker]);
    report(state, "first", times[firstPicker]);
    report(state, "cold", times[coldPicker]);
    state.counters["rounds"] = count;
}
BENCHMARK(BM_PickerOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
