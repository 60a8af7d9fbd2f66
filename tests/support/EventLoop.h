#pragma once

// Qt's event loop for tests that need one (processes, sockets, timers).

#include <chrono>
#include <functional>

namespace quarn::test {

// Makes the test program's one QCoreApplication on first use.
void ensureApplication();

// Runs the event loop until `done` holds, at most `bound` of real time;
// whether it held. For waits on other programs, never on the program's own
// delays (those go through the fake Scheduler).
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10));

} // namespace quarn::test
