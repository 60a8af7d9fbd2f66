#pragma once

// The text of a mimeapps.list file (freedesktop MIME applications
// associations), or of the older defaults.list and mimeinfo.cache that share
// its form: which desktop entries are the defaults for a type, and changing
// that one entry while keeping the rest of the file as it was.

#include <string>
#include <string_view>
#include <vector>

namespace quarn::MimeAppsList {

// The groups of the file.
inline constexpr std::string_view defaultApplications = "Default Applications";
inline constexpr std::string_view addedAssociations = "Added Associations";
inline constexpr std::string_view removedAssociations = "Removed Associations";
// The one group of mimeinfo.cache, the index update-desktop-database writes
// of the types each folder's entries declare.
inline constexpr std::string_view mimeCache = "MIME Cache";

// The desktop file IDs listed for `mimeType` in `group` (its first line for
// the type), in order.
std::vector<std::string> listed(std::string_view text, std::string_view group, std::string_view mimeType);

// The desktop file IDs listed for `mimeType` under [Default Applications],
// in order.
std::vector<std::string> defaults(std::string_view text, std::string_view mimeType);

// `text` with `desktopID` as the only default for `mimeType`. Other lines,
// groups and comments stay as they were; the group is added when missing.
std::string withDefault(std::string_view text, std::string_view mimeType, std::string_view desktopID);

} // namespace quarn::MimeAppsList
