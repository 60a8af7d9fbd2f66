#include "platform/linux/dbus/LinuxNotifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QStringList>
#include <QVariantMap>

namespace quarn {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
// The action a server invokes when the notification itself is clicked.
const QString defaultAction = QStringLiteral("default");

// Servers that understand markup in the body read "<" and "&" as markup; the
// texts shown must appear as written.
QString escapeMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

std::optional<std::string> errorText(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString text = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return text.toStdString();
    }
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::string("No answer from the notification server");
    return std::nullopt;
}

} // namespace

LinuxNotifications::LinuxNotifications(QDBusConnection bus, QString appName, QString desktopEntry, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_appName(std::move(appName))
    , m_desktopEntry(std::move(desktopEntry))
{
    m_bus.connect(service, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

LinuxNotifications::~LinuxNotifications()
{
    m_bus.disconnect(service, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    m_bus.disconnect(service, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

void LinuxNotifications::call(const QString& method, const QList<QVariant>& arguments,
    std::function<void(const QDBusMessage& reply)> done, bool startServer)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, interfaceName, method);
    message.setArguments(arguments);
    message.setAutoStartService(startServer);
    send(std::move(message), std::move(done));
}

void LinuxNotifications::send(QDBusMessage message, std::function<void(const QDBusMessage& reply)> done)
{
    if (!m_bus.isConnected()) {
        // A call on a closed connection never finishes: answer it ourselves.
        const QDBusMessage failure
            = message.createErrorReply(QDBusError::Disconnected, QStringLiteral("Not connected to the session bus"));
        QMetaObject::invokeMethod(
            this,
            [failure, done = std::move(done)] {
                if (done)
                    done(failure);
            },
            Qt::QueuedConnection);
        return;
    }
    // Answers come back through the event loop, never inside this call, and
    // not at all once this object is gone.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (done)
            done(watcher->reply());
    });
}

void LinuxNotifications::askForServer(std::function<void(std::optional<std::string>)> done)
{
    const auto asked = [this, done = std::move(done)](const QDBusMessage& reply) {
        auto error = errorText(reply);
        // The bus says the name has no owner, in either of its words for it.
        const bool nobody = reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown)
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
        if (!error || !nobody) {
            done(std::move(error));
            return;
        }
        // Nobody has the name now: one that the bus starts on demand will
        // show what there is to show.
        send(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                 QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                 QStringLiteral("ListActivatableNames")),
            [error = std::move(error), done](const QDBusMessage& names) {
                const bool startable = !errorText(names) && !names.arguments().isEmpty()
                    && names.arguments().constFirst().toStringList().contains(service);
                done(startable ? std::nullopt : error);
            });
    };
    call(QStringLiteral("GetServerInformation"), {}, asked, false);
}

void LinuxNotifications::authorizationStatus(std::function<void(Authorization)> done)
{
    askForServer([done = std::move(done)](std::optional<std::string> error) {
        done(error ? Authorization::denied : Authorization::authorized);
    });
}

void LinuxNotifications::requestAuthorization(std::function<void(bool, std::optional<std::string>)> done)
{
    askForServer([done = std::move(done)](std::optional<std::string> error) { done(!error, std::move(error)); });
}

void LinuxNotifications::add(const std::string& identifier, const Content& content, AddCompletion done)
{
    Posted& posted = m_posted[identifier];
    posted.generation = ++m_generation;
    posted.pending = true;
    const std::uint64_t generation = posted.generation;
    call(QStringLiteral("GetCapabilities"), {},
        [this, identifier, generation, content, done = std::move(done)](const QDBusMessage& reply) {
            bool markup = false;
            if (!errorText(reply) && !reply.arguments().isEmpty())
                markup = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
            notify(identifier, generation, content, markup, done);
        });
}

void LinuxNotifications::notify(
    const std::string& identifier, std::uint64_t generation, const Content& content, bool markup, AddCompletion done)
{
    const auto found = m_posted.find(identifier);
    if (found == m_posted.end() || found->second.generation != generation) {
        // Removed or posted again before it was sent: nothing to show.
        if (done)
            done(std::nullopt);
        return;
    }
    const QString body = QString::fromStdString(content.body);
    const QVariantMap hints{{QStringLiteral("desktop-entry"), m_desktopEntry}};
    const QList<QVariant> arguments{
        m_appName, QVariant::fromValue<uint>(found->second.serverId.value_or(0)),
        QString(), // icon: the one of the desktop entry
        QString::fromStdString(content.title), markup ? escapeMarkup(body) : body,
        QStringList{defaultAction, QStringLiteral("Open")}, hints,
        -1, // the server's own display time
    };
    call(QStringLiteral("Notify"), arguments,
        [this, identifier, generation, content, done = std::move(done)](
            const QDBusMessage& reply) { finishNotify(identifier, generation, content, reply, done); });
}

void LinuxNotifications::finishNotify(const std::string& identifier, std::uint64_t generation, const Content& content,
    const QDBusMessage& reply, const AddCompletion& done)
{
    const auto error = errorText(reply);
    std::optional<uint> id;
    if (!error && !reply.arguments().isEmpty())
        id = reply.arguments().constFirst().toUInt();

    const auto found = m_posted.find(identifier);
    if (found == m_posted.end() || found->second.generation != generation) {
        // Removed, or replaced by a later add, while the server was showing
        // it: take it away again unless the later one took its place.
        if (id && (found == m_posted.end() || found->second.serverId != id))
            close(*id);
        if (done)
            done(error);
        return;
    }

    Posted& posted = found->second;
    posted.pending = false;
    if (!id) {
        if (!posted.serverId)
            m_posted.erase(found);
        if (done)
            done(error ? error : std::optional<std::string>("The notification server gave no number"));
        return;
    }
    if (posted.serverId && *posted.serverId != *id) {
        // The server showed a new one instead of replacing the old.
        m_identifiers.erase(*posted.serverId);
        close(*posted.serverId);
    }
    posted.serverId = id;
    posted.content = content;
    m_identifiers[*id] = identifier;
    if (done)
        done(std::nullopt);
}

std::vector<Notifications::Delivered> LinuxNotifications::deliveredNotifications() const
{
    std::vector<Delivered> delivered;
    for (const auto& [identifier, posted] : m_posted) {
        if (posted.serverId)
            delivered.push_back({identifier, posted.content});
    }
    return delivered;
}

void LinuxNotifications::removeDeliveredNotifications(const std::vector<std::string>& identifiers)
{
    for (const auto& identifier : identifiers) {
        const auto found = m_posted.find(identifier);
        if (found == m_posted.end())
            continue;
        if (found->second.serverId) {
            m_identifiers.erase(*found->second.serverId);
            close(*found->second.serverId);
        }
        m_posted.erase(found);
    }
}

void LinuxNotifications::close(uint id)
{
    call(QStringLiteral("CloseNotification"), {QVariant::fromValue<uint>(id)});
}

void LinuxNotifications::setResponseHandler(ResponseHandler handler)
{
    m_onResponse = std::move(handler);
}

void LinuxNotifications::openSettings()
{
    qInfo("Notification settings: this desktop has no settings page to open for them");
}

void LinuxNotifications::onActionInvoked(uint id, const QString& actionKey)
{
    if (actionKey != defaultAction)
        return;
    const auto identifier = m_identifiers.find(id);
    if (identifier == m_identifiers.end())
        return;
    const auto posted = m_posted.find(identifier->second);
    if (posted == m_posted.end() || posted->second.serverId != id || !m_onResponse)
        return;
    const Delivered clicked{posted->first, posted->second.content};
    const ResponseHandler handler = m_onResponse; // it may replace itself
    handler(clicked);
}

void LinuxNotifications::onNotificationClosed(uint id, uint /*reason*/)
{
    const auto identifier = m_identifiers.find(id);
    if (identifier == m_identifiers.end())
        return;
    const auto posted = m_posted.find(identifier->second);
    m_identifiers.erase(identifier);
    if (posted == m_posted.end() || posted->second.serverId != id)
        return;
    posted->second.serverId.reset();
    // An add still on its way keeps the entry: it shows a new one.
    if (!posted->second.pending)
        m_posted.erase(posted);
}

} // namespace quarn
