#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/BundleFiles.h"

#include <QCoreApplication>
#include <QProcess>

namespace quarn {
namespace {

bool startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Fails when the program cannot be executed: Qt reports the exec error back.
    return process.startDetached();
}

} // namespace

bool LinuxWorkspace::openWithApp(const std::string& url, const std::string& appLocation, bool activates)
{
    // A window manager decides for itself which new window comes forward;
    // there is nothing to ask it here.
    (void)activates;
    const auto bundle = BundleFiles::read(appLocation);
    if (!bundle || !bundle->executablePath())
        return false;
    return startDetached(QString::fromStdString(*bundle->executablePath()), {QString::fromStdString(url)});
}

bool LinuxWorkspace::openWithDefaultApp(const std::string& url)
{
    return startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
}

void LinuxWorkspace::terminate()
{
    QCoreApplication::quit();
}

} // namespace quarn
