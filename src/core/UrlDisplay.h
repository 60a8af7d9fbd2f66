#pragma once

// A link's host and path as browsers show them in their address bars,
// for people to read. Only for showing: the link itself, as it is journalled
// and handed on, keeps its ASCII host and its escapes.

#include <string>
#include <string_view>

namespace quarn::UrlDisplay {

// The host with each Punycode label ("xn--…") in Unicode where that is
// safe to show: the label decodes (IDNA, UTS #46) and its letters are of
// one script (digits, hyphens and combining marks go with any; Han goes
// with Hiragana and Katakana, with Hangul, or with Bopomofo, as Japanese,
// Korean and Chinese names mix them). Any other label, one that mixes
// scripts or holds symbols, spaces or invisible characters, stays ASCII,
// so that a look-alike of another name shows as what it is.
std::string host(std::string_view asciiHost);

// The path (or any other part) with its percent-escapes of UTF-8 text
// decoded, except for what would read as something else: ASCII other than
// letters, digits, the space and "-._~!'()*" (so "%", "/", "?", "#" and
// other delimiters stay escaped), controls, spaces other than the plain
// space, invisible formatting characters (such as the marks that turn text
// right to left), line breaks, unassigned code points and bytes that are no
// UTF-8. Those keep their escapes.
std::string path(std::string_view text);

} // namespace quarn::UrlDisplay
