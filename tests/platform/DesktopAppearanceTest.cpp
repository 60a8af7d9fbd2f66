#include "platform/linux/dbus/DesktopAppearance.h"
#include "platform/linux/files/LinuxFileEvents.h"
#include "platform/linux/x11/X11Settings.h"
#include "support/FakeXSettings.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/X11Fixture.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// Writes `text` into the file at `path`, in place.
void writeFile(const fs::path& path, const std::string& text)
{
    // Truncating keeps the same file rather than replacing it, so a watcher sees a write to the
    // existing file; FollowsTheUsersSettingsWithoutAPortal uses this to mimic tools that rewrite
    // in place.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The appearance group carries the portal's color-scheme, and the interface group carries
// gtk-theme; the tests also send an interface color-scheme and an accent-color alongside.
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");

// The settings portal of a desktop, standing in on a bus of the test's own:
// it answers Read from its settings, and tells of a change as the real one
// does, with SettingChanged.
class StandInPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Keyed by (group, key); tests fill it before startPortal, and Read answers only from here.
    std::map<std::pair<QString, QString>, QVariant> settings;
    // The settings asked for, in the order their answers went out.
    std::vector<QString> read;

    // The map is updated before the signal goes out, so a Read prompted by the signal already sees
    // the new value.
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        settings[{group, key}] = value;
        Q_EMIT SettingChanged(group, key, QDBusVariant(value));
    }

public Q_SLOTS:
    // Every request is recorded, failed ones included, as "group key"; answeredColorScheme waits
    // on that record. For a missing key the D-Bus error reply is what the caller gets, and the
    // empty return value is not sent.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        read.push_back(group + QLatin1Char(' ') + key);
        const auto it = settings.find({group, key});
        if (it == settings.end()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
            return {};
        }
        // Read wraps the setting's variant in another.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(it->second)));
    }

Q_SIGNALS:
    // Unlike Read, the signal carries the value in a single variant.
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

// A desktop session's bus with the stand-in portal on it, and the
// program's own connection to it.
class DesktopAppearanceOnABusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The core application must exist before any D-Bus connection is made.
        test::coreApplication();
        m_bus = std::make_unique<test::PrivateBus>();
        if (!m_bus->problem().empty())
            GTEST_SKIP() << "No message bus for the test: " << m_bus->problem();
        // Two named connections to one bus, so the portal's replies and signals travel over the
        // bus as they would from another process.
        auto ours = QDBusConnection::connectToBus(m_bus->address(), ownName);
        auto desktop = QDBusConnection::connectToBus(m_bus->address(), portalName);
        ASSERT_TRUE(ours.isConnected() && desktop.isConnected());
        // Exports Read and SettingChanged at the portal's object path; the service name is not
        // claimed yet.
        ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }

    void TearDown() override
    {
        // When the bus had a problem SetUp skipped before connecting, so there is nothing to
        // disconnect.
        if (m_bus && m_bus->problem().empty()) {
            QDBusConnection::disconnectFromBus(ownName);
            QDBusConnection::disconnectFromBus(portalName);
        }
    }

    // The portal takes its name once the settings it starts with are in place.
    void startPortal()
    {
        // Claiming the name comes last, so the program's first Read already finds the settings a
        // test put in.
        ASSERT_TRUE(QDBusConnection(portalName).registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    // Looks the connection up by the name given in SetUp.
    QDBusConnection ownBus() const { return QDBusConnection(ownName); }

    // Once the portal has answered what the program asked at its start, a
    // change it tells of reaches the program after that answer.
    bool answeredColorScheme()
    {
        // Must match the form Read records: group, one space, key.
        const QString wanted = appearanceGroup + QStringLiteral(" color-scheme");
        return test::processEventsUntil(
            [&] { return std::find(portal.read.begin(), portal.read.end(), wanted) != portal.read.end(); });
    }

    // Pumps events until the appearance matches; false if processEventsUntil gives up first.
    static bool becomes(const DesktopAppearance& desktop, Appearance wanted)
    {
        return test::processEventsUntil([&] { return desktop.current() == wanted; });
    }

    StandInPortal portal;

private:
    static inline const QString ownName = QStringLiteral("quarn-test-appearance");
    static inline const QString portalName = QStringLiteral("quarn-test-portal");
    std::unique_ptr<test::PrivateBus> m_bus;
    test::ThrowawayMachine m_machine;
};

// Color-scheme 0 means no preference; with no other sign here the start is light, and reported
// ends up with exactly two entries, so the start itself is not reported as a change.
TEST_F(DesktopAppearanceOnABusTest, FollowsTheDesktopsLightAndDarkSwitch)
{
    portal.settings[{appearanceGroup, QStringLiteral("color-scheme")}] = QVariant(0u);
    startPortal();
    DesktopAppearance desktop(nullptr, ownBus());
    std::vector<Appearance> reported;
    QObject::connect(&desktop, &DesktopAppearance::appearanceChanged, [&](Appearance a) { reported.push_back(a); });
    // Waiting for the answer first keeps a later change from being overtaken by the start's reply.
    ASSERT_TRUE(answeredColorScheme());
    EXPECT_EQ(desktop.current(), Appearance::light);

    // As the desktop's settings switch to dark, and back.
    portal.change(appearanceGroup, QStringLiteral("color-scheme"), QVariant(1u));
    EXPECT_TRUE(becomes(desktop, Appearance::dark));
    portal.change(appearanceGroup, QStringLiteral("accent-color"), QVariant(2u));
    portal.change(interfaceGroup, QStringLiteral("color-scheme"), QVariant(2u));
    portal.change(appearanceGroup, QStringLiteral("color-scheme"), QVariant(2u));
    EXPECT_TRUE(becomes(desktop, Appearance::light));
    EXPECT_EQ(reported, (std::vector{Appearance::dark, Appearance::light}));
}

TEST_F(DesktopAppearanceOnABusTest, StartsAsThePortalSays)
{
    portal.settings[{appearanceGroup, QStringLiteral("color-scheme")}] = QVariant(1u);
    startPortal();
    DesktopAppearance desktop(nullptr, ownBus());
    EXPECT_TRUE(becomes(desktop, Appearance::dark));
}

// With color-scheme 0 the interface theme's name decides, so "Adwaita-dark" gives dark from the
// start.
TEST_F(DesktopAppearanceOnABusTest, ADarkInterfaceThemeCountsWhereThePortalPrefersNeither)
{
    portal.settings[{appearanceGroup, QStringLiteral("color-scheme")}] = QVariant(0u);
    portal.settings[{interfaceGroup, QStringLiteral("gtk-theme")}] = QVariant(QStringLiteral("Adwaita-dark"));
    startPortal();
    DesktopAppearance desktop(nullptr, ownBus());
    EXPECT_TRUE(becomes(desktop, Appearance::dark));
    ASSERT_TRUE(answeredColorScheme());

    // The preference for light wins over the theme's name.
    portal.change(appearanceGroup, QStringLiteral("color-scheme"), QVariant(2u));
    EXPECT_TRUE(becomes(desktop, Appearance::light));
    portal.change(appearanceGroup, QStringLiteral("color-scheme"), QVariant(0u));
    EXPECT_TRUE(becomes(desktop, Appearance::dark));
    portal.change(interfaceGroup, QStringLiteral("gtk-theme"), QVariant(QStringLiteral("Adwaita")));
    EXPECT_TRUE(becomes(desktop, Appearance::light));
}

// GTK's settings.ini files, as desktops without the portal's setting write them.
class DesktopAppearanceGtkTest : public ::testing::Test {
protected:
    // File tests need the core application just as bus tests do.
    DesktopAppearanceGtkTest() { test::coreApplication(); }

    void write(const fs::path& file, const std::string& settings)
    {
        fs::create_directories(file.parent_path());
        // Prepends the group header that settings.ini keys must sit under.
        writeFile(file, "[Settings]\n" + settings);
    }

    // For example userFile("gtk-4.0") is configHome()/gtk-4.0/settings.ini.
    fs::path userFile(const char* version) const { return machine.configHome() / version / "settings.ini"; }

    // A connection of a name that was never connected, so no portal answers and only the files
    // count.
    static QDBusConnection noBus() { return QDBusConnection(QStringLiteral("quarn-test-no-bus")); }

    test::ThrowawayMachine machine;
};

TEST_F(DesktopAppearanceGtkTest, ReadsTheDarkSignsOfEachFileTheUsersLast)
{
    // The system file lives under the throwaway root's etc/xdg/gtk-3.0.
    const fs::path system = machine.root() / "etc" / "xdg" / "gtk-3.0" / "settings.ini";
    write(system, "gtk-theme-name=Adwaita-dark\ngtk-application-prefer-dark-theme=true\n");
    EXPECT_EQ(DesktopAppearance::readGtkSettings(DesktopAppearance::gtkSettingsFiles()),
        (DesktopAppearance::GtkSettings{true, "Adwaita-dark"}));

    // The user's own file overrides the system's, key by key; other groups,
    // comments and blanks are no settings.
    write(userFile("gtk-3.0"),
        "# gtk-application-prefer-dark-theme=1\n  gtk-application-prefer-dark-theme = 0 "
        "\n[Other]\ngtk-theme-name=Dark\n");
    // The commented line is ignored, the indented "= 0" is read despite its spaces, and the theme
    // name in [Other] does not count, so the system's Adwaita-dark name stays while its dark
    // preference becomes false.
    EXPECT_EQ(DesktopAppearance::readGtkSettings(DesktopAppearance::gtkSettingsFiles()),
        (DesktopAppearance::GtkSettings{false, "Adwaita-dark"}));
    write(userFile("gtk-4.0"), "gtk-theme-name=Adwaita\n");
    // The gtk-4.0 file is read after gtk-3.0's, so its theme name wins.
    EXPECT_EQ(DesktopAppearance::readGtkSettings(DesktopAppearance::gtkSettingsFiles()),
        (DesktopAppearance::GtkSettings{false, "Adwaita"}));

    // A theme name counts as dark when "dark" appears, in any case, as a whole part set off by '-'
    // or ':'. "Mint-Y-Dark-Aqua" matches in the middle, while "Arc-Darker" and "Darkness" only
    // contain the letters.
    const struct {
        const char* name;
        bool dark;
    } names[] = {
        {"Adwaita-dark", true},
        {"Arc-Dark", true},
        {"Mint-Y-Dark-Aqua", true},
        {"Adwaita:dark", true},
        {"DARK", true},
        {"Breeze", false},
        {"Arc-Darker", false},
        {"Darkness", false},
        {"", false},
    };
    for (const auto& c : names)
        EXPECT_EQ(DesktopAppearance::isDarkThemeName(c.name), c.dark) << c.name;
}

TEST_F(DesktopAppearanceGtkTest, FollowsTheUsersSettingsWithoutAPortal)
{
    write(userFile("gtk-3.0"), "gtk-application-prefer-dark-theme=1\n");
    // The file events let DesktopAppearance see the settings files change.
    LinuxFileEvents events;
    DesktopAppearance desktop(&events, noBus());
    EXPECT_EQ(desktop.current(), Appearance::dark);

    // Written again in place, as some settings tools do.
    writeFile(userFile("gtk-3.0"), "[Settings]\ngtk-application-prefer-dark-theme=0\n");
    EXPECT_TRUE(test::processEventsUntil([&] { return desktop.current() == Appearance::light; }));

    // A GTK 4 folder made later, its file put in place by a rename.
    fs::create_directories(userFile("gtk-4.0").parent_path());
    // Written under another name and renamed in, so the file appears whole in a folder created
    // after the start.
    const fs::path part = userFile("gtk-4.0").string() + ".part";
    writeFile(part, "[Settings]\ngtk-theme-name=Adwaita-dark\n");
    fs::rename(part, userFile("gtk-4.0"));
    EXPECT_TRUE(test::processEventsUntil([&] { return desktop.current() == Appearance::dark; }));
    // Removing the gtk-4.0 folder leaves gtk-3.0's preference of 0, hence light.
    fs::remove_all(userFile("gtk-4.0").parent_path());
    EXPECT_TRUE(test::processEventsUntil([&] { return desktop.current() == Appearance::light; }));
}

// An X11 desktop that tells its programs the theme only through its
// settings daemon, as Xfce does.
class DesktopAppearanceX11Test : public test::X11Test { };

TEST_F(DesktopAppearanceX11Test, FollowsTheThemeTheDesktopPublishes)
{
    // The fake daemon runs on the test's X display and publishes Net/ThemeName before X11Settings
    // is made.
    test::FakeXSettings daemon(display->name());
    ASSERT_TRUE(daemon.isConnected());
    daemon.start();
    daemon.publish({{"Net/ThemeName", std::string("Adwaita")}});
    X11Settings settings;
    // Not connected, so only the X11 theme can decide.
    const QDBusConnection noBus(QStringLiteral("quarn-test-no-bus"));
    DesktopAppearance desktop(nullptr, noBus, &settings);
    EXPECT_EQ(desktop.current(), Appearance::light);

    const auto becomes = [&](Appearance wanted) {
        return test::processEventsUntil([&] { return desktop.current() == wanted; });
    };
    daemon.publish({{"Net/ThemeName", std::string("Adwaita-dark")}});
    EXPECT_TRUE(becomes(Appearance::dark));
    daemon.publish({{"Net/ThemeName", std::string("Greybird")}});
    EXPECT_TRUE(becomes(Appearance::light));
    daemon.publish({{"Net/ThemeName", std::string("Mint-Y-Dark")}});
    EXPECT_TRUE(becomes(Appearance::dark));
    // With the daemon gone no theme is published, and with nothing else set the result is light.
    daemon.stop();
    EXPECT_TRUE(becomes(Appearance::light));
}

struct Case {
    // Labels a failing case in the test output.
    const char* what;
    DesktopAppearance::Signs signs;
    Appearance expected;
};

// Ranking: portal color-scheme 1 or 2 wins outright; 0, none or an unknown value such as 7 falls
// through to GTK's signs and theme names, then to the palette's window colour.
TEST(DesktopAppearanceTest, ThePortalsPreferenceThenGtksDarkSignsThenThePalette)
{
    // Window backgrounds of a light and a dark palette, the last sign consulted.
    const QColor light(0xEF, 0xEF, 0xEF);
    const QColor dark(0x2B, 0x2B, 0x2B);
    const DesktopAppearance::GtkSettings preferDark{true, std::nullopt};
    const DesktopAppearance::GtkSettings darkTheme{false, "Adwaita-dark"};
    // The X11 desktop's theme stands in for the file's theme name but not for its prefer-dark
    // flag. So Adwaita over a dark-named file gives light, while Adwaita with preferDark gives
    // dark.
    const Case cases[] = {
        {"the portal prefers dark", {.colorScheme = 1u, .window = light}, Appearance::dark},
        {"the portal prefers light", {.colorScheme = 2u, .gtk = preferDark, .window = dark}, Appearance::light},
        {"light over a dark interface theme", {.colorScheme = 2u, .interfaceTheme = "Adwaita-dark"}, Appearance::light},
        {"no preference, GTK prefers dark", {.colorScheme = 0u, .gtk = preferDark, .window = light}, Appearance::dark},
        {"no portal, a dark GTK theme", {.gtk = darkTheme, .window = light}, Appearance::dark},
        {"a dark interface theme", {.colorScheme = 0u, .interfaceTheme = "Yaru-dark"}, Appearance::dark},
        {"a light interface theme, a dark file", {.interfaceTheme = "Adwaita", .gtk = darkTheme}, Appearance::dark},
        {"an unknown preference", {.colorScheme = 7u, .window = dark}, Appearance::dark},
        {"nothing but a light palette", {.colorScheme = 0u, .interfaceTheme = "Adwaita", .window = light},
            Appearance::light},
        {"nothing but a dark palette", {.window = dark}, Appearance::dark},
        {"the X11 desktop's dark theme", {.desktopTheme = "Adwaita-dark", .window = light}, Appearance::dark},
        // GTK takes the desktop's theme in place of the file's.
        {"the X11 desktop's light theme over a dark file", {.gtk = darkTheme, .desktopTheme = "Adwaita"},
            Appearance::light},
        {"the X11 desktop's light theme, GTK prefers dark", {.gtk = preferDark, .desktopTheme = "Adwaita"},
            Appearance::dark},
        {"light over the X11 desktop's dark theme", {.colorScheme = 2u, .desktopTheme = "Adwaita-dark"},
            Appearance::light},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopAppearance::appearanceFor(c.signs), c.expected) << c.what;
}

TEST(DesktopAppearanceTest, ReadsWhatIsInsidePortalVariants)
{
    // Portal answers nest a variant in a variant, as Read above sends; colorSchemeFrom unwraps to
    // the uint.
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))));
    EXPECT_EQ(DesktopAppearance::colorSchemeFrom(wrapped), 1u);
    EXPECT_EQ(DesktopAppearance::colorSchemeFrom(QVariant(2u)), 2u);
    EXPECT_EQ(DesktopAppearance::colorSchemeFrom(QVariant(QStringLiteral("dark"))), std::nullopt);
    // A negative int, a string or an empty variant gives no scheme rather than a guess.
    EXPECT_EQ(DesktopAppearance::colorSchemeFrom(QVariant(-1)), std::nullopt);
    EXPECT_EQ(DesktopAppearance::colorSchemeFrom(QVariant()), std::nullopt);
    EXPECT_EQ(
        DesktopAppearance::textFrom(QVariant::fromValue(QDBusVariant(QStringLiteral("Adwaita-dark")))), "Adwaita-dark");
    // textFrom takes only strings, unwrapped from a variant when wrapped; a number gives nothing.
    EXPECT_EQ(DesktopAppearance::textFrom(QVariant(1u)), std::nullopt);
}

} // namespace
} // namespace quarn

#include "DesktopAppearanceTest.moc"
