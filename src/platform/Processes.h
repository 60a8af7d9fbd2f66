#pragma once

// The processes of this machine as the program needs them: which
// application a process belongs to, its parent, and the application the
// user is working in.

#include <cstdint>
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

class Processes {
public:
    virtual ~Processes() = default;

    // The application the process runs: the bundle holding its executable,
    // or the bundle holding the script an interpreter runs for it. None for
    // a process outside any bundle, or one that is gone.
    virtual std::optional<RunningApplication> runningApplication(ProcessID pid) const = 0;
    // None when the process is gone or cannot be read.
    virtual std::optional<ProcessID> parentPID(ProcessID pid) const = 0;
    // The application of the window the user is working in; none where that
    // cannot be told.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // The ordinary applications the user has open (with windows of their own,
    // not background helpers), in the order the system lists them; empty
    // where that cannot be told.
    virtual std::vector<RunningApplication> regularApplications() const { return {}; }
};

} // namespace quarn
