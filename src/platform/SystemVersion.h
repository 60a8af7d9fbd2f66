#pragma once

// The version of the running operating system, as an update's minimum
// system version is compared with it. On this platform it is the
// distribution's release (VERSION_ID of os-release).

#include "core/UpdateFeed.h"

#include <filesystem>
#include <string_view>

namespace quarn::OperatingSystem {

// The running system's version: from /etc/os-release, else
// /usr/lib/os-release. 0.0.0 when neither names a version.
SystemVersion version();

// The version in an os-release file's VERSION_ID (quoted or not): up to
// three whole numbers joined by "." ("12", "22.04", "3.18.4"), each read up
// to its first other character; what follows a piece that starts with no
// digit counts as 0. 0.0.0 when there is no VERSION_ID or it starts with no
// digit.
SystemVersion parseOsRelease(std::string_view text);

// The version in the os-release file at `path`; 0.0.0 when it can't be read.
SystemVersion readOsRelease(const std::filesystem::path& path);

} // namespace quarn::OperatingSystem
