#pragma once

// Small ASCII helpers for texts that the system and its files write: blanks
// around a value and hexadecimal digits.

#include <string_view>

namespace quarn::Ascii {

// White space of the C locale: what most files mean by a blank.
inline constexpr std::string_view whiteSpace = " \t\n\r\f\v";

// `text` without the `blanks` at either end.
constexpr std::string_view trimmed(std::string_view text, std::string_view blanks = whiteSpace)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The value of a hexadecimal digit in either case; -1 for anything else.
constexpr int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace quarn::Ascii
