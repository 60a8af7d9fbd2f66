#pragma once

// A link's text as browsers read it: the URL standard's parser (with no base
// link) and serializer. What a browser opens for a text is the serialization
// of what it parses, its href: the scheme in lower case; a web link's host
// percent-decoded, in its ASCII form (IDNA, UTS #46), an IPv4 address written
// any way (hexadecimal, octal, fewer parts, a final ".") in dotted decimal and
// an IPv6 address in its shortest form; no default port, no empty
// credentials, "." and ".." segments resolved, and each part percent-encoded
// with its own set, so that what browsers leave as it is ("#" in a fragment,
// a "%" that starts no escape, "|", a backtick in a query, a space in an
// opaque path) stays as it is. A browser reads an href as itself.

#include <optional>
#include <string>
#include <string_view>

namespace quarn::UrlStandard {

// The href of the link `text` is read as; none when browsers refuse it or it
// is not valid UTF-8. Any length.
std::optional<std::string> href(std::string_view text);

} // namespace quarn::UrlStandard
