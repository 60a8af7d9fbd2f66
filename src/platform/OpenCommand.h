#pragma once

// This platform's open command (Contents/Helpers/open), as a function: the
// program runs it inside itself, so that a link opened in a browser's profile
// waits for one process start, not two; the helper program runs the same
// code for everyone else (the relaunch script, a user at a terminal).
//
//   open [-n] [-g] -a <app path> [--args <argument>...]
//   open [-n] [-g] -b <bundle identifier> [--args <argument>...]
//   open <app path>
//
// Options may be joined ("-na", "-gna"). The app's executable starts in a
// session of its own, its standard streams on /dev/null, with the arguments
// after "--args", without waiting for it. -n (a new instance) is what always
// happens here. With -g (stay in the background) it gets no activation
// tokens, so that the desktop does not bring it forward; otherwise the
// environment's, or the ones given.

#include "platform/Activation.h"
#include "platform/BundleInfo.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn::OpenCommand {

inline constexpr int started = 0;
inline constexpr int failed = 1; // the app cannot be found, or cannot start
inline constexpr int badUsage = 2;

struct Result {
    int status = started;
    std::string problem; // why, when the status is not `started`
};

// Where the app a path names (-a) is looked up before its folder is read:
// the program's apps index, which holds the apps of the desktop whose
// bundles are not made.
using BundleLookup = std::function<std::optional<BundleInfo>(const std::string& location)>;

// `activation`, when given, in place of this process's own tokens.
Result run(const std::vector<std::string>& arguments, std::optional<Activation> activation = std::nullopt,
    const BundleLookup& bundleAt = {});

// Whether the app is to stay in the background (-g).
bool staysBehind(const std::vector<std::string>& arguments);

// How to use it, for the helper program's message on bad usage.
inline constexpr const char* usage
    = "usage: open [-n] [-g] (-a <app path> | -b <bundle identifier>) [--args <argument>...]";

} // namespace quarn::OpenCommand
