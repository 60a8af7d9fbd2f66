#pragma once

// Where links leave the program: handing a link to an app, running the open
// helper with a time limit, and testing and claiming the default-browser
// role. Nothing is kept between calls but whether opening has stopped.

#include "core/Url.h"
#include "platform/IncomingLinks.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class Launcher {
public:
    // The open command is the helper inside this program's bundle
    // (Contents/Helpers/open), which runs inside this process; another one
    // set here runs as a program of its own.
    explicit Launcher(const Platform& platform);

    const std::string& openCommand() const { return m_openCommand; }
    void setOpenCommand(std::string path) { m_openCommand = std::move(path); }

    // Which outcomes of handing a link over reach its completion.
    enum class Told {
        always,
        // Only a link not handed over: one that was costs the main thread
        // nothing more.
        refusals,
    };

    // Hands one link to the app with this bundle identifier, never to this
    // program. `completion` gets false when the link was not handed over.
    // `opened` is settled the moment the app has it, on the thread that
    // handed it over: a process that dies before the completion runs leaves
    // no link that opened for a next start. The app is started with the
    // link's activation when it `activates` and no other start took it
    // first; one that does not start leaves it for the next.
    void openURLs(const Url& url, const std::string& withApp, bool activates, std::function<void(bool)> completion,
        IncomingLinks::Fate opened = {}, SharedActivation activation = {}, Told told = Told::always) const;

    // One of several links handed to one app together.
    struct Handing {
        Url url;
        std::function<void(bool)> completion;
        IncomingLinks::Fate opened{};
    };
    // Hands several links to the app as openURLs does one, in their order:
    // in one start where the app takes several (BundleInfo::takesSeveral),
    // else one start after the other. Each completion and fate hears of its
    // own link.
    void openURLs(std::vector<Handing> links, const std::string& withApp, bool activates,
        SharedActivation activation = {}, Told told = Told::always) const;

    // Runs the open command with `arguments` as they are, its output
    // discarded. `completion` gets its exit status, or none when it cannot
    // start or has not ended within `timeout`; the process is never stopped.
    // `opened` is settled the moment it has ended with 0, as above. It gets
    // the activation as openURLs hands it on, unless it keeps the app behind.
    void launch(std::vector<std::string> arguments, Scheduler::Duration timeout,
        std::function<void(std::optional<std::int32_t>)> completion, IncomingLinks::Fate opened = {},
        SharedActivation activation = {}) const;

    // The program quits out of time: from now on no link is handed to an
    // app and no open command runs, not even those asked for before that
    // have not begun, and their completions never run. Those under way end
    // as they would. Copies of this launcher stop too.
    void stopOpening() { m_stopped->store(true); }

    // True when this program handles both http and https links.
    bool isDefaultBrowser() const;

    // Asks the system to make this program the handler of "http", then of
    // "https"; refusals are dropped. `completion` runs once both are asked.
    void setAsDefaultBrowser(std::function<void()> completion) const;

    // Starts the relaunch script (RelaunchScript.h) for this process: once
    // it has ended, the application at `opening` is opened with its own open
    // command (this program's when it has none), and the disk image mounted
    // at `detaching`, if any, is ejected. Returns once the script runs; the
    // system's description of the error when it cannot start.
    std::optional<std::string> launchRelaunchScript(
        const std::string& opening, const std::optional<std::string>& detaching) const;

private:
    Platform m_platform;
    std::string m_openCommand;
    std::string m_ownOpenCommand;
    // Read by the work on the executor's threads.
    std::shared_ptr<std::atomic<bool>> m_stopped = std::make_shared<std::atomic<bool>>(false);
};

} // namespace quarn
