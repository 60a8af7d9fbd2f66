#pragma once

// Application bundles in file-system paths.

#include <optional>
#include <string>
#include <string_view>

namespace quarn::AppBundle {

// The path up to and including its first component that ends with ".app"
// (letter case kept): the outermost bundle, so a helper app nested inside
// another app's bundle is taken for that app. None when no component does.
std::optional<std::string> outermost(std::string_view path);

} // namespace quarn::AppBundle
