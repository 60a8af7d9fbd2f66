#pragma once

// A folder standing for /proc, with the files of the processes a test
// describes: what LinuxProcesses reads of them.

#include "platform/Processes.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace quarn::test {

struct ProcFolder {
    std::filesystem::path root;

    // `stat`: the fields after the command name ("S 1 42 42": state,
    // parent, group, session); `cgroup`: the file's text, or one line's
    // path; `environ`: NUL-ended variables.
    void add(ProcessID pid, const std::string& stat, const std::string& cgroup = "0::/",
        const std::string& environ = {}) const
    {
        const auto folder = root / std::to_string(pid);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "stat") << pid << " (process) " << stat << " 0 -1 4194304\n";
        std::ofstream(folder / "cgroup") << cgroup << (cgroup.ends_with('\n') ? "" : "\n");
        std::ofstream(folder / "environ", std::ios::binary) << environ;
    }
    // Its program, as /proc/PID/exe links to it.
    void exe(ProcessID pid, const std::filesystem::path& program) const
    {
        const auto link = root / std::to_string(pid) / "exe";
        std::error_code error;
        std::filesystem::remove(link, error);
        std::filesystem::create_symlink(program, link);
    }
};

} // namespace quarn::test
