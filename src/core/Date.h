#pragma once

// Moments in time as the core passes them around.

#include <chrono>
#include <cmath>
#include <optional>

namespace quarn {

using Date = std::chrono::system_clock::time_point;
using Seconds = std::chrono::duration<double>;

// Seconds since 1 January 1970 00:00:00 UTC, with fraction.
inline double secondsSince1970(Date date)
{
    return std::chrono::duration_cast<Seconds>(date.time_since_epoch()).count();
}

// `seconds` must lie within the range of Date: see dateIfRepresentable.
inline Date dateFromSeconds1970(double seconds)
{
    return Date(std::chrono::duration_cast<Date::duration>(Seconds(seconds)));
}

// The date `seconds` since 1970 name; none when Date cannot hold it (Date
// counts nanoseconds in 64 bits, about ±9.2e9 s around 1970; a little is
// left as a margin for the rounding of the conversion), or it is no number.
// For times read from files, which may hold any number.
inline std::optional<Date> dateIfRepresentable(double seconds)
{
    constexpr double limit = 9.0e9;
    if (!std::isfinite(seconds) || std::fabs(seconds) >= limit)
        return std::nullopt;
    return dateFromSeconds1970(seconds);
}

// Seconds since 1 January 2001 00:00:00 UTC, with fraction.
inline constexpr double referenceDateOffset = 978307200.0;

inline double secondsSince2001(Date date)
{
    return secondsSince1970(date) - referenceDateOffset;
}

inline Date dateFromSeconds2001(double seconds)
{
    return dateFromSeconds1970(seconds + referenceDateOffset);
}

} // namespace quarn
