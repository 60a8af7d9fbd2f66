#pragma once

// How users reach the maker: the support address, shown on the General page
// and the recipient of a mailed diagnostic report.

#include "core/Url.h"

#include <optional>
#include <string_view>

namespace quarn {

constexpr std::string_view supportAddress = "support@quarn.app";

// "mailto:" and the support address, made on first use; none when that does
// not read as a URL.
const std::optional<Url>& supportURL();

} // namespace quarn
