#pragma once

// Which app sent a link, from the process id the link came with.

#include "platform/Processes.h"

#include <optional>
#include <string>

namespace quarn {

struct Platform;

// The bundle identifier of the sender's application (the outermost one when
// it is nested inside another), else of its nearest application ancestor at
// most 7 levels up, else, when the process id tells nothing, of the
// frontmost application. None makes the link's source unknown.
std::optional<std::string> sourceApp(const Platform& platform, ProcessID pid);

// The running application's identifier, that of the outermost bundle around
// it when it is nested in another application.
std::optional<std::string> bundleID(const Platform& platform, ProcessID pid);

std::optional<ProcessID> parentPID(const Platform& platform, ProcessID pid);

// The frontmost application's identifier; none when it is this program, since
// a link that seems to come from here has no source.
std::optional<std::string> frontmostAppID(const Platform& platform);

} // namespace quarn
