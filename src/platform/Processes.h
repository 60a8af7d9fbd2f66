#pragma once

// The processes of this machine as the program needs them: which
// application a process belongs to, its parent, what it carries from the
// app that started it, and the application the user is working in.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

using ProcessID = std::int32_t;

struct RunningApplication {
    ProcessID pid = 0;
    std::string bundleLocation{}; // the innermost bundle holding the process's program
    std::optional<std::string> bundleIdentifier{};

    bool operator==(const RunningApplication&) const = default;
};

// The process group and the session a process is in: a process starts in
// its parent's, and keeps them when its parent ends (as the middle process
// of a double fork does), unless it makes a group or session of its own.
struct ProcessSession {
    ProcessID group = 0; // the id of the group's first process, its leader
    ProcessID session = 0; // the id of the session's leader

    bool operator==(const ProcessSession&) const = default;
};

class Processes {
public:
    virtual ~Processes() = default;

    // What keepReadings() keeps; it lets go as it goes.
    class Readings {
    public:
        virtual ~Readings() = default;
    };
    // While the returned object lives, each of a process's files that is
    // read on this thread is read only once, for one look along a chain of
    // processes that asks several things of each. None where nothing is
    // kept (or an outer one keeps them already).
    virtual std::unique_ptr<Readings> keepReadings() const { return nullptr; }

    // The application the process runs: the bundle holding its executable,
    // or the bundle holding the script an interpreter runs for it. None for
    // a process outside any bundle, or one that is gone.
    virtual std::optional<RunningApplication> runningApplication(ProcessID pid) const = 0;
    // None when the process is gone or cannot be read.
    virtual std::optional<ProcessID> parentPID(ProcessID pid) const = 0;
    // None when the process is gone or cannot be read.
    virtual std::optional<ProcessSession> sessionOf(ProcessID /*pid*/) const { return std::nullopt; }
    // The live processes of this user in the process group, in the order
    // of their ids.
    virtual std::vector<ProcessID> groupMembers(ProcessID /*group*/) const { return {}; }
    // The app the desktop started the unit the process runs in for, which
    // the processes the app starts inherit; none outside such a unit.
    virtual std::optional<RunningApplication> scopeApplication(ProcessID /*pid*/) const { return std::nullopt; }
    // The app whose start the process's environment records: the app the
    // desktop started, of which the process descends. None when the record
    // was made for the process itself, or there is none.
    virtual std::optional<RunningApplication> launchedApplication(ProcessID /*pid*/) const { return std::nullopt; }
    // The application of the window the user is working in; none where that
    // cannot be told.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // The ordinary applications the user has open (with windows of their own,
    // or started by the desktop as apps; not background helpers), in the
    // order the system lists them; empty where that cannot be told.
    virtual std::vector<RunningApplication> regularApplications() const { return {}; }
};

} // namespace quarn
