// The built program, end to end, on a throwaway machine: started offscreen
// as the desktop starts it, it routes links from an app to a browser's
// profile and to the fallback, journals and counts them, and quits cleanly
// on SIGTERM, writing the counts it still held. On an X display of its own,
// with a real window manager, opening it again shows its one settings
// window. In the test's own process, the program's composition opens that
// window for clicked notifications and made rules.

#include "ui/QuarnApp.h"
#include "platform/Executor.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/DesktopSession.h"
#include "support/DiskFiles.h"
#include "support/HeldExecutor.h"
#include "support/ModelHarness.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"
#include "ui/menubar/MenuWindow.h"
#include "ui/picker/PickerPanel.h"
#include "ui/picker/PickerView.h"
#include "ui/rules/RulesPage.h"
#include "ui/settings/SettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProxyStyle>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::builtLauncher;
using test::childrenOf;
using test::readFile;
using test::run;
using test::ThrowawayMachine;
using test::waitForExit;
using test::waitUntil;
using Clock = std::chrono::steady_clock;

class QuarnAppEndToEndTest : public ::testing::Test {
protected:
    QuarnAppEndToEndTest()
    {
        test::withoutDesktopSession(machine, std::nullopt);

        browser = machine.makeApp(
            {.name = "Google Chrome", .identifier = "com.google.Chrome", .schemes = {"http", "https"}});
        fallback
            = machine.makeApp({.name = "Fallback", .identifier = "com.example.fallback", .schemes = {"http", "https"}});
        chat = test::makeLinkSender(machine);
        test::writeChromeProfiles(machine);
        folder = test::programStateFolder(machine);
        // The user has been through the onboarding.
        test::writeBuiltCopySettings(machine, true);
        test::writeProgramRules(machine, R"({"version": 1, "fallback": {"app": "com.example.fallback"},
            "rules": [{"id": "work", "from": "com.example.chat", "match": {"kind": "domains", "values": ["work.example"]},
                       "open": {"app": "com.google.Chrome", "profile": "Profile 1"}}]})");
    }

    std::vector<std::string> journalTexts() const { return test::journalTexts(folder); }

    ThrowawayMachine machine;
    fs::path browser, fallback, chat, folder;
};

TEST_F(QuarnAppEndToEndTest, RoutesLinksFromTheDesktopToProfilesAndTheFallbackAndQuitsCleanly)
{
    // The first link starts the program: no instance runs, so the launcher
    // becomes it, with the app as the sender.
    const auto sent = Clock::now();
    test::ChildProcess firstClick(chat.string(), {"https://work.example/a?x=1"});
    const auto opened = ThrowawayMachine::waitForRecord(browser);
    ASSERT_TRUE(opened) << "the browser was not started";
    EXPECT_EQ(
        opened->arguments, (std::vector<std::string>{"--profile-directory=Profile 1", "https://work.example/a?x=1"}));

    const auto instances = childrenOf(firstClick.pid());
    ASSERT_EQ(instances.size(), 1u);
    const pid_t instance = instances[0];

    ASSERT_TRUE(waitUntil([&] { return !journalTexts().empty(); }));
    const auto texts = journalTexts();
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                  [](const std::string& text) {
                      return text.starts_with("Link from com.example.chat →")
                          && text.find("com.google.Chrome") != std::string::npos;
                  }),
        texts.end())
        << ::testing::PrintToString(texts);
    // Registered once the links it was started with are on their way.
    const fs::path desktopEntry = machine.dataHome() / "applications" / "app.quarn.Quarn.desktop";
    EXPECT_TRUE(waitUntil([&] {
        return readFile(desktopEntry).find("Quarn.app/Contents/MacOS/Quarn %u") != std::string::npos;
    })) << readFile(desktopEntry);
    // The entry shows the icon the bundle ships.
    const std::string icon = QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/Resources/Quarn.svg";
    EXPECT_NE(readFile(desktopEntry).find("\nIcon=" + icon + "\n"), std::string::npos) << readFile(desktopEntry);
    EXPECT_TRUE(fs::is_regular_file(icon));

    // Counts are written 2 s after the last counted link.
    const fs::path counts = folder / "counts.json";
    ASSERT_TRUE(waitUntil([&] { return readFile(counts).find("\"work\":1") != std::string::npos; }))
        << readFile(counts);
    EXPECT_GE(Clock::now() - sent, 2s);

    // A link no rule takes, handed to the running instance, reaches the fallback.
    EXPECT_EQ(run(chat.string(), {"https://other.example/b"}), 0);
    const auto fellBack = ThrowawayMachine::waitForRecord(fallback);
    ASSERT_TRUE(fellBack);
    EXPECT_EQ(fellBack->arguments, std::vector<std::string>{"https://other.example/b"});
    EXPECT_EQ(childrenOf(firstClick.pid()), std::vector<pid_t>{instance}); // still the one instance

    // Once it is the default browser (as `xdg-settings set default-web-browser`
    // or its own make-default action leave it), the desktop's links reach it:
    // xdg-open, which looks for handlers only where there is a display,
    // starts it through the entry its start-up installed.
    std::ofstream(machine.configHome() / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=app.quarn.Quarn.desktop\n"
           "x-scheme-handler/https=app.quarn.Quarn.desktop\n";
    fs::remove(ThrowawayMachine::recordPath(fallback));
    machine.setEnv("DISPLAY", ":99");
    EXPECT_EQ(run("/usr/bin/xdg-open", {"https://desktop.example/c"}), 0);
    machine.setEnv("DISPLAY", std::nullopt);
    const auto fromDesktop = ThrowawayMachine::waitForRecord(fallback);
    ASSERT_TRUE(fromDesktop);
    EXPECT_EQ(fromDesktop->arguments, std::vector<std::string>{"https://desktop.example/c"});

    // SIGTERM quits as the user would, writing the count still waiting.
    ASSERT_EQ(kill(instance, SIGTERM), 0);
    EXPECT_EQ(waitForExit(firstClick.pid()), 0);
    EXPECT_FALSE(test::isAlive(instance));
    EXPECT_NE(readFile(counts).find("\"fallback\":2"), std::string::npos) << readFile(counts);
    EXPECT_FALSE(fs::exists(test::programSocket(machine)));
}

TEST_F(QuarnAppEndToEndTest, OpenedItShowsItsOneSettingsWindowAndStartedAtLoginNothing)
{
    const test::VirtualDisplay display("1600x1000x24");
    if (!display.problem().empty())
        GTEST_SKIP() << "No X server for the test: " << display.problem();
    test::withoutDesktopSession(machine, display.name());
    const test::Openbox windowManager(display.name());
    ASSERT_EQ(windowManager.problem(), "");

    // Started at login: it becomes the instance and shows nothing, nor does
    // another start at login while it runs.
    {
        test::ChildProcess atLogin(builtLauncher, test::atLogin);
        ASSERT_TRUE(waitUntil([&] { return fs::exists(test::programSocket(machine)); }));
        EXPECT_EQ(run(builtLauncher, test::atLogin), 0);
        EXPECT_FALSE(waitUntil([&] { return !test::shownWindowsOf(display.name(), atLogin.pid()).empty(); }, 2s))
            << "a window came up";
        EXPECT_TRUE(test::quit(atLogin.pid()));
    }

    // Started without links, as from the desktop's menu: it becomes the
    // instance and shows its settings window.
    test::ChildProcess quarn(builtLauncher, {});
    const pid_t instance = quarn.pid();
    ASSERT_TRUE(waitUntil([&] { return test::shownWindowsOf(display.name(), instance).size() == 1; }))
        << "no settings window came up";
    const auto first = test::shownWindowsOf(display.name(), instance);
    EXPECT_GE(first[0].size.width(), 680);

    // Closed through the window manager it hides.
    test::closeWindow(display.name(), first[0].id);
    ASSERT_TRUE(waitUntil([&] { return test::shownWindowsOf(display.name(), instance).empty(); }));

    // Started again while it runs: it shows its settings window.
    EXPECT_EQ(run(builtLauncher, {}), 0);
    // The window manager may unmap a window for a moment as it takes it in:
    // what counts is that one window settles.
    std::vector<test::ClientWindow> shown;
    ASSERT_TRUE(waitUntil([&] {
        shown = test::shownWindowsOf(display.name(), instance);
        return shown.size() == 1;
    }));
    EXPECT_GE(shown[0].size.width(), 680);
    EXPECT_GE(shown[0].size.height(), 620);

    // Again: the same one window.
    EXPECT_EQ(run(builtLauncher, {}), 0);
    std::this_thread::sleep_for(300ms);
    const auto again = test::shownWindowsOf(display.name(), instance);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, shown[0].id);

    // Closed through the window manager it hides; opened again it comes back.
    test::closeWindow(display.name(), shown[0].id);
    ASSERT_TRUE(waitUntil([&] { return test::shownWindowsOf(display.name(), instance).empty(); }));
    EXPECT_EQ(run(builtLauncher, {}), 0);
    ASSERT_TRUE(waitUntil([&] { return !test::shownWindowsOf(display.name(), instance).empty(); }));
    EXPECT_EQ(test::shownWindowsOf(display.name(), instance).size(), 1u);

    EXPECT_TRUE(test::quit(instance));
}

// Takes the handler the delegate installs.
class HeldLinks : public IncomingLinks {
public:
    void install(Handler installed) override { handler = std::move(installed); }
    Handler handler;
};

class QuarnAppWindowsTest : public test::WidgetTest {
protected:
    QuarnAppWindowsTest()
    {
        h.setDefaultBrowser(true);
        h.defaults.set("onboarded", true);
    }

    test::ModelHarness h;
    HeldLinks links;
};

TEST_F(QuarnAppWindowsTest, NotificationsReopenAndMadeRulesShowTheSettingsWindowOnTheirPage)
{
    auto quarn = std::make_unique<QuarnApp>(h.platform, links, Appearance::light, false, Windows::shared(), h.notifier);
    // In place before anything can ask for it.
    ASSERT_EQ(Windows::shared().settings, &quarn->settingsWindow());
    quarn->launch();
    AppModel& model = quarn->delegate().model();
    SettingsWindow& settings = quarn->settingsWindow();
    EXPECT_EQ(settings.window(), nullptr) << "nothing shows at launch";

    // A clicked notification shows its problem's page.
    h.writeRules("{ broken");
    model.reloadRules();
    ASSERT_FALSE(h.notifications.posted.empty());
    model.setSettingsPage(SettingsPage::general);
    ASSERT_TRUE(h.notifications.click(h.notifications.posted.back().identifier));
    ASSERT_NE(settings.window(), nullptr);
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(settings.view()->shownPage(), SettingsPage::rules);

    // Opening the program again shows it on the page it showed last.
    settings.window()->close();
    model.setSettingsPage(SettingsPage::picker);
    links.handler.reopen();
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(settings.view()->shownPage(), SettingsPage::picker);

    // Making a rule from a recent link shows it on the Rules page.
    h.writeRules(R"({"version": 1, "rules": []})");
    model.reloadRules();
    settings.window()->close();
    const RecentLink link{.id = "1",
        .at = h.clock.now(),
        .source = Source::app("com.example.chat"),
        .url = *Url::parse("https://news.example/a"),
        .target = Target::safari(),
        .reason = Decision::Reason::fallback()};
    model.makeRule(link);
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(settings.view()->shownPage(), SettingsPage::rules);
    ASSERT_EQ(model.rules().rules.size(), 1u);
    // The Rules page takes the focus request and selects the new rule.
    auto* page = qobject_cast<RulesPage*>(settings.view()->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state().selection, ChartSelection::rule(model.rules().rules[0].id));

    quarn.reset();
    EXPECT_EQ(Windows::shared().settings, nullptr) << "gone with the program";
}

TEST_F(QuarnAppWindowsTest, TheThemeFollowsTheDesktopAndTheAccentAndTheTrayFollowsIt)
{
    QuarnApp quarn(h.platform, links, Appearance::light, false, Windows::shared(), h.notifier);
    quarn.launch();
    ASSERT_TRUE(test::processEventsUntil([&] { return quarn.isLaunched(); }));
    ASSERT_NE(quarn.menuBarExtra(), nullptr);
    const QImage light = quarn.menuBarExtra()->trayIcon()->icon().pixmap(32).toImage();

    quarn.setAppearance(Appearance::dark);
    EXPECT_EQ(quarn.theme().appearance(), Appearance::dark);
    EXPECT_NE(quarn.menuBarExtra()->trayIcon()->icon().pixmap(32).toImage(), light);

    EXPECT_EQ(quarn.theme().accentColors(), Accent::named("Blue").colors());
    h.defaults.set("accent", "Green");
    EXPECT_EQ(quarn.theme().accentColors(), Accent::named("Green").colors());
}

// The links the program was started with, handed on as the handler is
// installed, as the link socket does.
class StartLinks : public IncomingLinks {
public:
    explicit StartLinks(std::vector<std::string> texts)
        : m_texts(std::move(texts))
    {
    }
    void install(Handler handler) override
    {
        for (const auto& text : m_texts)
            handler.getURL({.text = text, .sender = 0, .source = "com.example.chat"}, {});
    }

private:
    std::vector<std::string> m_texts;
};

// What had been built of the program when each link went to a browser.
// Whether the application's style is the program's own, which draws menus,
// tooltips and scroll bars in the theme's look over the style it had.
bool themedStyle()
{
    return qobject_cast<QProxyStyle*>(QApplication::style()) != nullptr;
}

class WatchedWorkspace : public test::FakeWorkspace {
public:
    struct Seen {
        std::string url;
        bool launched = true;
        bool tray = true;
        qsizetype widgetsMade = -1;
        // The windows' style, whose fonts load the font database.
        bool styled = true;
    };

    bool openWithApp(const std::string& url, const std::string& appLocation, bool activates,
        const Activation& activation = {}) override
    {
        seen.push_back({.url = url,
            .launched = quarn && quarn->isLaunched(),
            .tray = quarn && (quarn->menuBarExtra() || quarn->menuWindow()),
            .widgetsMade = QApplication::allWidgets().size() - widgetsBefore,
            .styled = themedStyle()});
        return FakeWorkspace::openWithApp(url, appLocation, activates, activation);
    }

    QuarnApp* quarn = nullptr;
    qsizetype widgetsBefore = 0;
    std::vector<Seen> seen;
};

TEST_F(QuarnAppWindowsTest, TheLinksItStartedWithGoToTheBrowserBeforeAnyWindowIsBuiltAndTheRestOfTheLaunchFollows)
{
    // A first run: the onboarding is due.
    h.defaults.remove("onboarded");
    const auto firefox = h.makeBrowser("Firefox", "org.mozilla.firefox");
    h.writeRules(R"({"version": 1, "fallback": {"app": "org.mozilla.firefox"}})");
    WatchedWorkspace workspace;
    h.platform.workspace = &workspace;
    StartLinks started({"https://news.example/a", "https://docs.example/b"});

    workspace.widgetsBefore = QApplication::allWidgets().size();
    QuarnApp quarn(h.platform, started, Appearance::light, false, Windows::shared(), h.notifier);
    workspace.quarn = &quarn;
    quarn.launch();

    // Both links are with the browser, and nothing of the windows was made
    // for them to wait for: no widget, no tray icon.
    ASSERT_EQ(workspace.seen.size(), 2u);
    for (const auto& seen : workspace.seen) {
        SCOPED_TRACE(seen.url);
        EXPECT_FALSE(seen.launched);
        EXPECT_FALSE(seen.tray);
        EXPECT_EQ(seen.widgetsMade, 0);
        EXPECT_FALSE(seen.styled);
    }
    EXPECT_EQ(workspace.opens[0], (test::FakeWorkspace::Open{"https://news.example/a", firefox.string(), true}));
    // Not even once launch() is back: the rest waits for the event loop.
    EXPECT_FALSE(quarn.isLaunched());
    EXPECT_EQ(quarn.menuBarExtra(), nullptr);
    EXPECT_EQ(quarn.onboarding().window(), nullptr);

    // Then the tray icon with its window, and the onboarding of a first run.
    ASSERT_TRUE(test::processEventsUntil([&] { return quarn.isLaunched(); }));
    ASSERT_NE(quarn.menuBarExtra(), nullptr);
    ASSERT_NE(quarn.menuWindow(), nullptr);
    EXPECT_FALSE(quarn.menuWindow()->isVisible());
    ASSERT_NE(quarn.onboarding().window(), nullptr);
    EXPECT_TRUE(quarn.onboarding().window()->isVisible());
    EXPECT_TRUE(themedStyle());

    // A link that comes later opens as before, the windows standing by.
    quarn.delegate().handleGetURL({.text = "https://later.example/c", .sender = 0, .source = "com.example.chat"});
    ASSERT_EQ(workspace.seen.size(), 3u);
    EXPECT_TRUE(workspace.seen[2].launched);
}

using test::HeldExecutor;

TEST_F(QuarnAppWindowsTest, ABrowserSlowToStartKeepsTheRestOfTheLaunchWaitingTwoSecondsAtMost)
{
    h.makeBrowser("Firefox", "org.mozilla.firefox");
    h.writeRules(R"({"version": 1, "fallback": {"app": "org.mozilla.firefox"}})");
    HeldExecutor executor;
    h.platform.executor = &executor;
    StartLinks started({"https://news.example/a"});
    QuarnApp quarn(h.platform, started, Appearance::light, false, Windows::shared(), h.notifier);
    quarn.launch();
    ASSERT_FALSE(executor.held.empty());

    QCoreApplication::processEvents();
    h.scheduler.advance(QuarnApp::longestFirstLinksWait - 1ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(quarn.isLaunched());
    h.scheduler.advance(1ms);
    ASSERT_TRUE(test::processEventsUntil([&] { return quarn.isLaunched(); }));
    EXPECT_NE(quarn.menuBarExtra(), nullptr);

    // The link goes out all the same.
    executor.runHeld();
    ASSERT_EQ(h.workspace.opens.size(), 1u);
    EXPECT_EQ(h.workspace.opens[0].url, "https://news.example/a");
}

// Whether the program's launch was done at each paint of a widget.
class LaunchedAtPaint : public QObject {
public:
    LaunchedAtPaint(QWidget* widget, const QuarnApp& quarn)
        : m_quarn(quarn)
    {
        widget->installEventFilter(this);
    }
    std::vector<bool> seen;
    std::vector<bool> styled;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            seen.push_back(m_quarn.isLaunched());
            styled.push_back(themedStyle());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QuarnApp& m_quarn;
};

TEST_F(QuarnAppWindowsTest, APickerTheFirstLinkAsksForIsDrawnBeforeTheRestOfTheLaunch)
{
    h.makeBrowser("Firefox", "org.mozilla.firefox");
    h.writeRules(R"({"version": 1, "fallback": {"app": "org.mozilla.firefox"}})");
    h.keyboard.hold(Modifier::shift);
    StartLinks started({"https://news.example/a"});
    QuarnApp quarn(h.platform, started, Appearance::light, false, Windows::shared(), h.notifier);
    quarn.launch();
    h.keyboard.releaseAll();
    ASSERT_TRUE(quarn.picker().isVisible());
    ASSERT_NE(quarn.picker().panel(), nullptr);
    LaunchedAtPaint paints(quarn.picker().panel()->content(), quarn);

    ASSERT_TRUE(test::processEventsUntil([&] { return quarn.isLaunched(); }));
    ASSERT_FALSE(paints.seen.empty());
    EXPECT_FALSE(paints.seen.front());
    // Its scroll bars are the program's from its first paint on.
    EXPECT_TRUE(paints.styled.front());
    EXPECT_NE(quarn.menuBarExtra(), nullptr);
    EXPECT_TRUE(quarn.picker().isVisible());
}

} // namespace
} // namespace quarn
