#pragma once

// A link's text as the desktop hands it over, read as a browser's address
// bar reads it. Linux apps pass links as their users wrote them: with
// non-ASCII hosts, paths, queries and fragments, spaces, a stray "%", a
// second "#". Such a text becomes the link every browser would open: the
// host in its ASCII form (IDNA, UTS #46), everything else that must be
// percent-encoded encoded as UTF-8, surrounding white space trimmed. A text
// that already is a link (Url::parse reads it) stays byte for byte as it is.

#include <optional>
#include <string>
#include <string_view>

namespace quarn::LinkText {

// The link `text` stands for; none when it cannot be read as one: not
// UTF-8, no scheme, a host no browser would take, a port out of range.
std::optional<std::string> read(std::string_view text);

} // namespace quarn::LinkText
