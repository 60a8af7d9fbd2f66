#include "core/UpdateFeed.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#ifndef QUARN_RELEASE_HOST
#error "QUARN_RELEASE_HOST names the host of the update feed; the build sets it"
#endif

namespace quarn {

namespace {

using json = nlohmann::json;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string asciiLowercased(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return result;
}

// A base-10 integer of 64 bits with an optional sign, and nothing else.
std::optional<std::int64_t> integer(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    constexpr auto largest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (magnitude > largest + (negative ? 1 : 0))
        return std::nullopt;
    if (negative)
        return magnitude == largest + 1 ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude);
    return std::int64_t(magnitude);
}

struct DecodeError {
    std::string description;
};

const json& required(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw DecodeError{std::string("the update feed has no “") + key + "”"};
    return *found;
}

std::string text(const json& object, const char* key)
{
    const auto& value = required(object, key);
    if (!value.is_string())
        throw DecodeError{std::string("the update feed’s “") + key + "” isn’t a text"};
    return value.get<std::string>();
}

std::int64_t wholeNumber(const json& object, const char* key)
{
    const auto& value = required(object, key);
    const auto wrong = DecodeError{std::string("the update feed’s “") + key + "” isn’t a whole number"};
    switch (value.type()) {
    case json::value_t::number_integer:
        return value.get<std::int64_t>();
    case json::value_t::number_unsigned:
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw wrong;
        return std::int64_t(value.get<std::uint64_t>());
    case json::value_t::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18)
            throw wrong;
        return std::int64_t(number);
    }
    default:
        throw wrong;
    }
}

} // namespace

const std::string& UpdateFeed::host()
{
    static const std::string name = asciiLowercased(QUARN_RELEASE_HOST);
    return name;
}

const Url& UpdateFeed::feedURL()
{
    static const Url url = *Url::parse("https://" + host() + "/updates.json");
    return url;
}

bool UpdateFeed::isTrusted() const
{
    if (url.lowercaseScheme() != "https")
        return false;
    const auto decodedHost = url.decodedHost();
    if (!url.host || !decodedHost || asciiLowercased(*decodedHost) != host())
        return false;
    if (const auto port = url.portNumber(); port && *port != 443)
        return false;
    if (url.user || url.password)
        return false;
    const auto path = url.decodedPath();
    if (!path || !path->ends_with(".zip"))
        return false;
    if (sha256.size() != 64)
        return false;
    for (char c : sha256)
        if (!isHexDigit(c))
            return false;
    return true;
}

std::optional<SystemVersion> UpdateFeed::parseVersion(std::string_view text)
{
    std::int64_t parts[3] = {0, 0, 0};
    std::size_t count = 0;
    while (true) {
        const auto dot = text.find('.');
        const auto piece = text.substr(0, dot);
        if (count == 3)
            return std::nullopt;
        const auto value = integer(piece);
        if (!value || *value < 0)
            return std::nullopt;
        parts[count++] = *value;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return SystemVersion{parts[0], parts[1], parts[2]};
}

UpdateFeed::Verdict UpdateFeed::verdict(std::int64_t runningBuild, SystemVersion system) const
{
    if (!isTrusted())
        return Verdict::untrusted;
    const auto minimum = parseVersion(minimumSystemVersion);
    if (!minimum)
        return Verdict::untrusted;
    if (runningBuild >= build)
        return Verdict::current;
    if (system < *minimum)
        return Verdict::needsNewerSystem;
    return Verdict::update;
}

bool UpdateFeed::isUpdate(std::int64_t runningBuild, SystemVersion system) const
{
    return verdict(runningBuild, system) == Verdict::update;
}

Expected<UpdateFeed, std::string> UpdateFeed::decode(std::string_view bytes)
{
    const json document = json::parse(bytes, nullptr, false);
    if (document.is_discarded())
        return unexpected(std::string("the update feed isn’t valid JSON"));
    if (!document.is_object())
        return unexpected(std::string("the update feed isn’t a JSON object"));
    try {
        UpdateFeed feed;
        feed.version = text(document, "version");
        feed.build = wholeNumber(document, "build");
        const auto link = Url::parse(text(document, "url"));
        if (!link)
            throw DecodeError{"the update feed’s “url” isn’t a valid link"};
        feed.url = *link;
        feed.sha256 = text(document, "sha256");
        feed.minimumSystemVersion = text(document, "minimumSystemVersion");
        if (const auto notes = document.find("notes"); notes != document.end() && !notes->is_null()) {
            if (!notes->is_string())
                throw DecodeError{"the update feed’s “notes” isn’t a text"};
            feed.notes = notes->get<std::string>();
        }
        return feed;
    } catch (const DecodeError& error) {
        return unexpected(error.description);
    }
}

std::string UpdateFeed::encode() const
{
    json object = {
        {"version", version},
        {"build", build},
        {"url", url.text()},
        {"sha256", sha256},
        {"minimumSystemVersion", minimumSystemVersion},
    };
    if (notes)
        object["notes"] = *notes;
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace quarn
