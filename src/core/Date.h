#pragma once

// Moments in time as the core passes them around.

#include <chrono>

namespace quarn {

using Date = std::chrono::system_clock::time_point;
using Seconds = std::chrono::duration<double>;

// Seconds since 1 January 1970 00:00:00 UTC, with fraction.
inline double secondsSince1970(Date date)
{
    return std::chrono::duration_cast<Seconds>(date.time_since_epoch()).count();
}

inline Date dateFromSeconds1970(double seconds)
{
    return Date(std::chrono::duration_cast<Date::duration>(Seconds(seconds)));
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
