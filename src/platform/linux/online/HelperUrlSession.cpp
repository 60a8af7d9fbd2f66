#include "platform/linux/online/HelperUrlSession.h"

#include "platform/FileIO.h"
#include "platform/linux/online/FetchAnswer.h"

#include <QProcess>
#include <QStringList>

namespace quarn {

HelperUrlSession::HelperUrlSession(std::filesystem::path helper)
    : m_helper(std::move(helper))
{
}

HelperUrlSession::~HelperUrlSession()
{
    for (auto* process : m_running.findChildren<QProcess*>()) {
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    }
}

std::filesystem::path HelperUrlSession::helperIn(const MainBundle& bundle)
{
    if (!bundle.location)
        return {};
    return std::filesystem::path(*bundle.location) / "Contents/Helpers/quarn-fetch";
}

void HelperUrlSession::run(const QStringList& arguments, std::function<void(DataResult)> answered)
{
    auto* process = new QProcess(&m_running);
    process->setProgram(FileIO::qPath(m_helper));
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    // What the helper has to say beyond its answer goes where the program's own words go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Once it has answered, the helper's process object goes on its own: a
    // completion may end the session.
    const auto finish = [process, answered](DataResult result) {
        process->disconnect();
        process->setParent(nullptr);
        process->deleteLater();
        answered(std::move(result));
    };
    // Queued: a helper that isn't there fails inside start, and no
    // completion runs inside its request's call.
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, finish](QProcess::ProcessError error) {
            // Any other error ends in finished below.
            if (error == QProcess::FailedToStart)
                finish(
                    UrlError{std::nullopt, "The fetch helper couldn’t start: " + process->errorString().toStdString()});
        },
        Qt::QueuedConnection);
    QObject::connect(
        process, &QProcess::finished, process, [process, finish](int exitCode, QProcess::ExitStatus status) {
            const QByteArray output = process->readAllStandardOutput();
            if (status != QProcess::NormalExit || exitCode != 0)
                finish(UrlError{std::nullopt, "The fetch helper ended without an answer."});
            else
                finish(FetchAnswer::decode(std::string_view(output.constData(), std::size_t(output.size()))));
        });
    process->start(QIODevice::ReadOnly);
}

void HelperUrlSession::data(const std::string& url, DataCompletion completion)
{
    run({QStringLiteral("data"), QString::fromStdString(url)}, std::move(completion));
}

void HelperUrlSession::download(
    const std::string& url, const std::filesystem::path& file, DownloadCompletion completion)
{
    run({QStringLiteral("download"), QString::fromStdString(url), FileIO::qPath(file)},
        [completion = std::move(completion)](DataResult result) {
            if (auto* error = std::get_if<UrlError>(&result)) {
                completion(std::move(*error));
                return;
            }
            if (!std::get<std::string>(result).empty()) {
                completion(FetchAnswer::noAnswer());
                return;
            }
            completion(std::nullopt);
        });
}

} // namespace quarn
