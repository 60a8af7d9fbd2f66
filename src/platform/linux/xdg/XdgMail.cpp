/*
 * Hands a message to xdg-email, but only once the desktop's mailto: handler is known to be an
 * installed e-mail program. compose builds the helper's arguments, then either sends at once when
 * $MAILER is set or runs xdg-mime to name the handler. installedEntry and isMailProgram judge that
 * handler. One shared Pending carries the caller's answer through the lookup's handlers, the
 * helper's exit and a deadline; the first to answer wins.
 */
#include "platform/linux/xdg/XdgMail.h"

#include "core/Browsers.h"
#include "core/KnownApps.h"
#include "platform/Commands.h"
#include "platform/MainBundle.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/xdg/DesktopEntry.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "platform/linux/xdg/XdgPaths.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using Keys = std::map<std::string, std::string>;

constexpr std::string_view entrySuffix = ".desktop";


// The keys of the installed desktop entry `id`; none when there is none.
std::optional<Keys> installedEntry(const std::string& id)
{
    // Only a plain file name ending in .desktop is looked up, so empty xdg-mime output counts as
    // no entry.
    if (!id.ends_with(entrySuffix) || !BundleFiles::isPlainFileName(id))
        return std::nullopt;
    // The user's folder comes first, then each system data folder in order, and the first folder
    // holding the entry decides.
    std::vector<fs::path> folders{XdgPaths::dataHome() / "applications"};
    for (const auto& dir : XdgPaths::dataDirs())
        folders.push_back(dir / "applications");
    for (const auto& folder : folders) {
        if (const auto file = DesktopEntry::fileIn(folder, id))
            return DesktopEntry::read(*file);
    }
    return std::nullopt;
}

bool isOwnIdentifier(std::string_view identifier)
{
    return identifier == MainBundle::releaseIdentifier || MainBundle::isDebugIdentifier(identifier);
}

std::string lowercased(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// Whether the entry `id` is an e-mail program: neither this program (any
// build of it), which would take the link as a web link, nor a web browser
// by its name or by the web pages it opens.
bool isMailProgram(const std::string& id, const Keys& keys)
{
    // installedEntry gives keys only for an ID ending in .desktop, so the cut stays in range:
    // "org.example.Mail.desktop" gives "org.example.Mail".
    const std::string stem = id.substr(0, id.size() - entrySuffix.size());
    if (isOwnIdentifier(stem))
        return false;
    if (const auto bundle = keys.find(LinuxLaunchServices::bundleKey); bundle != keys.end()) {
        const auto info = BundleFiles::read(bundle->second);
        if (info && info->identifier && isOwnIdentifier(*info->identifier))
            return false;
    }
    if (Browsers::known().contains(KnownApps::identifierForDesktopID(stem)))
        return false;
    // One type a browser claims, compared without case, is enough to rule the entry out.
    if (const auto types = keys.find("MimeType"); types != keys.end()) {
        for (const auto& type : DesktopEntry::list(types->second)) {
            const std::string lower = lowercased(type);
            if (lower == "text/html" || lower == "x-scheme-handler/http" || lower == "x-scheme-handler/https")
                return false;
        }
    }
    return true;
}

// With subject "Hi", an empty body, one attachment "a.pdf" and recipient R, the result is --utf8
// --subject Hi --attach a.pdf R: options first, then the recipients as plain arguments.
std::vector<std::string> argumentsFor(const Mail::Message& message)
{
    // The texts are UTF-8 already; without --utf8 the helper would convert
    // them from the locale's encoding.
    std::vector<std::string> arguments{"--utf8"};
    // The helper refuses an option with an empty value.
    if (!message.subject.empty())
        arguments.insert(arguments.end(), {"--subject", message.subject});
    if (!message.body.empty())
        arguments.insert(arguments.end(), {"--body", message.body});
    for (const auto& attachment : message.attachments)
        arguments.insert(arguments.end(), {"--attach", attachment});
    arguments.insert(arguments.end(), message.recipients.begin(), message.recipients.end());
    return arguments;
}

} // namespace

// One message on its way: the first answer counts.
struct XdgMail::Pending {
    std::function<void(bool)> done;
    Scheduler::Handle deadline;

    bool isOpen() const { return static_cast<bool>(done); }
    void finish(bool handedOver)
    {
        if (!done)
            return;
        deadline.cancel();
        // The callback is taken out before it runs, so any later finish does nothing and the
        // caller hears once.
        auto answer = std::move(done);
        done = nullptr;
        answer(handedOver);
    }
};

XdgMail::XdgMail(Scheduler& scheduler)
    : m_scheduler(scheduler)
{
}

void XdgMail::compose(const Message& message, std::function<void(bool)> done)
{
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    const std::string program = QStandardPaths::findExecutable(QStringLiteral("xdg-email")).toStdString();
    if (program.empty())
        return pending->finish(false);
    auto arguments = argumentsFor(message);
    if (!qEnvironmentVariableIsEmpty("MAILER"))
        return send(program, arguments, pending);

    const QString lookup = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (lookup.isEmpty())
        return pending->finish(false);
    // Parented to m_lookups so that a lookup still running goes with this object.
    auto* process = new QProcess(&m_lookups);
    process->setProgram(lookup);
    process->setArguments(
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Only a failure to start is answered here; a process that started reports its end, a crash
    // included, through finished.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, pending](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        pending->finish(false);
    });
    QObject::connect(process, &QProcess::finished, process,
        [this, process, pending, program, arguments = std::move(arguments)](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (!pending->isOpen())
                return;
            // Cancelled before send, so that the lookup's deadline cannot close the message while
            // the helper runs.
            pending->deadline.cancel();
            const QByteArray output = process->readAllStandardOutput();
            const auto end = output.indexOf('\n');
            // Only the first line of the output, trimmed, is the ID; output with no newline is
            // taken whole.
            const std::string id = output.left(end < 0 ? output.size() : end).trimmed().toStdString();
            // A crash or a non-zero exit counts as no handler.
            const auto keys = status == QProcess::NormalExit && code == 0 ? installedEntry(id) : std::nullopt;
            if (!keys || !isMailProgram(id, *keys))
                return pending->finish(false);
            send(program, arguments, pending);
        });
    // The QPointer skips the kill once the process is gone; closing the pending makes a later
    // finished signal change nothing.
    pending->deadline = m_scheduler.after(handOverTime, [pending, process = QPointer<QProcess>(process)] {
        if (process)
            process->kill();
        pending->finish(false);
    });
    process->start();
}

void XdgMail::send(
    const std::string& program, const std::vector<std::string>& arguments, const std::shared_ptr<Pending>& pending)
{
    // The helper's exit answers true only for a status that is present and zero.
    const bool started
        = Commands::run(program, arguments, [pending](std::optional<int> status) { pending->finish(status == 0); });
    if (!started)
        return pending->finish(false);
    // A helper still running when this fires counts as handed over, and its exit afterwards is
    // ignored.
    pending->deadline = m_scheduler.after(handOverTime, [pending] { pending->finish(true); });
}

} // namespace quarn
