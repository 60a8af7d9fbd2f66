#pragma once

// The hand-over when the program replaces or moves its own bundle: a small
// shell script, started apart from this process, that waits for the process
// to end, opens the new copy and, when the program ran from a disk image,
// ejects that image. Its values reach it as positional parameters only,
// never as part of its text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::RelaunchScript {

// How long the script waits for the old process before it gives up without
// opening anything.
inline constexpr std::chrono::seconds waitLimit{60};

// The script: "$1" the process to wait for, "$2" the application to open,
// "$3" the mount point to detach or empty, "$4" the open command, "$5" the
// wait limit in whole seconds.
std::string_view text();

// The argument list of "/bin/sh" that runs the script with these values.
std::vector<std::string> arguments(std::int64_t pid, const std::string& opening,
    const std::optional<std::string>& detaching, const std::string& openCommand,
    std::chrono::seconds limit = waitLimit);

// The open command to start `opening` with: the one inside the new copy
// (Contents/Helpers/open) when it is there and may run, else `fallback`,
// the running copy's.
std::string openCommand(const std::string& opening, const std::string& fallback);

// Starts "/bin/sh" with `arguments` apart from this process: standard input
// and output on the null device, standard error where this process writes
// its log. Returns at once; the system's description of the error when it
// cannot start.
std::optional<std::string> start(const std::vector<std::string>& arguments);

} // namespace quarn::RelaunchScript
