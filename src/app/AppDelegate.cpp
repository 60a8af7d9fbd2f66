#include "app/AppDelegate.h"

#include "app/SourceApp.h"
#include "app/Updater.h"
#include "core/LogEntry.h"
#include "core/Text.h"
#include "core/Url.h"
#include "platform/Apps.h"
#include "platform/Clock.h"
#include "platform/Executor.h"
#include "platform/LaunchServices.h"
#include "platform/MainBundle.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>
#include <string_view>

namespace quarn {
namespace {

// Enough of a text that is no link to recognise it; the rest could be anything.
constexpr std::size_t excerptLimit = 300;

void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// A text from outside as the journal can hold and show it: valid UTF-8, at
// most about `excerptLimit` bytes ("…" marks a cut), never cut within a
// character, with bytes that are no UTF-8 and control characters as U+FFFD.
std::string excerpt(std::string_view text)
{
    static constexpr std::string_view replacement = "\uFFFD";
    std::string out;
    while (!text.empty()) {
        if (out.size() >= excerptLimit)
            return out + "…";
        // The first character's bytes are enough to tell: the text may be long.
        const std::size_t valid = Text::validUtf8Prefix(text.substr(0, 4));
        if (valid == 0) {
            out += replacement;
            text.remove_prefix(1);
            continue;
        }
        const auto c = static_cast<unsigned char>(text.front());
        if (c < 0x20 || c == 0x7F) {
            out += replacement;
            text.remove_prefix(1);
            continue;
        }
        // One character at a time, so a cut falls between characters.
        std::size_t length = 1;
        while (length < valid && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            ++length;
        out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

} // namespace

AppDelegate::AppDelegate(
    const Platform& platform, IncomingLinks& links, Windows& windows, Notifier& notifier, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_log(platform.log, "routing")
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
    m_model.start(AppModel::BrowsersListed::later);
    const QPointer<AppDelegate> weak(this);
    m_links.install({
        .identify = [weak](ProcessID sender) { return weak ? sourceApp(weak->m_platform, sender) : std::nullopt; },
        .getURL =
            [weak](const IncomingLinks::Link& link, IncomingLinks::Fate fate) {
                if (weak)
                    weak->handleGetURL(link, std::move(fate));
            },
        .dropped =
            [weak](const IncomingLinks::Link& link, IncomingLinks::Dropped why) {
                if (weak)
                    weak->linkDropped(link, why);
            },
        .reopen =
            [weak] {
                if (weak)
                    weak->applicationShouldHandleReopen(false);
            },
        .canOpen = [weak] { return !weak || weak->m_model.canOpenLinks(); },
    });
}

void AppDelegate::applicationDidFinishLaunching()
{
    assertMainThread();
    // The links the program was started with are on their way.
    m_model.readBrowsersLeft();
    registerBundle();
    // What the user sees at start follows the settings: it waits for those
    // still being read, the links do not.
    const QPointer<AppDelegate> weak(this);
    m_platform.defaults->whenLoaded([weak] {
        if (weak)
            weak->offerMove();
    });
}

void AppDelegate::offerMove()
{
    Windows::MoveOffer* offer = m_model.windows().moveOffer;
    const QPointer<AppDelegate> weak(this);
    const bool shown = offer && offer->run([weak] {
        if (weak)
            weak->continueLaunch();
    });
    if (!shown)
        continueLaunch();
}

void AppDelegate::registerBundle()
{
    // Also brings an earlier registration up to date after a move or an
    // update; whether it worked changes nothing here. Noting the browser
    // from before may read every desktop entry there is: off the main
    // thread, and after the links the program was started with, so that
    // no link waits for it.
    LaunchServices* services = m_platform.launchServices;
    if (!services || !m_platform.mainBundle || !m_platform.mainBundle->location)
        return;
    const std::string location = *m_platform.mainBundle->location;
    if (!m_platform.executor) {
        services->registerBundle(location);
        return;
    }
    m_platform.executor->run([services, location] { services->registerBundle(location); }, [] {});
}

void AppDelegate::continueLaunch()
{
    assertMainThread();
    Windows& windows = m_model.windows();
    const bool onboarding = windows.onboarding && windows.onboarding->showIfNeeded(m_model);
    // Present after an update's relaunch only, which is nobody's opening.
    const std::optional<bool> reopenAfterUpdate = Updater::takeReopenAfterUpdate(*m_platform.defaults);
    if (windows.settings) {
        if (reopenAfterUpdate == true)
            windows.settings->show(m_model, SettingsPage::general);
        else if (m_start == Start::opened && !onboarding && !reopenAfterUpdate)
            applicationShouldHandleReopen(false);
    }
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
    // The senders were told these links were taken: those waiting for the
    // apps to be read go with the apps as they are, before the others.
    m_quitting = true;
    routeWaiting();
    const auto deadline = std::chrono::steady_clock::now() + quitBound;
    m_links.finish(deadline);
    // No turn of the event loop ends the last go before the wait.
    m_model.openGathered();
    if (!waitForOpening(deadline)) {
        // Out of time. The links not opened yet are kept for the next start:
        // opening them on the way out would open them twice. Those whose
        // opening is under way or done are seen through, so that the next
        // start leaves them.
        m_launcher.stopOpening();
        m_log.error("Quitting took longer than %ld s: links not opened by now wait for the next start",
            {std::int64_t(quitBound.count())});
        waitForOpening(std::chrono::steady_clock::now() + quitGrace);
    }
    m_model.flushCounts();
}

bool AppDelegate::waitForOpening(std::chrono::steady_clock::time_point deadline)
{
    if (!m_platform.executor)
        return true;
    QEventLoop loop;
    const QPointer<QEventLoop> weakLoop(&loop);
    const auto idle = std::make_shared<bool>(false);
    m_platform.executor->whenIdle([idle, weakLoop] {
        *idle = true;
        if (weakLoop)
            weakLoop->quit();
    });
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (*idle || left.count() <= 0)
        return *idle;
    QTimer::singleShot(left, &loop, &QEventLoop::quit);
    loop.exec();
    return *idle;
}

void AppDelegate::handleGetURL(const IncomingLinks::Link& link, IncomingLinks::Fate fate)
{
    assertMainThread();
    Apps* apps = m_platform.apps;
    if (!m_quitting && apps && (!m_waiting.empty() || apps->readingOwed())) {
        m_waiting.emplace_back(link, std::move(fate));
        if (m_waiting.size() == 1) {
            const QPointer<AppDelegate> weak(this);
            apps->whenRead([weak] {
                if (weak)
                    weak->routeWaiting();
            });
        }
        return;
    }
    route(link, std::move(fate));
}

void AppDelegate::routeWaiting()
{
    for (auto& [link, fate] : std::exchange(m_waiting, {}))
        route(link, std::move(fate));
}

void AppDelegate::route(const IncomingLinks::Link& link, IncomingLinks::Fate fate)
{
    const auto url = Url::parse(link.text);
    if (!url) {
        linkDropped(link, IncomingLinks::Dropped::notALink);
        fate.settled();
        return;
    }
    m_model.logIncomingEvent(link.sender, link.source);
    m_model.handle(*url, link.source ? Source::app(*link.source) : Source::unknown(), std::move(fate), link.activation);
}

void AppDelegate::linkDropped(const IncomingLinks::Link& link, IncomingLinks::Dropped why)
{
    assertMainThread();
    const std::string source = link.source.value_or("unknown app");
    const Date now = m_platform.clock->now();
    // One that an earlier run left: logged one by one only while few are.
    const bool left = why == IncomingLinks::Dropped::tooLate || why == IncomingLinks::Dropped::inPicker;
    const bool logged = !left || m_leftLinksLogged < leftLinksLogged;
    if (left && logged)
        ++m_leftLinksLogged;
    const auto url = left ? Url::parse(link.text) : std::nullopt;
    if (left && !url)
        why = IncomingLinks::Dropped::notALink;
    switch (why) {
    case IncomingLinks::Dropped::notALink: {
        const std::string text = excerpt(link.text);
        m_model.journal().append(
            LogEntry{.t = now, .text = "Not a link, so not opened: “" + text + "” from " + source});
        if (logged)
            m_log.error("Not a link from %{public}s: %{private}s", {source, text});
        m_model.logDetail([&] { return "Not a link: “" + text + "”"; });
        return;
    }
    case IncomingLinks::Dropped::tooLong: {
        const std::string text = excerpt(link.text);
        m_model.journal().append(LogEntry{.t = now,
            .text = "Link too long for a browser (over 128 KiB), so not opened: “" + text + "” from " + source});
        m_log.error("Link too long for a browser from %{public}s: %{private}s", {source, text});
        return;
    }
    case IncomingLinks::Dropped::tooLate:
    case IncomingLinks::Dropped::inPicker: {
        const std::string reason = why == IncomingLinks::Dropped::tooLate
            ? "the program ended before it could open it"
            : "the program ended while the picker asked where to open it";
        // As the journal has the links it opens.
        const std::optional<std::string> host = url->host && !url->host->empty() ? url->host : std::nullopt;
        std::string path = url->path;
        if (const auto query = url->queryText(); query && m_model.isDetailedLogOn())
            path += "?" + *query;
        m_model.journal().append(
            LogEntry{.t = now, .text = "Link from " + source + " not opened: " + reason, .host = host, .path = path});
        if (logged)
            m_log.error("Link from %{public}s not opened: %{public}s: %{public}s%{private}s",
                {source, reason, host.value_or(""), url->path});
        return;
    }
    }
}

} // namespace quarn
