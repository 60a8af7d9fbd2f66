#include "ui/QuarnApp.h"

#include <QCoreApplication>

namespace quarn {

QuarnApp::QuarnApp(const Platform& platform, IncomingLinks& links, Appearance appearance, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_appearance(appearance)
    , m_delegate(platform, links)
{
}

QuarnApp::~QuarnApp() = default;

void QuarnApp::launch()
{
    m_delegate.applicationWillFinishLaunching();
    m_extra = std::make_unique<MenuBarExtra>(m_delegate.model(), *m_platform.defaults, m_appearance);
    m_extra->setTrayColors(m_platform.trayColors);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_delegate.applicationWillTerminate(); });
    m_delegate.applicationDidFinishLaunching();
}

void QuarnApp::setAppearance(Appearance appearance)
{
    m_appearance = appearance;
    if (m_extra)
        m_extra->setAppearance(appearance);
}

} // namespace quarn
