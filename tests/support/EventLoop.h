#pragma once

// Real event processing for the few tests that talk to the system (inotify,
// a message bus): a Qt application object, and bounded waits that keep
// events flowing until a condition holds.

#include <chrono>
#include <functional>

namespace quarn::test {

// Makes the process's QCoreApplication if there is none yet; it then lives
// until the process ends.
void ensureCoreApplication();

// Processes events until `condition` holds or `limit` has passed; returns
// whether it holds.
bool processEventsUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

} // namespace quarn::test
