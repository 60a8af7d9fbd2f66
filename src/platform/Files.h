#pragma once

// Replacing an item on disk as one step: a private work folder on the
// item's own file system, and the swap of the item with its replacement.

#include "core/Expected.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quarn::Files {

// A new folder, readable by its owner only, beside `item` (so on its file
// system), with a hidden name starting with `prefix`. The system's
// description of the error when it can't be made.
Expected<std::filesystem::path, std::string> makeReplacementFolder(
    const std::filesystem::path& item, const std::string& prefix);

// Puts `replacement` where `original` is, in one step where the file system
// can swap the two; elsewhere `original` is moved aside first and put back
// if the replacement can't follow it. Afterwards the old item is at
// `replacement`'s path. Both must be on one file system. The system's
// description of the error when it fails, with `original` left in place.
std::optional<std::string> replaceItem(const std::filesystem::path& original, const std::filesystem::path& replacement);

} // namespace quarn::Files
