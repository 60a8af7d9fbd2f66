#include "platform/linux/LinuxProcesses.h"

#include "platform/StreamFile.h"
#include "platform/linux/BundleFiles.h"
#include "platform/linux/LinuxApps.h"
#include "platform/linux/X11.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace quarn {
namespace {

fs::path procFolder(ProcessID pid)
{
    return fs::path("/proc") / std::to_string(pid);
}

// A file of /proc (stat, cmdline, cgroup). Each is made whole by the read
// that starts it, so a read that leaves room in the buffer has reached the
// end: the text of most takes one read, the read that would only see the
// end is saved, and so is the check that it is a regular file (the kernel's
// files are). Every sender's ancestors are read this way for each link.
std::optional<std::string> readProcFile(const fs::path& path)
{
    int descriptor = -1;
    do
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return std::nullopt;
    std::string content;
    char piece[4096];
    bool failed = false;
    for (;;) {
        const ssize_t count = ::read(descriptor, piece, sizeof piece);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            failed = true;
            break;
        }
        content.append(piece, std::size_t(count));
        if (std::size_t(count) < sizeof piece)
            break;
    }
    ::close(descriptor);
    if (failed)
        return std::nullopt;
    return content;
}

// Where a symbolic link of /proc (exe, cwd) points, in one call; an error
// when it cannot be read.
fs::path readProcLink(const fs::path& path, std::error_code& error)
{
    char target[PATH_MAX];
    const ssize_t count = ::readlink(path.c_str(), target, sizeof target);
    if (count < 0 || std::size_t(count) >= sizeof target) {
        error = std::error_code(count < 0 ? errno : ENAMETOOLONG, std::generic_category());
        return {};
    }
    error.clear();
    return fs::path(std::string(target, std::size_t(count)));
}

// The path `path` stands for, every link on the way followed, as the kernel
// resolved it when opening it: a few calls however deep the path is.
std::optional<fs::path> resolvedPath(const fs::path& path)
{
    const int descriptor = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    std::error_code error;
    fs::path resolved = readProcLink("/proc/self/fd/" + std::to_string(descriptor), error);
    ::close(descriptor);
    if (error)
        return std::nullopt;
    return resolved;
}

// The script an interpreter runs is its first argument that is no option,
// when that names a file (a shell started from a bundle's script executable
// has the script there).
std::optional<fs::path> scriptOf(ProcessID pid)
{
    const auto cmdline = readProcFile(procFolder(pid) / "cmdline");
    if (!cmdline)
        return std::nullopt;
    std::vector<std::string_view> arguments;
    for (std::string_view rest(*cmdline); !rest.empty();) {
        const auto end = rest.find('\0');
        arguments.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].empty() || arguments[i].front() == '-')
            continue;
        fs::path script(arguments[i]);
        std::error_code error;
        if (script.is_relative()) {
            const auto cwd = readProcLink(procFolder(pid) / "cwd", error);
            if (error)
                return std::nullopt;
            script = cwd / script;
        }
        if (!fs::is_regular_file(script, error))
            return std::nullopt;
        return script;
    }
    return std::nullopt;
}

// The applications of the processes `pids` (in window-list order, one per
// window), each application once at its first place; processes outside any
// bundle are left out.
std::vector<RunningApplication> applicationsOf(
    const std::vector<ProcessID>& pids, const std::function<std::optional<RunningApplication>(ProcessID)>& application)
{
    std::vector<RunningApplication> result;
    std::vector<ProcessID> seen;
    for (const auto pid : pids) {
        if (std::find(seen.begin(), seen.end(), pid) != seen.end())
            continue;
        seen.push_back(pid);
        const auto app = application(pid);
        if (!app)
            continue;
        // Every window and every process of one application make one entry.
        const bool listed = std::any_of(result.begin(), result.end(),
            [&](const RunningApplication& other) { return other.bundleLocation == app->bundleLocation; });
        if (!listed)
            result.push_back(*app);
    }
    return result;
}

// The path components of every line of /proc/PID/cgroup
// ("0::/user.slice/…/app-flatpak-org.example.App-1234.scope").
std::vector<std::string_view> cgroupNames(std::string_view cgroup)
{
    std::vector<std::string_view> names;
    for (std::string_view rest = cgroup; !rest.empty();) {
        const auto end = rest.find_first_of("/\n");
        if (end != 0)
            names.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return names;
}

// The Flatpak app a sandboxed process belongs to, as the sandbox tells it
// in its /.flatpak-info ("name" in the [Application] group).
std::optional<std::string> flatpakInfoName(ProcessID pid)
{
    const auto text = FileIO::readStream(procFolder(pid) / "root" / ".flatpak-info");
    if (!text)
        return std::nullopt;
    bool inApplication = false;
    for (std::string_view rest(*text); !rest.empty();) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.starts_with("["))
            inApplication = line.starts_with("[Application]");
        else if (inApplication && line.starts_with("name="))
            return std::string(line.substr(5));
    }
    return std::nullopt;
}

} // namespace

LinuxProcesses::LinuxProcesses(const LinuxApps* apps)
    : m_apps(apps)
{
}

std::optional<RunningApplication> LinuxProcesses::runningApplication(ProcessID pid) const
{
    if (pid <= 0)
        return std::nullopt;
    std::error_code error;
    std::optional<fs::path> bundle;
    fs::path executable = readProcLink(procFolder(pid) / "exe", error);
    if (!error)
        bundle = BundleFiles::enclosingBundle(executable);
    std::optional<fs::path> script;
    if (!bundle) {
        script = scriptOf(pid);
        if (script)
            bundle = BundleFiles::enclosingBundle(*script);
    }
    if (!bundle)
        return desktopApplication(pid, executable, script);
    RunningApplication app{pid, bundle->string(), std::nullopt};
    if (const auto info = m_apps ? m_apps->bundleAt(bundle->string()) : BundleFiles::read(*bundle))
        app.bundleIdentifier = info->identifier;
    return app;
}

std::optional<RunningApplication> LinuxProcesses::desktopApplication(
    ProcessID pid, const fs::path& executable, const std::optional<fs::path>& script) const
{
    if (!m_apps)
        return std::nullopt;
    std::optional<BundleInfo> app;
    if (const auto cgroup = readProcFile(procFolder(pid) / "cgroup")) {
        if (const auto flatpak = flatpakInCgroup(*cgroup))
            app = m_apps->flatpakApp(*flatpak);
        else if (const auto snap = snapInCgroup(*cgroup))
            app = m_apps->snapApp(*snap);
    }
    if (!app) {
        if (const auto flatpak = flatpakInfoName(pid))
            app = m_apps->flatpakApp(*flatpak);
    }
    if (!app && script) {
        if (const auto resolved = resolvedPath(*script))
            app = m_apps->appRunning(*resolved);
    }
    if (!app && !executable.empty()) {
        // A program replaced since it started shows as "path (deleted)".
        std::string path = executable.string();
        if (path.ends_with(" (deleted)"))
            path.resize(path.size() - std::string_view(" (deleted)").size());
        app = m_apps->appRunning(path);
    }
    if (!app)
        return std::nullopt;
    return RunningApplication{pid, app->location, app->identifier};
}

std::optional<std::string> LinuxProcesses::flatpakInCgroup(std::string_view cgroup)
{
    constexpr std::string_view prefix = "app-flatpak-";
    constexpr std::string_view suffix = ".scope";
    for (auto name : cgroupNames(cgroup)) {
        if (!name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // "<app id>-<number>"
        const auto dash = name.rfind('-');
        if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()
            || name.find_first_not_of("0123456789", dash + 1) != std::string_view::npos)
            continue;
        return std::string(name.substr(0, dash));
    }
    return std::nullopt;
}

std::optional<std::string> LinuxProcesses::snapInCgroup(std::string_view cgroup)
{
    constexpr std::string_view prefix = "snap.";
    for (auto name : cgroupNames(cgroup)) {
        if (!name.starts_with(prefix))
            continue;
        name = name.substr(prefix.size());
        const auto dot = name.find('.');
        if (dot == std::string_view::npos || dot == 0)
            continue;
        return std::string(name.substr(0, dot));
    }
    return std::nullopt;
}

std::optional<ProcessID> LinuxProcesses::parentPID(ProcessID pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const auto stat = readProcFile(procFolder(pid) / "stat");
    if (!stat)
        return std::nullopt;
    return parentInStat(*stat);
}

std::optional<ProcessID> LinuxProcesses::parentInStat(std::string_view stat)
{
    // "pid (comm) state ppid ..."
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    const auto state = rest.find_first_not_of(' ');
    if (state == std::string_view::npos)
        return std::nullopt;
    rest = rest.substr(state + 1);
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    rest = rest.substr(start);
    ProcessID parent = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    if (error != std::errc() || end == rest.data() || (end != rest.data() + rest.size() && *end != ' '))
        return std::nullopt;
    return parent;
}

std::optional<RunningApplication> LinuxProcesses::frontmostApplication() const
{
    const auto x11 = X11::connect();
    if (!x11)
        return std::nullopt;
    const auto activeWindow = X11::atom(x11->get(), "_NET_ACTIVE_WINDOW");
    const auto wmPID = X11::atom(x11->get(), "_NET_WM_PID");
    if (!activeWindow || !wmPID)
        return std::nullopt;
    const auto window = X11::cardinals(x11->get(), x11->root, *activeWindow, XCB_ATOM_WINDOW);
    if (!window || window->empty() || window->front() == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto pid = X11::windowPID(x11->get(), window->front(), *wmPID);
    if (!pid)
        return std::nullopt;
    return runningApplication(*pid);
}

std::vector<RunningApplication> LinuxProcesses::regularApplications() const
{
    // The window manager lists the top-level windows it manages; helpers
    // without windows never show there. Panels, docks and the desktop are
    // managed windows too, and so are windows that ask to be kept off the
    // taskbar: an application counts only by a window the taskbar shows.
    const auto x11 = X11::connect();
    if (!x11)
        return {};
    xcb_connection_t* const connection = x11->get();
    const auto clientList = X11::atom(connection, "_NET_CLIENT_LIST");
    const auto wmPID = X11::atom(connection, "_NET_WM_PID");
    if (!clientList || !wmPID)
        return {};
    const auto windows = X11::cardinals(connection, x11->root, *clientList, XCB_ATOM_WINDOW);
    if (!windows)
        return {};
    // A name the server has never heard of is on no window.
    const auto atoms = [connection](std::initializer_list<const char*> names) {
        std::vector<xcb_atom_t> found;
        for (const char* name : names) {
            if (const auto atom = X11::atom(connection, name))
                found.push_back(*atom);
        }
        return found;
    };
    const auto windowType = X11::atom(connection, "_NET_WM_WINDOW_TYPE");
    const auto windowState = X11::atom(connection, "_NET_WM_STATE");
    const auto leftOutTypes = atoms({"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"});
    const auto leftOutStates = atoms({"_NET_WM_STATE_SKIP_TASKBAR"});
    const auto carries = [connection](xcb_window_t window, const std::optional<xcb_atom_t>& property,
                             const std::vector<xcb_atom_t>& wanted) {
        if (!property || wanted.empty())
            return false;
        const auto values = X11::cardinals(connection, window, *property, XCB_ATOM_ATOM);
        return values && std::any_of(values->begin(), values->end(), [&](std::uint32_t value) {
            return std::find(wanted.begin(), wanted.end(), value) != wanted.end();
        });
    };

    std::vector<ProcessID> pids;
    for (const auto window : *windows) {
        if (carries(window, windowType, leftOutTypes) || carries(window, windowState, leftOutStates))
            continue;
        if (const auto pid = X11::windowPID(connection, window, *wmPID))
            pids.push_back(*pid);
    }
    return applicationsOf(pids, [this](ProcessID pid) { return runningApplication(pid); });
}

} // namespace quarn
