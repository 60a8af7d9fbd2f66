/*
 * Tests the D-Bus notification client against a notification server exported on a private message
 * bus, and also a fake used elsewhere. The test server records each Notify and CloseNotification
 * call and numbers what it shows. It emits closed and action signals when the test dismisses or
 * clicks, and can hold back the answers of named methods. That lets the client's handling of
 * changes made while calls are pending be checked. Each fixture test connects separate client and
 * server connections under names unique to the test and registers the server object. The
 * well-known service name is taken only when startServer runs, so authorization can be seen to
 * follow a server's presence. Further tests cover a bus that cannot be reached and a bus where a
 * server is only started on demand.
 */
#include "platform/linux/dbus/LinuxNotifications.h"
#include "support/FakeNotifications.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quarn {
namespace {

using Authorization = Notifications::Authorization;

// A notification server as a desktop runs one, with hooks to hold its
// answers back and to act as the user.
class TestNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments of one Notify call as received, minus icon and timeout, so tests can check
    // what the client sent.
    struct NotifyCall {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // Held replies are sent later through this connection, once the slot has returned.
    explicit TestNotificationServer(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    // Methods named here get no answer until release().
    std::set<QString> holding;
    std::vector<NotifyCall> notifyCalls;
    // Numbers currently on screen; an id leaves it when dismissed or closed.
    std::set<uint> shown;
    // Every id the client asked to close, including ones not shown.
    std::vector<uint> closeCalls;

    // Clearing holding first means calls arriving after this are answered at once; held replies go
    // out in the order they came.
    void release()
    {
        holding.clear();
        for (const auto& reply : m_held)
            m_bus.send(reply);
        m_held.clear();
    }
    std::size_t heldCount() const { return m_held.size(); }

    // Drops the id from shown and signals it closed, as when the user closes it.
    void dismiss(uint id)
    {
        shown.erase(id);
        Q_EMIT NotificationClosed(id, 2);
    }
    void click(uint id, const QString& action = QStringLiteral("default")) { Q_EMIT ActionInvoked(id, action); }

public Q_SLOTS:
    // A replacesId that is shown keeps its number; any other gets a fresh one. Since m_lastId is
    // incremented before use, ids start at 1, and replacesId 0 is never in shown. The first Notify
    // therefore gets 1.
    uint Notify(const QString& appName, uint replacesId, const QString& /*appIcon*/, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int /*expireTimeout*/)
    {
        notifyCalls.push_back({appName, replacesId, summary, body, actions, hints});
        uint id = replacesId;
        if (!shown.contains(id))
            id = ++m_lastId;
        shown.insert(id);
        // Held after the id is chosen, so a delayed reply carries the same number; with a delayed
        // reply set, Qt ignores the slot's return value.
        hold(QStringLiteral("Notify"), {QVariant::fromValue(id)});
        return id;
    }

    void CloseNotification(uint id)
    {
        closeCalls.push_back(id);
        // Only a shown id is signalled closed; unknown ids are recorded and nothing else happens.
        if (shown.erase(id))
            Q_EMIT NotificationClosed(id, 3);
    }

    QStringList GetCapabilities()
    {
        // body-markup is advertised, which is why the client is expected to escape bodies.
        const QStringList capabilities{
            QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
        hold(QStringLiteral("GetCapabilities"), {capabilities});
        return capabilities;
    }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("Test server");
    }

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);

private:
    // message() is only valid while the D-Bus call is being handled, so the reply is built now and
    // kept for release().
    void hold(const QString& method, const QList<QVariant>& answer)
    {
        if (!holding.contains(method))
            return;
        setDelayedReply(true);
        m_held.push_back(message().createReply(answer));
    }

    QDBusConnection m_bus;
    std::vector<QDBusMessage> m_held;
    uint m_lastId = 0;
};

const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");

// Spins the event loop until the optional is filled, returning whatever processEventsUntil
// returns.
template <typename T> bool waitFor(const std::optional<T>& value)
{
    return test::processEventsUntil([&] { return value.has_value(); });
}

class LinuxNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::coreApplication();
        m_bus = std::make_unique<test::PrivateBus>();
        // Without a private bus, the test is skipped before any connection is made.
        if (!m_bus->problem().empty())
            GTEST_SKIP() << "No message bus for the test: " << m_bus->problem();
        // QDBusConnection names are process-wide, and connectToBus with a used name returns the
        // existing connection, so each test numbers its own.
        static int count = 0;
        ++count;
        m_clientName = QStringLiteral("quarn-test-client-%1").arg(count);
        m_serverName = QStringLiteral("quarn-test-server-%1").arg(count);
        auto client = QDBusConnection::connectToBus(m_bus->address(), m_clientName);
        // A second connection makes the server a separate bus peer from the client, as a desktop's
        // server is.
        auto serverBus = QDBusConnection::connectToBus(m_bus->address(), m_serverName);
        ASSERT_TRUE(client.isConnected()) << client.lastError().message().toStdString();
        ASSERT_TRUE(serverBus.isConnected()) << serverBus.lastError().message().toStdString();
        server = std::make_unique<TestNotificationServer>(serverBus);
        // Exporting slots and signals makes Notify and the rest callable, and lets the closed and
        // action signals reach the client.
        ASSERT_TRUE(serverBus.registerObject(
            serverPath, server.get(), QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        notifications
            = std::make_unique<LinuxNotifications>(client, QStringLiteral("Quarn"), QStringLiteral("app.test"));
        notifications->setResponseHandler(
            [this](const Notifications::Delivered& clicked) { clicks.push_back(clicked); });
    }

    // The client and server objects go before their connections are dropped; disconnecting is
    // skipped when SetUp stopped at the bus check.
    void TearDown() override
    {
        notifications.reset();
        server.reset();
        if (m_bus && m_bus->problem().empty()) {
            QDBusConnection::disconnectFromBus(m_clientName);
            QDBusConnection::disconnectFromBus(m_serverName);
        }
        m_bus.reset();
    }

    // Owning the well-known name on the server's connection is what the client sees as a server
    // answering.
    bool startServer() { return QDBusConnection(m_serverName).registerService(serverName); }
    bool stopServer() { return QDBusConnection(m_serverName).unregisterService(serverName); }

    // The outer optional tells whether an answer came and the inner one carries the error; with no
    // answer, a "no answer" error is returned so the caller's check fails too.
    std::optional<std::string> post(const std::string& identifier, const Notifications::Content& content)
    {
        std::optional<std::optional<std::string>> result;
        notifications->add(identifier, content, [&](std::optional<std::string> error) { result = error; });
        EXPECT_TRUE(waitFor(result)) << "no answer to the post of " << identifier;
        return result.value_or(std::string("no answer"));
    }

    Authorization status()
    {
        std::optional<Authorization> result;
        notifications->authorizationStatus([&](Authorization answer) { result = answer; });
        EXPECT_TRUE(waitFor(result));
        return result.value_or(Authorization::notDetermined);
    }

    std::unique_ptr<TestNotificationServer> server;
    std::unique_ptr<LinuxNotifications> notifications;
    std::vector<Notifications::Delivered> clicks;

private:
    std::unique_ptr<test::PrivateBus> m_bus;
    QString m_clientName;
    QString m_serverName;
};

TEST_F(LinuxNotificationsTest, AuthorizedExactlyWhileAServerAnswers)
{
    // No one owns the server name yet.
    EXPECT_EQ(status(), Authorization::denied);
    std::optional<std::pair<bool, std::optional<std::string>>> answer;
    notifications->requestAuthorization(
        [&](bool granted, std::optional<std::string> error) { answer.emplace(granted, error); });
    ASSERT_TRUE(waitFor(answer));
    EXPECT_FALSE(answer->first);
    EXPECT_TRUE(answer->second.has_value()) << "the reason nothing answered";
    // Posting with no server fails, and nothing is counted as delivered.
    EXPECT_TRUE(post("notDefault#1", {"Title", "Body", {}}).has_value());
    EXPECT_TRUE(notifications->deliveredNotifications().empty());

    ASSERT_TRUE(startServer());
    EXPECT_EQ(status(), Authorization::authorized);
    answer.reset();
    notifications->requestAuthorization(
        [&](bool granted, std::optional<std::string> error) { answer.emplace(granted, error); });
    ASSERT_TRUE(waitFor(answer));
    EXPECT_TRUE(answer->first);
    EXPECT_EQ(answer->second, std::nullopt);

    ASSERT_TRUE(stopServer());
    // Once the name is released the status is denied again, so it follows the server rather than
    // an earlier answer.
    EXPECT_EQ(status(), Authorization::denied);
}

TEST_F(LinuxNotificationsTest, PostsReplacesRemovesAndReportsOurClicksOnly)
{
    ASSERT_TRUE(startServer());
    // The body holds < and &, which must reach a markup-reading server escaped.
    const Notifications::Content first{"Quarn isn’t the default browser", "a < b & c", {{"page", "general"}}};
    EXPECT_EQ(post("notDefault#100", first), std::nullopt);
    ASSERT_EQ(server->notifyCalls.size(), 1u);
    const auto& call = server->notifyCalls[0];
    EXPECT_EQ(call.appName, "Quarn");
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, QStringLiteral("Quarn isn’t the default browser"));
    EXPECT_EQ(call.body, "a &lt; b &amp; c") << "the server reads markup in bodies";
    EXPECT_TRUE(call.actions.contains("default"));
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "app.test");
    // The only notification shown, so the first element is its id.
    const uint firstId = *server->shown.begin();
    EXPECT_EQ(
        notifications->deliveredNotifications(), (std::vector<Notifications::Delivered>{{"notDefault#100", first}}));

    // Again under the same identifier: the server replaces its notification.
    const Notifications::Content second{"Title", "Body", {{"page", "general"}}};
    EXPECT_EQ(post("notDefault#100", second), std::nullopt);
    // The repost passes the first id, so the server keeps one notification.
    EXPECT_EQ(server->notifyCalls.back().replacesId, firstId);
    EXPECT_EQ(server->shown, std::set<uint>{firstId});
    EXPECT_EQ(
        notifications->deliveredNotifications(), (std::vector<Notifications::Delivered>{{"notDefault#100", second}}));

    const Notifications::Content rules{"rules.json has an error", "Oops", {{"page", "rules"}}};
    EXPECT_EQ(post("rulesError#200", rules), std::nullopt);
    ASSERT_EQ(server->shown.size(), 2u);
    // Ids only grow, so the last element is the rules notification.
    const uint rulesId = *server->shown.rbegin();
    // An identifier never posted is ignored; only firstId is asked to close.
    notifications->removeDeliveredNotifications({"notDefault#100", "unknown"});
    ASSERT_TRUE(test::processEventsUntil([&] { return !server->shown.contains(firstId); }));
    EXPECT_EQ(server->closeCalls, std::vector<uint>{firstId});
    EXPECT_EQ(
        notifications->deliveredNotifications(), (std::vector<Notifications::Delivered>{{"rulesError#200", rules}}));

    // Clicks on numbers we never got or no longer hold, and other actions,
    // are not ours; signals keep their order, so the last click tells when
    // the others were seen.
    server->click(rulesId + 100);
    server->click(firstId);
    server->click(rulesId, QStringLiteral("other"));
    server->click(rulesId);
    // Signals arrive in order, so the first recorded click comes after the three ignored ones.
    ASSERT_TRUE(test::processEventsUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, (std::vector<Notifications::Delivered>{{"rulesError#200", rules}}));

    // Closed by the user: forgotten, and a late click on it is ignored.
    server->dismiss(rulesId);
    ASSERT_TRUE(test::processEventsUntil([&] { return notifications->deliveredNotifications().empty(); }));
    // The dismissed id no longer maps to anything, so this click must not be reported.
    server->click(rulesId);
    EXPECT_EQ(post("notDefault#300", first), std::nullopt);
    server->click(*server->shown.rbegin());
    ASSERT_TRUE(test::processEventsUntil([&] { return clicks.size() > 1; }));
    EXPECT_EQ(clicks.back().identifier, "notDefault#300");
    // Exactly two clicks show the late click on the dismissed notification was dropped.
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(LinuxNotificationsTest, ChangesWhileTheServerIsStillAnswering)
{
    ASSERT_TRUE(startServer());
    const Notifications::Content one{"One", "1", {}};
    const Notifications::Content two{"Two", "2", {}};
    int answered = 0;
    auto count = [&](std::optional<std::string> error) {
        EXPECT_EQ(error, std::nullopt);
        ++answered;
    };

    // Posted again before the server gave the first one's number: one stays.
    server->holding = {QStringLiteral("Notify")};
    notifications->add("a", one, count);
    ASSERT_TRUE(test::processEventsUntil([&] { return server->heldCount() == 1; }));
    // The second add is made while the first Notify is still unanswered.
    notifications->add("a", two, count);
    ASSERT_TRUE(test::processEventsUntil([&] { return server->heldCount() == 2; }));
    server->release();
    // After release, one notification stays, holding the second content.
    ASSERT_TRUE(test::processEventsUntil([&] { return answered == 2 && server->shown.size() == 1; }));
    EXPECT_EQ(notifications->deliveredNotifications(), (std::vector<Notifications::Delivered>{{"a", two}}));
    const uint shownId = *server->shown.begin();

    // Removed before the server gave its number: taken off again.
    server->holding = {QStringLiteral("Notify")};
    notifications->add("b", one, count);
    ASSERT_TRUE(test::processEventsUntil([&] { return server->heldCount() == 1; }));
    // Removed while its Notify is held.
    notifications->removeDeliveredNotifications({"b"});
    server->release();
    ASSERT_TRUE(test::processEventsUntil([&] { return answered == 3 && server->shown.size() == 1; }));
    // Once its number arrives the new notification is closed, leaving only the earlier one.
    EXPECT_EQ(server->shown, std::set<uint>{shownId});
    EXPECT_EQ(notifications->deliveredNotifications(), (std::vector<Notifications::Delivered>{{"a", two}}));

    // Closed by the user while being replaced: the replacement shows anew.
    server->holding = {QStringLiteral("GetCapabilities")};
    notifications->add("a", one, count);
    // With GetCapabilities held, the add waits on that call before any Notify.
    ASSERT_TRUE(test::processEventsUntil([&] { return server->heldCount() == 1; }));
    server->dismiss(shownId);
    ASSERT_TRUE(test::processEventsUntil([&] { return notifications->deliveredNotifications().empty(); }));
    server->release();
    ASSERT_TRUE(test::processEventsUntil([&] { return answered == 4; }));
    // The dismissed notification is not replaced; the repost asks for a new one.
    EXPECT_EQ(server->notifyCalls.back().replacesId, 0u);
    ASSERT_EQ(server->shown.size(), 1u);
    EXPECT_EQ(notifications->deliveredNotifications(), (std::vector<Notifications::Delivered>{{"a", one}}));
    server->click(*server->shown.begin());
    ASSERT_TRUE(test::processEventsUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks.back().identifier, "a");
}

// The connection points at a bus path that does not exist.
TEST(LinuxNotificationsWithoutBusTest, DeniedAndPostsFail)
{
    test::coreApplication();
    const QString name = QStringLiteral("quarn-test-no-bus");
    {
        LinuxNotifications notifications(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), name));
        std::optional<Authorization> status;
        notifications.authorizationStatus([&](Authorization answer) { status = answer; });
        std::optional<std::optional<std::string>> posted;
        notifications.add(
            "notDefault#1", {"Title", "Body", {}}, [&](std::optional<std::string> error) { posted = error; });
        // Both requests answer only through the event loop.
        EXPECT_FALSE(status.has_value()) << "answers come later, never inside the call";
        ASSERT_TRUE(waitFor(status));
        EXPECT_EQ(*status, Authorization::denied);
        ASSERT_TRUE(waitFor(posted));
        EXPECT_TRUE(posted->has_value());
        EXPECT_TRUE(notifications.deliveredNotifications().empty());
    }
    // Dropped after the client object has gone out of scope.
    QDBusConnection::disconnectFromBus(name);
}

// A session at login: the desktop's notification server has not taken the
// name yet, and another installed server can be started on demand.
TEST(LinuxNotificationsAtLoginTest, AsksWithoutStartingAServerUntilThereIsSomethingToShow)
{
    test::coreApplication();
    const test::TempDir services;
    // The script appends to this file, so its existence shows the server was started.
    const auto started = services.path() / "started";
    const auto server = services.write("other-server", "#!/bin/sh\necho started >> '" + started.string() + "'\n");
    // owner_all makes the script executable, so the bus can run it.
    std::filesystem::permissions(server, std::filesystem::perms::owner_all);
    services.write("other-server.service",
        "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=" + server.string() + "\n");
    // The bus is given the folder of service files, so it can start the script when the name is
    // called.
    test::PrivateBus bus(services.path());
    if (!bus.problem().empty())
        GTEST_SKIP() << "No message bus for the test: " << bus.problem();
    const QString name = QStringLiteral("quarn-test-login");
    {
        LinuxNotifications notifications(QDBusConnection::connectToBus(bus.address(), name));
        // A server would show what there is to show.
        std::optional<Authorization> status;
        notifications.authorizationStatus([&](Authorization answer) { status = answer; });
        ASSERT_TRUE(waitFor(status));
        // No server owns the name, yet one can be started, so the answer is authorized.
        EXPECT_EQ(*status, Authorization::authorized);
        std::optional<std::pair<bool, std::optional<std::string>>> answer;
        notifications.requestAuthorization(
            [&](bool granted, std::optional<std::string> error) { answer.emplace(granted, error); });
        ASSERT_TRUE(waitFor(answer));
        EXPECT_TRUE(answer->first);
        EXPECT_EQ(answer->second, std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(started)) << "a server was started to answer a question";

        // Something to show starts one.
        notifications.add("notDefault#1", {"Title", "Body", {}}, {});
        EXPECT_TRUE(test::processEventsUntil([&] { return std::filesystem::exists(started); }));
    }
    QDBusConnection::disconnectFromBus(name);
}

TEST(FakeNotificationsTest, RecordsPostsAndClicksShownOnes)
{
    test::FakeNotifications fake;
    std::vector<std::string> clicked;
    fake.setResponseHandler([&](const Notifications::Delivered& d) { clicked.push_back(d.identifier); });
    fake.add("a", {"A", "1", {{"page", "rules"}}}, {});
    fake.add("a", {"A", "2", {}}, {});
    fake.add("b", {"B", "1", {}}, {});
    // Every add is recorded, while delivered keeps one entry per identifier.
    EXPECT_EQ(fake.posted.size(), 3u);
    EXPECT_EQ(fake.deliveredNotifications().size(), 2u);
    fake.removeDeliveredNotifications({"b"});
    EXPECT_EQ(fake.removed, std::vector<std::string>{"b"});
    // A removed identifier cannot be clicked, and the handler hears nothing of it.
    EXPECT_FALSE(fake.click("b"));
    EXPECT_TRUE(fake.click("a"));
    EXPECT_EQ(clicked, std::vector<std::string>{"a"});

    fake.authorization = Authorization::notDetermined;
    fake.grantOnRequest = false;
    std::optional<bool> granted;
    fake.requestAuthorization([&](bool answer, std::optional<std::string>) { granted = answer; });
    // The fake answers within the call, unlike the client, and a refused request leaves the status
    // denied.
    EXPECT_EQ(granted, false);
    EXPECT_EQ(fake.authorization, Authorization::denied);
}

} // namespace
} // namespace quarn

#include "NotificationsTest.moc"
