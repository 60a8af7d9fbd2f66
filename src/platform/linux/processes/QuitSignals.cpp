/*
 * Turns SIGTERM and SIGINT into a call on the Qt main loop. The handler only writes a byte to a
 * non-blocking pipe, and a socket notifier on the pipe's read end drains it and calls the quit
 * function. The destructor restores default handling and clears the handler's descriptor before
 * closing the pipe, so a late signal never writes to a closed descriptor.
 */
#include "platform/linux/processes/QuitSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quarn {
namespace {

// Read by the handler, which writes only while it is not negative.
volatile sig_atomic_t writeEnd = -1;

constexpr int quitSignals[] = {SIGTERM, SIGINT};

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (writeEnd >= 0) [[maybe_unused]]
        const ssize_t written = write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , m_quit(std::move(quit))
{
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(m_pipe[0], bytes, sizeof(bytes)) > 0) { }
        if (m_quit)
            m_quit();
    });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (m_pipe[0] < 0)
        return;
    for (const int signal : quitSignals)
        std::signal(signal, SIG_DFL);
    writeEnd = -1;
    m_notifier.reset();
    close(m_pipe[0]);
    close(m_pipe[1]);
}

} // namespace quarn
