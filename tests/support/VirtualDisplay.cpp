#include "support/VirtualDisplay.h"

#include "support/QtApp.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <cctype>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace quarn::test {

VirtualDisplay::VirtualDisplay(const std::string& screen)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_problem = "Xvfb is not installed";
        return;
    }
    // The server picks a free display itself and writes its number to this
    // pipe once it takes connections.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        m_problem = "no pipe for Xvfb";
        return;
    }
    const int readEnd = pipe[0];
    const int writeEnd = pipe[1];
    m_server.setProgram(program);
    // -noreset: by default the server resets whenever its last client leaves,
    // dropping a client (a window manager) that connects at that moment.
    m_server.setArguments({QStringLiteral("-noreset"), QStringLiteral("-displayfd"), QString::number(writeEnd),
        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
        QString::fromStdString(screen)});
    m_server.setStandardInputFile(QProcess::nullDevice());
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.setChildProcessModifier([writeEnd] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::fcntl(writeEnd, F_SETFD, 0); // the server's to keep
    });
    m_server.start();
    ::close(writeEnd);
    if (!m_server.waitForStarted(hangBoundMs)) {
        ::close(readEnd);
        m_problem = "Xvfb could not be started (" + m_server.errorString().toStdString() + ")";
        return;
    }

    std::string number;
    QDeadlineTimer deadline(hangBoundMs);
    while (!deadline.hasExpired()) {
        pollfd wait{readEnd, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            break;
        char c = 0;
        if (::read(readEnd, &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(readEnd);
    if (number.empty() || !std::isdigit(static_cast<unsigned char>(number.front()))) {
        m_problem = "Xvfb gave no display: " + m_server.readAllStandardError().toStdString();
        return;
    }
    m_name = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    stopProcess(m_server);
}

} // namespace quarn::test
