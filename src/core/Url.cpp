#include "core/Url.h"

#include "core/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quarn {

namespace {

constexpr bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

constexpr bool isSubDelim(char c)
{
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

// The characters each part may hold: those the URI syntax allows there, and
// those browsers write there as they are (a "%" that starts no escape, "|",
// "[", "]", "\\" in a path; a backtick, "{", "}", "^" in a query; a "#" in a
// fragment; a space inside an opaque path). One bit per part for each ASCII
// character.
enum CharClass : unsigned { userInfoChar = 1, regNameChar = 2, pathChar = 4, queryChar = 8, fragmentChar = 16,
    opaquePathChar = 32 };

constexpr std::array<std::uint8_t, 128> charClasses = [] {
    // Printable ASCII but for the characters `excluded`.
    const auto printableBut = [](char c, std::string_view excluded) {
        return c > 0x20 && c < 0x7F && excluded.find(c) == std::string_view::npos;
    };
    std::array<std::uint8_t, 128> table{};
    for (std::size_t i = 0; i < 128; ++i) {
        const char c = char(i);
        unsigned bits = 0;
        if (isUnreserved(c) || isSubDelim(c) || c == ':' || c == '%')
            bits |= userInfoChar;
        if (printableBut(c, "#/:<>?@[\\]^|"))
            bits |= regNameChar;
        if (printableBut(c, "\"#<>?^`{}"))
            bits |= pathChar;
        if (printableBut(c, "\"#<>"))
            bits |= queryChar;
        if (printableBut(c, "\"<>`"))
            bits |= fragmentChar;
        if (c == ' ' || printableBut(c, "#?"))
            bits |= opaquePathChar;
        table[i] = std::uint8_t(bits);
    }
    return table;
}();

template <unsigned charClass> bool is(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && (charClasses[byte] & charClass) != 0;
}

constexpr auto isUserInfoChar = is<userInfoChar>;
constexpr auto isRegNameChar = is<regNameChar>;
constexpr auto isPathChar = is<pathChar>;
constexpr auto isQueryChar = is<queryChar>;
constexpr auto isFragmentChar = is<fragmentChar>;
constexpr auto isOpaquePathChar = is<opaquePathChar>;

bool consistsOf(std::string_view text, bool (*allowed)(char))
{
    return std::all_of(text.begin(), text.end(), allowed);
}

bool validHost(std::string_view host)
{
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return false;
        const auto inner = host.substr(1, host.size() - 2);
        for (const char c : inner) {
            if (!(isHex(c) || c == ':' || c == '.' || isUnreserved(c) || isSubDelim(c)))
                return false;
        }
        return true;
    }
    return consistsOf(host, isRegNameChar);
}

std::vector<QueryItem> splitQuery(std::string_view query)
{
    std::vector<QueryItem> items;
    if (query.empty())
        return items;
    std::size_t start = 0;
    while (true) {
        const auto end = query.find('&', start);
        const auto item = query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const auto equals = item.find('=');
        if (equals == std::string_view::npos)
            items.push_back({std::string(item), std::nullopt});
        else
            items.push_back({std::string(item.substr(0, equals)), std::string(item.substr(equals + 1))});
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return items;
}

} // namespace

std::optional<Url> Url::parse(std::string_view text)
{
    Url url;

    // Scheme: a letter, then letters, digits, "+", "-" or ".", up to ":".
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0]))
        return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'))
            return std::nullopt;
    }
    url.scheme = std::string(text.substr(0, colon));
    auto rest = text.substr(colon + 1);

    // Fragment and query come off the end first: the first "#" ends the
    // query, and the fragment may hold further ones.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        const auto fragment = rest.substr(hash + 1);
        if (!consistsOf(fragment, isFragmentChar))
            return std::nullopt;
        url.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        const auto query = rest.substr(question + 1);
        if (!consistsOf(query, isQueryChar))
            return std::nullopt;
        url.query = splitQuery(query);
        rest = rest.substr(0, question);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        auto authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

        if (const auto at = authority.find('@'); at != std::string_view::npos) {
            const auto userInfo = authority.substr(0, at);
            if (!consistsOf(userInfo, isUserInfoChar))
                return std::nullopt;
            if (const auto split = userInfo.find(':'); split != std::string_view::npos) {
                url.user = std::string(userInfo.substr(0, split));
                url.password = std::string(userInfo.substr(split + 1));
            } else {
                url.user = std::string(userInfo);
            }
            authority = authority.substr(at + 1);
        }

        // The port follows the last ":" outside an IP literal's brackets.
        const auto bracket = authority.rfind(']');
        const auto portColon = authority.rfind(':');
        if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
            const auto port = authority.substr(portColon + 1);
            for (const char c : port) {
                if (!isDigit(c))
                    return std::nullopt;
            }
            url.port = std::string(port);
            if (!port.empty() && !url.portNumber())
                return std::nullopt;
            authority = authority.substr(0, portColon);
        }
        if (!validHost(authority))
            return std::nullopt;
        url.host = std::string(authority);
    }

    // A path after the scheme alone that does not start with "/" is opaque:
    // it may hold a space, but not at its end, where browsers would drop it.
    if (!url.host && !rest.empty() && rest.front() != '/') {
        if (!consistsOf(rest, isOpaquePathChar) || rest.back() == ' ')
            return std::nullopt;
    } else if (!consistsOf(rest, isPathChar)) {
        return std::nullopt;
    }
    url.path = std::string(rest);
    return url;
}

std::string Url::text() const
{
    std::string out = scheme;
    out += ':';
    if (host) {
        out += "//";
        if (user) {
            out += *user;
            if (password) {
                out += ':';
                out += *password;
            }
            out += '@';
        }
        out += *host;
        if (port) {
            out += ':';
            out += *port;
        }
    }
    out += path;
    if (auto q = queryText()) {
        out += '?';
        out += *q;
    }
    if (fragment) {
        out += '#';
        out += *fragment;
    }
    return out;
}

std::optional<int> Url::portNumber() const
{
    if (!port || port->empty())
        return std::nullopt;
    long value = 0;
    for (const char c : *port) {
        value = value * 10 + (c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string Url::lowercaseScheme() const
{
    return Text::lowercased(scheme);
}

std::optional<std::string> Url::decodedHost() const
{
    if (!host)
        return std::nullopt;
    return percentDecode(*host);
}

std::optional<std::string> Url::decodedPath() const
{
    return percentDecode(path);
}

std::optional<std::string> Url::queryText() const
{
    if (!query)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < query->size(); ++i) {
        if (i > 0)
            out += '&';
        const auto& item = (*query)[i];
        out += item.name;
        if (item.value) {
            out += '=';
            out += *item.value;
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            const auto hexValue
                = [](char c) { return isDigit(c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10); };
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    if (!Text::isValidUtf8(out))
        return std::nullopt;
    return out;
}

} // namespace quarn
