#pragma once

// Unpacking a downloaded zip archive without letting it reach outside the
// folder it is unpacked into.

#include <filesystem>

namespace quarn::Archive {

// Unpacks the zip archive `archive` into `destination` (made when missing).
// Refuses, and stops at, any entry with an absolute path, a ".." part or a
// path through a link, and anything but folders, plain files and links;
// set-user-ID, set-group-ID and sticky bits are dropped and no owner is
// restored. False when the archive can't be read or holds such an entry;
// what was unpacked before stays for the caller to remove.
bool extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination);

} // namespace quarn::Archive
