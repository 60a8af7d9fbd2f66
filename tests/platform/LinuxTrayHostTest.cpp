#include "platform/linux/dbus/LinuxTrayHost.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/StandInTrayWatcher.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <memory>

namespace quarn {
namespace {

using Kind = TrayHost::Kind;

class LinuxTrayHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::coreApplication();
        if (!bus.problem().empty())
            GTEST_SKIP() << "No message bus for the test: " << bus.problem();
        ours = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-tray-host"));
        ASSERT_TRUE(ours.isConnected());
    }

    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-tray-host")); }

    std::unique_ptr<test::StandInTrayWatcher> startWatcher(bool hostRegistered = true)
    {
        auto watcher = std::make_unique<test::StandInTrayWatcher>(bus.address(), hostRegistered);
        EXPECT_TRUE(watcher->isUp());
        return watcher;
    }

    test::PrivateBus bus;
    QDBusConnection ours{QString()};
};

TEST_F(LinuxTrayHostTest, FollowsAWatcherThatComesAfterTheProgramGoesAndComesBack)
{
    LinuxTrayHost host(ours);
    int changes = 0;
    QObject::connect(&host, &TrayHost::changed, [&] { ++changes; });
    EXPECT_EQ(host.kind(), Kind::none);

    auto watcher = startWatcher();
    EXPECT_TRUE(test::processEventsUntil([&] { return host.kind() == Kind::statusNotifier; }));
    watcher.reset();
    EXPECT_TRUE(test::processEventsUntil([&] { return host.kind() == Kind::none; }));
    watcher = startWatcher();
    EXPECT_TRUE(test::processEventsUntil([&] { return host.kind() == Kind::statusNotifier; }));
    EXPECT_EQ(changes, 3);
}

TEST_F(LinuxTrayHostTest, AWatcherCountsOnceAHostShowsItsItems)
{
    // Known at once when made: the program's first icon is made right after.
    auto watcher = startWatcher(false);
    {
        LinuxTrayHost host(ours);
        EXPECT_EQ(host.kind(), Kind::none);
        watcher->registerHost();
        EXPECT_TRUE(test::processEventsUntil([&] { return host.kind() == Kind::statusNotifier; }));
    }
    LinuxTrayHost host(ours);
    EXPECT_EQ(host.kind(), Kind::statusNotifier);
}

// Asked at once, as an icon for an X11 tray has just been made: a host that
// came, its watcher's name or host not yet announced, counts from then on.
TEST_F(LinuxTrayHostTest, AHostThatCameIsSeenWhenAskedAtOnce)
{
    auto silent = startWatcher(false);
    LinuxTrayHost host(ours);
    int changes = 0;
    QObject::connect(&host, &TrayHost::changed, [&] { ++changes; });
    EXPECT_FALSE(host.hostCameMeanwhile());
    EXPECT_EQ(host.kind(), Kind::none);

    silent->registerHost();
    EXPECT_TRUE(host.hostCameMeanwhile());
    EXPECT_EQ(host.kind(), Kind::statusNotifier);
    EXPECT_FALSE(host.hostCameMeanwhile()) << "already that host's";
    EXPECT_EQ(changes, 0);
}

TEST(LinuxTrayHostWithoutBusTest, HasNoHost)
{
    test::coreApplication();
    LinuxTrayHost host(QDBusConnection(QStringLiteral("quarn-test-no-bus")));
    EXPECT_EQ(host.kind(), Kind::none);
}

} // namespace
} // namespace quarn
