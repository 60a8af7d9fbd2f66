#pragma once

// Zip archives made for tests, entry by entry, so that a test can also
// write entries no honest archiver would.

#include <filesystem>
#include <string>
#include <vector>

namespace quarn::test {

struct ZipEntry {
    enum class Kind { file, folder, link, device };

    std::string path{}; // as stored in the archive
    Kind kind = Kind::file;
    std::string content{}; // a file's bytes, or a link's target
    unsigned mode = 0644;
};

// The folders, files and links of `item` (itself included), named by their
// paths relative to `base`, with their modes; links are not followed.
std::vector<ZipEntry> entriesOf(const std::filesystem::path& base, const std::filesystem::path& item);

// Writes `entries` into a new zip archive at `zip`; false when it can't.
bool writeZip(const std::filesystem::path& zip, const std::vector<ZipEntry>& entries);

} // namespace quarn::test
