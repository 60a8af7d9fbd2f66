#pragma once

// The bundles made for the desktop's applications, so that one of them is
// an app like any other: "<identifier>.app" in a folder of the program's,
// whose Info.plist carries the app's identifier, name, URL schemes and the
// desktop entry's command (QuarnCommand, QuarnCommandTail: started as they
// stand, with no shell in between), whose executable is a script that runs
// the same command for whoever starts the bundle the plain way, and whose
// icon is a link to the picture the entry names.

#include "platform/BundleInfo.h"
#include "platform/linux/DesktopApps.h"

#include <filesystem>
#include <vector>

namespace quarn::DesktopAppBundles {

// Where the bundles are kept: "Desktop Apps" in the program's folder of
// $XDG_DATA_HOME, named by its bundle identifier.
std::filesystem::path folder(const std::string& bundleID);

// Makes `folder` hold the bundle of each of `apps` (their identifiers are
// all different), writing only what differs from what is there, and no
// other bundle. Returns each app's bundle, in the order of `apps`; an app
// whose bundle could not be written is left out.
std::vector<BundleInfo> update(const std::filesystem::path& folder, const std::vector<DesktopApp>& apps);

} // namespace quarn::DesktopAppBundles
