#include "support/PrivateBus.h"

#include "support/QtApp.h"

#include <QDeadlineTimer>

#include <csignal>

#include <sys/prctl.h>

namespace quarn::test {

PrivateBus::PrivateBus(const std::filesystem::path& servicesFolder)
{
    // Only the given service folder: nothing on this machine is started on demand.
    std::string text = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:dir=@FOLDER@</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "@SERVICES@"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n";
    text.replace(text.find("@FOLDER@"), 8, m_dir.path().string());
    text.replace(text.find("@SERVICES@"), 10,
        servicesFolder.empty() ? std::string() : "  <servicedir>" + servicesFolder.string() + "</servicedir>\n");
    const auto config = m_dir.write("bus.conf", text);
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--config-file=") + QString::fromStdString(config.string()),
        QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // Should the test die, the daemon goes with it.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon.start();
    if (!m_daemon.waitForStarted(hangBoundMs)) {
        m_problem = "dbus-daemon could not be started (" + m_daemon.errorString().toStdString() + ")";
        return;
    }
    QDeadlineTimer deadline(hangBoundMs);
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running && !deadline.hasExpired())
        m_daemon.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    if (!m_daemon.canReadLine()) {
        m_problem = "dbus-daemon gave no address: " + m_daemon.readAllStandardError().toStdString();
        return;
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
}

PrivateBus::~PrivateBus()
{
    stopProcess(m_daemon);
}

} // namespace quarn::test
