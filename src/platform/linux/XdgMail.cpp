#include "platform/linux/XdgMail.h"

#include "platform/FileIO.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace quarn {

bool XdgMail::compose(const Message& message)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return false;

    // The texts are UTF-8 already; without --utf8 the helper would convert
    // them from the locale's encoding.
    QStringList arguments{QStringLiteral("--utf8")};
    // The helper refuses an option with an empty value.
    if (!message.subject.empty())
        arguments << QStringLiteral("--subject") << QString::fromStdString(message.subject);
    if (!message.body.empty())
        arguments << QStringLiteral("--body") << QString::fromStdString(message.body);
    for (const auto& attachment : message.attachments)
        arguments << QStringLiteral("--attach") << FileIO::qPath(attachment);
    for (const auto& recipient : message.recipients)
        arguments << QString::fromStdString(recipient);

    // Not owned by anyone once it outlives the wait: a QProcess going away
    // would kill the e-mail program the helper is waiting on.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    if (process->waitForFinished(static_cast<int>(handOverTime.count()))) {
        const bool handedOver = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return handedOver;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

} // namespace quarn
