/*
 * Lists this user's running applications with a given bundle identifier. It scans /proc for
 * numeric entries owned by the real user id, in increasing pid order, and keeps each one that
 * LinuxProcesses resolves to an application with that identifier.
 */
#include "platform/linux/processes/ProcRunningCopies.h"

#include "platform/linux/processes/LinuxProcesses.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// The process ids of this user, in increasing order.
std::vector<ProcessID> ownProcesses()
{
    std::vector<ProcessID> pids;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        ProcessID pid = 0;
        // Only names that are wholly a positive decimal number are processes, so entries such as
        // "self" are skipped.
        const auto [rest, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (failed != std::errc() || rest != name.data() + name.size() || pid <= 0)
            continue;
        struct stat info { };
        // An entry whose stat fails, such as a process that has just ended, is dropped.
        if (::stat(it->path().c_str(), &info) == 0 && info.st_uid == ::getuid())
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

} // namespace

std::vector<RunningApplication> ProcRunningCopies::withBundleIdentifier(const std::string& identifier) const
{
    if (identifier.empty())
        return {};
    const LinuxProcesses processes;
    std::vector<RunningApplication> found;
    for (const ProcessID pid : ownProcesses()) {
        if (auto app = processes.runningApplication(pid); app && app->bundleIdentifier == identifier)
            found.push_back(std::move(*app));
    }
    return found;
}

} // namespace quarn
