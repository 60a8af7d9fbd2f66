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

void LinkCounts::add(const std::string& key, Date on, const Calendar& calendar)
{
    ++days[day(on, calendar)][key];
    prune(on, calendar);
}

void LinkCounts::prune(Date before, const Calendar& calendar)
{
    const auto start = calendar.startOfDay(before);
    if (!start)
        return;
    const auto oldest = calendar.addingDays(-(keptDays - 1), *start);
    if (!oldest)
        return;
    days.erase(days.begin(), days.lower_bound(day(*oldest, calendar)));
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
        const auto found = days.find(day(*date, calendar));
        if (found == days.end())
            continue;
        for (const auto& [key, number] : found->second)
            sums[key] += number;
    }
    return sums;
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
    return json{{"days", std::move(table)}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace quarn
