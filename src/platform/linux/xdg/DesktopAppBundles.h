#pragma once

// The bundles made for the desktop's applications, so that one of them is
// an app like any other: "<identifier>.app" in a folder of the program's,
// whose Info.plist carries the app's identifier, name, URL schemes and the
// desktop entry's command (QuarnCommand, QuarnCommandTail: started as they
// stand, with no shell in between), whose executable is a script that runs
// the same command for whoever starts the bundle the plain way, and whose
// icon is a link to the picture the entry names. The program itself starts
// and draws them from its apps index, which holds each desktop app as the
// bundle it would be: only the apps that open web links have their bundles
// made, for the open command and whoever else looks for them on disk.

#include "platform/BundleInfo.h"
#include "platform/linux/xdg/DesktopApps.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarn::DesktopAppBundles {

// Where the bundles are kept: "Desktop Apps" in the program's folder of
// $XDG_DATA_HOME, named by its bundle identifier. Both are for their owner
// only, as everything in them.
std::filesystem::path folder(const std::string& bundleID);

// Makes the folder of the bundles, for its owner only; the program's folder
// above it loses whatever others could do in it. False when it is no folder
// afterwards.
bool makeFolder(const std::filesystem::path& folder);

// The bundle of `app` in `folder`, as the apps index holds it, without
// making it: its icon is the picture the entry names (an absolute path).
// None when the app's identifier can name no bundle.
std::optional<BundleInfo> describe(const std::filesystem::path& folder, const DesktopApp& app);

// Puts the bundle `bundle` (as describe() gave it, for the desktop entry
// `entry`) in its place, writing only what differs from what is there:
// its Info.plist names the icon Contents/Resources holds, a link to the
// picture. False when it could not be written.
bool write(const BundleInfo& bundle, const std::filesystem::path& entry);

// Whether a bundle made before still has its Info.plist: one made for an
// app that has not changed since can stand as it is, unread.
bool isWhole(const std::filesystem::path& bundle);

// Removes every bundle from `folder` but those at `kept`: the bundles of
// apps that are gone. (Only after a reading that wrote every bundle it
// had to: one that could not for a passing reason, as
// BundleFiles::ReadFailures says, may be of an app that is still there.)
void removeAllBut(const std::filesystem::path& folder, const std::set<std::string>& kept);

} // namespace quarn::DesktopAppBundles
