#pragma once

// A Qt application object and a bounded wait on its event loop, for tests of
// pieces that deliver through the event loop.

#include <chrono>
#include <functional>

class QCoreApplication;

namespace quarn::test {

// The running application object; makes a QCoreApplication, kept for the rest
// of the test program, when there is none.
QCoreApplication& coreApplication();

// Handles events until `condition` holds or `bound` has passed; whether it holds.
bool processEventsUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(5));

} // namespace quarn::test
