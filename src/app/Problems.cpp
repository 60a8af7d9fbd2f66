/*
 * Builds each problem's id, settings page and texts, and runs the notifier that posts them. A
 * problem's id keys both the hourly limit kept in the "notifiedAt" user default and the
 * identifiers of delivered notifications, so posting a problem again replaces its earlier
 * notification instead of adding another beside it. Texts are worked out when posting, against the
 * model, using names noted while apps were installed for apps that have since gone. Clicks come
 * back through the handler set in start, which reads the page stored in the notification and hands
 * it to onOpen. start and post return early while the services they need are missing.
 */
#include "app/Problems.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/Preferences.h"
#include "app/TargetTexts.h"
#include "platform/Apps.h"
#include "platform/Clock.h"
#include "platform/MainBundle.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QPointer>

#include <cmath>
#include <cstdint>
#include <map>

namespace quarn {

namespace {

// A problem is posted again only after this long.
constexpr double repostAfterSeconds = 3600;

// The user-info key under which post stores the settings page's raw text and opened reads it back.
constexpr const char* pageKey = "page";

// The record of "notifiedAt"; anything but a dictionary of numbers reads as
// empty, so a damaged record is replaced by a fresh one.
std::map<std::string, double> notifiedAt(const UserDefaults& defaults)
{
    std::map<std::string, double> record;
    const auto stored = defaults.object(Notifier::notifiedAtKey);
    const auto dictionary = stored ? stored->asDictionary() : std::nullopt;
    // A missing value, or one that is not a dictionary, gives an empty record.
    if (!dictionary)
        return record;
    for (const auto& [id, value] : *dictionary) {
        const auto seconds = value.asNumber();
        // A single entry that is not a number empties the whole record, not just that entry: a
        // stored {"notDefault": 100, "rulesError": "x"} reads as empty, so the next post writes
        // back only its own id and the notDefault time is lost.
        if (!seconds)
            return {};
        record[id] = *seconds;
    }
    return record;
}

// An app's name in a problem's texts: its name while it is installed, the
// name it had while this program ran once it is gone, else as appName has it.
std::string nameOf(const AppModel& model, const std::string& bundleID)
{
    // A known name is consulted only when appURL finds no installed app, so an installed app's
    // name always comes fresh from appName.
    if (!appURL(model.platform(), bundleID)) {
        if (auto known = model.notifier().knownName(bundleID))
            return std::move(*known);
    }
    return appName(model.platform(), bundleID);
}

bool noBrowserInstalled(const AppModel& model)
{
    // The app of Target::safari() is looked up as the system browser; its absence is taken to mean
    // there is no browser at all.
    return !appURL(model.platform(), Target::safari().app);
}

} // namespace

std::string Problem::id() const
{
    switch (kind) {
    case Kind::profileFailed:
        // Kinds whose value names a subject append it, so two browsers' profile failures keep
        // separate hourly limits; rulesError and journalUnwritable ignore their value.
        return "profileFailed:" + value;
    case Kind::browserGone:
        return "browserGone:" + value;
    case Kind::rulesError:
        return "rulesError";
    case Kind::notDefault:
        return "notDefault";
    case Kind::triggerUnseen:
        return "triggerUnseen:" + value;
    case Kind::journalUnwritable:
        return "journalUnwritable";
    }
    return {};
}

SettingsPage Problem::settingsPage() const
{
    switch (kind) {
    case Kind::profileFailed:
    case Kind::browserGone:
        return SettingsPage::browsers;
    case Kind::rulesError:
        return SettingsPage::rules;
    case Kind::notDefault:
    case Kind::journalUnwritable:
        return SettingsPage::general;
    case Kind::triggerUnseen:
        return SettingsPage::picker;
    }
    return SettingsPage::general;
}

std::string Problem::title(const AppModel& model) const
{
    switch (kind) {
    case Kind::profileFailed:
        return "Couldn’t open a " + nameOf(model, value) + " profile";
    case Kind::browserGone:
        // The system browser's stand-in is gone only when every browser is.
        if (value == Target::safari().app && noBrowserInstalled(model))
            return "No browser is installed";
        return nameOf(model, value) + " isn’t on this computer";
    case Kind::rulesError:
        return "rules.json has an error";
    case Kind::notDefault:
        return "Quarn isn’t the default browser";
    case Kind::triggerUnseen:
        // The text "option" gives Alt; any other text, "shift" included, gives Shift.
        return (value == "option" ? "Alt" : "Shift") + std::string("-click can’t show the picker here");
    case Kind::journalUnwritable:
        return "Can’t write the journal";
    }
    return {};
}

std::string Problem::body(const AppModel& model) const
{
    switch (kind) {
    case Kind::profileFailed:
        return "So links opened in " + nameOf(model, value) + "’s last used profile.";
    case Kind::browserGone:
        if (value == Target::safari().app && noBrowserInstalled(model))
            return "Links don’t open until you install a web browser, and links sent meanwhile aren’t opened later.";
        // When goneAppsLinksGoTo names no app, the body falls through to saying no browser is
        // installed.
        if (const auto instead = goneAppsLinksGoTo(model))
            return "Its rules’ links open in " + appName(model.platform(), *instead) + " instead.";
        return "Its rules’ links don’t open: no web browser is installed either. Install one to open them.";
    case Kind::rulesError:
        // The stored message leads the body as it is, followed by a period.
        return value + ". Quarn keeps using your last good rules.";
    case Kind::notDefault:
        return "Links skip your rules until Quarn is the default again.";
    case Kind::triggerUnseen:
        return "This desktop doesn’t let programs see held keys, so links open as your rules say. Choose when the "
               "picker shows.";
    case Kind::journalUnwritable:
        return value + ". Links still open as your rules say; the journal misses them until it can be written.";
    }
    return {};
}

Notifier::Notifier(QObject* parent)
    : QObject(parent)
{
}

Notifier::Notifier(const Platform& platform, QObject* parent)
    : QObject(parent)
{
    setPlatform(platform);
}

Notifier& Notifier::shared()
{
    static Notifier* const instance = new Notifier; // lives for the whole run
    return *instance;
}

void Notifier::setPlatform(const Platform& platform)
{
    m_platform = platform;
    m_log = Logger(platform.log, "notifications");
    // Cleared so openSystemSettings builds the address again from the new platform's main bundle.
    m_settingsAddress.reset();
    m_settingsAddressMade = false;
    // Drops the watch on the previous Apps object, so only the current one triggers noteNames.
    disconnect(m_appsWatch);
    if (m_platform.apps) {
        // Told once the apps are read again, when the ones that went are no
        // longer there to name: what they were called was noted before.
        m_appsWatch = connect(m_platform.apps, &Apps::installedAppsChanged, this, &Notifier::noteNames);
        // At the next turn of the event loop, once the links the program
        // was started with are on their way: news of a change comes through
        // the event loop too, after this.
        QMetaObject::invokeMethod(
            this,
            [this, apps = QPointer<Apps>(m_platform.apps)] {
                // The queued call runs later, so it checks that the Apps object still exists and
                // is still the one in use; setPlatform may have been called again meanwhile.
                if (apps && apps == m_platform.apps)
                    noteNames();
            },
            Qt::QueuedConnection);
    }
}

void Notifier::noteNames()
{
    // Entries are added or overwritten, never removed, so an app that goes keeps the last name
    // noted for it.
    for (auto& app : m_platform.apps->installedAppNames())
        m_knownNames[app.identifier] = appName(app.identifier, std::move(app.displayName));
}

std::optional<std::string> Notifier::knownName(const std::string& bundleID) const
{
    const auto found = m_knownNames.find(bundleID);
    if (found == m_knownNames.end())
        return std::nullopt;
    return found->second;
}

void Notifier::setStatus(Authorization status)
{
    // An unchanged status emits nothing, so statusChanged fires only on a real change.
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void Notifier::start()
{
    if (!m_platform.notifications)
        return;
    // The service calls back later, possibly after this notifier is destroyed; the QPointer then
    // reads null and the click is dropped.
    const QPointer<Notifier> weak(this);
    m_platform.notifications->setResponseHandler([weak](const Notifications::Delivered& notification) {
        if (weak)
            weak->opened(notification);
    });
    refreshStatus();
}

void Notifier::opened(const Notifications::Delivered& notification)
{
    const auto page = notification.content.userInfo.find(pageKey);
    // A missing key gives empty text; whenever settingsPage finds no page in the text, the general
    // page is used.
    const std::string raw = page == notification.content.userInfo.end() ? std::string() : page->second;
    if (onOpen) {
        // Calls a copy, so the handler may replace onOpen while it runs without destroying the
        // function being called.
        const auto action = onOpen;
        action(settingsPage(raw).value_or(SettingsPage::general));
    }
}

void Notifier::refreshStatus()
{
    if (!m_platform.notifications)
        return;
    const QPointer<Notifier> weak(this);
    m_platform.notifications->authorizationStatus([weak](Authorization status) {
        if (weak)
            weak->setStatus(status);
    });
}

void Notifier::requestPermission()
{
    if (!m_platform.notifications)
        return;
    const QPointer<Notifier> weak(this);
    m_platform.notifications->requestAuthorization([weak](bool granted, std::optional<std::string> error) {
        if (!weak)
            return;
        if (error)
            weak->m_log.error("Notifications not allowed: %{public}s", {*error});
        else
            weak->m_log.notice("Notifications %{public}s", {granted ? "allowed" : "not allowed"});
        weak->refreshStatus();
    });
}

void Notifier::openSystemSettings()
{
    if (!m_settingsAddressMade) {
        // Set even when the bundle has no identifier, so the address is not tried again and later
        // calls do nothing until setPlatform.
        m_settingsAddressMade = true;
        const auto* bundle = m_platform.mainBundle;
        if (bundle && bundle->identifier)
            m_settingsAddress
                = "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=" + *bundle->identifier;
    }
    if (m_settingsAddress && m_platform.workspace)
        m_platform.workspace->openSystemSettings(*m_settingsAddress);
}

void Notifier::post(const Problem& problem, const AppModel& model)
{
    UserDefaults* defaults = m_platform.defaults;
    if (!defaults || !m_platform.notifications || !m_platform.clock)
        return;
    if (NotificationsPref::read(*defaults) == NotificationsPref::off)
        return;

    const double now = secondsSince1970(m_platform.clock->now());
    const std::string id = problem.id();
    auto record = notifiedAt(*defaults);
    const auto last = record.find(id);
    // Worked example: posted at 1000 s, a post at 4500 gives 3500 < 3600 and is skipped, one at
    // 4600 goes ahead. A clock set back gives a negative difference and is skipped as well.
    if (last != record.end() && now - last->second < repostAfterSeconds)
        return;
    // Noted before posting, whatever becomes of the post: a refused post is
    // not tried again within the hour either.
    record[id] = now;
    // The whole record is written back, the other problems' times included.
    DefaultsValue::Dictionary stored;
    for (const auto& [key, seconds] : record)
        stored.emplace(key, DefaultsValue(seconds));
    defaults->set(notifiedAtKey, DefaultsValue(std::move(stored)));

    const Notifications::Content content{
        .title = problem.title(model),
        .body = problem.body(model),
        .userInfo = {{pageKey, std::string(rawValue(problem.settingsPage()))}},
    };

    Notifications* center = m_platform.notifications;
    std::vector<std::string> earlier;
    for (const auto& shown : center->deliveredNotifications()) {
        // Matching id plus "#" rather than a bare prefix keeps "browserGone:com.a" from removing
        // the notifications of "browserGone:com.ab".
        if (shown.identifier == id || shown.identifier.starts_with(id + "#"))
            earlier.push_back(shown.identifier);
    }
    if (!earlier.empty())
        center->removeDeliveredNotifications(earlier);
    // Each post gets a fresh identifier, the id plus whole seconds: at 4600.7 s a notDefault post
    // is named "notDefault#4600".
    const auto wholeSeconds = static_cast<std::int64_t>(std::trunc(now));
    const QPointer<Notifier> weak(this);
    center->add(id + "#" + std::to_string(wholeSeconds), content, [weak](std::optional<std::string> error) {
        if (weak && error)
            weak->m_log.error("Notification not posted: %{public}s", {*error});
    });
}

} // namespace quarn
