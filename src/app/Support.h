#pragma once

// How users reach the maker: the support address, shown on the General page,
// written to from its Contact Support button and the recipient of a mailed
// diagnostic report, and the web site of the maker's programs, which the
// General page's wordmark opens.

#include "core/Url.h"

#include <functional>
#include <optional>
#include <string_view>

namespace quarn {

class Mail;

constexpr std::string_view supportAddress = "support@quarn.app";
constexpr std::string_view productLineSite = "https://corvel.app/";

// "mailto:" and the support address, made on first use; none when that does
// not read as a URL.
const std::optional<Url>& supportURL();

// Opens a new message to the support address in the user's e-mail program,
// without waiting for it; `done` hears on the main thread whether one took
// it. Without one it is false: a mailto: link would only reach whatever
// else takes it, a web browser as often as not.
void writeToSupport(Mail* mail, std::function<void(bool)> done);

} // namespace quarn
