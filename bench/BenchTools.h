#pragma once

// What the benchmarks of the whole program share: the bundle they measure,
// a throwaway machine's folders and environment, apps that signal their
// start through a FIFO, starting processes, and medians.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace quarn::bench {

// This build's folder, or the one named by $QUARN_BENCH_BUILD_DIR (to set
// two builds side by side).
inline std::string buildFolder()
{
    const char* chosen = std::getenv("QUARN_BENCH_BUILD_DIR");
    return chosen && *chosen ? chosen : QUARN_BENCH_BUILD_DIR;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Starts `program` (looked up in $PATH when it has no slash) with
// `environment` (this process's own when empty) and no input; its output
// goes to `output`, or where this process's goes when that is empty.
inline pid_t spawn(const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment = {}, const std::string& output = "/dev/null")
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    const int error = posix_spawnp(
        &pid, program.c_str(), &actions, nullptr, argv.data(), environment.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

// A number the run is tuned with from the environment, else `fallback`.
inline long setting(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atol(value) : fallback;
}

// The CPU time of a process so far, user and system, in seconds: its own
// threads', and what it started and reaped.
struct ProcessCPU {
    double own = 0;
    double children = 0;
};
inline ProcessCPU processCPU(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        throw std::runtime_error("process " + std::to_string(pid) + " is gone");
    // After the name: state, ppid, pgrp, session, tty_nr, tpgid, flags,
    // minflt, cminflt, majflt, cmajflt, utime, stime, cutime, cstime.
    std::istringstream fields(text.substr(close + 2));
    std::string skipped;
    for (int i = 0; i < 11; ++i)
        fields >> skipped;
    unsigned long long times[4] = {};
    fields >> times[0] >> times[1] >> times[2] >> times[3];
    const double tick = double(sysconf(_SC_CLK_TCK));
    return {double(times[0] + times[1]) / tick, double(times[2] + times[3]) / tick};
}

// A throwaway machine in `root`: its own system root, home with its XDG
// folders, runtime folder (made, owner only) and no session bus. As
// NAME=value entries.
inline std::vector<std::string> machineEnvironment(const std::filesystem::path& root)
{
    const std::filesystem::path home = root / "home";
    const std::filesystem::path run = root / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    return {
        "QUARN_SYSTEM_ROOT=" + (root / "system").string(),
        "HOME=" + home.string(),
        "XDG_DATA_HOME=" + (home / ".local/share").string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_STATE_HOME=" + (home / ".local/state").string(),
        "XDG_DATA_DIRS=" + (root / "system/usr/share").string(),
        "XDG_RUNTIME_DIR=" + run.string(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root / "no-bus").string(),
    };
}

// A throwaway machine in a new temporary folder named after `prefix`, made
// this process's environment (the programs it starts take it), without a
// display: the folder.
inline std::filesystem::path enterThrowawayMachine(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    const std::filesystem::path root = pattern;
    for (const std::string& entry : machineEnvironment(root)) {
        const std::size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return root;
}

// A FIFO the machine's apps write a byte to when they start.
class StartSignal {
public:
    explicit StartSignal(std::filesystem::path path)
        : m_path(std::move(path))
    {
        if (mkfifo(m_path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make the FIFO");
        // Held open for writing too, so reading never sees an end.
        m_fd = open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~StartSignal() { close(m_fd); }
    StartSignal(const StartSignal&) = delete;
    StartSignal& operator=(const StartSignal&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // An app bundle in `applications` whose executable signals its start.
    std::filesystem::path makeApp(
        const std::filesystem::path& applications, const std::string& name, const std::string& identifier) const
    {
        const std::filesystem::path bundle = applications / (name + ".app");
        writeFile(bundle / "Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>"
                + identifier + "</string><key>CFBundleName</key><string>" + name
                + "</string><key>CFBundleExecutable</key><string>app</string>"
                  "<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key>"
                  "<array><string>http</string><string>https</string></array></dict></array></dict></plist>\n");
        const std::filesystem::path executable = bundle / "Contents/MacOS/app";
        writeFile(executable, "#!/bin/sh\nprintf x > '" + m_path.string() + "'\n");
        std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
        return executable;
    }

    // An app of the desktop: the desktop entry `id` ("org.example.App.desktop",
    // its app identifier the name without ".desktop") in the applications
    // folder of `dataFolder`, for web links, whose command (in `programs`)
    // signals its start and opens nothing.
    std::filesystem::path makeDesktopApp(const std::filesystem::path& dataFolder, const std::filesystem::path& programs,
        const std::string& id, const std::string& name) const
    {
        const std::filesystem::path executable = programs / name;
        writeFile(executable, "#!/bin/sh\nprintf x > '" + m_path.string() + "'\n");
        std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
        writeFile(dataFolder / "applications" / id,
            "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + executable.string()
                + " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        return executable;
    }

    // The starts signalled so far, without waiting.
    int take()
    {
        int count = 0;
        char bytes[4096];
        ssize_t got;
        while ((got = read(m_fd, bytes, sizeof bytes)) > 0)
            count += int(got);
        return count;
    }

    // Waits for `count` starts, 30 s at most for each.
    void waitFor(int count)
    {
        while (count > 0) {
            pollfd entry{m_fd, POLLIN, 0};
            if (poll(&entry, 1, 30000) != 1)
                throw std::runtime_error("no app started");
            count -= take();
        }
    }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

} // namespace quarn::bench
