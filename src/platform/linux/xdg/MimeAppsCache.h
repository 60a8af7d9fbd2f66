#pragma once

// The lists that decide default applications (mimeapps.list, defaults.list,
// mimeinfo.cache) as the lookups of URL schemes' handlers read them: each
// file is read once and its values shared by every lookup, on any thread,
// while it stays the same file (device, inode, size and modification time
// alike). A file changed less than `settleTime` before it was read is read
// again at the next lookup, as a change in place within the clock's step of
// the file system would leave its time as it was. What is kept of a file is
// its group headers and its lines for URL schemes: little, however big the
// file.

#include "platform/linux/xdg/MimeAppsList.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>

namespace quarn::MimeAppsCache {

// The keys kept: the MIME types of URL schemes' handlers.
inline constexpr std::string_view schemeTypes = "x-scheme-handler/";

inline constexpr std::chrono::seconds settleTime{2};

// The values of the list at `path` for the keys beginning with
// schemeTypes; empty when it is missing or cannot be read. Lines longer than
// MimeAppsList::longestLine are left unread.
std::shared_ptr<const MimeAppsList::Values> schemeValues(const std::filesystem::path& path);

} // namespace quarn::MimeAppsCache
