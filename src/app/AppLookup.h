#pragma once

// Finding and naming an application by its bundle identifier. Both ask the
// system afresh on every call.

#include "core/RulesFile.h"

#include <optional>
#include <string>

namespace quarn {

struct Platform;

// The location of the installed app with this identifier; none for an
// identifier no installed app has, the empty one included.
std::optional<std::string> appURL(const Platform& platform, const std::string& bundleID);

// "Any app" for the any-app rule source; else the app's display name with
// every ".app" taken out; else, for the system browser's stand-in, that no
// browser is installed for it to stand for; else the name the known apps'
// tables give it; else the identifier itself.
std::string appName(const Platform& platform, const std::string& bundleID);
// The same for an installed app of this identifier and display name.
std::string appName(const std::string& bundleID, std::string displayName);

// What the system browser's stand-in is called while no browser is
// installed: short enough for a chart node, true wherever the fallback's
// name goes.
inline constexpr const char* noBrowserName = "No browser";
// What a target on the stand-in is called before the name of the browser
// it stands for.
inline constexpr const char* systemBrowserName = "System browser";

// "com.apple.Safari" stands for the system's own browser where no app has
// that identifier: the identifier of the browser it stands for now. None
// for any other identifier, for an app that really has it, and while no
// browser is installed.
std::optional<std::string> standsFor(const Platform& platform, const std::string& bundleID);

// A target as its links go: the system browser's stand-in as the browser
// `standIn` (standsFor's answer for the stand-in), its profile kept; any
// other target, and the stand-in while it stands for none, as it is.
Target throughStandIn(const Target& target, const std::optional<std::string>& standIn);
// The same, asking the system which browser the stand-in stands for.
Target throughStandIn(const Platform& platform, const Target& target);

// What the journal and the log call an app: its identifier; the system
// browser's stand-in by the identifier of the browser it stands for, and
// "the system browser" while no browser is installed.
std::string loggedApp(const Platform& platform, const std::string& bundleID);
inline constexpr const char* systemBrowserText = "the system browser";
// A target as the journal names it: its app as loggedApp() says, then its
// profile, if any, after " · ".
std::string loggedTarget(const Platform& platform, const Target& target);

} // namespace quarn
