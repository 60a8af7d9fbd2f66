#pragma once

// Reading application bundles from the file system. Plain C++ with libplist
// and nothing else, so that the open helper can share it without loading Qt.

#include "platform/BundleInfo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::BundleFiles {

// The bundle at `location`: its Contents/Info.plist (XML or binary) must
// hold a dictionary. None otherwise.
std::optional<BundleInfo> read(const std::filesystem::path& location);

// The folders applications are installed in, in search order:
// <root>/Applications, <root>/System/Applications and ~/Applications, where
// <root> is $QUARN_SYSTEM_ROOT ("/" when unset) and ~ is $HOME.
std::vector<std::filesystem::path> applicationFolders();

// The bundles in `folder`, by name, and those in its plain subfolders (as
// Utilities), which hold bundles too.
std::vector<BundleInfo> bundlesIn(const std::filesystem::path& folder);

// The first bundle with this identifier in the application folders.
std::optional<BundleInfo> find(std::string_view identifier);

// The nearest folder around `path` (or `path` itself) whose name ends with
// ".app"; none when there is none.
std::optional<std::filesystem::path> enclosingBundle(const std::filesystem::path& path);

// A name that stays one entry of its folder: not empty, not "." or "..",
// no "/" and no NUL.
bool isPlainFileName(std::string_view name);

} // namespace quarn::BundleFiles
