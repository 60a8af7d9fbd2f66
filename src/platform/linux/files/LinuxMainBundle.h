#pragma once

// The program's own bundle on Linux: the bundle around its executable.

#include "platform/MainBundle.h"

#include <filesystem>

namespace quarn::LinuxMainBundle {

// The bundle around `executable` (this process's own by default); every
// field is none when the executable lies outside a bundle.
MainBundle read(const std::filesystem::path& executable = "/proc/self/exe");

} // namespace quarn::LinuxMainBundle
