#pragma once

// How users reach the maker: the support address, shown on the General page
// and the recipient of a mailed diagnostic report, and the web site of the
// maker's programs, which the General page's wordmark opens.

#include "core/Url.h"

#include <optional>
#include <string_view>

namespace quarn {

constexpr std::string_view supportAddress = "support@quarn.app";
constexpr std::string_view productLineSite = "https://corvel.app/";

// "mailto:" and the support address, made on first use; none when that does
// not read as a URL.
const std::optional<Url>& supportURL();

} // namespace quarn
