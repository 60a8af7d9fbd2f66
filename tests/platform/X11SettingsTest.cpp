/*
 * Tests X11Settings, which reads the XSETTINGS texts that a settings daemon publishes on the
 * display. The static parse is checked on encoded bytes from FakeXSettings, including cut and
 * damaged input. The live tests start daemons around a watcher: a fake one, Xfce's real
 * xfsettingsd on a private bus, and none at all. Each change is awaited by processing Qt events
 * until the expected text shows or the `changed` signal fires.
 */
#include "platform/linux/x11/X11Settings.h"
#include "support/ChildProcess.h"
#include "support/FakeXSettings.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/TempDir.h"
#include "support/ThrowawayMachine.h"
#include "support/X11Fixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

namespace quarn {
namespace {

using Fake = test::FakeXSettings;
using Texts = X11Settings::Texts;

// What Xfce's daemon publishes, besides the theme: numbers, texts and a colour.
const std::vector<Fake::Setting> xfce = {
    {"Net/DoubleClickTime", std::int32_t(400)},
    {"Net/ThemeName", std::string("Adwaita-dark")},
    {"Gtk/ColorPalette", Fake::Color{0xFFFF, 0x8000, 0, 0xFFFF}},
    {"Net/IconThemeName", std::string("elementary")},
    {"Gtk/FontName", std::string("Sans 10")},
};

TEST(X11SettingsParseTest, ReadsTheTextsOfEitherByteOrderAndNothingOfACutOrUnknownValue)
{
    // Only the three strings are expected: the integer and the colour in `xfce` are read past but
    // not kept.
    const Texts expected
        = {{"Net/ThemeName", "Adwaita-dark"}, {"Net/IconThemeName", "elementary"}, {"Gtk/FontName", "Sans 10"}};
    // Both byte orders must give the same texts, so each one is encoded and parsed in turn.
    for (const bool mostSignificantFirst : {false, true}) {
        SCOPED_TRACE(mostSignificantFirst ? "MSB first" : "LSB first");
        const auto whole = Fake::encode(xfce, mostSignificantFirst);
        EXPECT_EQ(X11Settings::parse(whole), expected);
        // Cut anywhere, it says nothing, and is never read past its end.
        for (std::size_t length = 0; length < whole.size(); ++length)
            EXPECT_EQ(X11Settings::parse(std::span(whole).first(length)), std::nullopt) << length;
    }
    // An empty list parses to an empty map, not to nullopt, which keeps "no settings" apart from
    // "unreadable".
    EXPECT_EQ(X11Settings::parse(Fake::encode({})), Texts{});

    auto unknownOrder = Fake::encode(xfce);
    // The first byte holds the byte order, and 2 is neither of the two orders tried above.
    unknownOrder[0] = 2;
    EXPECT_EQ(X11Settings::parse(unknownOrder), std::nullopt);
    // A type of unknown size hides everything after it.
    auto unknownType = Fake::encode({{"Net/ThemeName", std::string("Adwaita-dark")}});
    // Byte 12 is the type of the first setting in the XSETTINGS layout; without a known size the
    // parser cannot find what follows.
    unknownType[12] = 3;
    EXPECT_EQ(X11Settings::parse(unknownType), std::nullopt);
    // More settings said than there are.
    auto tooMany = Fake::encode({{"Net/ThemeName", std::string("Adwaita-dark")}});
    // Offset 8 holds the setting count, raised here from 1 to 2 while only one setting follows.
    tooMany[8] = 2;
    EXPECT_EQ(X11Settings::parse(tooMany), std::nullopt);
}

class X11SettingsTest : public test::X11Test {
protected:
    // The handler is disconnected before returning because it writes to the local `changed`; left
    // connected, a later signal would write to a variable that no longer exists.
    bool nextChange(X11Settings& settings)
    {
        bool changed = false;
        const auto connection = QObject::connect(&settings, &X11Settings::changed, [&] { changed = true; });
        const bool arrived = test::processEventsUntil([&] { return changed; });
        QObject::disconnect(connection);
        return arrived;
    }
};

TEST_F(X11SettingsTest, FollowsTheDaemonThatPublishesThem)
{
    Fake daemon(display->name());
    ASSERT_TRUE(daemon.isConnected());
    X11Settings settings;
    ASSERT_TRUE(settings.isWatching());
    // The fake is connected but not started, so there is nothing to read yet.
    EXPECT_EQ(settings.text("Net/ThemeName"), std::nullopt);

    // A daemon that starts after the program, then changes the theme, as
    // xfconf-query does.
    daemon.start();
    daemon.publish(xfce);
    ASSERT_TRUE(test::processEventsUntil([&] { return settings.text("Net/ThemeName") == "Adwaita-dark"; }));
    EXPECT_EQ(settings.text("Net/IconThemeName"), "elementary");
    // A publish replaces the whole set, so the icon theme from the earlier publish is gone
    // afterwards.
    daemon.publish({{"Net/ThemeName", std::string("Adwaita")}});
    ASSERT_TRUE(nextChange(settings));
    EXPECT_EQ(settings.text("Net/ThemeName"), "Adwaita");
    EXPECT_EQ(settings.text("Net/IconThemeName"), std::nullopt);

    // Its end takes its settings away; a new daemon's are read at once.
    daemon.stop();
    ASSERT_TRUE(nextChange(settings));
    EXPECT_EQ(settings.text("Net/ThemeName"), std::nullopt);
    Fake next(display->name());
    next.start();
    next.publish({{"Net/ThemeName", std::string("Greybird-dark")}});
    ASSERT_TRUE(test::processEventsUntil([&] { return settings.text("Net/ThemeName") == "Greybird-dark"; }));

    // A daemon already running is read at the start.
    X11Settings later;
    // This is checked with no event processing, so the settings are read while the object is being
    // built.
    EXPECT_EQ(later.text("Net/ThemeName"), "Greybird-dark");
}

// Xfce's own daemon, with its settings store started on demand by a bus of
// the test's own, as in a session, and changed as the user's tools do.
TEST_F(X11SettingsTest, FollowsXfcesSettingsDaemon)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("xfsettingsd"));
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xfconf-query"));
    const std::filesystem::path store = "/usr/share/dbus-1/services/org.xfce.Xfconf.service";
    if (daemon.isEmpty() || query.isEmpty() || !std::filesystem::exists(store))
        GTEST_SKIP() << "Xfce's settings daemon is not installed";
    const test::TempDir services;
    // The copied service file lets the private bus start the settings store on demand.
    std::filesystem::copy_file(store, services.path() / store.filename());
    machine.setEnv("NO_AT_BRIDGE", "1");
    test::PrivateBus bus(services.path());
    if (!bus.problem().empty())
        GTEST_SKIP() << "No message bus for the test: " << bus.problem();
    // xfconf-query and xfsettingsd both reach the store through this address.
    machine.setEnv("DBUS_SESSION_BUS_ADDRESS", bus.address().toStdString());
    const auto set = [&](const char* theme) {
        QProcess tool;
        tool.start(query, {"-c", "xsettings", "-p", "/Net/ThemeName", "-n", "-t", "string", "-s", theme});
        return tool.waitForFinished(test::hangBoundMs) && tool.exitCode() == 0;
    };
    // The theme is set before the daemon starts, so the daemon's first publish already carries it.
    ASSERT_TRUE(set("Adwaita"));

    X11Settings settings;
    // With `--no-daemon` the daemon stays a child process for the length of the test.
    const test::ChildProcess xfsettingsd(daemon.toStdString(), {"--no-daemon"});
    ASSERT_TRUE(test::processEventsUntil([&] { return settings.text("Net/ThemeName") == "Adwaita"; }));
    ASSERT_TRUE(set("Adwaita-dark"));
    EXPECT_TRUE(test::processEventsUntil([&] { return settings.text("Net/ThemeName") == "Adwaita-dark"; }));
}

TEST(X11SettingsWithoutDisplayTest, HasNone)
{
    test::coreApplication();
    test::ThrowawayMachine machine;
    // No DISPLAY at all, and a display name with no server behind it; both must leave the object
    // not watching.
    for (const auto& display : {std::optional<std::string>(), std::optional<std::string>(":97")}) {
        machine.setEnv("DISPLAY", display);
        X11Settings settings;
        EXPECT_FALSE(settings.isWatching());
        EXPECT_EQ(settings.text("Net/ThemeName"), std::nullopt);
    }
}

} // namespace
} // namespace quarn
