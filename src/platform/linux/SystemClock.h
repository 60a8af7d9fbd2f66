#pragma once

// The machine's clocks: the system clock for dates, the steady clock for waits.

#include "platform/Clock.h"

namespace quarn {

class SystemClock : public Clock {
public:
    Date now() const override { return std::chrono::system_clock::now(); }
    Monotonic monotonicNow() const override { return std::chrono::steady_clock::now(); }
};

} // namespace quarn
