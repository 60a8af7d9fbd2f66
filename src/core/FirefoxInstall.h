#pragma once

// How the browsers of the Firefox family that share one profile store tell
// their installations apart: each keeps the profile it opens by itself in a
// section "Install" followed by the key of the folder it is installed in.

#include <optional>
#include <string>
#include <string_view>

namespace quarn::FirefoxInstall {

// The key of the installation in `folder` (its absolute path, every link
// followed, as UTF-8): CityHash64 (version 1.0) of the path's UTF-16 code
// units in little-endian order, in upper-case hexadecimal without leading
// zeros; none when the path is not valid UTF-8.
std::optional<std::string> key(std::string_view folder);

} // namespace quarn::FirefoxInstall
