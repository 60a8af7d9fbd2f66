// The program: Quarn.app/Contents/MacOS/quarn-app, started by the bundle's
// launcher when no instance runs (with the launcher's arguments and its
// parent, the app that sent the links). It becomes the one instance, or,
// when another process got there first, hands its links over and exits.

#include "app/Problems.h"
#include "platform/linux/session/Compositor.h"
#include "platform/linux/dbus/DesktopAppearance.h"
#include "platform/linux/x11/X11Settings.h"
#include "platform/linux/HeapMemory.h"
#include "platform/linux/links/LinkChannel.h"
#include "platform/linux/links/LinkSocketServer.h"
#include "platform/linux/files/LinuxMainBundle.h"
#include "platform/linux/session/LinuxDesktopSession.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/processes/LinuxProcesses.h"
#include "platform/linux/files/OldPlaces.h"
#include "platform/linux/processes/QuitSignals.h"
#include "platform/linux/StderrLog.h"
#include "platform/linux/x11/TransientWindowHints.h"
#include "platform/linux/xdg/XdgPaths.h"
#include "ui/ClosedWindows.h"
#include "ui/PaintThreads.h"
#include "ui/ProgramImages.h"
#include "ui/QtFilePanels.h"
#include "ui/QuarnApp.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "Quarn: %s\n", message.c_str());
    return 1;
}

bool hasDisplay()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quarn;
    // Read first: the sender may end while we start, and we would be adopted.
    const ProcessID sender = LinuxProcesses().ownSender();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Started at login, the program shows nothing; opened by the user
    // without links, its settings window.
    const bool atLogin = LinkChannel::isLoginStart(arguments);
    const std::vector<std::string> texts = atLogin ? std::vector<std::string>() : arguments;
    // The tokens of this start are the links' it was started with (or, when
    // another instance takes them, that one's): out of the environment
    // before any thread runs, so that no program started later inherits them.
    // A start without links keeps them for its own first window, which ends
    // the desktop's startup notification (programs it starts never get them).
    const Activation activation = LinkChannel::ownActivation(!texts.empty());

    const auto folder = LinkChannel::folder(QUARN_BUNDLE_ID);
    if (const auto* failure = std::get_if<LinkChannel::Failure>(&folder))
        return fail(failure->message);
    const auto items = LinkChannel::itemsFor(arguments);
    auto claimed = LinkChannel::claimOrSend(std::get<std::filesystem::path>(folder), items, activation);
    if (const auto* sent = std::get_if<LinkChannel::Sent>(&claimed)) {
        if (sent->kind != LinkChannel::Sent::Kind::delivered)
            return fail(sent->message);
        for (const auto& refusal : LinkChannel::refusals(items, sent->refused))
            fail(refusal);
        return sent->refused.empty() ? 0 : 1;
    }

    if (!hasDisplay() && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
            "Quarn: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running on Qt's offscreen platform; "
            "links are still routed\n");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    MainBundle bundle = LinuxMainBundle::read();
    const std::string bundleID = bundle.identifier.value_or(QUARN_BUNDLE_ID);
    // Links are not Qt options: Qt sees the program's name, and the name its
    // windows go by (WM_CLASS's instance) under X11: the bundle identifier,
    // as the desktop entry's name and its StartupWMClass are, so that the
    // desktop finds the entry of the program's windows.
    std::string nameOption = "-name";
    std::string windowsName = bundleID;
    std::vector<char*> qtArgv{argv[0], nameOption.data(), windowsName.data()};
    // The session's choice of the windows' platform, as an option: in the
    // environment it would pass to every browser the program starts.
    std::string platformOption = "-platform";
    std::optional<std::string> qtPlatform
        = LinuxDesktopSession::qtPlatformFor(LinuxDesktopSession::processEnvironment());
    if (qtPlatform) {
        qtArgv.push_back(platformOption.data());
        qtArgv.push_back(qtPlatform->data());
    }
    int qtArgc = static_cast<int>(qtArgv.size());
    qtArgv.push_back(nullptr);
    QApplication application(qtArgc, qtArgv.data());
    // The windows' class (WM_CLASS's second half), and the tray item's id
    // and title, which tray hosts show.
    QCoreApplication::setApplicationName(QStringLiteral("Quarn"));
    // Under Wayland the windows' app id.
    QGuiApplication::setDesktopFileName(QString::fromStdString(bundleID));
    QApplication::setQuitOnLastWindowClosed(false);
    limitPaintThreads();
    // Every quit of the program leaves the event loop at once: a quit that
    // asked its windows first would be refused by a window that hides
    // rather than closes, and the program would run on.
    QuitSignals quitSignals([] { QCoreApplication::exit(0); });
    // The picker, the tray window, menus and popovers stay out of taskbars.
    TransientWindowHints transientHints;

    const ProgramFolders folders = ProgramFolders::of(bundleID);
    {
        // Only the instance moves them, and before anything reads them.
        StderrLog log;
        OldPlaces::moveOver(bundleID, XdgPaths::home(), XdgPaths::configHome(), folders, &log);
    }
    LinuxPlatform linuxPlatform(std::move(bundle), folders);
    Platform platform = linuxPlatform.platform();
    Logger(platform.log, "session").notice("%{public}s", {platform.session->summary()});
    QtFilePanels filePanels;
    platform.filePanels = &filePanels;
    Notifier::shared().setPlatform(platform);

    LinkSocketServer links(std::move(std::get<LinkChannel::Claim>(claimed)), platform.log);
    links.setExecutor(platform.executor);
    links.setClock(platform.clock);
    links.setFileEvents(platform.fileEvents);
    links.setApps(platform.apps);
    // Journaled too, once the program runs.
    for (const auto& refusal : LinkChannel::refusals(items, links.addOwnLinks(texts, sender, activation)))
        fail(refusal);

    // Xfce, MATE and Cinnamon tell their programs the theme only this way.
    X11Settings desktopSettings;
    DesktopAppearance appearance(platform.fileEvents, QDBusConnection::sessionBus(), &desktopSettings);
    QuarnApp quarn(platform, links, appearance.current(), Compositor::isActive());
    filePanels.setAppChooser(quarn.theme(), platform);
    // Beside the journal: the links answered for and not opened yet.
    links.keepPendingLinksIn(quarn.delegate().model().countsURL().parent_path());
    QObject::connect(&appearance, &DesktopAppearance::appearanceChanged, &quarn,
        [&quarn](Appearance changed) { quarn.setAppearance(changed); });
    const AppDelegate::Start start = atLogin ? AppDelegate::Start::atLogin
        : texts.empty()                      ? AppDelegate::Start::opened
                                             : AppDelegate::Start::links;
    quarn.launch(start);
    ClosedWindows closedWindows(
        *platform.scheduler, &HeapMemory::giveBack, &HeapMemory::forget, &HeapMemory::recallAside);
    return application.exec();
}
