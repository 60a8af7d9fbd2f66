#include "platform/linux/dbus/LinuxSystemEvents.h"
#include "platform/linux/files/LinuxFileEvents.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "support/FakeTime.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/X11Fixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace quarn {
namespace {

// Counts each kind of moment.
struct Moments {
    explicit Moments(SystemEvents& events)
    {
        QObject::connect(&events, &SystemEvents::didWake, [this] { ++woke; });
        QObject::connect(&events, &SystemEvents::applicationDidBecomeActive, [this] { ++becameActive; });
        QObject::connect(&events, &SystemEvents::otherApplicationDidActivate, [this] { ++otherActivated; });
        QObject::connect(&events, &SystemEvents::defaultApplicationsChanged, [this] { ++defaultsChanged; });
    }
    int woke = 0;
    int becameActive = 0;
    int otherActivated = 0;
    int defaultsChanged = 0;
};

QDBusConnection noBus()
{
    return QDBusConnection(QStringLiteral("quarn-test-no-bus"));
}

class LinuxSystemEventsTest : public ::testing::Test {
protected:
    test::ThrowawayMachine machine;
};

TEST_F(LinuxSystemEventsTest, WakesOnlyWhenLogindSaysTheMachineIsBack)
{
    test::coreApplication();
    machine.setEnv("DISPLAY", std::nullopt);
    const test::PrivateBus bus;
    if (!bus.problem().empty())
        GTEST_SKIP() << "No message bus for the test: " << bus.problem();
    auto ours = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-events"));
    auto logind = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-logind"));
    auto impostor = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-impostor"));
    ASSERT_TRUE(ours.isConnected() && logind.isConnected() && impostor.isConnected());
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    {
        LinuxSystemEvents events(ours);
        Moments moments(events);
        const auto prepareForSleep = [](bool sleeping) {
            auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
            signal << sleeping;
            return signal;
        };
        // A look-alike from another program, delivered before logind's own
        // (the call answers only after the bus has routed the signal).
        ASSERT_TRUE(impostor.send(prepareForSleep(false)));
        impostor.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"),
            QStringLiteral("Ping")));
        ASSERT_TRUE(logind.send(prepareForSleep(true)));
        ASSERT_TRUE(logind.send(prepareForSleep(false)));
        EXPECT_TRUE(test::processEventsUntil([&] { return moments.woke >= 1; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(moments.woke, 1);
        EXPECT_EQ(moments.otherActivated, 0);
    }
    for (const char* name : {"quarn-test-events", "quarn-test-logind", "quarn-test-impostor"})
        QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
}

TEST(LinuxSystemEventsActivationTest, AnotherApplicationIsAChangeOfProgram)
{
    using Window = LinuxSystemEvents::Window;
    constexpr std::int32_t self = 100;
    const std::optional<Window> none;
    const Window browser{1, 200}, browserAgain{2, 200}, editor{3, 300}, own{4, self}, silent{5, std::nullopt},
        otherSilent{6, std::nullopt};
    const struct {
        const char* what;
        std::optional<Window> previous, active;
        bool other;
    } cases[] = {
        {"first window of another program", none, browser, true},
        {"from one program to another", browser, editor, true},
        {"back from this program", own, browser, true},
        {"the same window written again", browser, browser, false},
        {"another window of the same program", browser, browserAgain, false},
        {"this program's own window", browser, own, false},
        {"this program's first window", none, own, false},
        {"no window active", browser, none, false},
        {"a window naming no process", browser, silent, true},
        {"the same such window again", silent, silent, false},
        {"another such window", silent, otherSilent, true},
        {"from such a window to a program", silent, browser, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxSystemEvents::isOtherApplication(c.previous, c.active, self), c.other) << c.what;
}

class LinuxSystemEventsOnX11Test : public test::X11Test { };

TEST_F(LinuxSystemEventsOnX11Test, AnotherProgramComingForwardIsAMoment)
{
    const auto own = windowManager->makeWindow(getpid());
    const auto other = windowManager->makeWindow(getppid());
    const auto third = windowManager->makeWindow(1);
    LinuxSystemEvents events(noBus());
    Moments moments(events);
    windowManager->setActiveWindow(other);
    EXPECT_TRUE(test::processEventsUntil([&] { return moments.otherActivated == 1; }));
    // Whether or not this program's window is seen on its way, the third
    // program coming forward is one moment more.
    windowManager->setActiveWindow(own);
    windowManager->setActiveWindow(third);
    EXPECT_TRUE(test::processEventsUntil([&] { return moments.otherActivated == 2; }));
    EXPECT_EQ(moments.woke + moments.becameActive, 0);
}

TEST_F(LinuxSystemEventsTest, NothingHappensWithoutBusOrDisplay)
{
    test::coreApplication();
    machine.setEnv("DISPLAY", ":97"); // no server there
    LinuxSystemEvents events(noBus());
    Moments moments(events);
    QCoreApplication::processEvents();
    EXPECT_EQ(moments.woke + moments.becameActive + moments.otherActivated + moments.defaultsChanged, 0);
    // A program without a GUI is never the active one.
    EXPECT_FALSE(events.isApplicationActive());
}

TEST_F(LinuxSystemEventsTest, AChangedListOfDefaultsIsAMoment)
{
    test::coreApplication();
    machine.setEnv("DISPLAY", std::nullopt);
    LinuxFileEvents fileEvents;
    test::FakeScheduler scheduler;
    LinuxSystemEvents events(noBus());
    Moments moments(events);
    events.followDefaultApplications(fileEvents, scheduler);
    std::filesystem::create_directories(machine.configHome());
    std::ofstream(machine.configHome() / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=firefox-esr.desktop;\n";
    ASSERT_TRUE(test::processEventsUntil([&] { return scheduler.pending() > 0; }));
    scheduler.advance(MimeAppsWatch::settleDelay);
    EXPECT_EQ(moments.defaultsChanged, 1);
}

TEST_F(LinuxSystemEventsTest, TheDesktopsNewBrowserIsNotedBeforeTheChangeIsTold)
{
    test::coreApplication();
    machine.setEnv("DISPLAY", std::nullopt);
    const struct {
        const char* what;
        const char* desktop;
        std::filesystem::path file;
        std::string text;
        std::string expected;
    } cases[] = {
        {"the lists", "GNOME", "mimeapps.list", "[Default Applications]\nx-scheme-handler/https=firefox-esr.desktop;\n",
            "firefox-esr.desktop"},
        {"Xfce's preferred browser", "XFCE", "xfce4/helpers.rc", "WebBrowser=firefox-esr\n", "firefox-esr.desktop"},
        // Where the desktop answers with this program, the browser from before stays.
        {"the lists, naming this program", "GNOME", "mimeapps.list",
            "[Default Applications]\nx-scheme-handler/https=app.quarn.Quarn.desktop;\n", "chromium.desktop"},
    };
    for (const auto& c : cases) {
        test::ThrowawayMachine box;
        box.setEnv("XDG_CURRENT_DESKTOP", c.desktop);
        const auto quarn
            = box.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
        for (const char* browser : {"chromium", "firefox-esr"}) {
            box.installDesktopEntry(std::string(browser) + ".desktop",
                "[Desktop Entry]\nType=Application\nExec=" + std::string(browser)
                    + " %u\nMimeType=x-scheme-handler/https;\n",
                box.dataDir());
        }
        std::filesystem::create_directories(box.configHome());
        std::ofstream(box.configHome() / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/https=chromium.desktop;\n";
        ASSERT_TRUE(LinuxLaunchServices().registerBundle(quarn.string()));
        ASSERT_EQ(LinuxLaunchServices::previousDefaultBrowser(), "chromium.desktop");

        LinuxFileEvents fileEvents;
        test::FakeScheduler scheduler;
        LinuxSystemEvents events(noBus());
        std::vector<std::optional<std::string>> noted;
        QObject::connect(&events, &SystemEvents::defaultApplicationsChanged,
            [&] { noted.push_back(LinuxLaunchServices::previousDefaultBrowser()); });
        events.followDefaultApplications(fileEvents, scheduler);
        std::filesystem::create_directories((box.configHome() / c.file).parent_path());
        std::ofstream(box.configHome() / c.file) << c.text;
        ASSERT_TRUE(test::processEventsUntil([&] { return scheduler.pending() > 0; })) << c.what;
        scheduler.advance(MimeAppsWatch::settleDelay);
        EXPECT_EQ(noted, std::vector<std::optional<std::string>>{c.expected}) << c.what;
    }
}

TEST_F(LinuxSystemEventsTest, FollowsTheApplicationState)
{
    if (QCoreApplication::instance() && !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "This test program already made an application without a GUI.";
    machine.setEnv("DISPLAY", std::nullopt);
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quarn-tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv); // kept for the rest of the test program
    }

    LinuxSystemEvents events(noBus());
    Moments moments(events);
    EXPECT_FALSE(events.isApplicationActive());
    QWindow window;
    window.show();
    window.requestActivate();
    EXPECT_TRUE(test::processEventsUntil([&] { return moments.becameActive == 1; }));
    EXPECT_TRUE(events.isApplicationActive());
    EXPECT_EQ(moments.otherActivated, 0);
}

} // namespace
} // namespace quarn
