#pragma once

// A link's text as the desktop hands it over, read as a browser reads it.
// Linux apps pass links as their users wrote them: with non-ASCII hosts,
// paths, queries and fragments, spaces, a line break or tab where a long
// link was wrapped, backslashes for slashes, a host written another way
// ("127.1", "0x7f.0.0.1", "ex%61mple.com"). Every text becomes the link a
// browser makes of it (UrlStandard::href), so that the rules, the journal and
// the picker see what the browser will open, and the browser is handed a
// link it reads as itself.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::LinkText {

// The longest link a browser can be started with: the kernel passes no
// argument longer than 128 KiB to a program, its closing NUL included.
constexpr std::size_t maxLinkLength = 128 * 1024 - 1;

enum class Refusal {
    notALink, // not UTF-8, no scheme, a host no browser would take, a port out of range
    tooLong, // a link, longer than maxLinkLength
};

// The link `text` stands for; none when it cannot be opened as one, and
// then, when `why` is given, the reason in it.
std::optional<std::string> read(std::string_view text, Refusal* why = nullptr);

} // namespace quarn::LinkText
