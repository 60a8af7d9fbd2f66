#include "ui/QuarnApp.h"

#include "ui/move/MoveOffer.h"

#include <QCoreApplication>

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
    // Reopening, clicked notifications and making a rule all show this one
    // window.
    m_windows.settings = &m_settings;
    // The picker panel: links the rules or a held key send to it wait there
    // for the user's choice. It takes itself out of the windows as it goes.
    m_picker = installPicker(m_windows, m_theme, m_platform, translucentWindows);

    // The offer to move into Applications, which the launch asks first.
    m_moveOffer = makeMoveOffer(m_platform, m_theme);
    m_windows.moveOffer = m_moveOffer.get();

    // The first-run onboarding, which the launch shows once the offer is
    // answered. It takes itself out of the windows as it goes.
    m_onboarding = installOnboarding(m_windows, m_theme, m_platform, m_settings, translucentWindows);

    // What the tray icon opens: status, problems, recent links, pause.
    m_menuWindow = std::make_unique<MenuWindow>(m_theme, m_delegate.model(), translucentWindows);
}

void QuarnApp::launch()
{
    m_delegate.applicationWillFinishLaunching();
    m_extra = std::make_unique<MenuBarExtra>(
        m_delegate.model(), *m_platform.defaults, m_theme, m_platform.keyboard, m_menuWindow.get());
    m_extra->setTrayColors(m_platform.trayColors);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_delegate.applicationWillTerminate(); });
    m_delegate.applicationDidFinishLaunching();
}

void QuarnApp::setAppearance(Appearance appearance)
{
    m_theme.setAppearance(appearance);
}

} // namespace quarn
