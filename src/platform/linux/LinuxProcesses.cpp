#include "platform/linux/LinuxProcesses.h"

#include "platform/linux/BundleFiles.h"

#include <xcb/xcb.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

std::optional<std::string> readProcFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return content;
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
            const auto cwd = fs::read_symlink(procFolder(pid) / "cwd", error);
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

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
template <typename T> struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

std::optional<xcb_atom_t> atom(xcb_connection_t* connection, std::string_view name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.data()), nullptr));
    if (!reply || reply->atom == XCB_ATOM_NONE)
        return std::nullopt;
    return reply->atom;
}

std::optional<uint32_t> cardinalProperty(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr));
    if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

} // namespace

std::optional<RunningApplication> LinuxProcesses::runningApplication(ProcessID pid) const
{
    if (pid <= 0)
        return std::nullopt;
    std::error_code error;
    std::optional<fs::path> bundle;
    if (const auto executable = fs::read_symlink(procFolder(pid) / "exe", error); !error)
        bundle = BundleFiles::enclosingBundle(executable);
    if (!bundle) {
        if (const auto script = scriptOf(pid))
            bundle = BundleFiles::enclosingBundle(*script);
    }
    if (!bundle)
        return std::nullopt;
    RunningApplication app{pid, bundle->string(), std::nullopt};
    if (const auto info = BundleFiles::read(*bundle))
        app.bundleIdentifier = info->identifier;
    return app;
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
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::nullopt;
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, XcbDisconnect> connection(xcb_connect(nullptr, &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get()))
        return std::nullopt;

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return std::nullopt;

    const auto activeWindow = atom(connection.get(), "_NET_ACTIVE_WINDOW");
    const auto windowPID = atom(connection.get(), "_NET_WM_PID");
    if (!activeWindow || !windowPID)
        return std::nullopt;
    const auto window = cardinalProperty(connection.get(), screens.data->root, *activeWindow, XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto pid = cardinalProperty(connection.get(), *window, *windowPID, XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0 || *pid > uint32_t(INT32_MAX))
        return std::nullopt;
    return runningApplication(ProcessID(*pid));
}

} // namespace quarn
