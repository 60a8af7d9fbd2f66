#pragma once

// Processes on Linux, from /proc: the application of a process is the bundle
// holding its executable (/proc/PID/exe) or, for an interpreter, the bundle
// holding the script it was started with (/proc/PID/cmdline); else the
// desktop's app that runs it: the Flatpak app of its sandbox (its unit
// "app-flatpak-<id>-<n>.scope", or the sandbox's /.flatpak-info), the snap
// of its unit ("snap.<name>.…"), or the app whose command runs its script or
// executable. The parent, group and session come from /proc/PID/stat; the
// app the desktop started the process's unit for from /proc/PID/cgroup
// (SessionScopes.h), and the app whose start its environment records from
// /proc/PID/environ (GIO_LAUNCHED_DESKTOP_FILE, with the id of the process
// it was set for in GIO_LAUNCHED_DESKTOP_FILE_PID). What a process's
// program started with (its script, its sandbox, its environment's record)
// is read once while it runs that program; what can change while it runs
// (its parent, session and unit) is read each time.
//
// The frontmost application is the process of the active X11 window
// (_NET_ACTIVE_WINDOW, then _NET_WM_PID). The regular applications are
// those of the windows the window manager lists (_NET_CLIENT_LIST) but
// docks, panels and desktops (_NET_WM_WINDOW_TYPE_DOCK, _DESKTOP) and
// windows kept off the taskbar (_NET_WM_STATE_SKIP_TASKBAR). On a Wayland
// session X11 sees only the windows of X11 programs, and without X11 it
// sees none: there the regular applications are also the apps of the
// desktop's menus that the user's processes run, or that the desktop
// started their units for.

#include "platform/Processes.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quarn {

class LinuxApps;

class LinuxProcesses : public Processes {
public:
    // The desktop's apps are found in `apps`; without it, bundles only.
    // `procRoot` stands for /proc.
    explicit LinuxProcesses(const LinuxApps* apps = nullptr, std::filesystem::path procRoot = "/proc");

    std::unique_ptr<Readings> keepReadings() const override { return keepThreadReadings(); }
    // The same without an instance: readings are kept for the thread.
    static std::unique_ptr<Readings> keepThreadReadings();
    std::optional<RunningApplication> runningApplication(ProcessID pid) const override;
    std::optional<ProcessID> parentPID(ProcessID pid) const override;
    std::optional<ProcessSession> sessionOf(ProcessID pid) const override;
    std::vector<ProcessID> groupMembers(ProcessID group) const override;
    std::optional<RunningApplication> scopeApplication(ProcessID pid) const override;
    std::optional<RunningApplication> launchedApplication(ProcessID pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::vector<RunningApplication> regularApplications() const override;

    // The process that sent the links a launcher hands over: the launcher's
    // parent, which started it, unless the launcher was orphaned on its way
    // (a double fork leaves it to process 1, or to a subreaper outside the
    // sender's session); then the launcher itself, which still carries what
    // it inherited from the sender. None when the launcher is gone.
    std::optional<ProcessID> senderOf(ProcessID launcher) const;
    // The same for the links this process was started with.
    ProcessID ownSender() const;

    // The parent process id in the text of /proc/PID/stat. The command name
    // in parentheses may itself hold ")" and spaces, so the fields are
    // counted from the last ")".
    static std::optional<ProcessID> parentInStat(std::string_view stat);
    // The group and session in the text of /proc/PID/stat.
    static std::optional<ProcessSession> sessionInStat(std::string_view stat);

    // What tells one program a process runs from the next one it runs: its
    // start time and where its arguments lie (the kernel places the stack
    // anew at each exec), in the text of /proc/PID/stat. None where the
    // addresses are hidden (another user's process, or one that can't be
    // inspected) or not placed at random.
    struct ProgramMark {
        unsigned long long startTime = 0;
        unsigned long long argumentsStart = 0;
        bool operator==(const ProgramMark&) const = default;
    };
    static std::optional<ProgramMark> programMarkInStat(std::string_view stat);

private:
    struct ProgramFacts;
    struct ProgramRecord;
    struct KnownPrograms;

    // What was learnt of the program `pid` runs, while it runs it; to be
    // kept with what is learnt now.
    ProgramRecord recallProgram(ProcessID pid, const std::optional<std::string>& executable) const;
    void keepProgram(const ProgramRecord& program) const;

    // The path of the file `name` of process `pid`'s folder.
    std::string fileOf(ProcessID pid, std::string_view name) const;
    // This user's processes, in the order of their ids.
    std::vector<ProcessID> userProcesses() const;
    // `settled`, when given, is cleared where none is the answer for a
    // failure that may pass.
    std::optional<std::filesystem::path> scriptOf(ProcessID pid, bool* settled = nullptr) const;
    std::optional<RunningApplication> desktopApplication(ProcessID pid, const std::filesystem::path& executable,
        const std::optional<std::filesystem::path>& script, ProgramFacts& facts) const;
    // The app of the desktop entry with this id (without ".desktop").
    std::optional<RunningApplication> entryApplication(ProcessID pid, const std::string& desktopID) const;
    // Those of the windows X11's window manager lists; none where it lists none.
    std::optional<std::vector<RunningApplication>> windowApplications() const;
    // The apps of the menus that the user's processes run.
    std::vector<RunningApplication> sessionApplications() const;

    const LinuxApps* m_apps;
    std::filesystem::path m_procRoot;
    // What was read of the programs the user's processes run, while they
    // run them (a link's sender and its ancestors are asked of each link).
    std::shared_ptr<KnownPrograms> m_programs;
};

} // namespace quarn
