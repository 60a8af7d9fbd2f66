#pragma once

// Running copies of an application on Linux: the processes of this user in
// /proc whose program lies in a bundle with the identifier asked for, as
// LinuxProcesses tells the application of a process.

#include "platform/RunningCopies.h"

namespace quarn {

class ProcRunningCopies : public RunningCopies {
public:
    std::vector<RunningApplication> withBundleIdentifier(const std::string& identifier) const override;
};

} // namespace quarn
