#include "app/AppDelegate.h"

#include "app/SourceApp.h"
#include "app/Updater.h"
#include "core/Url.h"
#include "platform/LaunchServices.h"
#include "platform/MainBundle.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace quarn {
namespace {

void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

AppDelegate::AppDelegate(
    const Platform& platform, IncomingLinks& links, Windows& windows, Notifier& notifier, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_links(links)
    , m_launcher(platform)
    , m_model(platform, m_launcher, notifier, windows)
{
    assertMainThread();
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationWillFinishLaunching()
{
    assertMainThread();
    // Also brings an earlier registration up to date after a move or an
    // update; whether it worked changes nothing here.
    if (m_platform.launchServices && m_platform.mainBundle && m_platform.mainBundle->location)
        m_platform.launchServices->registerBundle(*m_platform.mainBundle->location);
    m_model.start();
    const QPointer<AppDelegate> weak(this);
    m_links.install({
        .getURL =
            [weak](const std::string& text, ProcessID sender) {
                if (weak)
                    weak->handleGetURL(text, sender);
            },
        .reopen =
            [weak] {
                if (weak)
                    weak->applicationShouldHandleReopen(false);
            },
    });
}

void AppDelegate::applicationDidFinishLaunching()
{
    assertMainThread();
    Windows::MoveOffer* offer = m_model.windows().moveOffer;
    const QPointer<AppDelegate> weak(this);
    const bool shown = offer && offer->run([weak] {
        if (weak)
            weak->continueLaunch();
    });
    if (!shown)
        continueLaunch();
}

void AppDelegate::continueLaunch()
{
    assertMainThread();
    Windows& windows = m_model.windows();
    if (windows.onboarding)
        windows.onboarding->showIfNeeded(m_model);
    if (Updater::takeReopenAfterUpdate(*m_platform.defaults) && windows.settings)
        windows.settings->show(m_model, SettingsPage::general);
    m_model.updater().start();
}

bool AppDelegate::applicationShouldHandleReopen(bool)
{
    assertMainThread();
    if (Windows::Settings* settings = m_model.windows().settings)
        settings->show(m_model, std::nullopt);
    return false;
}

void AppDelegate::applicationWillTerminate()
{
    assertMainThread();
    m_model.flushCounts();
}

void AppDelegate::handleGetURL(const std::string& text, ProcessID sender)
{
    assertMainThread();
    const auto url = Url::parse(text);
    if (!url)
        return;
    const auto source = sourceApp(m_platform, sender);
    m_model.logIncomingEvent(sender, source);
    m_model.handle(*url, source ? Source::app(*source) : Source::unknown());
}

} // namespace quarn
