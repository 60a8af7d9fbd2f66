#pragma once

// A link's text as the desktop hands it over, read as a browser reads an
// address. Linux apps pass links as their users wrote them: with non-ASCII
// hosts, paths, queries and fragments, spaces, a stray "%", a second "#",
// a line break or tab where a long link was wrapped, backslashes for
// slashes. Such a text becomes the link every browser would open: C0
// controls and spaces around it and tabs and line breaks inside it gone;
// for the web's schemes (http, https, ws, wss, ftp) the slashes, the host
// (its ASCII form, IDNA UTS #46; IP addresses in their usual form), the
// port and the path read as browsers read them; everything else that must
// be percent-encoded encoded as UTF-8. A text that already is a link
// (Url::parse reads it) stays byte for byte as it is, unless it is a web
// link without a host ("https:example.com/"), whose host browsers find
// after the colon.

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

// The link browsers open for `text`, as read() gives it but tidied as they
// tidy a link even when it already is one: for the web's schemes the
// scheme and host in lower case, no default port, no empty credentials,
// "." and ".." segments resolved, IP addresses in their usual form, a "/"
// for an empty path; none when browsers refuse it. Any length.
std::optional<std::string> browsersReading(std::string_view text);

} // namespace quarn::LinkText
