#pragma once

// The user's Trash: an item moved there can be put back by the user.

#include <filesystem>
#include <optional>
#include <string>

namespace quarn {

class Trash {
public:
    virtual ~Trash() = default;

    // Moves the file or folder at `item` into the Trash. None when it is
    // there, else the system's description of the error. Safe to call from
    // any thread.
    virtual std::optional<std::string> moveToTrash(const std::filesystem::path& item) = 0;
};

} // namespace quarn
