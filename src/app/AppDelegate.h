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

#include <string>

namespace quarn {

class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Makes the model, which reads no file yet. `links` is where links and
    // reopens arrive from; the platform, the windows and the notifier must
    // outlive the delegate.
    AppDelegate(const Platform& platform, IncomingLinks& links, Windows& windows = Windows::shared(),
        Notifier& notifier = Notifier::shared(), QObject* parent = nullptr);
    ~AppDelegate() override;

    AppModel& model() { return m_model; }

    // Before the first link can arrive: registers the program's bundle (so
    // the desktop knows it opens web links), starts the model, then takes
    // links.
    void applicationWillFinishLaunching();
    // The move offer first; the rest of the launch when it shows nothing,
    // or once the user declines it.
    void applicationDidFinishLaunching();
    // The user opened the program again: the settings window, on the page it
    // showed last. False: nothing more is to be done.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Writes counts a delayed save still holds.
    void applicationWillTerminate();

    // One incoming link: `text` that is no link is dropped without a trace;
    // otherwise the link goes to the model from the app behind `sender`.
    void handleGetURL(const std::string& text, ProcessID sender);

private:
    void continueLaunch();

    Platform m_platform;
    IncomingLinks& m_links;
    Launcher m_launcher;
    AppModel m_model;
};

} // namespace quarn
