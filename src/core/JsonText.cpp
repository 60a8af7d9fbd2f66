#include "core/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quarn::JsonText {

namespace {

using json = nlohmann::json;

// Written as they are: printable ASCII but the quote and the backslash.
bool plain(char c)
{
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
}

template <typename Integer> void appendInteger(std::string& out, Integer value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

void appendString(std::string& out, std::string_view text)
{
    if (!std::all_of(text.begin(), text.end(), plain)) {
        // Escapes, non-ASCII letters and stray bytes: as the library has them.
        out += json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void appendNumber(std::string& out, std::uint64_t value)
{
    appendInteger(out, value);
}

void appendNumber(std::string& out, std::int64_t value)
{
    appendInteger(out, value);
}

void appendNumber(std::string& out, double value)
{
    // The shortest digits that read back as the value, as the library writes
    // them where it writes them without an exponent: a whole number ends in
    // ".0". Far from 1, and not a number at all, as the library has them.
    const double size = std::fabs(value);
    if (!(value == 0 || (size >= 1e-3 && size < 1e14))) {
        out += json(value).dump();
        return;
    }
    char digits[48];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
    out.append(digits, end);
    if (std::find(digits, end, '.') == end)
        out += ".0";
}

} // namespace quarn::JsonText
