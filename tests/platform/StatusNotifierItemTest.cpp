#include "platform/linux/dbus/StatusNotifierItem.h"
#include "support/BusSignalRecorder.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/StandInTrayWatcher.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace quarn {
namespace {

using Click = TrayIcon::Click;

// The item on a bus of the test's own, and a host's side of it: a second
// connection that calls the item as a panel does. Both live on the test's
// thread, so calls are answered while the test waits for them.
class StatusNotifierItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::coreApplication();
        if (!bus.problem().empty())
            GTEST_SKIP() << "No message bus for the test: " << bus.problem();
        programs = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-item"));
        host = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-item-host"));
        ASSERT_TRUE(programs.isConnected());
        ASSERT_TRUE(host.isConnected());
        makeItem();
    }

    // The program makes its item once the host is there: one made before
    // registers again as it hears of the watcher.
    void makeItem()
    {
        item = std::make_unique<StatusNotifierItem>(programs, QStringLiteral("Quarn"));
        QObject::connect(item.get(), &TrayIcon::clicked, [this](Click click, std::optional<QPoint> at) {
            clicks.push_back({click, at});
        });
        QObject::connect(item.get(), &TrayIcon::menuChosen, [this](const QString& id) { chosen.push_back(id); });
    }

    void TearDown() override
    {
        item.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-item"));
        QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-item-host"));
    }

    // Calls the item and waits for the answer.
    QDBusMessage call(
        const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        auto message = QDBusMessage::createMethodCall(item->serviceName(), path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCallWatcher answer(host.asyncCall(message, 5000));
        test::processEventsUntil([&] { return answer.isFinished(); });
        return answer.reply();
    }
    QDBusMessage callItem(const QString& method, const QVariantList& arguments = {})
    {
        return call(
            QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"), method, arguments);
    }
    QDBusMessage callMenu(const QString& method, const QVariantList& arguments = {})
    {
        return call(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), method, arguments);
    }
    QVariant itemProperty(const QString& name)
    {
        const QDBusMessage reply
            = call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // The labels of the menu's items, as a host reads its layout ("-" for a
    // separator), and the revision it had.
    std::pair<QStringList, uint> menuLayout()
    {
        const QDBusMessage reply = callMenu(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QStringList labels;
        if (reply.arguments().size() < 2)
            return {labels, 0};
        const auto layout = reply.arguments().at(1).value<QDBusArgument>();
        int id = -1;
        QVariantMap properties;
        layout.beginStructure();
        layout >> id >> properties;
        EXPECT_EQ(id, 0);
        layout.beginArray();
        while (!layout.atEnd()) {
            QDBusVariant child;
            layout >> child;
            const auto childArgument = child.variant().value<QDBusArgument>();
            int childID = -1;
            QVariantMap childProperties;
            childArgument.beginStructure();
            childArgument >> childID >> childProperties;
            childArgument.endStructure();
            labels << (childProperties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                    ? QStringLiteral("-")
                    : childProperties.value(QStringLiteral("label")).toString());
        }
        layout.endArray();
        layout.endStructure();
        return {labels, reply.arguments().at(0).toUInt()};
    }

    void menuEvent(int id, const QString& event)
    {
        callMenu(QStringLiteral("Event"), {id, event, QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    bool serviceShown() { return host.interface()->isServiceRegistered(item->serviceName()).value(); }

    struct Clicked {
        Click click;
        std::optional<QPoint> at;
        bool operator==(const Clicked&) const = default;
    };

    test::PrivateBus bus;
    QDBusConnection programs{QString()};
    QDBusConnection host{QString()};
    std::unique_ptr<StatusNotifierItem> item;
    std::vector<Clicked> clicks;
    std::vector<QString> chosen;
};

TEST_F(StatusNotifierItemTest, ShowingRegistersWithEachWatcherOnceAndHidingLetsTheNameGo)
{
    auto watcher = std::make_unique<test::StandInTrayWatcher>(bus.address());
    ASSERT_TRUE(watcher->isUp());
    makeItem();
    EXPECT_FALSE(serviceShown());
    item->setVisible(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return !watcher->registrations().empty(); }));
    EXPECT_EQ(watcher->registrations().front().item, item->serviceName());
    EXPECT_EQ(watcher->registrations().front().sender, programs.baseService());
    EXPECT_TRUE(serviceShown());

    // A panel that ends and starts again lists the item once.
    for (int round = 0; round < 3; ++round) {
        watcher.reset();
        watcher = std::make_unique<test::StandInTrayWatcher>(bus.address());
        ASSERT_TRUE(watcher->isUp());
        ASSERT_TRUE(test::processEventsUntil([&] { return !watcher->registrations().empty(); })) << round;
        test::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(watcher->registrations().size(), 1u) << round;
    }

    item->setVisible(false);
    EXPECT_TRUE(test::processEventsUntil([&] { return !serviceShown(); }));
    // Shown again: registered again, with that watcher.
    item->setVisible(true);
    EXPECT_TRUE(test::processEventsUntil([&] { return watcher->registrations().size() == 2; }));
    const QString name = item->serviceName();
    item.reset();
    EXPECT_TRUE(test::processEventsUntil([&] { return !host.interface()->isServiceRegistered(name).value(); }));
}

// GNOME's extension, switched off and on again quickly, can fail to take an
// item and drop it at once: the item is given again, a moment later, and
// not for ever.
TEST_F(StatusNotifierItemTest, AnItemTheWatcherDropsIsGivenAgainAFewTimes)
{
    test::StandInTrayWatcher watcher(bus.address());
    ASSERT_TRUE(watcher.isUp());
    makeItem();
    item->setVisible(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return watcher.registrations().size() == 1; }));
    for (std::size_t again = 1; again <= std::size_t(StatusNotifierItem::registerAgainAtMost); ++again) {
        watcher.dropItem(item->serviceName());
        EXPECT_TRUE(test::processEventsUntil([&] { return watcher.registrations().size() == 1 + again; })) << again;
    }
    watcher.dropItem(item->serviceName());
    test::processEventsUntil(
        [] { return false; }, std::chrono::milliseconds(StatusNotifierItem::registerAgainMs + 500));
    EXPECT_EQ(watcher.registrations().size(), std::size_t(1 + StatusNotifierItem::registerAgainAtMost));

    // Another item's, or this one's once hidden: nothing.
    const auto before = watcher.registrations().size();
    watcher.dropItem(QStringLiteral("org.kde.StatusNotifierItem-1-1"));
    item->setVisible(false);
    watcher.dropItem(item->serviceName());
    test::processEventsUntil(
        [] { return false; }, std::chrono::milliseconds(StatusNotifierItem::registerAgainMs + 500));
    EXPECT_EQ(watcher.registrations().size(), before);
}

TEST_F(StatusNotifierItemTest, AHostReadsTheTitleAndTheMenusPlace)
{
    item->setToolTip(QStringLiteral("Quarn"));
    item->setVisible(true);

    EXPECT_EQ(itemProperty(QStringLiteral("Id")).toString(), "Quarn");
    EXPECT_EQ(itemProperty(QStringLiteral("Title")).toString(), "Quarn");
    EXPECT_EQ(itemProperty(QStringLiteral("Status")).toString(), "Active");
    // The program answers clicks: the host calls Activate rather than showing the menu.
    EXPECT_EQ(itemProperty(QStringLiteral("ItemIsMenu")).toBool(), false);
    EXPECT_EQ(itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path(), "/MenuBar");

    // A host that reads everything at once.
    const QDBusMessage all
        = call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"), {QStringLiteral("org.kde.StatusNotifierItem")});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    const auto map = qdbus_cast<QVariantMap>(all.arguments().value(0));
    for (const char* name : {"IconPixmap", "ToolTip", "ItemIsMenu", "Menu", "WindowId"})
        EXPECT_TRUE(map.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(map.value(QStringLiteral("Category")).toString(), "ApplicationStatus");
}

TEST(StatusNotifierItemPictureTest, ThePixelsGoAsAlphaRedGreenBlueRowByRow)
{
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.setPixelColor(0, 0, QColor(0x11, 0x22, 0x33));
    image.setPixelColor(1, 0, QColor(0x44, 0x55, 0x66, 0x80));
    image.setPixelColor(0, 1, Qt::transparent);
    image.setPixelColor(1, 1, QColor(0xFF, 0xFF, 0xFF));
    const QByteArray bytes = StatusNotifierItem::argbBytes(image);
    ASSERT_EQ(bytes.size(), 16);
    const auto at = [&](int index) { return quint8(bytes[index]); };
    EXPECT_EQ((std::vector<quint8>{at(0), at(1), at(2), at(3)}), (std::vector<quint8>{0xFF, 0x11, 0x22, 0x33}));
    // Not premultiplied: the colour as it is, with its alpha.
    EXPECT_EQ(at(4), 0x80);
    EXPECT_NEAR(at(5), 0x44, 1);
    EXPECT_EQ(at(8), 0x00);
    EXPECT_EQ((std::vector<quint8>{at(12), at(13), at(14), at(15)}), (std::vector<quint8>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(StatusNotifierItemTest, EveryActivateIsAClickWithItsPlace)
{
    item->setVisible(true);
    const struct {
        const char* method;
        int x;
        int y;
        Clicked clicked;
    } calls[] = {
        {"Activate", 1849, 15, {Click::primary, QPoint(1849, 15)}},
        {"Activate", 1849, 15, {Click::primary, QPoint(1849, 15)}},
        {"Activate", 0, 0, {Click::primary, std::nullopt}}, // a host that does not know
        {"ContextMenu", 1849, 15, {Click::context, QPoint(1849, 15)}},
        {"SecondaryActivate", 10, 1070, {Click::secondary, QPoint(10, 1070)}},
    };
    for (const auto& c : calls) {
        const QDBusMessage reply = callItem(QString::fromLatin1(c.method), {c.x, c.y});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.method;
        ASSERT_FALSE(clicks.empty()) << c.method;
        EXPECT_EQ(clicks.back(), c.clicked) << c.method;
    }
    EXPECT_EQ(clicks.size(), std::size(calls));
}

TEST_F(StatusNotifierItemTest, TheMenuListsTheCommandsAndTellsWhichTheUserChose)
{
    item->setMenu({{QStringLiteral("open"), QStringLiteral("Open Quarn")},
        {QStringLiteral("pause"), QStringLiteral("Pause for 1 hour")}, {},
        {QStringLiteral("quit"), QStringLiteral("Quit_Quarn")}});
    item->setVisible(true);
    const auto [labels, revision] = menuLayout();
    // An underscore of the text is doubled: a single one marks a key.
    EXPECT_EQ(labels, (QStringList{"Open Quarn", "Pause for 1 hour", "-", "Quit__Quarn"}));

    menuEvent(1, QStringLiteral("clicked"));
    menuEvent(4, QStringLiteral("clicked"));
    menuEvent(3, QStringLiteral("clicked")); // a separator
    menuEvent(2, QStringLiteral("hovered"));
    EXPECT_EQ(chosen, (std::vector<QString>{"open", "quit"}));
    EXPECT_EQ(
        callMenu(QStringLiteral("Event"), {9, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})
            .type(),
        QDBusMessage::ErrorMessage);

    // A host about to show the menu lets the program bring it up to date;
    // new texts of the same lines are announced as the items' new
    // properties, which is all GNOME's extension reads again.
    test::BusSignalRecorder properties(
        host, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("ItemsPropertiesUpdated"));
    test::BusSignalRecorder layouts(host, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("LayoutUpdated"));
    ASSERT_TRUE(properties.isListening());
    int aboutToShow = 0;
    QObject::connect(item.get(), &TrayIcon::menuAboutToShow, [&] {
        ++aboutToShow;
        item->setMenu({{QStringLiteral("open"), QStringLiteral("Open Quarn")},
            {QStringLiteral("pause"), QStringLiteral("Resume")}, {},
            {QStringLiteral("quit"), QStringLiteral("Quit Quarn")}});
    });
    const QDBusMessage needed = callMenu(QStringLiteral("AboutToShow"), {0});
    EXPECT_EQ(aboutToShow, 1);
    EXPECT_EQ(needed.arguments().value(0).toBool(), true);
    const auto [updated, newRevision] = menuLayout();
    EXPECT_EQ(updated.value(1), "Resume");
    EXPECT_GT(newRevision, revision);
    ASSERT_TRUE(test::processEventsUntil([&] { return !properties.heard.empty(); }));
    const auto changed = properties.heard.front().arguments().value(0).value<QDBusArgument>();
    QStringList announced;
    changed.beginArray();
    while (!changed.atEnd()) {
        int id = 0;
        QVariantMap values;
        changed.beginStructure();
        changed >> id >> values;
        changed.endStructure();
        announced << QString::number(id) + QLatin1Char('=') + values.value(QStringLiteral("label")).toString();
    }
    changed.endArray();
    EXPECT_EQ(announced, (QStringList{"2=Resume", "4=Quit Quarn"}));
    EXPECT_TRUE(layouts.heard.empty());

    // Other lines: a new layout.
    item->setMenu({{QStringLiteral("open"), QStringLiteral("Open Quarn")}});
    EXPECT_TRUE(test::processEventsUntil([&] { return !layouts.heard.empty(); }));
    EXPECT_EQ(menuLayout().first, QStringList{"Open Quarn"});
}

} // namespace
} // namespace quarn
