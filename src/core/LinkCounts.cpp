#include "core/LinkCounts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace quarn {

namespace {

using json = nlohmann::json;

std::string dayText(const CalendarDay& day)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

// A count from the file: any whole number, held to the kept range; none for
// anything else.
std::optional<std::int64_t> count(const json& value)
{
    switch (value.type()) {
    case json::value_t::number_integer:
        return std::clamp<std::int64_t>(value.get<std::int64_t>(), 0, LinkCounts::maximumCount);
    case json::value_t::number_unsigned:
        return std::min<std::uint64_t>(value.get<std::uint64_t>(), LinkCounts::maximumCount);
    case json::value_t::number_float: {
        // Whole numbers too large for 64 bits arrive as floating point.
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number)
            return std::nullopt;
        return std::int64_t(std::clamp(number, 0.0, double(LinkCounts::maximumCount)));
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::string LinkCounts::day(Date date, const Calendar& calendar)
{
    return dayText(calendar.day(date));
}

namespace {

constexpr char openedSeparator = '\x1f';

} // namespace

std::string LinkCounts::openedKey(std::string_view key, std::string_view app)
{
    std::string joined(key);
    joined += openedSeparator;
    joined += app;
    return joined;
}

std::optional<std::string> LinkCounts::openedApp(std::string_view openedKey, std::string_view key)
{
    if (openedKey.size() <= key.size() + 1 || !openedKey.starts_with(key) || openedKey[key.size()] != openedSeparator)
        return std::nullopt;
    return std::string(openedKey.substr(key.size() + 1));
}

void LinkCounts::add(
    const std::string& key, Date on, const Calendar& calendar, const std::optional<std::string>& openedIn)
{
    const std::string today = day(on, calendar);
    ++days[today][key];
    if (openedIn)
        ++opened[today][openedKey(key, *openedIn)];
    prune(on, calendar);
}

void LinkCounts::remove(
    const std::string& key, Date on, const Calendar& calendar, const std::optional<std::string>& openedIn)
{
    const std::string today = day(on, calendar);
    const auto takeOne = [&today](std::map<std::string, Table>& kept, const std::string& counted) {
        const auto found = kept.find(today);
        if (found == kept.end())
            return;
        Table& table = found->second;
        const auto entry = table.find(counted);
        if (entry == table.end())
            return;
        if (--entry->second <= 0)
            table.erase(entry);
        if (table.empty())
            kept.erase(found);
    };
    takeOne(days, key);
    if (openedIn)
        takeOne(opened, openedKey(key, *openedIn));
}

void LinkCounts::prune(Date before, const Calendar& calendar)
{
    const auto start = calendar.startOfDay(before);
    if (!start)
        return;
    const auto oldest = calendar.addingDays(-(keptDays - 1), *start);
    if (!oldest)
        return;
    const std::string first = day(*oldest, calendar);
    days.erase(days.begin(), days.lower_bound(first));
    opened.erase(opened.begin(), opened.lower_bound(first));
}

LinkCounts::Table LinkCounts::totals(int lastDays, Date until, const Calendar& calendar) const
{
    Table sums;
    // Stepping from the day's first moment keeps every step on its own day,
    // even in a zone whose clocks skip past midnight.
    const Date from = calendar.startOfDay(until).value_or(until);
    for (int back = 0; back < lastDays; ++back) {
        const auto date = calendar.addingDays(-back, from);
        if (!date)
            continue;
        const std::string text = day(*date, calendar);
        for (const auto* kept : {&days, &opened}) {
            const auto found = kept->find(text);
            if (found == kept->end())
                continue;
            for (const auto& [key, number] : found->second)
                sums[key] += number;
        }
    }
    return sums;
}

std::vector<std::pair<std::string, std::int64_t>> LinkCounts::openedElsewhere(
    const Table& counts, const std::string& key, const std::optional<std::string>& standIn)
{
    std::vector<std::pair<std::string, std::int64_t>> elsewhere;
    const std::string prefix = openedKey(key, "");
    for (auto it = counts.lower_bound(prefix); it != counts.end(); ++it) {
        auto app = openedApp(it->first, key);
        if (!app)
            break;
        if (app != standIn && it->second > 0)
            elsewhere.emplace_back(std::move(*app), it->second);
    }
    return elsewhere;
}

std::int64_t LinkCounts::linksTo(const Table& counts, const std::string& key, const Target& open, const Target& to,
    const std::optional<std::string>& standIn)
{
    const auto found = counts.find(key);
    const std::int64_t all = found == counts.end() ? 0 : found->second;
    if (open.app != Target::safari().app)
        return open == to ? all : 0;
    if (to.profile != open.profile)
        return 0;
    std::int64_t gone = 0;
    std::int64_t there = 0;
    for (const auto& [app, number] : openedElsewhere(counts, key, standIn)) {
        gone += number;
        if (app == to.app)
            there = number;
    }
    if (to.app == standIn.value_or(open.app))
        return std::max<std::int64_t>(0, all - gone);
    return there;
}

std::int64_t LinkCounts::total() const
{
    std::int64_t sum = 0;
    for (const auto& [name, table] : days)
        for (const auto& [key, number] : table)
            sum += number;
    return sum;
}

std::optional<LinkCounts> LinkCounts::decode(std::string_view bytes)
{
    const json document = json::parse(bytes, nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const auto found = document.find("days");
    if (found == document.end() || !found->is_object())
        return std::nullopt;
    LinkCounts counts;
    for (const auto& [name, table] : found->items()) {
        if (!table.is_object())
            return std::nullopt;
        auto& kept = counts.days[name];
        for (const auto& [key, value] : table.items()) {
            const auto number = count(value);
            if (!number)
                return std::nullopt;
            kept[key] = *number;
        }
    }
    // Where the system browser's links went is a detail: read whole or not at all.
    if (const auto opened = document.find("opened"); opened != document.end() && opened->is_object()) {
        const auto read = [&]() -> std::optional<std::map<std::string, Table>> {
            std::map<std::string, Table> kept;
            for (const auto& [name, keys] : opened->items()) {
                if (!keys.is_object())
                    return std::nullopt;
                for (const auto& [key, apps] : keys.items()) {
                    if (!apps.is_object())
                        return std::nullopt;
                    for (const auto& [app, value] : apps.items()) {
                        const auto number = count(value);
                        if (!number)
                            return std::nullopt;
                        kept[name][openedKey(key, app)] = *number;
                    }
                }
            }
            return kept;
        }();
        if (read)
            counts.opened = std::move(*read);
    }
    return counts;
}

std::string LinkCounts::encode() const
{
    json table = json::object();
    for (const auto& [name, counts] : days) {
        json day = json::object();
        for (const auto& [key, number] : counts)
            day[key] = number;
        table[name] = std::move(day);
    }
    json document{{"days", std::move(table)}};
    if (!opened.empty()) {
        json kept = json::object();
        for (const auto& [name, counts] : opened) {
            json day = json::object();
            for (const auto& [joined, number] : counts) {
                const auto separator = joined.find(openedSeparator);
                if (separator == std::string::npos)
                    continue;
                day[joined.substr(0, separator)][joined.substr(separator + 1)] = number;
            }
            kept[name] = std::move(day);
        }
        document["opened"] = std::move(kept);
    }
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace quarn
