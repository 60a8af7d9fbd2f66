#pragma once

// What time it is: the wall clock (dates stored and shown) and a monotonic
// clock (waits and ages that must not jump when the user sets the time).

#include "core/Date.h"

#include <chrono>

namespace quarn {

class Clock {
public:
    using Monotonic = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual Date now() const = 0;
    virtual Monotonic monotonicNow() const = 0;
};

} // namespace quarn
