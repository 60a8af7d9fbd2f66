#pragma once

// Processes on Linux, from /proc: the application of a process is the bundle
// holding its executable (/proc/PID/exe) or, for an interpreter, the bundle
// holding the script it was started with (/proc/PID/cmdline); else the
// desktop's app that runs it: the Flatpak app of its sandbox (its cgroup's
// "app-flatpak-<id>-<n>.scope", or the sandbox's /.flatpak-info), the snap
// of its cgroup ("snap.<name>.…"), or the app whose command runs its script
// or executable. The parent comes from /proc/PID/stat. The frontmost application is the process of the
// active X11 window (_NET_ACTIVE_WINDOW, then _NET_WM_PID), and the regular
// applications those of the windows the window manager lists
// (_NET_CLIENT_LIST) but docks, panels and desktops
// (_NET_WM_WINDOW_TYPE_DOCK, _DESKTOP) and windows kept off the taskbar
// (_NET_WM_STATE_SKIP_TASKBAR); without X11 there are none.

#include "platform/Processes.h"

#include <filesystem>

#include <string_view>

namespace quarn {

class LinuxApps;

class LinuxProcesses : public Processes {
public:
    // The desktop's apps are found in `apps`; without it, bundles only.
    explicit LinuxProcesses(const LinuxApps* apps = nullptr);

    std::optional<RunningApplication> runningApplication(ProcessID pid) const override;
    std::optional<ProcessID> parentPID(ProcessID pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::vector<RunningApplication> regularApplications() const override;

    // The parent process id in the text of /proc/PID/stat. The command name
    // in parentheses may itself hold ")" and spaces, so the fields are
    // counted from the last ")".
    static std::optional<ProcessID> parentInStat(std::string_view stat);
    // The Flatpak app id, or the snap name, in the text of /proc/PID/cgroup.
    static std::optional<std::string> flatpakInCgroup(std::string_view cgroup);
    static std::optional<std::string> snapInCgroup(std::string_view cgroup);

private:
    std::optional<RunningApplication> desktopApplication(ProcessID pid, const std::filesystem::path& executable,
        const std::optional<std::filesystem::path>& script) const;

    const LinuxApps* m_apps;
};

} // namespace quarn
