#pragma once

// Running a helper program and hearing, on the thread that asked, when it
// has ended.

#include "platform/Activation.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn::Commands {

// Starts `program` with `arguments`, its standard streams on the null
// device, and returns at once. When it ends, `ended` runs on the calling
// thread, which must run an event loop, with its exit status (128 plus the
// signal's number when a signal ended it; none when that cannot be told).
// The program is reaped either way. False, and `ended` never runs, when it
// cannot start. It gets `activation`'s tokens and none of this process's.
bool run(const std::string& program, const std::vector<std::string>& arguments,
    std::function<void(std::optional<int>)> ended, const Activation& activation = {});

} // namespace quarn::Commands
