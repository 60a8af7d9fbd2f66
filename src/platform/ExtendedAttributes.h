#pragma once

// Named attributes that files carry beside their content, such as the mark
// a download is given.

#include <filesystem>
#include <string>

namespace quarn {

class ExtendedAttributes {
public:
    virtual ~ExtendedAttributes() = default;

    // Removes the attribute `name` from `item` and from everything inside
    // it, without following symbolic links. Items without it, or that
    // cannot lose it, are passed over. Safe to call from any thread.
    virtual void removeRecursively(const std::filesystem::path& item, const std::string& name) = 0;
};

} // namespace quarn
