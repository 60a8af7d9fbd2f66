#pragma once

// How long a test waits, in real time, for what another program, the
// desktop or the event loop does on its own.

#include <chrono>

namespace quarn::test {

// Only a hang takes this long. A test waits for the event itself and goes on
// the moment it happens, so a generous bound costs a passing test nothing,
// while a tight one fails on a machine busy with other work (a parallel build,
// the rest of the suite) for no fault of the program's.
inline constexpr std::chrono::milliseconds hangBound = std::chrono::seconds(60);

// The same, for Qt's waits that take milliseconds as an int.
inline constexpr int hangBoundMs = int(hangBound.count());

} // namespace quarn::test
