#pragma once

// Finding and naming an application by its bundle identifier. Both ask the
// system afresh on every call.

#include <optional>
#include <string>

namespace quarn {

struct Platform;

// The location of the installed app with this identifier; none for an
// identifier no installed app has, the empty one included.
std::optional<std::string> appURL(const Platform& platform, const std::string& bundleID);

// "Any app" for the any-app rule source; else the app's display name with
// every ".app" taken out; else the identifier itself.
std::string appName(const Platform& platform, const std::string& bundleID);

} // namespace quarn
