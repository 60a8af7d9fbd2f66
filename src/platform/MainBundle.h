#pragma once

// The running program's own bundle.

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

struct MainBundle {
    std::optional<std::string> identifier{};
    std::optional<std::string> location{}; // none when the program runs outside a bundle
    std::optional<std::string> shortVersion{};
    std::optional<std::string> build{};

    bool operator==(const MainBundle&) const = default;

    // The release build's identifier; the debug build's is exactly this with
    // ".debug" appended (another identifier that merely ends in ".debug" is
    // some other copy, not the debug build).
    static constexpr std::string_view releaseIdentifier = "app.quarn.Quarn";
    static bool isDebugIdentifier(std::string_view id)
    {
        return id.size() == releaseIdentifier.size() + 6 && id.starts_with(releaseIdentifier) && id.ends_with(".debug");
    }

    bool isDebug() const { return identifier && isDebugIdentifier(*identifier); }
};

} // namespace quarn
