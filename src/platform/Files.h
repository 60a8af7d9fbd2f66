#pragma once

// Replacing an item on disk as one step: a private work folder on the
// item's own file system, and the swap of the item with its replacement.
// Copying, moving and removing whole items (an application bundle).

#include "core/Expected.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quarn::Files {

// A new folder, readable by its owner only, on `item`'s file system, so
// that putting a replacement in its place is a rename: in `preferred`
// (made, owner only, when missing), named `prefix` and a dash and six
// characters, when that folder lies on the same file system; else beside
// `item` with a hidden name starting with `prefix`. The system's
// description of the error when it can't be made.
Expected<std::filesystem::path, std::string> makeReplacementFolder(const std::filesystem::path& item,
    const std::string& prefix, const std::optional<std::filesystem::path>& preferred = std::nullopt);

// The moves a replacement is made of, each giving 0 or the system's error
// number; tests give their own to make one fail.
class Moves {
public:
    virtual ~Moves() = default;
    // Swaps the two items in one step; EINVAL, ENOSYS or EOPNOTSUPP where
    // the file system can't.
    virtual int exchange(const std::filesystem::path& first, const std::filesystem::path& second) = 0;
    virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};

// The system's own moves.
Moves& systemMoves();

// Why a replacement failed, and where the original is when it is no longer
// in its place.
struct ReplaceFailure {
    std::string description; // the system's description of the error
    // Set when the original was moved aside and could not be put back: the
    // path it lies at now, beside `replacement`.
    std::optional<std::filesystem::path> originalMovedTo{};

    bool operator==(const ReplaceFailure&) const = default;
};

// Puts `replacement` where `original` is, in one step where the file system
// can swap the two; elsewhere `original` is moved aside (beside
// `replacement`) first and put back if the replacement can't follow it.
// Afterwards the old item is at `replacement`'s path, or beside it if it
// can't be moved there. Both must be on one file system. On failure
// `original` is left in place, unless moving it back failed too: then the
// failure says where it is.
std::optional<ReplaceFailure> replaceItem(
    const std::filesystem::path& original, const std::filesystem::path& replacement, Moves& moves = systemMoves());

// Copies the file or folder `from`, with everything inside it, to `to`,
// which must not exist yet: symbolic links are copied as links, files keep
// their permission bits. On failure whatever was copied so far stays. None,
// or the system's description of the error.
std::optional<std::string> copyItem(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves `from` to `to`, which must not exist yet: one rename on one file
// system; across file systems a copy, then `from` removed (what of it
// cannot be removed stays behind). None, or the system's description of
// the error.
std::optional<std::string> moveItem(
    const std::filesystem::path& from, const std::filesystem::path& to, Moves& moves = systemMoves());

// Removes the file or folder at `item` with everything inside it; links are
// removed, not followed. None, or the system's description of the error.
std::optional<std::string> removeItem(const std::filesystem::path& item);

} // namespace quarn::Files
