#include "core/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace quarn::JsonText {

namespace {

using json = nlohmann::json;

// Written as they are: printable ASCII but the quote and the backslash.
bool plain(char c)
{
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
}

template <typename Integer>
void appendInteger(std::string& out, Integer value)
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
    out += json(value).dump();
}

} // namespace quarn::JsonText
