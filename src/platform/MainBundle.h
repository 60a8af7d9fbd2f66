#pragma once

// The running program's own bundle.

#include <optional>
#include <string>

namespace quarn {

struct MainBundle {
    std::optional<std::string> identifier{};
    std::optional<std::string> location{}; // none when the program runs outside a bundle
    std::optional<std::string> shortVersion{};
    std::optional<std::string> build{};

    bool operator==(const MainBundle&) const = default;

    // The debug build carries the release identifier with ".debug" appended.
    bool isDebug() const { return identifier && identifier->ends_with(".debug"); }
};

} // namespace quarn
