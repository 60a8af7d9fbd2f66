#include "ui/menubar/MenuBarExtra.h"
#include "platform/DesktopSession.h"
#include "platform/linux/x11/X11.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/DesktopSession.h"
#include "support/DiskFiles.h"
#include "support/FakeTray.h"
#include "support/FakeTrayColors.h"
#include "support/FakeTrayHost.h"
#include "support/FakeWindowManager.h"
#include "support/HangBound.h"
#include "support/ModelHarness.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/ScreenProbe.h"
#include "support/StandInTrayWatcher.h"
#include "support/ThrowawayMachine.h"
#include "support/UiTheme.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"
#include "support/XConnection.h"
#include "ui/MenuWindowFixture.h"
#include "ui/QuarnApp.h"
#include "ui/menubar/MenuBarContent.h"
#include "ui/menubar/MenuBarView.h"
#include "ui/menubar/QtTrayIcon.h"
#include "ui/menubar/RecentRow.h"
#include "ui/rules/RulesPage.h"
#include "ui/settings/SettingsView.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNSwitch.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
    EXPECT_FALSE(extra->trayIcon()->icon().isNull());
    h.defaults.set(std::string(MenuBarIcon::key), "compass");
    EXPECT_EQ(extra->statusImage().symbol(), std::optional<std::string_view>("safari"));
    h.defaults.set(std::string(MenuBarIcon::key), "Compass");
    EXPECT_EQ(extra->statusImage().icon(), MenuBarIcon(MenuBarIcon::quarn));

    const qint64 plain = extra->trayIcon()->icon().cacheKey();
    model->addProblem(Problem::notDefault(), false);
    EXPECT_TRUE(extra->statusImage().hasDot());
    EXPECT_NE(extra->trayIcon()->icon().cacheKey(), plain);
    model->clearProblems(ProblemSelector::notDefault());
    EXPECT_FALSE(extra->statusImage().hasDot());
    EXPECT_TRUE(extra->statusImage().isTemplate());

    // A new appearance draws the image again.
    const qint64 light = extra->trayIcon()->icon().cacheKey();
    extra->setAppearance(Appearance::dark);
    EXPECT_NE(extra->trayIcon()->icon().cacheKey(), light);
}

TEST_F(MenuBarExtraTest, TheImageIsDrawnAgainOnlyWhenWhatItShowsChanges)
{
    const auto drawn = [this] { return extra->trayIcon()->icon().cacheKey(); };
    const qint64 plain = drawn();
    model->clearProblems(ProblemSelector::notDefault()); // nothing to clear
    h.defaults.set(std::string(MenuBarIcon::key), "quarn"); // the glyph it shows already
    EXPECT_EQ(drawn(), plain);

    model->addProblem(Problem::notDefault(), false);
    const qint64 dotted = drawn();
    EXPECT_NE(dotted, plain);
    model->addProblem(Problem::profileFailed("com.example.browser"), false);
    model->clearProblems(ProblemSelector::notDefault()); // one problem is left
    EXPECT_EQ(drawn(), dotted);

    model->clearProblems(ProblemSelector::profileFailures());
    EXPECT_NE(drawn(), dotted);
    EXPECT_FALSE(extra->statusImage().hasDot());
}

// A StatusNotifier host that came, not yet announced, as the icon for an
// X11 tray is made gets the only icon: Qt, making its first icon, would
// find the host and make that icon an item of its own beside the
// program's.
TEST_F(MenuBarExtraTest, AHostThatCameWhileTheTrayIconWasMadeGetsTheOnlyIcon)
{
    using Kind = TrayHost::Kind;
    test::FakeTrayHost host;
    MenuBarExtra following(*model, h.defaults, ui.theme, nullptr, nullptr, &host);
    host.hostComesMeanwhile = true;
    host.set(Kind::x11);
    ASSERT_TRUE(host.made);
    EXPECT_EQ(following.trayIcon(), host.made.data());
    EXPECT_FALSE(host.made->menu.empty());
    EXPECT_EQ(host.kind(), Kind::statusNotifier);

    // Told of the host afterwards: the same icon stays.
    const QPointer<test::FakeTrayIcon> made = host.made;
    host.set(Kind::statusNotifier);
    EXPECT_EQ(following.trayIcon(), made.data());
}

// Qt decides where an icon goes when it is made: one made before the
// panel's host came would never show there.
TEST_F(MenuBarExtraTest, TheIconIsMadeForTheTrayHostThereIs)
{
    using Kind = TrayHost::Kind;
    test::FakeTrayHost host;
    MenuBarExtra following(*model, h.defaults, ui.theme, nullptr, nullptr, &host);
    const auto image = [](const TrayIcon* icon) { return icon->icon().pixmap(32).toImage(); };
    EXPECT_EQ(following.trayIcon(), nullptr);

    host.set(Kind::statusNotifier);
    QPointer<const TrayIcon> made = following.trayIcon();
    ASSERT_TRUE(made);
    EXPECT_EQ(image(made), image(extra->trayIcon()));
    EXPECT_FALSE(made->toolTip().isEmpty());
    host.set(Kind::statusNotifier); // told again: the same host
    EXPECT_EQ(following.trayIcon(), made);

    // Another kind of host: made again for it.
    host.set(Kind::x11);
    EXPECT_FALSE(made);
    ASSERT_NE(following.trayIcon(), nullptr);

    // None: let go of, and made again, showing what changed meanwhile.
    host.set(Kind::none);
    EXPECT_EQ(following.trayIcon(), nullptr);
    model->addProblem(Problem::notDefault(), false);
    host.set(Kind::statusNotifier);
    ASSERT_NE(following.trayIcon(), nullptr);
    EXPECT_EQ(image(following.trayIcon()), image(extra->trayIcon()));
    EXPECT_TRUE(following.statusImage().hasDot());
}

TEST_F(MenuBarExtraTest, TheIconTakesTheLookOfTheTrayItSitsOnAndFollowsIt)
{
    using Look = StatusImage::Look;
    test::FakeTrayColors tray;
    // A dark panel under a light desktop scheme: white stands out.
    tray.set({std::nullopt, QColor(0x20, 0x20, 0x20)});
    extra->setTrayColors(&tray);
    EXPECT_EQ(extra->look(), (Look{Qt::white, Appearance::dark}));
    EXPECT_EQ(tray.asked.back(), extra->trayIcon()->geometry());

    const struct {
        TrayColors::Colors colors;
        Look look;
    } steps[] = {
        {{QColor(0xDD, 0xDD, 0x00), QColor(0xE8, 0xE8, 0xE8)}, {QColor(0xDD, 0xDD, 0x00), Appearance::dark}},
        {{std::nullopt, QColor(0xE8, 0xE8, 0xE8)}, {Qt::black, Appearance::light}},
        {{}, {Qt::black, Appearance::light}}, // nothing told: the appearance's
    };
    for (const auto& step : steps) {
        const qint64 before = extra->trayIcon()->icon().cacheKey();
        const bool redrawn = extra->look() != step.look;
        tray.set(step.colors);
        EXPECT_EQ(extra->look(), step.look);
        EXPECT_EQ(extra->trayIcon()->icon().cacheKey() != before, redrawn);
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

// Clicks on the icon, as the tray reports them (the offscreen platform
// shows no tray).
class MenuBarExtraClickTest : public test::WidgetTest {
protected:
    MenuBarExtraClickTest()
        : window(machine.makeWindow())
        , extra(*machine.model, machine.harness.defaults, machine.ui.theme, &machine.harness.keyboard, window.get())
    {
    }

    bool untilResumed() const { return machine.harness.defaults.flag("pausedUntilResumed"); }

    test::MenuMachine machine;
    std::unique_ptr<MenuWindow> window;
    MenuBarExtra extra;
};

TEST_F(MenuBarExtraClickTest, EachClickOpensTheWindowOrTakesItAway)
{
    using Click = TrayIcon::Click;
    const struct {
        Click click;
        bool shows;
    } clicks[] = {
        {Click::primary, true},
        {Click::primary, false},
        {Click::context, true},
        {Click::secondary, true}, // not a click that opens or closes
        {Click::primary, false},
        {Click::context, true},
        {Click::context, false},
    };
    for (const auto& click : clicks) {
        extra.activated(click.click);
        EXPECT_EQ(window->isVisible(), click.shows) << int(click.click);
    }
    EXPECT_FALSE(untilResumed());

    // Each opening tests the default browser again.
    machine.harness.setDefaultBrowser(false);
    extra.activated(Click::primary);
    EXPECT_EQ(window->view()->statusLabel()->text(), "Not getting links");
}

TEST(QtTrayIconTest, QtsClicksAreTheTraysClicks)
{
    using Click = TrayIcon::Click;
    EXPECT_EQ(QtTrayIcon::clickOf(QSystemTrayIcon::Trigger), Click::primary);
    // The second press of a quick double click is a click of its own.
    EXPECT_EQ(QtTrayIcon::clickOf(QSystemTrayIcon::DoubleClick), Click::primary);
    EXPECT_EQ(QtTrayIcon::clickOf(QSystemTrayIcon::Context), Click::context);
    EXPECT_EQ(QtTrayIcon::clickOf(QSystemTrayIcon::MiddleClick), Click::secondary);
    EXPECT_EQ(QtTrayIcon::clickOf(QSystemTrayIcon::Unknown), std::nullopt);
}

TEST_F(MenuBarExtraClickTest, AnAltClickPausesOrResumesAndLeavesTheWindowAway)
{
    machine.harness.keyboard.hold(Modifier::option);
    extra.activated(TrayIcon::Click::primary);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(untilResumed());
    extra.activated(TrayIcon::Click::primary);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(machine.model->isPaused(machine.harness.clock.now()));

    // Alt let go: the next click shows the window as it is.
    machine.model->pause(std::nullopt);
    machine.harness.keyboard.releaseAll();
    extra.activated(TrayIcon::Click::primary);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view()->pauseItem()->text(), "Resume");
    EXPECT_FALSE(window->view()->onSwitch()->isChecked());

    // Alt held while the window shows: the click only takes it away.
    machine.harness.keyboard.hold(Modifier::option);
    extra.activated(TrayIcon::Click::primary);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(untilResumed());

    machine.harness.defaults.set("optionClickPauses", false);
    extra.activated(TrayIcon::Click::primary);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(untilResumed());
}

// On a StatusNotifier host, which says where each click was and draws the
// icon's menu itself.
class MenuBarExtraOnAStatusNotifierHostTest : public test::WidgetTest {
protected:
    MenuBarExtraOnAStatusNotifierHostTest()
        : window(machine.makeWindow())
    {
        host.set(TrayHost::Kind::statusNotifier);
        extra = std::make_unique<MenuBarExtra>(
            *machine.model, machine.harness.defaults, machine.ui.theme, &machine.harness.keyboard, window.get(), &host);
        extra->setQuit([this] { ++quits; });
    }

    test::FakeTrayIcon& icon() { return *host.made; }
    QStringList menuTitles()
    {
        QStringList titles;
        for (const TrayIcon::MenuItem& item : icon().menu)
            titles << item.title;
        return titles;
    }

    test::MenuMachine machine;
    test::FakeTrayHost host;
    std::unique_ptr<MenuWindow> window;
    std::unique_ptr<MenuBarExtra> extra;
    int quits = 0;
};

TEST_F(MenuBarExtraOnAStatusNotifierHostTest, EveryPlainClickOpensTheWindowAtTheClickOrTakesItAway)
{
    using Click = TrayIcon::Click;
    ASSERT_TRUE(host.made);
    // Where the pointer was last seen is far from the icon.
    machine.pointer = {200, 600};
    const struct {
        const char* what;
        QPoint at;
        QPoint topLeft; // of a window 320 wide
        bool below;
    } clicks[] = {
        {"on the top panel at the right: under it, kept on the screen", {1400, 14}, {1120, 28}, true},
        {"on the top panel in the middle: centred under it", {700, 14}, {540, 28}, true},
        {"on a panel along the bottom: above it", {900, 890}, {740, 0}, false},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        for (int time = 0; time < 3; ++time) {
            icon().click(Click::primary, c.at);
            ASSERT_TRUE(window->isVisible());
            EXPECT_EQ(window->pos().x(), c.topLeft.x());
            if (c.below)
                EXPECT_EQ(window->pos().y(), c.topLeft.y());
            else
                EXPECT_EQ(window->geometry().bottom() + 1, c.at.y() - MenuWindowFrame::gap);
            icon().click(Click::primary, c.at);
            EXPECT_FALSE(window->isVisible());
        }
    }
    // A click the host places nowhere is not taken for the last one: the
    // window opens at the pointer, or in the middle where its place is not
    // known (a panel of Wayland's under Xwayland).
    icon().click(Click::primary);
    EXPECT_EQ(window->placement(), MenuWindowFrame::Anchor::pointer);
    EXPECT_EQ(window->pos().x(), 200 - 160);
    icon().click(Click::primary);
    icon().click(Click::primary, QPoint(1400, 14));
    icon().click(Click::primary, QPoint(1400, 14));
    machine.pointerKnown = false;
    icon().click(Click::primary);
    EXPECT_EQ(window->placement(), MenuWindowFrame::Anchor::centre);
}

TEST_F(MenuBarExtraOnAStatusNotifierHostTest, WithNoPlaceToldNorThePointerKnownTheWindowOpensCentredAndTheLogSaysSo)
{
    machine.pointerKnown = false;
    icon().click(TrayIcon::Click::primary);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->placement(), MenuWindowFrame::Anchor::centre);
    EXPECT_EQ(window->pos(), QPoint((1440 - 320) / 2, 28 + (872 - window->height()) / 2));
    icon().click(TrayIcon::Click::primary);
    icon().click(TrayIcon::Click::primary);
    const auto lines = machine.harness.log.lines();
    const auto said
        = std::count_if(lines.begin(), lines.end(), [](const auto& line) { return line.category == "tray"; });
    EXPECT_EQ(said, 1); // once a run
}

// A native Wayland client's windows go where the desktop puts them.
class MenuBarExtraOnWaylandTest : public test::WidgetTest { };

TEST_F(MenuBarExtraOnWaylandTest, WhereTheDesktopPlacesWindowsTheLogSaysSo)
{
    const DesktopSession gnome(DesktopSession::Traits{
        DesktopSession::Kind::wayland, DesktopSession::Desktop::gnome, DesktopSession::Windows::wayland});
    test::MenuMachine machine(Appearance::light, &gnome);
    machine.pointerKnown = false;
    const auto window = machine.makeWindow();
    test::FakeTrayHost host;
    host.set(TrayHost::Kind::statusNotifier);
    MenuBarExtra extra(
        *machine.model, machine.harness.defaults, machine.ui.theme, &machine.harness.keyboard, window.get(), &host);
    ASSERT_TRUE(host.made);
    host.made->click(TrayIcon::Click::primary);
    ASSERT_TRUE(window->isVisible());
    std::vector<std::string> said;
    for (const auto& line : machine.harness.log.lines()) {
        if (line.category == "tray")
            said.push_back(line.message);
    }
    EXPECT_EQ(said,
        std::vector<std::string>{"This desktop places new windows itself: the tray window opens where it puts it"});
}

TEST_F(MenuBarExtraOnAStatusNotifierHostTest, TheIconsMenuHasTheWindowsCommands)
{
    EXPECT_EQ(menuTitles(), (QStringList{"Open Quarn", "Pause for 1 hour", "Settings…", "", "Quit Quarn"}));

    // Open: the window, where the icon was last clicked.
    icon().click(TrayIcon::Click::primary, QPoint(1400, 14));
    icon().click(TrayIcon::Click::primary, QPoint(1400, 14));
    ASSERT_FALSE(window->isVisible());
    icon().choose(QString::fromLatin1(TrayMenu::open));
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(1120, 28));
    icon().choose(QString::fromLatin1(TrayMenu::open)); // it shows already
    EXPECT_TRUE(window->isVisible());
    window->orderOut();

    // Pause for an hour, and the item says Resume while paused.
    const Date now = machine.harness.clock.now();
    icon().choose(QString::fromLatin1(TrayMenu::pause));
    EXPECT_TRUE(machine.model->isPaused(now + std::chrono::minutes(59)));
    EXPECT_FALSE(machine.model->isPaused(now + std::chrono::minutes(61)));
    EXPECT_EQ(icon().titleOf(QString::fromLatin1(TrayMenu::pause)), "Resume");
    icon().choose(QString::fromLatin1(TrayMenu::pause));
    EXPECT_FALSE(machine.model->isPaused(now));
    EXPECT_EQ(icon().titleOf(QString::fromLatin1(TrayMenu::pause)), "Pause for 1 hour");

    // An hour's pause that ran out shows as over when the host shows the menu.
    icon().choose(QString::fromLatin1(TrayMenu::pause));
    machine.harness.clock.advance(std::chrono::minutes(61));
    icon().aboutToShowMenu();
    EXPECT_EQ(icon().titleOf(QString::fromLatin1(TrayMenu::pause)), "Pause for 1 hour");

    icon().choose(QString::fromLatin1(TrayMenu::settings));
    EXPECT_EQ(machine.harness.windows.settings.shown, std::vector<std::optional<SettingsPage>>{std::nullopt});
    EXPECT_EQ(quits, 0);
    icon().choose(QString::fromLatin1(TrayMenu::quit));
    EXPECT_EQ(quits, 1);
}

// Takes the handler the delegate installs.
class HeldLinks : public IncomingLinks {
public:
    void install(Handler) override { }
};

TEST(MenuBarExtraCompositionTest, TheProgramsTrayWindowMakesARuleAndShowsItOnTheRulesPage)
{
    test::widgetApplication();
    test::ModelHarness h;
    h.setDefaultBrowser(true);
    h.makeBrowser("Firefox", "org.mozilla.firefox");
    h.writeRules(R"({"version": 1, "rules": []})");
    h.defaults.set("onboarded", true); // no onboarding in front of the tray window
    HeldLinks links;
    QuarnApp quarn(h.platform, links, Appearance::light, false, Windows::shared(), h.notifier);
    quarn.launch();
    ASSERT_TRUE(test::processEventsUntil([&] { return quarn.isLaunched(); }));
    AppModel& model = quarn.delegate().model();
    model.handle(*Url::parse("https://news.example/a"), Source::app("com.example.chat"));
    model.handle(*Url::parse("https://docs.example/b"), Source::unknown());

    // The composition hands the tray its window and the platform's keyboard.
    ASSERT_NE(quarn.menuBarExtra(), nullptr);
    quarn.menuBarExtra()->activated(TrayIcon::Click::primary);
    ASSERT_NE(quarn.menuWindow(), nullptr);
    ASSERT_TRUE(quarn.menuWindow()->isVisible());
    MenuBarView& view = *quarn.menuWindow()->view();
    ASSERT_EQ(view.recentRows().size(), 2u);
    RecentRow* row = view.recentRows()[1];
    test::click(row->line());
    test::click(row->makeRuleButton());

    ASSERT_EQ(model.rules().rules.size(), 1u);
    const Rule& made = model.rules().rules[0];
    EXPECT_EQ(made.from, "com.example.chat");
    EXPECT_EQ(made.match, Match::domains({"news.example"}));
    SettingsWindow& settings = quarn.settingsWindow();
    ASSERT_NE(settings.window(), nullptr);
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(settings.view()->shownPage(), SettingsPage::rules);
    auto* page = qobject_cast<RulesPage*>(settings.view()->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state().selection, ChartSelection::rule(made.id));

    quarn.menuBarExtra()->activated(TrayIcon::Click::primary);
    h.keyboard.hold(Modifier::option);
    quarn.menuBarExtra()->activated(TrayIcon::Click::primary);
    EXPECT_TRUE(model.isPaused(h.clock.now()));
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
        display = std::make_unique<test::VirtualDisplay>(screenSize());
        if (!display->problem().empty())
            GTEST_SKIP() << "No X server for the test: " << display->problem();
        // The panel waits for a window manager before it shows.
        if (realWindowManager()) {
            openbox = std::make_unique<test::Openbox>(display->name());
            ASSERT_EQ(openbox->problem(), "");
        } else {
            windowManager = std::make_unique<test::FakeWindowManager>(display->name());
            ASSERT_TRUE(windowManager->isConnected());
            windowManager->announce();
        }
        probe = std::make_unique<test::ScreenProbe>(display->name());
        ASSERT_TRUE(probe->isConnected());

        // No session bus, so no StatusNotifier host: the icon docks in the panel's X tray.
        test::withoutDesktopSession(machine, display->name());
        // The onboarding was finished: no window covers the panel.
        test::writeBuiltCopySettings(machine, true);
    }

    void TearDown() override
    {
        if (panel)
            test::stopProcess(*panel);
    }

    // The screen, as Xvfb takes it.
    virtual std::string screenSize() const { return "320x240x24"; }
    // A window manager that moves the keyboard between windows, or one
    // that only says it runs.
    virtual bool realWindowManager() const { return false; }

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
        ASSERT_TRUE(panel->waitForStarted(test::hangBoundMs));
        ASSERT_TRUE(test::processEventsUntil([&] { return probe->hasTray(); }));
    }

    test::ThrowawayMachine machine;
    std::unique_ptr<test::VirtualDisplay> display;
    std::unique_ptr<test::FakeWindowManager> windowManager;
    std::unique_ptr<test::Openbox> openbox;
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
    test::ChildProcess program(test::builtLauncher, test::atLogin);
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
        const bool standsOut = test::processEventsUntil([&] {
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
        });
        // For people to look at: the whole screen, the icon in the panel at the bottom.
        screen.save(test::screenshotFolder() + QStringLiteral("/TrayIconOn%1Panel.png").arg(shown.name));
        ASSERT_TRUE(icon) << "the icon never docked in the " << shown.name << " panel";
        EXPECT_TRUE(standsOut) << count << " pixels of the glyph stand out from the " << shown.name << " panel";
    }
}

// A panel that starts after the program, as at a login where the program's
// autostart comes first, takes its icon into its tray; so does one that
// replaces it.
TEST_F(MenuBarExtraOnAPanelTest, TheIconDocksInAPanelThatStartsAfterTheProgram)
{
    test::ChildProcess program(test::builtLauncher, test::atLogin);
    ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(test::programSocket(machine)); }))
        << "the program did not start";
    // The program is up, and has found no tray, before the panel comes.
    test::processEventsUntil([] { return false; }, std::chrono::seconds(1));
    ASSERT_FALSE(probe->hasTray());
    for (const QColor& background : {QColor(0x20, 0x20, 0x20), QColor(0xE8, 0xE8, 0xE8)}) {
        startPanel(background);
        EXPECT_TRUE(test::processEventsUntil([&] { return probe->embeddedWindowOf(program.pid()).has_value(); }))
            << "the icon never docked in the panel that came after it, " << background.name().toStdString();
    }
}

// The built program's icon in the tray and its window go by the name of its
// desktop entry, as the desktop finds the entry of a window; the tray lists
// the icon as Quarn.
TEST_F(MenuBarExtraOnAPanelTest, TheIconAndTheWindowsGoByTheProgramsDesktopEntry)
{
    // The first start, whose onboarding window comes up.
    test::writeBuiltCopySettings(machine, false);
    startPanel(QColor(0xE8, 0xE8, 0xE8));
    test::ChildProcess program(test::builtLauncher, test::atLogin);
    std::optional<std::uint32_t> icon;
    ASSERT_TRUE(test::processEventsUntil([&] { return (icon = probe->embeddedWindowIdOf(program.pid())).has_value(); }))
        << "the icon never docked";
    const std::string windowClass = std::string(QUARN_BUNDLE_ID) + '\0' + "Quarn" + '\0';
    EXPECT_EQ(probe->textProperty(*icon, "WM_CLASS"), windowClass);
    EXPECT_EQ(probe->textProperty(*icon, "_NET_WM_NAME"), "Quarn");

    QStringList shown;
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto found = test::xdotool({"search", "--onlyvisible", "--pid", QString::number(program.pid())});
        shown = found && !found->isEmpty() ? found->split('\n') : QStringList();
        return shown.size() >= 2;
    })) << "the onboarding window did not come up";
    for (const QString& window : shown)
        EXPECT_EQ(probe->textProperty(window.toUInt(), "WM_CLASS"), windowClass) << window.toStdString();
    EXPECT_TRUE(test::quit(program.pid()));
}

// A quit asked of the program (SIGTERM, as at logout) while its settings
// window shows beside its icon in the tray ends it, whichever of its windows
// the quit comes to first: none keeps it running by refusing to close.
TEST_F(MenuBarExtraOnAPanelTest, ItQuitsWhileItsSettingsWindowShowsBesideTheIcon)
{
    startPanel(QColor(0xE8, 0xE8, 0xE8));
    // The windows are asked in an order of their own each run: a few runs.
    for (int run = 0; run < 4; ++run) {
        test::ChildProcess program(test::builtLauncher, {});
        ASSERT_TRUE(test::processEventsUntil([&] {
            const auto found = test::xdotool({"search", "--onlyvisible", "--pid", QString::number(program.pid())});
            return probe->embeddedWindowOf(program.pid()) && found && found->split('\n').size() >= 2;
        })) << "the icon and the settings window did not both come up";
        EXPECT_TRUE(test::quit(program.pid())) << "run " << run << ": still running, or not ended well";
    }
}

// The built program's tray window on a real panel and window manager: a
// click on the icon in the tray opens it above the icon and gives it the
// keyboard; another click on the icon, or another window taking the
// keyboard, takes it away.
class TrayWindowOnAPanelTest : public MenuBarExtraOnAPanelTest {
protected:
    std::string screenSize() const override { return "1024x600x24"; }
    bool realWindowManager() const override { return true; }

    void SetUp() override
    {
        MenuBarExtraOnAPanelTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
    }

    // Where the icon of the program `pid` docks in the panel's tray, once it has.
    std::optional<QRect> dockedIcon(pid_t pid)
    {
        std::optional<QRect> icon;
        test::processEventsUntil([&] { return (icon = probe->embeddedWindowOf(pid)).has_value(); });
        return icon;
    }

    // The user defaults the program keeps, as written.
    std::string settingsText() const { return test::readFile(test::programSettings(machine)); }
};

TEST_F(TrayWindowOnAPanelTest, AClickOnTheIconOpensTheWindowAboveItAndAnotherTakesItAway)
{
    startPanel(QColor(0xE8, 0xE8, 0xE8));
    test::ChildProcess program(test::builtLauncher, test::atLogin);
    const std::optional<QRect> icon = dockedIcon(program.pid());
    ASSERT_TRUE(icon) << "the icon never docked";
    const QString x = QString::number(icon->center().x());
    const QString y = QString::number(icon->center().y());
    const auto clickIcon = [&](const QStringList& around = {}) {
        QStringList arguments{"mousemove", x, y};
        arguments << around.value(0).split(' ', Qt::SkipEmptyParts) << QStringList{"click", "1"}
                  << around.value(1).split(' ', Qt::SkipEmptyParts);
        return test::xdotool(arguments).has_value();
    };
    const auto windowShown = [&](bool wanted) {
        return test::processEventsUntil([&] { return test::shownWindowsNamed("Quarn menu").isEmpty() != wanted; });
    };

    ASSERT_TRUE(clickIcon());
    ASSERT_TRUE(windowShown(true)) << "no window came up";
    const QString window = test::shownWindowsNamed("Quarn menu").first();
    const QRect frame = test::windowGeometry(window);
    EXPECT_EQ(frame.width(), 320);
    // The panel lies along the bottom: the window stands above the icon,
    // centred on it as far as the screen's left edge allows.
    EXPECT_LE(frame.bottom(), icon->top());
    EXPECT_EQ(frame.left(), std::max(0, icon->center().x() - 160));
    EXPECT_TRUE(test::processEventsUntil([&] { return test::xdotool({"getactivewindow"}) == window; }))
        << "the window did not take the keyboard";
    // For people to look at: the window in place above the panel.
    QImage screen;
    test::processEventsUntil([&] { return !(screen = probe->grab()).isNull(); }, std::chrono::seconds(2));
    screen.save(test::screenshotFolder() + QStringLiteral("/TrayWindowAboveThePanel.png"));

    // A click on the icon while it shows takes it away.
    ASSERT_TRUE(clickIcon());
    EXPECT_TRUE(windowShown(false));

    // Settings… brings the settings window forward, and the tray window,
    // which lost the keyboard to it, goes.
    ASSERT_TRUE(clickIcon());
    ASSERT_TRUE(windowShown(true));
    const QRect again = test::windowGeometry(test::shownWindowsNamed("Quarn menu").first());
    // The settings item: two items of 26 above the separator, the quit item and the 5 margin.
    const int settingsItem = again.bottom() - 5 - 26 - 11 - 13;
    ASSERT_TRUE(
        test::xdotool({"mousemove", QString::number(again.center().x()), QString::number(settingsItem), "click", "1"}));
    EXPECT_TRUE(windowShown(false)) << "the tray window stayed";
    ASSERT_TRUE(test::processEventsUntil([&] { return !test::shownWindowsNamed("Quarn").isEmpty(); }))
        << "no settings window";
}

// The states of a window as the X server on `display` holds them.
std::vector<std::string> windowStates(const std::string& display, const QString& window)
{
    std::vector<std::string> names;
    const test::XConnection x(display);
    const auto state = x.isConnected() ? X11::atom(x.get(), "_NET_WM_STATE") : std::nullopt;
    if (!state)
        return names;
    for (const std::uint32_t atom :
        X11::cardinals(x.get(), window.toUInt(), *state, XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>())) {
        const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> name(
            xcb_get_atom_name_reply(x.get(), xcb_get_atom_name(x.get(), atom), nullptr), &std::free);
        if (name)
            names.emplace_back(
                xcb_get_atom_name_name(name.get()), std::size_t(xcb_get_atom_name_name_length(name.get())));
    }
    return names;
}

// The tray window is no window of the taskbar or the pager, each time it
// comes up, and it goes on Escape as a menu does.
TEST_F(TrayWindowOnAPanelTest, TheWindowStaysOutOfTheTaskbarAndGoesOnEscape)
{
    startPanel(QColor(0xE8, 0xE8, 0xE8));
    test::ChildProcess program(test::builtLauncher, test::atLogin);
    const std::optional<QRect> icon = dockedIcon(program.pid());
    ASSERT_TRUE(icon) << "the icon never docked";
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time == 1 ? "first opening" : "second opening");
        ASSERT_TRUE(test::xdotool(
            {"mousemove", QString::number(icon->center().x()), QString::number(icon->center().y()), "click", "1"}));
        QStringList shown;
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return !(shown = test::shownWindowsNamed("Quarn menu")).isEmpty(); }, std::chrono::seconds(10)));
        const QString window = shown.first();
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return test::xdotool({"getactivewindow"}) == window; }, std::chrono::seconds(5)));
        std::vector<std::string> states = windowStates(display->name(), window);
        for (const char* wanted : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
            EXPECT_NE(std::find(states.begin(), states.end(), wanted), states.end()) << wanted;

        ASSERT_TRUE(test::xdotool({"key", "Escape"}));
        EXPECT_TRUE(test::processEventsUntil(
            [&] { return test::shownWindowsNamed("Quarn menu").isEmpty(); }, std::chrono::seconds(10)))
            << "Escape left the window";
    }
}

// Alt with a click on the panel: a window manager that keeps Alt-clicks
// for moving windows (as openbox does) never passes them on, so this one
// only says it runs.
class TrayAltClickOnAPanelTest : public TrayWindowOnAPanelTest {
protected:
    bool realWindowManager() const override { return false; }
};

TEST_F(TrayAltClickOnAPanelTest, AnAltClickPausesOrResumesWithoutOpeningTheWindow)
{
    startPanel(QColor(0xE8, 0xE8, 0xE8));
    test::ChildProcess program(test::builtLauncher, test::atLogin);
    const std::optional<QRect> icon = dockedIcon(program.pid());
    ASSERT_TRUE(icon) << "the icon never docked";
    const QString x = QString::number(icon->center().x());
    const QString y = QString::number(icon->center().y());
    const auto pausedUntilResumed = [&] {
        const std::string text = settingsText();
        const std::string key = "<key>pausedUntilResumed</key>";
        const auto at = text.find(key);
        if (at == std::string::npos)
            return std::optional<bool>();
        return std::optional<bool>(text.compare(text.find('<', at + key.size()), 7, "<true/>") == 0);
    };

    for (const bool paused : {true, false}) {
        {
            // The program reads the keys held as it takes the click: Alt
            // stays down until it has, however long that takes.
            const test::HeldKey alt(display->name(), test::HeldKey::Key::alt);
            ASSERT_TRUE(alt.isDown());
            ASSERT_TRUE(test::xdotool({"mousemove", x, y, "click", "1"}));
            EXPECT_TRUE(test::processEventsUntil([&] { return pausedUntilResumed() == paused; })) << settingsText();
        }
        // Long enough for a window to have come up.
        EXPECT_FALSE(test::processEventsUntil(
            [&] { return !test::shownWindowsNamed("Quarn menu").isEmpty(); }, std::chrono::milliseconds(500)));
    }
    // A plain click still opens it.
    ASSERT_TRUE(test::xdotool({"mousemove", x, y, "click", "1"}));
    EXPECT_TRUE(test::processEventsUntil([&] { return !test::shownWindowsNamed("Quarn menu").isEmpty(); }));
}

// The built program on an X display without a tray, on a session bus of the
// test's own, where a panel's StatusNotifier host comes after the program
// started (the panel's watcher runs already, its host not yet), ends and
// starts again, as at a login where the panel starts late or restarts.
class TrayIconWithALatePanelTest : public test::WidgetTest {
protected:
    void SetUp() override
    {
        display = std::make_unique<test::VirtualDisplay>(screenSize());
        if (!display->problem().empty())
            GTEST_SKIP() << "No X server for the test: " << display->problem();
        if (!bus.problem().empty())
            GTEST_SKIP() << "No message bus for the test: " << bus.problem();
        test::withoutDesktopSession(machine, display->name());
        machine.setEnv("DBUS_SESSION_BUS_ADDRESS", bus.address().toStdString());
        test::writeBuiltCopySettings(machine, true);
    }

    // The screen, as Xvfb takes it.
    virtual std::string screenSize() const { return "320x240x24"; }

    test::ThrowawayMachine machine;
    const test::PrivateBus bus;
    std::unique_ptr<test::VirtualDisplay> display;
};

TEST_F(TrayIconWithALatePanelTest, RegistersWhenTheHostComesAndAgainWhenThePanelIsBack)
{
    auto ours = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-late-panel"));
    ASSERT_TRUE(ours.isConnected());

    auto watcher = std::make_unique<test::StandInTrayWatcher>(bus.address(), false);
    ASSERT_TRUE(watcher->isUp());
    test::ChildProcess program(test::builtLauncher, test::atLogin);
    // The program asked, and heard that nothing shows tray items yet.
    ASSERT_TRUE(test::waitUntil([&] { return watcher->hostQuestions() > 0; }));
    const auto registeredItem = [&](test::StandInTrayWatcher& by) -> std::optional<QString> {
        std::optional<QString> item;
        test::waitUntil([&] {
            const auto registrations = by.registrations();
            if (!registrations.empty())
                item = registrations.front().item;
            return item.has_value();
        });
        if (item) {
            EXPECT_EQ(ours.interface()->servicePid(by.registrations().front().sender).value(), uint(program.pid()));
        }
        return item;
    };

    watcher->registerHost();
    const auto item = registeredItem(*watcher);
    ASSERT_TRUE(item) << "the icon never registered with the host that came";
    EXPECT_TRUE(ours.interface()->isServiceRegistered(*item).value());

    // The panel ends: the item goes with it.
    watcher.reset();
    EXPECT_TRUE(test::waitUntil([&] { return !ours.interface()->isServiceRegistered(*item).value(); }));

    // It starts again, a host with it: the program, without an icon now,
    // makes one for it.
    watcher = std::make_unique<test::StandInTrayWatcher>(bus.address(), true);
    ASSERT_TRUE(watcher->isUp());
    EXPECT_TRUE(registeredItem(*watcher)) << "the icon never registered with the panel that came back";
    // Once: the panel lists one item for the one program.
    test::processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(watcher->registrations().size(), 1u);
    watcher.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-late-panel"));
}

// A panel that brings an X11 tray and a StatusNotifier host at once, as
// GNOME's extension does under Xwayland each time it is switched on: the
// host lists one item of the program's, in whichever order the two come.
TEST_F(TrayIconWithALatePanelTest, APanelThatBringsATrayAndAHostAtOnceGetsOneItem)
{
    auto ours = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-tray-and-host"));
    ASSERT_TRUE(ours.isConnected());

    test::ChildProcess program(test::builtLauncher, test::atLogin);
    ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(test::programSocket(machine)); }));
    // Up, with neither a tray nor a host, before the panel comes.
    test::processEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
    for (const bool trayFirst : {false, true, false, true}) {
        SCOPED_TRACE(trayFirst ? "the tray first" : "the host first");
        test::FakeTray tray(display->name(), QRect(0, 210, 320, 30), QColor(0x30, 0x30, 0x30));
        ASSERT_TRUE(tray.isConnected());
        std::unique_ptr<test::StandInTrayWatcher> watcher;
        if (trayFirst)
            tray.start();
        watcher = std::make_unique<test::StandInTrayWatcher>(bus.address(), true);
        if (!trayFirst)
            tray.start();
        ASSERT_TRUE(test::waitUntil([&] { return !watcher->registrations().empty(); })) << "no item registered";
        test::processEventsUntil([] { return false; }, std::chrono::seconds(1));
        const auto registrations = watcher->registrations();
        EXPECT_EQ(registrations.size(), 1u);
        for (const auto& registration : registrations)
            EXPECT_EQ(ours.interface()->servicePid(registration.sender).value(), uint(program.pid()));
        // The panel ends.
        const QString item = registrations.front().item;
        tray.stop();
        watcher.reset();
        EXPECT_TRUE(test::waitUntil([&] { return !ours.interface()->isServiceRegistered(item).value(); }));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-tray-and-host"));
}

// The built program's item on a StatusNotifier host, called as the panels
// of GNOME and KDE call it: every Activate opens the tray window at the
// place it gives, or takes it away, however many clicks come; the item's
// menu opens the window too, and quits.
class TrayItemOnAHostTest : public TrayIconWithALatePanelTest {
protected:
    std::string screenSize() const override { return "1024x600x24"; }
};

TEST_F(TrayItemOnAHostTest, EveryActivateOpensTheWindowAtItsPlaceAndTheMenuHasTheCommands)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const test::Openbox windowManager(display->name());
    ASSERT_EQ(windowManager.problem(), "");
    auto ours = QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-item-clicks"));
    ASSERT_TRUE(ours.isConnected());

    const test::StandInTrayWatcher watcher(bus.address(), true);
    ASSERT_TRUE(watcher.isUp());
    test::ChildProcess program(test::builtLauncher, test::atLogin);
    ASSERT_TRUE(test::waitUntil([&] { return !watcher.registrations().empty(); })) << "the item never registered";
    const QString item = watcher.registrations().front().item;
    const auto call
        = [&](const QString& path, const QString& interface, const QString& method, const QVariantList& arguments) {
              auto message = QDBusMessage::createMethodCall(item, path, interface, method);
              message.setArguments(arguments);
              return ours.call(message, QDBus::Block, test::hangBoundMs);
          };
    const auto activate = [&](int x, int y) {
        return call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"), {x, y});
    };
    const auto menuEvent = [&](int id) {
        return call(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
            {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    };
    const auto windowShown = [&](bool wanted) {
        return test::processEventsUntil([&] { return test::shownWindowsNamed("Quarn menu").isEmpty() != wanted; });
    };

    // The icon the host draws: pictures of the glyph, 16 by 16 and larger.
    const QDBusMessage pictures = call(QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("IconPixmap")});
    ASSERT_EQ(pictures.type(), QDBusMessage::ReplyMessage) << pictures.errorMessage().toStdString();
    const auto list = pictures.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    std::vector<int> widths;
    list.beginArray();
    while (!list.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        list.beginStructure();
        list >> width >> height >> bytes;
        list.endStructure();
        EXPECT_EQ(bytes.size(), width * height * 4);
        // The glyph's strokes: some pixels not transparent.
        bool drawn = false;
        for (qsizetype alpha = 0; alpha < bytes.size(); alpha += 4)
            drawn = drawn || bytes[alpha] != 0;
        EXPECT_TRUE(drawn) << width;
        widths.push_back(width);
    }
    list.endArray();
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.front(), 16);

    // A click on a panel along the top at the right of the screen, ten times over.
    for (int click = 0; click < 10; ++click) {
        ASSERT_EQ(activate(1000, 12).type(), QDBusMessage::ReplyMessage) << click;
        const bool opens = click % 2 == 0;
        ASSERT_TRUE(windowShown(opens)) << "click " << click << (opens ? ": no window came up" : ": the window stayed");
        if (click == 0) {
            const QRect frame = test::windowGeometry(test::shownWindowsNamed("Quarn menu").first());
            // Under the click, centred on it as far as the screen's right edge allows.
            EXPECT_EQ(frame.left(), 1024 - 320);
            EXPECT_EQ(frame.top(), 12 + 1 + 4);
        }
    }

    // The menu: Open Quarn, the pause item, Settings…, a separator, Quit Quarn.
    const QDBusMessage layout = call(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
        QStringLiteral("GetLayout"), {0, -1, QStringList{QStringLiteral("label")}});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    ASSERT_EQ(menuEvent(1).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(windowShown(true)) << "Open Quarn opened no window";
    ASSERT_EQ(menuEvent(5).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(test::waitUntil([&] { return !test::isAlive(program.pid()); })) << "Quit Quarn left it running";
    QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-item-clicks"));
}

} // namespace
} // namespace quarn
