#include "ui/menubar/MenuBarExtra.h"

#include "support/ChildProcess.h"
#include "support/FakeTrayColors.h"
#include "support/FakeWindowManager.h"
#include "support/ModelHarness.h"
#include "support/QtApp.h"
#include "support/ScreenProbe.h"
#include "support/ThrowawayMachine.h"
#include "support/UiTheme.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <csignal>
#include <fstream>

#include <sys/prctl.h>

namespace quarn {
namespace {

class MenuBarExtraTest : public test::WidgetTest {
protected:
    MenuBarExtraTest()
    {
        model = h.makeModel();
        extra = std::make_unique<MenuBarExtra>(*model, h.defaults, ui.theme);
    }

    test::ModelHarness h;
    test::UiTheme ui;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MenuBarExtra> extra;
};

TEST_F(MenuBarExtraTest, ShownUnlessTheUserTurnedItOff)
{
    EXPECT_TRUE(extra->shown());
    h.defaults.set(MenuBarExtra::shownKey, false);
    EXPECT_FALSE(extra->shown());
    h.defaults.set(MenuBarExtra::shownKey, true);
    EXPECT_TRUE(extra->shown());
    h.defaults.set(MenuBarExtra::shownKey, "no"); // not a flag: the default
    EXPECT_TRUE(extra->shown());
}

TEST_F(MenuBarExtraTest, TheImageFollowsTheChosenGlyphAndTheProblems)
{
    EXPECT_EQ(extra->statusImage().icon(), MenuBarIcon(MenuBarIcon::quarn));
    EXPECT_FALSE(extra->trayIcon().icon().isNull());
    h.defaults.set(std::string(MenuBarIcon::key), "compass");
    EXPECT_EQ(extra->statusImage().symbol(), std::optional<std::string_view>("safari"));
    h.defaults.set(std::string(MenuBarIcon::key), "Compass");
    EXPECT_EQ(extra->statusImage().icon(), MenuBarIcon(MenuBarIcon::quarn));

    const qint64 plain = extra->trayIcon().icon().cacheKey();
    model->addProblem(Problem::notDefault(), false);
    EXPECT_TRUE(extra->statusImage().hasDot());
    EXPECT_NE(extra->trayIcon().icon().cacheKey(), plain);
    model->clearProblems(ProblemSelector::notDefault());
    EXPECT_FALSE(extra->statusImage().hasDot());
    EXPECT_TRUE(extra->statusImage().isTemplate());

    // A new appearance draws the image again.
    const qint64 light = extra->trayIcon().icon().cacheKey();
    extra->setAppearance(Appearance::dark);
    EXPECT_NE(extra->trayIcon().icon().cacheKey(), light);
}

TEST_F(MenuBarExtraTest, TheIconTakesTheLookOfTheTrayItSitsOnAndFollowsIt)
{
    using Look = StatusImage::Look;
    test::FakeTrayColors tray;
    // A dark panel under a light desktop scheme: white stands out.
    tray.set({std::nullopt, QColor(0x20, 0x20, 0x20)});
    extra->setTrayColors(&tray);
    EXPECT_EQ(extra->look(), (Look{Qt::white, Appearance::dark}));
    EXPECT_EQ(tray.asked.back(), extra->trayIcon().geometry());

    const struct {
        TrayColors::Colors colors;
        Look look;
    } steps[] = {
        {{QColor(0xDD, 0xDD, 0x00), QColor(0xE8, 0xE8, 0xE8)}, {QColor(0xDD, 0xDD, 0x00), Appearance::dark}},
        {{std::nullopt, QColor(0xE8, 0xE8, 0xE8)}, {Qt::black, Appearance::light}},
        {{}, {Qt::black, Appearance::light}}, // nothing told: the appearance's
    };
    for (const auto& step : steps) {
        const qint64 before = extra->trayIcon().icon().cacheKey();
        const bool redrawn = extra->look() != step.look;
        tray.set(step.colors);
        EXPECT_EQ(extra->look(), step.look);
        EXPECT_EQ(extra->trayIcon().icon().cacheKey() != before, redrawn);
    }
    extra->setAppearance(Appearance::dark);
    EXPECT_EQ(extra->look(), (Look{Qt::white, Appearance::dark}));

    // Without a tray to follow, the appearance alone.
    tray.set({std::nullopt, QColor(0xE8, 0xE8, 0xE8)});
    EXPECT_EQ(extra->look().tint, QColor(Qt::black));
    extra->setTrayColors(nullptr);
    EXPECT_EQ(extra->look(), (Look{Qt::white, Appearance::dark}));
    tray.set({std::nullopt, QColor(0x20, 0x20, 0x20)});
    extra->setAppearance(Appearance::light);
    EXPECT_EQ(extra->look(), (Look{Qt::black, Appearance::light}));
}

// The built program's icon in the tray of a real panel on a virtual
// display, under the desktop's light scheme (no portal, a light palette):
// its glyph must stand out from the panel whatever the scheme says, and
// follow the panel when another takes its place.
class MenuBarExtraOnAPanelTest : public test::WidgetTest {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("tint2")).isEmpty())
            GTEST_SKIP() << "tint2 is not installed";
        display = std::make_unique<test::VirtualDisplay>();
        if (!display->problem().empty())
            GTEST_SKIP() << "No X server for the test: " << display->problem();
        // The panel waits for a window manager before it shows.
        windowManager = std::make_unique<test::FakeWindowManager>(display->name());
        ASSERT_TRUE(windowManager->isConnected());
        windowManager->announce();
        probe = std::make_unique<test::ScreenProbe>(display->name());
        ASSERT_TRUE(probe->isConnected());

        machine.setEnv("DISPLAY", display->name());
        machine.setEnv("WAYLAND_DISPLAY", std::nullopt);
        machine.setEnv("QT_QPA_PLATFORM", "xcb");
        // No session bus, so no StatusNotifier host: the icon docks in the panel's X tray.
        machine.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (machine.scratch() / "no-bus").string());
        // The built copy runs from the build folder, where the offer to move
        // it into Applications was answered with Not Now: no window covers
        // the panel.
        machine.writeSettings("app.quarn.Quarn",
            {{"moveNotNowAt", std::filesystem::canonical(QUARN_TEST_BUILD_DIR "/Quarn.app").string()}});
    }

    void TearDown() override
    {
        if (panel)
            test::stopProcess(*panel);
    }

    // A panel along the bottom of the screen in `background`, holding only
    // the tray, in place of the one before.
    void startPanel(const QColor& background)
    {
        if (panel) {
            test::stopProcess(*panel);
            ASSERT_TRUE(test::processEventsUntil([&] { return !probe->hasTray(); }));
        }
        const auto config = machine.scratch() / "tint2rc";
        std::ofstream(config) << "rounded = 0\nborder_width = 0\nbackground_color = " << background.name().toStdString()
                              << " 100\nborder_color = #000000 0\n"
                                 "panel_items = S\npanel_position = bottom center horizontal\npanel_size = 100% 30\n"
                                 "panel_margin = 0 0\npanel_padding = 4 2 4\npanel_background_id = 1\n"
                                 "systray_padding = 4 4 4\nsystray_background_id = 0\nsystray_icon_size = 22\n"
                                 "systray_icon_asb = 100 0 0\n";
        panel = std::make_unique<QProcess>();
        panel->setProgram(QStringLiteral("tint2"));
        panel->setArguments({QStringLiteral("-c"), QString::fromStdString(config.string())});
        panel->setStandardOutputFile(QProcess::nullDevice());
        panel->setStandardErrorFile(QProcess::nullDevice());
        panel->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        panel->start();
        ASSERT_TRUE(panel->waitForStarted(5000));
        ASSERT_TRUE(test::processEventsUntil([&] { return probe->hasTray(); }, std::chrono::seconds(10)));
    }

    test::ThrowawayMachine machine;
    std::unique_ptr<test::VirtualDisplay> display;
    std::unique_ptr<test::FakeWindowManager> windowManager;
    std::unique_ptr<test::ScreenProbe> probe;
    std::unique_ptr<QProcess> panel;
};

double luminance(const QColor& color)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The pixels of the glyph that stand out from the panel: grey ones (the
// orange problem dot does not count) at a contrast of 3 or more.
int standingOut(const QImage& area, const QColor& panel)
{
    int count = 0;
    const double panelLuminance = luminance(panel);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QColor pixel = area.pixelColor(x, y);
            const double l = luminance(pixel);
            const double contrast = (std::max(l, panelLuminance) + 0.05) / (std::min(l, panelLuminance) + 0.05);
            if (pixel.hsvSaturation() < 60 && contrast >= 3)
                ++count;
        }
    }
    return count;
}

TEST_F(MenuBarExtraOnAPanelTest, TheGlyphStandsOutFromADarkPanelAndThenFromTheLightOneThatReplacesIt)
{
    startPanel(QColor(0x20, 0x20, 0x20));
    test::ChildProcess program(QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn", {});
    const struct {
        QColor background;
        const char* name;
    } panels[] = {{QColor(0x20, 0x20, 0x20), "Dark"}, {QColor(0xE8, 0xE8, 0xE8), "Light"}};
    for (const auto& shown : panels) {
        if (shown.background != panels[0].background)
            startPanel(shown.background);
        QImage screen;
        std::optional<QRect> icon;
        int count = 0;
        const bool standsOut = test::processEventsUntil(
            [&] {
                icon = probe->embeddedWindowOf(program.pid());
                if (!icon)
                    return false;
                screen = probe->grab();
                // The panel drawn, right of the tray, and the glyph standing out from it.
                const QColor beside = screen.pixelColor(icon->right() + 60, icon->center().y());
                if (std::abs(beside.red() - shown.background.red()) > 8
                    || std::abs(beside.blue() - shown.background.blue()) > 8)
                    return false;
                count = standingOut(screen.copy(*icon), shown.background);
                return count >= 20;
            },
            std::chrono::seconds(15));
        // For people to look at: the whole screen, the icon in the panel at the bottom.
        screen.save(test::screenshotFolder() + QStringLiteral("/TrayIconOn%1Panel.png").arg(shown.name));
        ASSERT_TRUE(icon) << "the icon never docked in the " << shown.name << " panel";
        EXPECT_TRUE(standsOut) << count << " pixels of the glyph stand out from the " << shown.name << " panel";
    }
}

} // namespace
} // namespace quarn
