#include "core/UrlDisplay.h"

#include "core/Ascii.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <set>

#include <unicode/bytestream.h>
#include <unicode/idna.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

namespace quarn::UrlDisplay {

namespace {

// Writing systems that mix scripts: Han with the kana, with Hangul, with
// Bopomofo. Numbered far past every script code.
constexpr int japanese = 100001;
constexpr int korean = 100002;
constexpr int chinese = 100003;

// The writing systems a letter of `script` may belong to.
std::set<int> systemsOf(UScriptCode script)
{
    switch (script) {
    case USCRIPT_HAN:
        return {japanese, korean, chinese};
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
        return {japanese};
    case USCRIPT_HANGUL:
        return {korean};
    case USCRIPT_BOPOMOFO:
        return {chinese};
    default:
        return {static_cast<int>(script)};
    }
}

// Whether the decoded label's letters are of one writing system, with
// nothing in it that is no letter but digits, hyphens and combining marks.
bool isOneScript(std::string_view label)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(label.data());
    const auto length = static_cast<std::int32_t>(label.size());
    std::optional<std::set<int>> systems;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
        if (c == '-' || u_charType(c) == U_DECIMAL_DIGIT_NUMBER)
            continue;
        UErrorCode status = U_ZERO_ERROR;
        UScriptCode scripts[32];
        const int32_t count = uscript_getScriptExtensions(c, scripts, 32, &status);
        if (U_FAILURE(status) || count <= 0)
            return false;
        if (count == 1 && scripts[0] == USCRIPT_INHERITED) {
            const auto type = u_charType(c);
            if (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK)
                continue;
            return false;
        }
        std::set<int> possible;
        for (int32_t k = 0; k < count; ++k) {
            if (scripts[k] == USCRIPT_COMMON || scripts[k] == USCRIPT_INHERITED)
                continue;
            const auto more = systemsOf(scripts[k]);
            possible.insert(more.begin(), more.end());
        }
        if (possible.empty())
            return false;
        if (systems) {
            std::set<int> both;
            std::set_intersection(
                systems->begin(), systems->end(), possible.begin(), possible.end(), std::inserter(both, both.begin()));
            possible = std::move(both);
        }
        if (possible.empty())
            return false;
        systems = std::move(possible);
    }
    return true;
}

// The Unicode form of a Punycode label; none when it is no valid one.
std::optional<std::string> unicodeLabel(std::string_view label)
{
    static const std::unique_ptr<icu::IDNA> idna = []() -> std::unique_ptr<icu::IDNA> {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::IDNA> made(icu::IDNA::createUTS46Instance(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_UNICODE, status));
        if (U_FAILURE(status))
            return nullptr;
        return made;
    }();
    if (!idna)
        return std::nullopt;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    icu::IDNAInfo info;
    UErrorCode status = U_ZERO_ERROR;
    idna->labelToUnicodeUTF8(icu::StringPiece(label.data(), static_cast<int32_t>(label.size())), sink, info, status);
    if (U_FAILURE(status) || info.hasErrors())
        return std::nullopt;
    return out;
}

bool isPunycodeLabel(std::string_view label)
{
    return label.size() > 4 && (label[0] == 'x' || label[0] == 'X') && (label[1] == 'n' || label[1] == 'N')
        && label[2] == '-' && label[3] == '-';
}

bool showsDecoded(UChar32 c)
{
    if (c < 0x80) {
        const auto ascii = static_cast<char>(c);
        return (ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z') || (ascii >= '0' && ascii <= '9')
            || std::string_view(" -._~!'()*").find(ascii) != std::string_view::npos;
    }
    switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
    case U_UNASSIGNED:
    case U_SURROGATE:
        return false;
    default:
        return !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

// The byte an escape at `at` stands for; none when no escape starts there.
std::optional<std::uint8_t> escapeAt(std::string_view text, std::size_t at)
{
    if (at + 2 >= text.size() || text[at] != '%')
        return std::nullopt;
    const int high = Ascii::hexValue(text[at + 1]);
    const int low = Ascii::hexValue(text[at + 2]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(high * 16 + low);
}

} // namespace

std::string host(std::string_view asciiHost)
{
    std::string out;
    std::size_t start = 0;
    while (true) {
        const auto dot = asciiHost.find('.', start);
        const auto label
            = asciiHost.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::optional<std::string> shown;
        if (isPunycodeLabel(label) && label.size() <= 1024) {
            shown = unicodeLabel(label);
            if (shown && !isOneScript(*shown))
                shown.reset();
        }
        out += shown ? std::string_view(*shown) : label;
        if (dot == std::string_view::npos)
            break;
        out += '.';
        start = dot + 1;
    }
    return out;
}

std::string path(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto first = escapeAt(text, i);
        if (!first) {
            out += text[i++];
            continue;
        }
        // The escapes of one character: its lead byte's count of them.
        const int width = *first < 0x80 ? 1
            : (*first >> 5) == 0x6      ? 2
            : (*first >> 4) == 0xE      ? 3
            : (*first >> 3) == 0x1E     ? 4
                                        : 0;
        std::uint8_t bytes[4] = {*first, 0, 0, 0};
        int have = 1;
        while (have < width) {
            const auto next = escapeAt(text, i + 3 * static_cast<std::size_t>(have));
            if (!next)
                break;
            bytes[have++] = *next;
        }
        if (width > 0 && have == width) {
            std::int32_t at = 0;
            UChar32 c = 0;
            U8_NEXT(bytes, at, width, c);
            if (c >= 0 && at == width && showsDecoded(c)) {
                out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(width));
                i += 3 * static_cast<std::size_t>(width);
                continue;
            }
        }
        out.append(text.substr(i, 3));
        i += 3;
    }
    return out;
}

} // namespace quarn::UrlDisplay
