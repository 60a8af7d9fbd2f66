#pragma once

// Unicode text rules shared by the core: UTF-8 checks, lower-casing,
// user-perceived characters and the ASCII form of domain names, all
// following Unicode through ICU.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::Text {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

// The length in bytes of the longest well-formed UTF-8 start of `text`.
std::size_t validUtf8Prefix(std::string_view text);

// Unicode default lower-casing, the same in every locale. Invalid UTF-8
// sequences come back as U+FFFD.
std::string lowercased(std::string_view text);

// The text split into user-perceived characters (extended grapheme
// clusters), so a base letter with its combining marks is one element.
std::vector<std::string> characters(std::string_view text);

// The ASCII form of a domain name, as a browser reads an address (IDNA,
// UTS #46 nontransitional): "Bücher.de" gives "xn--bcher-kva.de", and
// ASCII comes back lower-cased. None when the name is not valid UTF-8 or
// breaks the IDNA rules a browser holds to.
std::optional<std::string> asciiDomain(std::string_view name);

} // namespace quarn::Text
