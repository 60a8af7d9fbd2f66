#include "support/QtApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

namespace quarn::test {

QCoreApplication& coreApplication()
{
    if (auto* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "quarn-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: other statics may still use it while the program ends.
    return *new QCoreApplication(argc, argv);
}

bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the wait below now and then, so the bound holds when nothing
    // else happens.
    QTimer tick;
    tick.start(10);
    while (!condition()) {
        if (elapsed.elapsed() >= bound.count()) {
            // What had arrived by then is still handled: a test kept from
            // running for the whole bound (a busy machine) sees it all the same.
            QCoreApplication::processEvents();
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace quarn::test
