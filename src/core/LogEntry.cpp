#include "core/LogEntry.h"

#include "core/JsonText.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace quarn {

namespace {

using json = nlohmann::json;

std::optional<std::optional<std::string>> optionalText(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::optional<std::string>();
    if (!found->is_string())
        return std::nullopt;
    return std::optional<std::string>(found->get<std::string>());
}

} // namespace

std::string LogEntry::line(bool fullLinks) const
{
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(t);
    const auto dayStart = floor<days>(seconds);
    const year_month_day date{dayStart};
    const hh_mm_ss time{seconds - dayStart};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()), unsigned(date.month()),
        unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
    std::string result = stamp;
    result += ' ';
    result += text;
    if (host) {
        result += ' ';
        result += *host;
        if (fullLinks && path)
            result += *path;
    }
    return result;
}

std::string LogEntry::encode() const
{
    // The keys in the order a document would have them. A journal line
    // must never be lost to a stray byte: such bytes are written as U+FFFD.
    std::string line = "{";
    if (host) {
        line += "\"host\":";
        JsonText::appendString(line, *host);
        line += ',';
    }
    if (path) {
        line += "\"path\":";
        JsonText::appendString(line, *path);
        line += ',';
    }
    line += "\"t\":";
    const double seconds = secondsSince2001(t);
    // Whole seconds are written as integers, as other JSON writers do.
    if (std::trunc(seconds) == seconds && std::fabs(seconds) < 9.0e15)
        JsonText::appendNumber(line, std::int64_t(seconds));
    else
        JsonText::appendNumber(line, seconds);
    line += ",\"text\":";
    JsonText::appendString(line, text);
    line += '}';
    return line;
}

std::optional<LogEntry> LogEntry::decode(std::string_view text)
{
    const json object = json::parse(text, nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    const auto time = object.find("t");
    const auto words = object.find("text");
    if (time == object.end() || !time->is_number() || words == object.end() || !words->is_string())
        return std::nullopt;
    const auto t = dateIfRepresentable(time->get<double>() + referenceDateOffset);
    if (!t)
        return std::nullopt;
    auto host = optionalText(object, "host");
    auto path = optionalText(object, "path");
    if (!host || !path)
        return std::nullopt;
    return LogEntry{*t, words->get<std::string>(), std::move(*host), std::move(*path)};
}

} // namespace quarn
