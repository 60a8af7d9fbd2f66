#pragma once

// Unpacking a downloaded zip archive without letting it reach outside the
// folder it is unpacked into, and packing the diagnostic report.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn::Archive {

// Unpacks the zip archive `archive` into `destination` (made when missing).
// Refuses, and stops at, any entry with an absolute path, a ".." part or a
// path through a link, and anything but folders, plain files and links;
// set-user-ID, set-group-ID and sticky bits are dropped and no owner is
// restored. False when the archive can't be read or holds such an entry;
// what was unpacked before stays for the caller to remove.
bool extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination);

// One item of a zip to write: a folder (its name ends in "/") or a file
// with its content.
struct ZipEntry {
    std::string name;
    bool isFolder = false;
    std::string bytes{};
};

// Writes `entries`, in their order, as a zip archive to the open file
// `descriptor`, each modified at `modifiedSeconds` (since 1970), folders
// owner-only 0700 and files 0600. False when it can't be written whole.
bool writeZip(int descriptor, const std::vector<ZipEntry>& entries, std::int64_t modifiedSeconds);

} // namespace quarn::Archive
