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

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace quarn {
namespace {

// Two addresses of a documentation domain stand for all web links.
constexpr const char* sampleAddresses[] = {"http://example.com/", "https://example.com/"};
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

// Starts happen on the executor's threads, several at once; a batch's links
// handed over each on its own thread reached the browser in any order. The
// lane runs them one after another in the order they were asked for, on
// whichever thread is free: that thread takes every start waiting, and
// hands their answers back in one turn of the main thread.
class Launcher::Lane {
public:
    // One start; what its answer has the main thread do, or nothing.
    using Start = std::function<std::function<void()>()>;

    // Hands `start` to the executor behind those asked for before it.
    static void run(const std::shared_ptr<Lane>& lane, Executor& executor, Start start)
    {
        {
            const std::lock_guard lock(lane->m_mutex);
            lane->m_waiting.push_back(std::move(start));
        }
        auto answers = std::make_shared<std::vector<std::function<void()>>>();
        executor.runIf(
            [lane, answers] {
                *answers = lane->drain();
                return !answers->empty();
            },
            [answers] {
                for (const auto& answer : *answers)
                    answer();
            });
    }

private:
    // Runs the waiting starts unless another thread does; the answers wanted.
    std::vector<std::function<void()>> drain()
    {
        std::vector<std::function<void()>> answers;
        {
            const std::lock_guard lock(m_mutex);
            if (m_draining)
                return answers; // the thread draining runs this one's start too
            m_draining = true;
        }
        for (;;) {
            Start start;
            {
                const std::lock_guard lock(m_mutex);
                if (m_waiting.empty()) {
                    m_draining = false;
                    return answers;
                }
                start = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            if (auto answer = start())
                answers.push_back(std::move(answer));
        }
    }

    std::mutex m_mutex;
    std::deque<Start> m_waiting;
    bool m_draining = false;
};

Launcher::Launcher(const Platform& platform)
    : m_platform(platform)
    , m_lane(std::make_shared<Lane>())
{
    if (platform.mainBundle && platform.mainBundle->location)
        m_ownOpenCommand = m_openCommand = *platform.mainBundle->location + "/Contents/Helpers/open";
}

void Launcher::openURLs(const Url& url, const std::string& withApp, bool activates,
    std::function<void(bool)> completion, IncomingLinks::Fate opened, SharedActivation activation, Told told) const
{
    const auto* main = m_platform.mainBundle;
    if (main && main->identifier == withApp) {
        completion(false);
        return;
    }
    const Platform platform = m_platform;
    Lane::run(m_lane, *m_platform.executor,
        [platform, stopped = m_stopped, text = url.text(), withApp, activates, opened, activation, told,
            completion = std::move(completion)]() -> std::function<void()> {
            // Stopped before it began: nothing, not even the completion.
            if (stopped->load())
                return {};
            const bool handed = [&] {
                const auto app = platform.apps->appWithBundleID(withApp);
                if (!app)
                    return false;
                Activation taken = activates ? activation.take() : Activation{};
                const bool started = platform.workspace->openWithApp(text, app->location, activates, taken);
                if (started)
                    opened.settled();
                else
                    activation.giveBack(std::move(taken));
                return started;
            }();
            if (handed && told == Told::refusals)
                return {};
            return [completion, handed] { completion(handed); };
        });
}

void Launcher::launch(std::vector<std::string> arguments, Scheduler::Duration timeout,
    std::function<void(std::optional<std::int32_t>)> completion, IncomingLinks::Fate opened,
    SharedActivation activation) const
{
    // The bundle's own helper does what OpenCommand::run does; doing it
    // here saves the link a process start.
    if (!m_ownOpenCommand.empty() && m_openCommand == m_ownOpenCommand) {
        Lane::run(m_lane, *m_platform.executor,
            [stopped = m_stopped, arguments = std::move(arguments), opened, activation, apps = m_platform.apps,
                completion = std::move(completion)]() -> std::function<void()> {
                // Stopped before it began: nothing, not even the completion.
                if (stopped->load())
                    return {};
                Activation taken = OpenCommand::staysBehind(arguments) ? Activation{} : activation.take();
                // The apps index knows the apps whose bundles are not made yet.
                const auto bundleAt
                    = [apps](const std::string& location) { return apps ? apps->bundleAt(location) : std::nullopt; };
                const std::int32_t status = OpenCommand::run(arguments, taken, bundleAt).status;
                if (status == 0)
                    opened.settled();
                else
                    activation.giveBack(std::move(taken));
                return [completion, status] { completion(status); };
            });
        return;
    }
    if (m_stopped->load())
        return;

    const Activation taken = OpenCommand::staysBehind(arguments) ? Activation{} : activation.take();
    auto wait = std::make_shared<LaunchWait>(
        [opened, activation, taken, completion = std::move(completion)](std::optional<std::int32_t> status) {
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
    if (!started) {
        activation.giveBack(taken);
        wait->resume(std::nullopt);
        return;
    }
    if (wait->isWaiting())
        wait->setTimeout(m_platform.scheduler->after(timeout, [wait] { wait->resume(std::nullopt); }));
}

bool Launcher::isDefaultBrowser() const
{
    const auto* main = m_platform.mainBundle;
    if (!main || !main->identifier)
        return false;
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
    return RelaunchScript::start(RelaunchScript::arguments(
        QCoreApplication::applicationPid(), opening, detaching, RelaunchScript::openCommand(opening, m_openCommand)));
}

} // namespace quarn
