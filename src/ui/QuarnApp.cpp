#include "ui/QuarnApp.h"

#include "platform/DesktopSession.h"
#include "platform/Executor.h"
#include "ui/ProgramImages.h"
#include "ui/move/MoveOffer.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>

namespace quarn {

QuarnApp::QuarnApp(const Platform& platform, IncomingLinks& links, Appearance appearance, bool translucentWindows,
    Windows& windows, Notifier& notifier, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_windows(windows)
    , m_accent(*platform.defaults)
    , m_theme(m_accent, *platform.clock, appearance)
    , m_delegate(platform, links, windows, notifier)
    , m_settings(m_theme, *platform.defaults, translucentWindows)
    , m_translucentWindows(translucentWindows)
{
    // Motion rests in windows the user cannot see.
    m_theme.setWindowCover(platform.windowCover);
    installWindows(translucentWindows);
}

QuarnApp::~QuarnApp()
{
    if (m_windows.settings == &m_settings)
        m_windows.settings = nullptr;
    if (m_windows.moveOffer == m_moveOffer.get())
        m_windows.moveOffer = nullptr;
}

void QuarnApp::installWindows(bool translucentWindows)
{
    // None of these builds a widget before it shows.

    // Reopening, clicked notifications and making a rule all show this one
    // window.
    m_windows.settings = &m_settings;
    // The picker panel: links the rules or a held key send to it wait there
    // for the user's choice, from the first link on. It takes itself out of
    // the windows as it goes.
    m_picker = installPicker(m_windows, m_theme, m_platform, translucentWindows);
    m_picker->setBeforePanel([this] { styleWindows(); });

    // The offer to move into Applications, which the launch asks first.
    m_moveOffer = makeMoveOffer(m_platform, m_theme);
    m_windows.moveOffer = m_moveOffer.get();

    // The first-run onboarding, which the launch shows once the offer is
    // answered. It takes itself out of the windows as it goes.
    m_onboarding = installOnboarding(m_windows, m_theme, m_platform, m_settings, translucentWindows);
}

void QuarnApp::launch(AppDelegate::Start start)
{
    m_delegate.setStart(start);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_quitting = true;
            m_delegate.applicationWillTerminate();
        });
    }
    m_delegate.applicationWillFinishLaunching();

    // The user waits for the links the program was started with: the fonts,
    // images and widgets of the windows come once they are on their way, and
    // once a picker one of them asked for is on the screen.
    const QPointer<QuarnApp> weak(this);
    const auto rest = [weak] {
        if (weak)
            QMetaObject::invokeMethod(weak.data(), &QuarnApp::finishLaunching, Qt::QueuedConnection);
    };
    const auto afterPicker = [weak, rest] {
        if (weak)
            weak->m_picker->whenDrawn(rest);
    };
    if (m_platform.executor)
        m_platform.executor->whenIdle(afterPicker);
    else
        afterPicker();
    // Neither a browser slow to start nor a picker the desktop never draws
    // keeps the tray icon away for long.
    if (m_platform.scheduler)
        m_platform.scheduler->after(longestFirstLinksWait, rest);
}

void QuarnApp::finishLaunching()
{
    // Quitting waits for the links' opening in an event loop of its own:
    // windows must not come up then.
    if (m_launched || m_quitting)
        return;
    m_launched = true;
    styleWindows();

    if (const QString icon = ProgramImages::file(m_platform.mainBundle, ProgramImages::icon); !icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));

    // What the tray icon opens: status, problems, recent links, pause.
    // At a click on the tray icon the pointer is over the desktop's panel:
    // under Xwayland the program does not see it there.
    const bool pointerAtClick = desktopSession(m_platform).placement() == DesktopSession::Placement::program;
    m_menuWindow = std::make_unique<MenuWindow>(m_theme, m_delegate.model(), m_translucentWindows, [pointerAtClick] {
        ScreenLayout screens = ScreenLayout::current();
        screens.pointerKnown = pointerAtClick;
        return screens;
    });
    m_extra = std::make_unique<MenuBarExtra>(m_delegate.model(), *m_platform.defaults, m_theme, m_platform.keyboard,
        m_menuWindow.get(), m_platform.trayHost);
    m_extra->setTrayColors(m_platform.trayColors);
    // Says so where the picker waits for a key this desktop hides.
    m_triggerWatch = std::make_unique<TriggerWatch>(m_delegate.model());

    m_delegate.applicationDidFinishLaunching();
    emit launched();

    // Then, once the tray icon and the windows of the launch are up, the
    // picker makes ready, so that the first one comes up as fast as any.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_quitting)
                m_picker->prepare(m_delegate.model());
        },
        Qt::QueuedConnection);
}

void QuarnApp::styleWindows()
{
    if (m_style)
        return;
    m_style.emplace(m_theme);
    m_keyboardFocus.emplace(m_theme);
    m_windowKeys.emplace([] { QCoreApplication::exit(0); });
}

void QuarnApp::setAppearance(Appearance appearance)
{
    m_theme.setAppearance(appearance);
}

} // namespace quarn
