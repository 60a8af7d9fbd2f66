/*
 * Hands links and open-command arguments to other apps off the main thread and reports back on it.
 * openURLs looks up the target app by bundle ID on the executor, opens the links in one call or
 * one at a time, settles the fate of each link handed over, and reports back only as far as `told`
 * asks. launch runs the bundle's own open helper in process, or else starts the open command as a
 * child process raced against a time-out through LaunchWait. Both take the shared activation only
 * for a start that may come to the front, and give it back when nothing started. The stopped flag,
 * copied into every job, makes queued work end without starting anything.
 */
#include "app/Launcher.h"

#include "app/RelaunchScript.h"

#include "platform/Apps.h"
#include "platform/Commands.h"
#include "platform/Executor.h"
#include "platform/LaunchServices.h"
#include "platform/MainBundle.h"
#include "platform/OpenCommand.h"
#include "platform/Workspace.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace quarn {
namespace {

// Two addresses of a documentation domain stand for all web links.
constexpr const char* sampleAddresses[] = {"http://example.com/", "https://example.com/"};
// The schemes setAsDefaultBrowser claims; isDefaultBrowser checks the schemes of sampleAddresses
// instead.
constexpr const char* webSchemes[] = {"http", "https"};

// The first of the parties racing to finish one launch wait (the process
// failing to start, the process ending, the time-out) gives the answer;
// the others find it given. All of them run on the main thread.
class LaunchWait {
public:
    explicit LaunchWait(std::function<void(std::optional<std::int32_t>)> completion)
        : m_completion(std::move(completion))
    {
    }

    // Only the first call reaches the completion. It is moved out and cleared before the time-out
    // is cancelled and it runs, so a later party, or a resume made from inside the completion,
    // finds nothing to do.
    void resume(std::optional<std::int32_t> status)
    {
        if (!m_completion)
            return;
        auto completion = std::move(m_completion);
        m_completion = nullptr;
        m_timeout.cancel();
        completion(status);
    }

    bool isWaiting() const { return static_cast<bool>(m_completion); }
    void setTimeout(Scheduler::Handle handle) { m_timeout = std::move(handle); }

private:
    std::function<void(std::optional<std::int32_t>)> m_completion;
    Scheduler::Handle m_timeout;
};

} // namespace

Launcher::Launcher(const Platform& platform)
    : m_platform(platform)
{
    // Without a bundle location both commands stay empty, and launch never takes the in-process
    // path.
    if (platform.mainBundle && platform.mainBundle->location)
        m_ownOpenCommand = m_openCommand = *platform.mainBundle->location + "/Contents/Helpers/open";
}

void Launcher::openURLs(const Url& url, const std::string& withApp, bool activates,
    std::function<void(bool)> completion, IncomingLinks::Fate opened, SharedActivation activation, Told told) const
{
    std::vector<Handing> links;
    links.push_back({url, std::move(completion), std::move(opened)});
    openURLs(std::move(links), withApp, activates, std::move(activation), told);
}

void Launcher::openURLs(
    std::vector<Handing> links, const std::string& withApp, bool activates, SharedActivation activation, Told told) const
{
    const auto* main = m_platform.mainBundle;
    // A target with this program's own bundle ID is refused at once: every completion hears false,
    // whatever `told` asks, and no fate is settled.
    if (main && main->identifier == withApp) {
        for (const auto& link : links)
            link.completion(false);
        return;
    }
    std::vector<std::string> texts;
    std::vector<IncomingLinks::Fate> fates;
    std::vector<std::function<void(bool)>> completions;
    for (auto& link : links) {
        texts.push_back(link.url.text());
        fates.push_back(std::move(link.opened));
        completions.push_back(std::move(link.completion));
    }
    const Platform platform = m_platform;
    // Whether each was handed over; none: stopped before it began.
    using Handed = std::optional<std::vector<bool>>;
    m_platform.executor->runIf<Handed>(
        [platform, stopped = m_stopped, texts = std::move(texts), withApp, activates, fates = std::move(fates),
            activation]() -> Handed {
            // The none result makes the condition below false, so no completion runs at all.
            if (stopped->load())
                return std::nullopt;
            std::vector<bool> handed(texts.size(), false);
            const auto app = platform.apps->appWithBundleID(withApp);
            // An unknown bundle ID hands nothing over: every link is reported false.
            if (!app)
                return handed;
            const auto start = [&](const std::vector<std::string>& some) {
                // Taken only when the app may come to the front, and given back when the start
                // fails, so a later start can take it.
                Activation taken = activates ? activation.take() : Activation{};
                const bool started = some.size() == 1
                    ? platform.workspace->openWithApp(some.front(), app->location, activates, taken)
                    : platform.workspace->openAllWithApp(some, app->location, activates, taken);
                if (!started)
                    activation.giveBack(std::move(taken));
                return started;
            };
            if (app->takesSeveral) {
                // Every link shares the one call's outcome: three links and a failed start give
                // false, false, false.
                handed.assign(texts.size(), start(texts));
            } else {
                // Started from this one thread, they start in their order.
                for (std::size_t i = 0; i < texts.size(); ++i)
                    handed[i] = start({texts[i]});
            }
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (handed[i])
                    fates[i].settled();
            }
            return handed;
        },
        [told](const Handed& handed) {
            // The main-thread part runs only when there is a result and every outcome is wanted or
            // at least one link failed. With `told` other than always and every link handed over,
            // nothing is called.
            return handed
                && (told == Told::always || std::find(handed->begin(), handed->end(), false) != handed->end());
        },
        [told, completions = std::move(completions)](const Handed& handed) {
            for (std::size_t i = 0; i < completions.size(); ++i) {
                // Unless `told` is always, only the links that failed hear back, and they hear
                // false.
                if (told == Told::always || !(*handed)[i])
                    completions[i]((*handed)[i]);
            }
        });
}

void Launcher::launch(std::vector<std::string> arguments, Scheduler::Duration timeout,
    std::function<void(std::optional<std::int32_t>)> completion, IncomingLinks::Fate opened,
    SharedActivation activation) const
{
    // The bundle's own helper does what OpenCommand::run does; doing it
    // here saves the link a process start.
    if (!m_ownOpenCommand.empty() && m_openCommand == m_ownOpenCommand) {
        // None: stopped before it began.
        m_platform.executor->run<std::optional<std::int32_t>>(
            [stopped = m_stopped, arguments = std::move(arguments), opened, activation,
                apps = m_platform.apps]() -> std::optional<std::int32_t> {
                // A stopped job yields none, and the completion below is then skipped.
                if (stopped->load())
                    return std::nullopt;
                Activation taken = OpenCommand::staysBehind(arguments) ? Activation{} : activation.take();
                // The apps index knows the apps whose bundles are not made yet.
                const auto bundleAt
                    = [apps](const std::string& location) { return apps ? apps->bundleAt(location) : std::nullopt; };
                const std::int32_t status = OpenCommand::run(arguments, taken, bundleAt).status;
                // Only exit status 0 settles the link. Any other status gives the activation back
                // for a later start.
                if (status == 0)
                    opened.settled();
                else
                    activation.giveBack(std::move(taken));
                return status;
            },
            [completion = std::move(completion)](std::optional<std::int32_t> status) {
                if (status)
                    completion(*status);
            });
        return;
    }
    // Stopped: returns without ever calling the completion.
    if (m_stopped->load())
        return;

    const Activation taken = OpenCommand::staysBehind(arguments) ? Activation{} : activation.take();
    auto wait = std::make_shared<LaunchWait>(
        [opened, activation, taken, completion = std::move(completion)](std::optional<std::int32_t> status) {
            // Zero settles the link, and another status gives the activation back. None, heard at
            // the time-out, leaves it taken.
            if (status == 0)
                opened.settled();
            else if (status) // it started nothing
                activation.giveBack(taken);
            completion(status);
        });

    // The command is not stopped at the time-out: its end is still heard,
    // and it is reaped then.
    const bool started = Commands::run(
        m_openCommand, arguments, [wait](std::optional<int> status) { wait->resume(status); }, taken);
    // The LaunchWait callback gives nothing back on none, so a command that did not start returns
    // the activation here.
    if (!started) {
        activation.giveBack(taken);
        wait->resume(std::nullopt);
        return;
    }
    // The end may already have been heard inside Commands::run. The time-out is scheduled only
    // while the wait is still open.
    if (wait->isWaiting())
        wait->setTimeout(m_platform.scheduler->after(timeout, [wait] { wait->resume(std::nullopt); }));
}

bool Launcher::isDefaultBrowser() const
{
    const auto* main = m_platform.mainBundle;
    if (!main || !main->identifier)
        return false;
    // Both schemes must name this program as their handler; an address that fails to parse counts
    // as not the default.
    for (const char* address : sampleAddresses) {
        const auto url = Url::parse(address);
        if (!url)
            return false;
        const auto handler = m_platform.launchServices->defaultApplication(url->lowercaseScheme());
        if (!handler || handler->identifier != main->identifier)
            return false;
    }
    return true;
}

void Launcher::setAsDefaultBrowser(std::function<void()> completion) const
{
    const auto* main = m_platform.mainBundle;
    const std::optional<std::string> location = main ? main->location : std::nullopt;
    LaunchServices* services = m_platform.launchServices;
    // The completion follows the job even when there is no location and nothing was set.
    m_platform.executor->run(
        [services, location] {
            if (!location)
                return;
            for (const char* scheme : webSchemes)
                services->setDefaultApplication(*location, scheme); // a refusal is seen by the next check
        },
        std::move(completion));
}

std::optional<std::string> Launcher::launchRelaunchScript(
    const std::string& opening, const std::optional<std::string>& detaching) const
{
    // Passes this process's ID and the command that openCommand picks for `opening`, and returns
    // what RelaunchScript::start gives.
    return RelaunchScript::start(RelaunchScript::arguments(
        QCoreApplication::applicationPid(), opening, detaching, RelaunchScript::openCommand(opening, m_openCommand)));
}

} // namespace quarn
