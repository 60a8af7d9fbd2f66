#include "ui/QuarnApp.h"

#include <QCoreApplication>

namespace quarn {

QuarnApp::QuarnApp(const Platform& platform, IncomingLinks& links, Appearance appearance, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_appearance(appearance)
    , m_accent(*platform.defaults)
    , m_theme(m_accent, *platform.clock, appearance)
    , m_delegate(platform, links)
    // The picker panel: links the rules or a held key send to it wait there
    // for the user's choice.
    , m_picker(installPicker(Windows::shared(), m_theme, platform, false))
{
}

QuarnApp::~QuarnApp() = default;

void QuarnApp::launch()
{
    m_delegate.applicationWillFinishLaunching();
    m_extra = std::make_unique<MenuBarExtra>(m_delegate.model(), *m_platform.defaults, m_appearance);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_delegate.applicationWillTerminate(); });
    m_delegate.applicationDidFinishLaunching();
}

void QuarnApp::setAppearance(Appearance appearance)
{
    m_appearance = appearance;
    m_theme.setAppearance(appearance);
    if (m_extra)
        m_extra->setAppearance(appearance);
}

} // namespace quarn
