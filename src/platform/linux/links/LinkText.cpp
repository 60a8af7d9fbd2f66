#include "platform/linux/links/LinkText.h"

#include "core/Ascii.h"
#include "core/Text.h"
#include "core/Url.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace quarn::LinkText {

namespace {

constexpr std::string_view upperHex = "0123456789ABCDEF";

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isEscapeAt(std::string_view text, std::size_t i)
{
    return i + 2 < text.size() && text[i] == '%' && Ascii::hexValue(text[i + 1]) >= 0
        && Ascii::hexValue(text[i + 2]) >= 0;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string asciiLowercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

// Browsers take a text in without the C0 controls and spaces around it and
// without any tab or line break inside it.
std::string withoutBrowsersWhiteSpace(std::string_view text)
{
    const auto isControlOrSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isControlOrSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isControlOrSpace(text.back()))
        text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\t' && c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

enum class Part { userInfo, host, path, query, fragment };

bool isUnreserved(char c)
{
    return isAsciiAlpha(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(char c)
{
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Whether `c` stays as it is in this part of a link: browsers leave it as
// it is there, and a link may hold it there. Browsers leave some characters
// a link may not hold ("|", "^", "[", "]", "{", "}", "`", "#" in the
// fragment, "\" outside the path); those are encoded as well.
bool staysAsIs(Part part, char c)
{
    if (isUnreserved(c))
        return true;
    switch (part) {
    case Part::userInfo:
        return isSubDelim(c) && c != ';' && c != '=';
    case Part::host:
        return isSubDelim(c);
    case Part::path:
        return isSubDelim(c) || c == ':' || c == '@';
    case Part::query:
        return (isSubDelim(c) && c != '\'') || c == ':' || c == '@' || c == '/' || c == '?';
    case Part::fragment:
        return isSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

// `text` with what may not stay as it is percent-encoded, as UTF-8. An
// escape stays as written; a "%" that starts none becomes "%25".
std::string encoded(Part part, std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isEscapeAt(text, i)) {
            out += text.substr(i, 3);
            i += 2;
        } else if (staysAsIs(part, c)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += upperHex[byte >> 4];
            out += upperHex[byte & 0xF];
        }
    }
    return out;
}

// Escapes resolved; a "%" that starts none stays.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isEscapeAt(text, i)) {
            out += char(Ascii::hexValue(text[i + 1]) * 16 + Ascii::hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

constexpr std::uint64_t tooLarge = std::uint64_t(1) << 40;

// A part of an IPv4 address: decimal, octal after "0", hexadecimal after
// "0x"; values beyond any address come back as `tooLarge`.
std::optional<std::uint64_t> ipv4Number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        radix = 16;
    } else if (text.size() >= 2 && text[0] == '0') {
        text.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = Ascii::hexValue(c);
        if (digit < 0 || digit >= radix)
            return std::nullopt;
        value = std::min(value * std::uint64_t(radix) + std::uint64_t(digit), tooLarge);
    }
    return value;
}

// Whether browsers take the host for an IPv4 address: its last label
// (before a final ".") is a number.
bool endsInANumber(std::string_view host)
{
    auto labels = split(host, '.');
    if (labels.back().empty()) {
        if (labels.size() == 1)
            return false;
        labels.pop_back();
    }
    const std::string_view last = labels.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), isAsciiDigit))
        return true;
    return ipv4Number(last).has_value();
}

// The address in dotted decimal; none when it is none.
std::optional<std::string> ipv4(std::string_view host)
{
    auto labels = split(host, '.');
    if (labels.back().empty() && labels.size() > 1)
        labels.pop_back();
    if (labels.size() > 4)
        return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const auto label : labels) {
        const auto number = ipv4Number(label);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    if (numbers.back() >= (std::uint64_t(1) << (8 * (5 - numbers.size()))))
        return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "."
        + std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// An IPv6 address, as written between the brackets, in its shortest form
// (lower-case hexadecimal, the first longest run of zero pieces as "::").
std::optional<std::string> ipv6(std::string_view text)
{
    std::array<std::uint16_t, 8> pieces{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t i = 0;
    const auto at = [&](std::size_t index) { return index < text.size() ? text[index] : '\0'; };
    if (at(0) == ':') {
        if (at(1) != ':')
            return std::nullopt;
        i = 2;
        compress = ++piece;
    }
    while (i < text.size()) {
        if (piece == 8)
            return std::nullopt;
        if (text[i] == ':') {
            if (compress)
                return std::nullopt;
            ++i;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && Ascii::hexValue(at(i)) >= 0) {
            value = value * 16 + unsigned(Ascii::hexValue(at(i)));
            ++i;
            ++length;
        }
        if (at(i) == '.') {
            // The last 32 bits as an IPv4 address.
            if (length == 0 || piece > 6)
                return std::nullopt;
            i -= length;
            int numbersSeen = 0;
            while (i < text.size()) {
                if (numbersSeen > 0) {
                    if (text[i] != '.' || numbersSeen >= 4)
                        return std::nullopt;
                    ++i;
                }
                if (!isAsciiDigit(at(i)))
                    return std::nullopt;
                std::optional<unsigned> number;
                while (isAsciiDigit(at(i))) {
                    const unsigned digit = unsigned(text[i] - '0');
                    if (number == 0u)
                        return std::nullopt;
                    number = number ? *number * 10 + digit : digit;
                    if (*number > 255)
                        return std::nullopt;
                    ++i;
                }
                pieces[piece] = std::uint16_t(pieces[piece] * 0x100 + *number);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4)
                    ++piece;
            }
            if (numbersSeen != 4)
                return std::nullopt;
            break;
        }
        if (at(i) == ':') {
            ++i;
            if (i == text.size())
                return std::nullopt;
        } else if (i < text.size()) {
            return std::nullopt;
        }
        pieces[piece++] = std::uint16_t(value);
    }
    if (compress) {
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(pieces[piece], pieces[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }

    // The first longest run of two or more zero pieces is left out.
    std::size_t runStart = 8, runLength = 0;
    for (std::size_t start = 0; start < 8;) {
        std::size_t end = start;
        while (end < 8 && pieces[end] == 0)
            ++end;
        if (end - start > runLength && end - start >= 2) {
            runStart = start;
            runLength = end - start;
        }
        start = end == start ? start + 1 : end;
    }
    std::string out;
    for (std::size_t p = 0; p < 8; ++p) {
        if (p == runStart) {
            out += p == 0 ? "::" : ":";
            p += runLength - 1;
            continue;
        }
        constexpr std::string_view lowerHex = "0123456789abcdef";
        std::string digits;
        for (unsigned v = pieces[p]; digits.empty() || v != 0; v >>= 4)
            digits.insert(digits.begin(), lowerHex[v & 0xF]);
        out += digits;
        if (p != 7)
            out += ':';
    }
    return out;
}

// Characters no domain may hold, in its ASCII form.
bool isForbiddenInDomain(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

// The host of a web link as browsers read it: escapes resolved, then its
// ASCII form (IDNA), an IPv4 address in dotted decimal, an IPv6 address in
// its shortest form. None when browsers refuse it.
std::optional<std::string> webHost(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    if (text.front() == '[') {
        if (text.back() != ']')
            return std::nullopt;
        const auto address = ipv6(text.substr(1, text.size() - 2));
        if (!address)
            return std::nullopt;
        return "[" + *address + "]";
    }
    // A byte that is not UTF-8 would be read as U+FFFD, which no host holds.
    const auto domain = Text::asciiDomain(percentDecoded(text));
    if (!domain || domain->empty())
        return std::nullopt;
    if (std::any_of(domain->begin(), domain->end(), isForbiddenInDomain))
        return std::nullopt;
    if (endsInANumber(*domain))
        return ipv4(*domain);
    return encoded(Part::host, *domain);
}

struct WebScheme {
    std::string_view name;
    std::string_view defaultPort;
};

constexpr std::array<WebScheme, 5> webSchemes{{
    {"http", "80"},
    {"https", "443"},
    {"ws", "80"},
    {"wss", "443"},
    {"ftp", "21"},
}};

// Whether the segment is "." or "..", written out or escaped.
bool isSingleDot(std::string_view segment)
{
    return segment == "." || asciiLowercased(segment) == "%2e";
}

bool isDoubleDot(std::string_view segment)
{
    const std::string lower = asciiLowercased(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// A link of a web scheme as browsers read it, from the text after its
// "scheme:": any number of slashes or backslashes before the host, a
// backslash for a slash up to the query, "." and ".." segments resolved.
std::optional<std::string> readWebLink(const WebScheme& scheme, std::string_view rest)
{
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    const auto authorityEnd = rest.find_first_of("/\\?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    std::string link = std::string(scheme.name) + "://";

    // Credentials up to the last "@"; the password after the first ":".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const auto credentials = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        const auto colon = credentials.find(':');
        const std::string user = encoded(Part::userInfo, credentials.substr(0, colon));
        const std::string password
            = colon == std::string_view::npos ? std::string() : encoded(Part::userInfo, credentials.substr(colon + 1));
        if (!user.empty() || !password.empty())
            link += user + (password.empty() ? "" : ":" + password) + "@";
    }

    // The port after the first ":" outside brackets.
    std::size_t portColon = std::string_view::npos;
    bool inBrackets = false;
    for (std::size_t i = 0; i < authority.size() && portColon == std::string_view::npos; ++i) {
        if (authority[i] == '[')
            inBrackets = true;
        else if (authority[i] == ']')
            inBrackets = false;
        else if (authority[i] == ':' && !inBrackets)
            portColon = i;
    }
    const auto host = webHost(authority.substr(0, portColon));
    if (!host)
        return std::nullopt;
    link += *host;
    if (portColon != std::string_view::npos) {
        const auto digits = authority.substr(portColon + 1);
        if (!std::all_of(digits.begin(), digits.end(), isAsciiDigit))
            return std::nullopt;
        if (!digits.empty()) {
            std::uint64_t port = 0;
            for (const char c : digits)
                port = std::min(port * 10 + std::uint64_t(c - '0'), tooLarge);
            if (port > 65535)
                return std::nullopt;
            if (const std::string number = std::to_string(port); number != scheme.defaultPort)
                link += ":" + number;
        }
    }

    const auto pathEnd = rest.find_first_of("?#");
    std::string_view path = rest.substr(0, pathEnd);
    rest = pathEnd == std::string_view::npos ? std::string_view() : rest.substr(pathEnd);
    if (!path.empty())
        path.remove_prefix(1);
    std::vector<std::string> segments;
    while (true) {
        const auto end = path.find_first_of("/\\");
        const auto segment = path.substr(0, end);
        const bool last = end == std::string_view::npos;
        if (isDoubleDot(segment)) {
            if (!segments.empty())
                segments.pop_back();
            if (last)
                segments.emplace_back();
        } else if (isSingleDot(segment)) {
            if (last)
                segments.emplace_back();
        } else {
            segments.push_back(encoded(Part::path, segment));
        }
        if (last)
            break;
        path.remove_prefix(end + 1);
    }
    for (const auto& segment : segments)
        link += "/" + segment;

    const auto hash = rest.find('#');
    if (rest.starts_with('?'))
        link += "?" + encoded(Part::query, rest.substr(1, hash == std::string_view::npos ? hash : hash - 1));
    if (hash != std::string_view::npos)
        link += "#" + encoded(Part::fragment, rest.substr(hash + 1));
    return link;
}

} // namespace

std::optional<std::string> browsersReading(std::string_view text)
{
    // Any other byte would be replaced by a character the sender never wrote.
    if (!Text::isValidUtf8(text))
        return std::nullopt;
    const std::string bare = withoutBrowsersWhiteSpace(text);
    const auto colon = bare.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string scheme = asciiLowercased(std::string_view(bare).substr(0, colon));
    const auto web = std::find_if(
        webSchemes.begin(), webSchemes.end(), [&](const WebScheme& known) { return scheme == known.name; });
    std::optional<std::string> link;
    if (web != webSchemes.end()) {
        link = readWebLink(*web, std::string_view(bare).substr(colon + 1));
    } else if (Url::parse(bare)) {
        link = bare;
    } else {
        // The tolerant reading encodes what the address bar would, and
        // gives the host in its ASCII form.
        const QUrl url(QString::fromStdString(bare), QUrl::TolerantMode);
        if (url.isValid() && !url.isRelative())
            link = url.toEncoded(QUrl::FullyEncoded).toStdString();
    }
    if (!link || !Url::parse(*link))
        return std::nullopt;
    return link;
}

namespace {

// A web link written without "//" ("https:example.com/x") parses with no
// host, while browsers take what follows the colon as the host: read as
// they read it, so that the rules see the host the browser opens.
bool isHostlessWebLink(const std::string& link)
{
    const auto url = Url::parse(link);
    if (!url || (url->host && !url->host->empty()))
        return false;
    const std::string scheme = url->lowercaseScheme();
    return std::any_of(
        webSchemes.begin(), webSchemes.end(), [&](const WebScheme& known) { return scheme == known.name; });
}

} // namespace

std::optional<std::string> read(std::string_view text, Refusal* why)
{
    std::optional<std::string> link;
    if (Url::parse(text)) {
        link = std::string(text);
    } else if (Text::isValidUtf8(text)) {
        if (std::string bare = withoutBrowsersWhiteSpace(text); Url::parse(bare))
            link = std::move(bare);
        else
            link = browsersReading(text);
    }
    if (link && isHostlessWebLink(*link))
        link = browsersReading(*link);
    Refusal refusal = Refusal::notALink;
    if (link && link->size() > maxLinkLength) {
        link.reset();
        refusal = Refusal::tooLong;
    }
    if (!link && why)
        *why = refusal;
    return link;
}

} // namespace quarn::LinkText
