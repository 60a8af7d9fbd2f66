#pragma once

// The running applications with a given bundle identifier, as the program
// looks for another copy of itself.

#include "platform/Processes.h"

#include <string>
#include <vector>

namespace quarn {

class RunningCopies {
public:
    virtual ~RunningCopies() = default;

    // The user's running processes whose program lies in a bundle with this
    // identifier, in the order the system lists them, this process included
    // when it is one. None for the empty text.
    virtual std::vector<RunningApplication> withBundleIdentifier(const std::string& identifier) const = 0;
};

} // namespace quarn
