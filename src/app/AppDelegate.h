#pragma once

// The program's side of its launch, reopen and quit, and the receiver of
// every incoming link. Owns the one AppModel (and the launcher it uses) for
// the whole run. Main thread only.

#include "app/AppModel.h"
#include "app/Launcher.h"
#include "app/Problems.h"
#include "app/Windows.h"
#include "platform/IncomingLinks.h"
#include "platform/Platform.h"
#include "platform/Processes.h"

#include <QObject>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quarn {

class AppDelegate : public QObject {
    Q_OBJECT

public:
    // How long quitting may take to open the links the program answered for.
    static constexpr std::chrono::seconds quitBound{5};
    // Once that has passed and opening has stopped: how long the opens
    // under way then may take to end, so that their links are settled.
    static constexpr std::chrono::seconds quitGrace{2};

    // Makes the model, which reads no file yet. `links` is where links and
    // reopens arrive from; the platform, the windows and the notifier must
    // outlive the delegate.
    AppDelegate(const Platform& platform, IncomingLinks& links, Windows& windows = Windows::shared(),
        Notifier& notifier = Notifier::shared(), QObject* parent = nullptr);
    ~AppDelegate() override;

    AppModel& model() { return m_model; }

    // How the program was started: with links to open, by the user opening
    // it without any (from the application menu, a file manager or a
    // terminal), or at login.
    enum class Start { links, opened, atLogin };
    // Before the launch; links unless told.
    void setStart(Start start) { m_start = start; }

    // Before the first link can arrive: starts the model, then takes links.
    void applicationWillFinishLaunching();
    // Registers the program's bundle (so the desktop knows it opens web
    // links) off the main thread, once the links the program was started
    // with are on their way. Then the move offer; the rest of the launch when it shows nothing,
    // or once the user declines it: the onboarding, the settings window
    // after an update that asked for it, and, where the user opened the
    // program and nothing of that shows, the settings window as a reopen
    // shows it; then the updater.
    void applicationDidFinishLaunching();
    // The user opened the program again: the settings window, on the page it
    // showed last. False: nothing more is to be done.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Opens the links the program answered for, for at most `quitBound`:
    // then opening stops, and what has not begun to open waits for the next
    // start, not opened on the way out. Then writes counts a delayed save
    // still holds.
    void applicationWillTerminate();

    // One incoming link: it goes to the model from its sender's app, with
    // its fate. A text that is no link is journaled and logged as such.
    // While the apps are owed a reading (something changed, or a reading
    // failed, since they were last read), links wait for it, in their order,
    // rather than go to an app that may be gone or changed.
    void handleGetURL(const IncomingLinks::Link& link, IncomingLinks::Fate fate = {});
    // A link that is not opened: journaled and logged, so that none goes
    // without a trace. Of the links an earlier run left, which come all at
    // once at the start and may be many, the intake logs how many, and only
    // the first few are logged here one by one.
    void linkDropped(const IncomingLinks::Link& link, IncomingLinks::Dropped why);

    // How many of the links an earlier run left, not opened, are logged one by one.
    static constexpr int leftLinksLogged = 3;

private:
    // The move offer, then the rest of the launch.
    void offerMove();
    void registerBundle();
    void continueLaunch();
    void route(const IncomingLinks::Link& link, IncomingLinks::Fate fate);
    void routeWaiting();
    // Handles events until the work the links started is done, at most
    // until `deadline`; whether it is done.
    bool waitForOpening(std::chrono::steady_clock::time_point deadline);

    Platform m_platform;
    Logger m_log;
    IncomingLinks& m_links;
    Launcher m_launcher;
    AppModel m_model;
    Start m_start = Start::links;
    int m_leftLinksLogged = 0;
    // Links waiting for the apps' reading owed, in their order.
    std::vector<std::pair<IncomingLinks::Link, IncomingLinks::Fate>> m_waiting;
    bool m_quitting = false;
};

} // namespace quarn
