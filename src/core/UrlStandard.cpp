#include "core/UrlStandard.h"

#include "core/Ascii.h"
#include "core/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace quarn::UrlStandard {

namespace {

constexpr auto npos = std::string_view::npos;

// The standard's percent-encode sets. Each holds the C0 controls and every
// byte beyond ASCII (so a character beyond ASCII is encoded as its UTF-8
// bytes) and the ASCII characters listed here.
enum class EncodeSet { c0Control, fragment, query, specialQuery, path, userinfo };

constexpr std::array<std::string_view, 6> setCharacters = {
    "",
    " \"<>`",
    " \"#<>",
    " \"#<>'",
    " \"#<>?^`{}",
    " \"#<>?^`{}/:;=@[\\]|",
};

// For each ASCII character, a bit for every set that holds it.
constexpr std::array<std::uint8_t, 128> setTable = [] {
    std::array<std::uint8_t, 128> table{};
    for (std::size_t c = 0; c < 128; ++c) {
        for (std::size_t set = 0; set < setCharacters.size(); ++set) {
            if (c < 0x20 || c == 0x7F || setCharacters[set].find(char(c)) != npos)
                table[c] |= std::uint8_t(1u << set);
        }
    }
    return table;
}();

bool inSet(EncodeSet set, char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (setTable[byte] & (1u << static_cast<unsigned>(set))) != 0;
}

void appendEncoded(std::string& out, char c, EncodeSet set)
{
    constexpr std::string_view upperHex = "0123456789ABCDEF";
    if (!inSet(set, c)) {
        out += c;
        return;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += upperHex[byte >> 4];
    out += upperHex[byte & 0xF];
}

void appendEncoded(std::string& out, std::string_view text, EncodeSet set)
{
    // Most text needs no encoding: it goes in runs.
    while (!text.empty()) {
        std::size_t run = 0;
        while (run < text.size() && !inSet(set, text[run]))
            ++run;
        out.append(text.data(), run);
        if (run == text.size())
            return;
        appendEncoded(out, text[run], set);
        text.remove_prefix(run + 1);
    }
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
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

// A "%" with two hexadecimal digits is a byte; any other "%" stays.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && Ascii::hexValue(text[i + 1]) >= 0
            && Ascii::hexValue(text[i + 2]) >= 0) {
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
        if (at == npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// The first position from `from` on of a character of `chars` (a few),
// or the text's size: a loop, since find_first_of looks each character up.
std::size_t findAny(std::string_view text, std::string_view chars, std::size_t from = 0)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        for (const char c : chars) {
            if (text[i] == c)
                return i;
        }
    }
    return text.size();
}

// ---- Hosts

constexpr std::array<bool, 128> forbiddenHostTable = [] {
    std::array<bool, 128> table{};
    for (const char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isForbiddenHostCodePoint(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && forbiddenHostTable[byte];
}

bool isForbiddenDomainCodePoint(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return isForbiddenHostCodePoint(c) || byte < 0x20 || c == '%' || byte == 0x7F;
}

// An ASCII domain is only lower-cased, whatever its labels hold ("xn--"
// labels that are no Punycode included), as browsers do; any other goes
// through IDNA.
std::optional<std::string> domainToAscii(std::string_view domain)
{
    std::optional<std::string> result = asciiLowercased(domain);
    if (std::any_of(result->begin(), result->end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        result = Text::asciiDomain(domain);
    if (!result || result->empty() || std::any_of(result->begin(), result->end(), isForbiddenDomainCodePoint))
        return std::nullopt;
    return result;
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

// Whether a domain is read as an IPv4 address: its last label, before a
// final ".", is a number.
bool endsInANumber(std::string_view domain)
{
    if (domain.size() > 1 && domain.ends_with('.'))
        domain.remove_suffix(1);
    const auto dot = domain.rfind('.');
    const std::string_view last = dot == npos ? domain : domain.substr(dot + 1);
    if (!last.empty() && std::all_of(last.begin(), last.end(), isAsciiDigit))
        return true;
    return ipv4Number(last).has_value();
}

// The address in dotted decimal; none when it is none. Up to four parts,
// the last filling the bytes the others leave; a final "." is dropped.
std::optional<std::string> ipv4(std::string_view domain)
{
    auto labels = split(domain, '.');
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

// The host as the link writes it once read: for a web link a domain in its
// ASCII form or an IP address; for any other an opaque host, encoded but
// otherwise as written. None when browsers refuse it.
std::optional<std::string> host(std::string_view text, bool isOpaque)
{
    if (text.starts_with('[')) {
        if (!text.ends_with(']') || text.size() < 2)
            return std::nullopt;
        const auto address = ipv6(text.substr(1, text.size() - 2));
        if (!address)
            return std::nullopt;
        return "[" + *address + "]";
    }
    if (isOpaque) {
        if (std::any_of(text.begin(), text.end(), isForbiddenHostCodePoint))
            return std::nullopt;
        std::string out;
        appendEncoded(out, text, EncodeSet::c0Control);
        return out;
    }
    // A byte that is not UTF-8 would be read as U+FFFD, which IDNA refuses.
    const bool escaped = text.find('%') != npos;
    const std::string decoded = escaped ? percentDecoded(text) : std::string();
    const std::string_view domain = escaped ? std::string_view(decoded) : text;
    if (escaped && !Text::isValidUtf8(domain))
        return std::nullopt;
    auto ascii = domainToAscii(domain);
    if (ascii && endsInANumber(*ascii))
        return ipv4(*ascii);
    return ascii;
}

// ---- Links

struct SpecialScheme {
    std::string_view name;
    std::optional<int> defaultPort;
};

constexpr std::array<SpecialScheme, 6> specialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

struct Record {
    std::string scheme;
    const SpecialScheme* special = nullptr;
    std::string username;
    std::string password;
    std::optional<std::string> host;
    std::optional<int> port;
    std::optional<std::string> opaquePath;
    std::vector<std::string> path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool isFile() const { return scheme == "file"; }
};

bool isWindowsDriveLetter(std::string_view text)
{
    return text.size() == 2 && isAsciiAlpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// "%2e" in either case.
bool isEscapedDot(std::string_view text)
{
    return text.size() == 3 && text[0] == '%' && text[1] == '2' && asciiLower(text[2]) == 'e';
}

bool isSingleDot(std::string_view segment)
{
    return segment == "." || isEscapedDot(segment);
}

bool isDoubleDot(std::string_view segment)
{
    if (segment.size() < 2 || segment.size() > 6)
        return false;
    const auto dot = [](std::string_view part) { return part == "." || isEscapedDot(part); };
    const std::size_t first = segment[0] == '.' ? 1 : 3;
    return first < segment.size() && dot(segment.substr(0, first)) && dot(segment.substr(first));
}

void shorten(Record& url)
{
    if (url.isFile() && url.path.size() == 1 && isWindowsDriveLetter(url.path[0]) && url.path[0][1] == ':')
        return;
    if (!url.path.empty())
        url.path.pop_back();
}

// From a "?" or "#" on.
void readQueryAndFragment(Record& url, std::string_view text)
{
    if (text.starts_with('?')) {
        const auto hash = text.find('#');
        std::string query;
        appendEncoded(query, text.substr(1, hash == npos ? npos : hash - 1),
            url.special ? EncodeSet::specialQuery : EncodeSet::query);
        url.query = std::move(query);
        text = hash == npos ? std::string_view() : text.substr(hash);
    }
    if (text.starts_with('#')) {
        std::string fragment;
        appendEncoded(fragment, text.substr(1), EncodeSet::fragment);
        url.fragment = std::move(fragment);
    }
}

// The path's segments from the start of `text` (past the "/" before the
// first), then the query and fragment.
void readPath(Record& url, std::string_view text)
{
    const bool special = url.special != nullptr;
    const std::string_view ends = special ? "/\\?#" : "/?#";
    std::string buffer;
    for (std::size_t i = 0;; ++i) {
        const auto segmentEnd = findAny(text, ends, i);
        appendEncoded(buffer, text.substr(i, segmentEnd - i), EncodeSet::path);
        i = segmentEnd;
        const bool end = i == text.size();
        const char c = end ? '\0' : text[i];
        const bool slash = !end && (c == '/' || c == '\\');
        if (isDoubleDot(buffer)) {
            shorten(url);
            if (!slash)
                url.path.emplace_back();
        } else if (isSingleDot(buffer)) {
            if (!slash)
                url.path.emplace_back();
        } else {
            if (url.isFile() && url.path.empty() && isWindowsDriveLetter(buffer))
                buffer[1] = ':';
            url.path.push_back(std::move(buffer));
        }
        buffer.clear();
        if (end)
            return;
        if (!slash) {
            readQueryAndFragment(url, text.substr(i));
            return;
        }
    }
}

// What follows a host: a web link always has a path, at least "/".
void readAfterHost(Record& url, std::string_view text)
{
    if (url.special) {
        if (text.starts_with('/') || text.starts_with('\\'))
            text.remove_prefix(1);
        readPath(url, text);
    } else if (text.starts_with('/')) {
        readPath(url, text.substr(1));
    } else {
        readQueryAndFragment(url, text);
    }
}

// From after the "//" (for a web link, after any slashes and backslashes).
bool readAuthority(Record& url, std::string_view text)
{
    const bool special = url.special != nullptr;
    const auto end = findAny(text, special ? "/\\?#" : "/?#");
    std::string_view authority = text.substr(0, end);

    // Credentials up to the last "@", the password after their first ":".
    if (const auto at = authority.rfind('@'); at != npos) {
        const auto credentials = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        if (authority.empty())
            return false;
        const auto colon = credentials.find(':');
        appendEncoded(url.username, credentials.substr(0, colon), EncodeSet::userinfo);
        if (colon != npos)
            appendEncoded(url.password, credentials.substr(colon + 1), EncodeSet::userinfo);
    }

    // The port after the first ":" outside brackets.
    std::size_t portColon = npos;
    bool insideBrackets = false;
    for (std::size_t i = 0; i < authority.size() && portColon == npos; ++i) {
        if (authority[i] == '[')
            insideBrackets = true;
        else if (authority[i] == ']')
            insideBrackets = false;
        else if (authority[i] == ':' && !insideBrackets)
            portColon = i;
    }
    const auto hostText = authority.substr(0, portColon);
    if (hostText.empty() && (special || portColon != npos))
        return false;
    url.host = host(hostText, !special);
    if (!url.host)
        return false;
    if (portColon != npos) {
        const auto digits = authority.substr(portColon + 1);
        if (!std::all_of(digits.begin(), digits.end(), isAsciiDigit))
            return false;
        if (!digits.empty()) {
            std::uint64_t port = 0;
            for (const char c : digits)
                port = std::min(port * 10 + std::uint64_t(c - '0'), tooLarge);
            if (port > 65535)
                return false;
            if (!special || url.special->defaultPort != int(port))
                url.port = int(port);
        }
    }

    readAfterHost(url, text.substr(end));
    return true;
}

// From after "file:": a host only after two slashes or backslashes, and
// none for "localhost" or a drive letter.
bool readFile(Record& url, std::string_view text)
{
    url.host = "";
    const auto isSlash = [](std::string_view rest) { return rest.starts_with('/') || rest.starts_with('\\'); };
    if (!isSlash(text)) {
        readPath(url, text);
        return true;
    }
    text.remove_prefix(1);
    if (!isSlash(text)) {
        readPath(url, text);
        return true;
    }
    text.remove_prefix(1);
    const auto end = findAny(text, "/\\?#");
    const auto hostText = text.substr(0, end);
    if (isWindowsDriveLetter(hostText)) {
        readPath(url, text);
        return true;
    }
    if (!hostText.empty()) {
        url.host = host(hostText, false);
        if (!url.host)
            return false;
        if (url.host == "localhost")
            url.host = "";
    }
    readAfterHost(url, text.substr(end));
    return true;
}

// After the "scheme:" of a link without "/": everything up to its query or
// fragment, a space kept but before them.
void readOpaquePath(Record& url, std::string_view text)
{
    const auto end = findAny(text, "?#");
    std::string path;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == ' ')
            path += i + 1 == end && end < text.size() ? "%20" : " ";
        else
            appendEncoded(path, text[i], EncodeSet::c0Control);
    }
    url.opaquePath = std::move(path);
    readQueryAndFragment(url, text.substr(end));
}

std::string serialized(const Record& url)
{
    std::string out = url.scheme;
    out += ':';
    if (url.host) {
        out += "//";
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) {
                out += ':';
                out += url.password;
            }
            out += '@';
        }
        out += *url.host;
        if (url.port) {
            out += ':';
            out += std::to_string(*url.port);
        }
    }
    if (url.opaquePath) {
        out += *url.opaquePath;
    } else {
        // Without a host, a path that starts with an empty segment would
        // read as one.
        if (!url.host && url.path.size() > 1 && url.path[0].empty())
            out += "/.";
        for (const auto& segment : url.path) {
            out += '/';
            out += segment;
        }
    }
    if (url.query) {
        out += '?';
        out += *url.query;
    }
    if (url.fragment) {
        out += '#';
        out += *url.fragment;
    }
    return out;
}

// Browsers take a text in without the C0 controls and spaces around it and
// without any tab or line break inside it. The text is copied only when it
// has one inside.
std::string_view withoutBrowsersWhiteSpace(std::string_view text, std::string& copy)
{
    const auto isControlOrSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isControlOrSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isControlOrSpace(text.back()))
        text.remove_suffix(1);
    if (findAny(text, "\t\n\r") == text.size())
        return text;
    copy.reserve(text.size());
    for (const char c : text) {
        if (c != '\t' && c != '\n' && c != '\r')
            copy += c;
    }
    return copy;
}

} // namespace

std::optional<std::string> href(std::string_view text)
{
    // Any other byte would be read as a character the sender never wrote.
    if (!Text::isValidUtf8(text))
        return std::nullopt;
    std::string copy;
    std::string_view rest = withoutBrowsersWhiteSpace(text, copy);

    if (rest.empty() || !isAsciiAlpha(rest[0]))
        return std::nullopt;
    std::size_t colon = 1;
    while (colon < rest.size()
        && (isAsciiAlpha(rest[colon]) || isAsciiDigit(rest[colon]) || rest[colon] == '+' || rest[colon] == '-'
            || rest[colon] == '.'))
        ++colon;
    if (colon == rest.size() || rest[colon] != ':')
        return std::nullopt;

    Record url;
    url.scheme = asciiLowercased(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
    const auto special = std::find_if(specialSchemes.begin(), specialSchemes.end(),
        [&](const SpecialScheme& scheme) { return scheme.name == url.scheme; });
    if (special != specialSchemes.end())
        url.special = &*special;

    bool read = true;
    if (url.isFile()) {
        read = readFile(url, rest);
    } else if (url.special) {
        while (rest.starts_with('/') || rest.starts_with('\\'))
            rest.remove_prefix(1);
        read = readAuthority(url, rest);
    } else if (rest.starts_with("//")) {
        read = readAuthority(url, rest.substr(2));
    } else if (rest.starts_with('/')) {
        readPath(url, rest.substr(1));
    } else {
        readOpaquePath(url, rest);
    }
    if (!read)
        return std::nullopt;
    return serialized(url);
}

} // namespace quarn::UrlStandard
