#pragma once

// JSON text written piece by piece, byte for byte as the JSON library writes
// it compactly. For the lines written for every link (the file of waiting
// links, the journal): building a document object for each costs more than
// the line. Keys are written in the order given; the library writes an
// object's keys sorted, and callers keep that order.

#include <cstdint>
#include <string>
#include <string_view>

namespace quarn::JsonText {

// `text` as a JSON string: in quotes, with the library's escapes, and any
// byte that is no part of UTF-8 written as U+FFFD.
void appendString(std::string& out, std::string_view text);

// Numbers as the library writes them.
void appendNumber(std::string& out, std::uint64_t value);
void appendNumber(std::string& out, std::int64_t value);
void appendNumber(std::string& out, double value);

} // namespace quarn::JsonText
