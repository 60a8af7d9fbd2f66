#pragma once

// A Qt application object and a bounded wait on its event loop, for tests of
// pieces that deliver through the event loop.

#include "support/HangBound.h"

#include <chrono>
#include <functional>

class QCoreApplication;
class QProcess;

namespace quarn::test {

// The running application object; makes a QCoreApplication, kept for the rest
// of the test program, when there is none.
QCoreApplication& coreApplication();

// Handles events until `condition` holds or `bound` has passed; whether it holds.
bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = hangBound);

// Ends a helper program the test started, if it runs: asks it to stop, and
// kills it when it has not within 5 s.
void stopProcess(QProcess& process);

} // namespace quarn::test
