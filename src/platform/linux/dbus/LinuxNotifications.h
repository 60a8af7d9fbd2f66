#pragma once

// Notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). The server numbers
// notifications itself, so the identifiers of this program are mapped to the
// server's numbers here; clicks and closings of numbers we did not get from
// the server are none of ours and are ignored.
//
// The desktop has no per-program permission: a server that answers means
// notifications are authorized, none answering means denied, and asking for
// permission asks again whether one answers. Those questions never make the
// bus start a server: at login the desktop's own may not have claimed the
// name yet, and another installed one started in its place would keep it for
// the session. A server the bus can start counts as one that answers; only
// a notification to show starts it.

#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QObject>

#include <cstdint>

class QDBusMessage;

namespace quarn {

class LinuxNotifications : public QObject, public Notifications {
    Q_OBJECT

public:
    // `appName` is the name the server shows as the sender; `desktopEntry`
    // the name of this program's desktop entry, which servers use for its
    // icon and settings.
    explicit LinuxNotifications(QDBusConnection bus, QString appName = QStringLiteral("Quarn"),
        QString desktopEntry = QStringLiteral(QUARN_BUNDLE_ID), QObject* parent = nullptr);
    ~LinuxNotifications() override;

    void authorizationStatus(std::function<void(Authorization)> done) override;
    void requestAuthorization(std::function<void(bool granted, std::optional<std::string> error)> done) override;
    void add(const std::string& identifier, const Content& content, AddCompletion done) override;
    std::vector<Delivered> deliveredNotifications() const override;
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers) override;
    void setResponseHandler(ResponseHandler handler) override;
    void openSettings() override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Posted {
        Content content;
        std::optional<uint> serverId; // set while the server shows it
        std::uint64_t generation = 0; // of the latest add under this identifier
        bool pending = false; // that add has had no answer yet
    };

    void call(const QString& method, const QList<QVariant>& arguments,
        std::function<void(const QDBusMessage& reply)> done = {}, bool startServer = true);
    void send(QDBusMessage message, std::function<void(const QDBusMessage& reply)> done);
    // Why no server would show a notification now; none when one would.
    void askForServer(std::function<void(std::optional<std::string> error)> done);
    void notify(const std::string& identifier, std::uint64_t generation, const Content& content, bool markup,
        AddCompletion done);
    void finishNotify(const std::string& identifier, std::uint64_t generation, const Content& content,
        const QDBusMessage& reply, const AddCompletion& done);
    void close(uint id);

    QDBusConnection m_bus;
    QString m_appName;
    QString m_desktopEntry;
    std::map<std::string, Posted> m_posted;
    std::map<uint, std::string> m_identifiers; // the server's number -> our identifier
    std::uint64_t m_generation = 0;
    ResponseHandler m_onResponse;
};

} // namespace quarn
