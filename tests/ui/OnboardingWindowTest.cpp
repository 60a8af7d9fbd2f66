// The onboarding window: shown once until finished, its keys and buttons,
// the close button that only hides it, each page's controls reaching the
// flow, the default-browser page following what the desktop really says,
// and the program's composition showing it at the first launch.

#include "platform/DesktopSession.h"
#include "platform/Executor.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "support/DiskFiles.h"
#include "support/KeyboardCheck.h"
#include "support/QtApp.h"
#include "ui/OnboardingFixture.h"
#include "ui/PageMenus.h"
#include "ui/QuarnApp.h"
#include "ui/WindowKeys.h"
#include "ui/onboarding/MenuBarDemoView.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingPages.h"
#include "ui/onboarding/OnboardingParts.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/onboarding/OnboardingTexts.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/StarterViews.h"
#include "ui/settings/FramelessWindow.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/KeyboardFocus.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNCheck.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

namespace quarn {
namespace {

using namespace std::chrono_literals;

class OnboardingWindowTest : public test::WidgetTest {
protected:
    OnboardingView& view() const { return *window->view(); }
    OnboardingState& state() const { return window->state(); }
    template <typename Page> Page& page() const
    {
        auto* shown = qobject_cast<Page*>(view().page());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    // What the button row shows: Back, the secondary, the primary.
    std::vector<QString> buttons() const
    {
        std::vector<QString> shown;
        for (QNButton* button : {view().backButton(), view().secondaryButton(), view().primaryButton()}) {
            if (button->isVisibleTo(window->window()))
                shown.push_back(button->text());
        }
        return shown;
    }
    void pressReturn() const { test::key(window->window(), Qt::Key_Return); }

    test::OnboardingMachine m;
    std::unique_ptr<SettingsWindow> settings
        = std::make_unique<SettingsWindow>(m.ui.theme, m.harness.defaults, false, [this] { return m.screens; });
    std::unique_ptr<OnboardingWindow> window = m.makeWindow(settings.get());
};

TEST_F(OnboardingWindowTest, ShowsAtStepOneUntilFinishedAndReturnPressesThePrimaryButton)
{
    m.harness.windows.windows.settings = settings.get();
    window->showIfNeeded(*m.model);
    QWidget* shown = window->window();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // 680 by 660, in the middle of the screen under the pointer.
    EXPECT_EQ(shown->geometry(), QRect(380, 134, 680, 660));
    EXPECT_EQ(state().step(), 0);
    EXPECT_EQ(buttons(), std::vector<QString>{"Get started"});
    // The step dots sit level with the close button.
    EXPECT_DOUBLE_EQ(state().lightsMidY(), 26.0);
    EXPECT_EQ(view().strip()->height(), 52);
    EXPECT_EQ(view().strip()->accessibleName(), "Step 1 of 4");
    EXPECT_NE(qobject_cast<WelcomePage*>(view().page()), nullptr);

    pressReturn();
    EXPECT_EQ(buttons(), (std::vector<QString>{"Back", "Later", "Continue"}));
    // A held Return repeating presses nothing more.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window->window(), &repeated);
    EXPECT_EQ(state().step(), 1);
    EXPECT_EQ(view().strip()->accessibleName(), "Step 2 of 4");
    EXPECT_NE(qobject_cast<DefaultBrowserPage*>(view().page()), nullptr);
    pressReturn();
    EXPECT_EQ(buttons(), (std::vector<QString>{"Back", "Start empty"}));
    test::click(view().backButton());
    EXPECT_EQ(state().step(), 1);
    test::click(view().secondaryButton());
    EXPECT_EQ(state().step(), 2);
    pressReturn();
    EXPECT_EQ(buttons(), (std::vector<QString>{"Back", "Done"}));
    EXPECT_NE(qobject_cast<AllSetPage*>(view().page()), nullptr);

    // Done: "onboarded", the window goes, the settings window shows the
    // Rules page.
    pressReturn();
    EXPECT_EQ(m.harness.defaults.object("onboarded"), DefaultsValue(true));
    EXPECT_FALSE(shown->isVisible());
    ASSERT_NE(settings->window(), nullptr);
    EXPECT_TRUE(settings->window()->isVisible());
    EXPECT_EQ(settings->view()->shownPage(), SettingsPage::rules);
    EXPECT_EQ(m.harness.notifications.permissionRequests, 1);

    // Asked again (the next launch): nothing shows.
    window->showIfNeeded(*m.model);
    EXPECT_FALSE(shown->isVisible());
    auto next = m.makeWindow(settings.get());
    next->showIfNeeded(*m.model);
    EXPECT_EQ(next->window(), nullptr);

    // It cannot show again in this run: what it built is let go.
    QApplication::processEvents();
    EXPECT_EQ(window->window(), nullptr);
    EXPECT_EQ(window->flow(), nullptr);
}

TEST_F(OnboardingWindowTest, TheCloseButtonOnlyHidesIt)
{
    window->show(*m.model);
    test::click(view().primaryButton());
    QWidget* shown = window->window();
    WindowButtons* lights = shown->findChild<WindowButtons*>();
    ASSERT_NE(lights, nullptr);
    // Minimise and zoom do nothing here, and look it.
    test::hover(lights);
    for (auto button : {WindowButtons::Button::minimize, WindowButtons::Button::zoom}) {
        EXPECT_FALSE(lights->isAvailable(button));
        EXPECT_EQ(lights->fill(button), m.ui.theme.color(Theme::track));
    }
    EXPECT_EQ(lights->fill(WindowButtons::Button::close), m.ui.theme.color(Theme::danger));
    test::click(lights, lights->glyphRect(WindowButtons::Button::zoom).center().toPoint());
    test::click(lights, lights->glyphRect(WindowButtons::Button::minimize).center().toPoint());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isMaximized());

    test::click(lights, lights->glyphRect(WindowButtons::Button::close).center().toPoint());
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(m.harness.defaults.object("onboarded"));
    EXPECT_TRUE(m.harness.loginItem.requests.empty());
    EXPECT_EQ(m.harness.notifications.permissionRequests, 0);
    EXPECT_EQ(settings->window(), nullptr);

    // The next launch shows it again, from the start.
    auto next = m.makeWindow(settings.get());
    next->showIfNeeded(*m.model);
    ASSERT_NE(next->window(), nullptr);
    EXPECT_TRUE(next->window()->isVisible());
    EXPECT_EQ(next->state().step(), 0);
}

// Tab goes through the page's controls and then the buttons below the card,
// the ring showing where; Return presses the primary button whatever has
// the keyboard; Ctrl+W hides the window as its close button does.
TEST_F(OnboardingWindowTest, TabGoesThroughThePageThenTheButtonsAndCtrlWOnlyHidesIt)
{
    const KeyboardFocus focus(m.ui.theme);
    const WindowKeys keys([] {});
    window->show(*m.model);
    QWidget* shown = window->window();
    ASSERT_TRUE(test::activate(*shown));

    // The welcome page: the eight accent swatches, then Get started.
    const std::vector<QWidget*> order = view().tabOrder();
    ASSERT_EQ(order.size(), 9u);
    EXPECT_EQ(order.back(), view().primaryButton());
    EXPECT_TRUE(test::tabChangesPixels(*shown));
    const auto at = [&] { return std::find(order.begin(), order.end(), focus.ringed()) - order.begin(); };
    ASSERT_LT(at(), 9);
    for (int step = 0; step < 9; ++step) {
        const auto before = at();
        test::keyInWindow(*shown, Qt::Key_Tab);
        EXPECT_EQ(at(), (before + 1) % 9);
    }
    const auto start = at();
    test::keyInWindow(*shown, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(at(), (start + 8) % 9);
    // On a swatch, Return is the window's.
    test::keyInWindow(*shown, Qt::Key_Tab);
    test::keyInWindow(*shown, Qt::Key_Tab);
    ASSERT_LT(at(), 8);
    test::keyInWindow(*shown, Qt::Key_Return);
    EXPECT_EQ(state().step(), 1);

    // The default-browser page: its own button, then Back, Later and Continue.
    const std::vector<QWidget*> next = view().tabOrder();
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ((std::vector<QWidget*>(next.begin() + 1, next.end())),
        (std::vector<QWidget*>{view().backButton(), view().secondaryButton(), view().primaryButton()}));
    EXPECT_TRUE(view().page()->isAncestorOf(next[0]));

    test::keyInWindow(*shown, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(m.harness.defaults.object("onboarded"));

    // Escape, whatever has the keyboard, hides it too, and only hides it.
    window->show(*m.model);
    ASSERT_TRUE(shown->isVisible());
    test::keyInWindow(*shown, Qt::Key_Tab);
    test::keyInWindow(*shown, Qt::Key_Escape);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(m.harness.defaults.object("onboarded"));
    EXPECT_EQ(settings->window(), nullptr);
}

TEST_F(OnboardingWindowTest, TheStepDotsSpringToTheCurrentStep)
{
    window->show(*m.model);
    StepDots& dots = *view().dots();
    EXPECT_DOUBLE_EQ(dots.dotRects()[0].width(), 16.0);
    EXPECT_DOUBLE_EQ(dots.dotRects()[1].width(), 7.0);
    state().setStep(2);
    m.ui.advance(1s);
    EXPECT_NEAR(dots.dotRects()[0].width(), 7.0, 0.01);
    EXPECT_NEAR(dots.dotRects()[2].width(), 16.0, 0.01);
    EXPECT_NEAR(dots.dotRects()[3].right(), dots.width(), 0.01);
}

TEST_F(OnboardingWindowTest, StarterRowsTickTheirSuggestionsAndTheListScrollsToItsEnd)
{
    window->show(*m.model);
    state().setStep(OnboardingState::starterRules);
    m.settle();
    auto& starter = page<StarterRulesPage>();
    StarterList& list = *starter.list();
    EXPECT_EQ(starter.sentence()->text(), "Quarn found 8 apps it knows, 3 browsers and 2 profiles on this computer.");
    // Seven suggestions in five groups need more than the list's 252.
    EXPECT_EQ(list.height(), 252);
    EXPECT_EQ(list.rows().size(), 7u);
    EXPECT_EQ(list.headers().size(), 5u);
    EXPECT_EQ(starter.fan()->tiles().size(), 6u);

    SuggestionRow* row = list.rows().front();
    EXPECT_FALSE(row->check()->isChecked());
    test::click(row);
    EXPECT_TRUE(state().isPicked(row->row().id));
    EXPECT_TRUE(list.rows().front()->check()->isChecked());
    EXPECT_EQ(buttons(), (std::vector<QString>{"Back", "Start empty", "Add 1 rule"}));

    // More lies below: the hint shows until the list reaches its end.
    EXPECT_FALSE(state().listAtEnd());
    ASSERT_TRUE(list.moreHint()->isVisibleTo(window->window()));
    test::click(list.moreHint());
    m.ui.advance(1s);
    test::drawFrame(*window->window());
    QScrollBar* bar = list.scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(state().listAtEnd());
    m.ui.advance(1s);
    test::drawFrame(*window->window());
    EXPECT_FALSE(list.moreHint()->isVisibleTo(window->window()));
    // The last group's header stays at the top while its rows pass under it.
    SectionHeader* last = list.headers().back();
    EXPECT_GE(last->y(), bar->value());

    bar->setValue(0);
    EXPECT_FALSE(state().listAtEnd());

    // The primary button adds the ticked suggestion's rules.
    test::click(view().primaryButton());
    EXPECT_EQ(m.model->rules().rules.size(), 1u);
    EXPECT_EQ(state().step(), 3);
}

TEST_F(OnboardingWindowTest, AllSetSwitchesAndTheTrayDemo)
{
    m.harness.notifications.authorization = Notifications::Authorization::denied;
    m.harness.notifier.refreshStatus();
    window->show(*m.model);
    state().setStep(OnboardingState::allSet);
    auto& allSet = page<AllSetPage>();
    EXPECT_EQ(allSet.summary()->text(), "No rules yet. Links open in Safari until you add some.");
    EXPECT_EQ(allSet.caption()->text(), "Notifications are off on this desktop.");

    // The menu drops half a second after the page comes.
    MenuBarDemoView& demo = *allSet.demo();
    EXPECT_FALSE(state().demoOpen());
    m.harness.scheduler.advance(450ms);
    EXPECT_TRUE(state().demoOpen());
    EXPECT_TRUE(demo.demo().menuOn());
    m.ui.advance(1s);
    EXPECT_NEAR(demo.menuAmount(), 1.0, 0.01);
    // Its panel at the top, the menu hangs below it; at the bottom, the
    // menu stands on it and the caption is above it.
    EXPECT_EQ(demo.stripRect().top(), 0.0);
    EXPECT_GT(demo.menuRect().top(), demo.stripRect().bottom());
    demo.setPanelEdge(ScreenArea::PanelEdge::bottom);
    EXPECT_EQ(demo.stripRect().bottom(), demo.height());
    EXPECT_LT(demo.menuRect().bottom(), demo.stripRect().top());
    EXPECT_LT(demo.captionRect(true).bottom(), demo.stripRect().top());
    demo.setPanelEdge(ScreenArea::PanelEdge::top);

    // The menu-bar switch writes its default at once; the demo folds its
    // menu, then hides its icon.
    test::click(allSet.menuBarSwitch(), allSet.menuBarSwitch()->capsuleRect().center().toPoint());
    EXPECT_EQ(m.harness.defaults.object("menuBarShown"), DefaultsValue(false));
    EXPECT_FALSE(demo.demo().menuOn());
    EXPECT_TRUE(demo.demo().iconOn());
    m.harness.scheduler.advance(200ms);
    EXPECT_FALSE(demo.demo().iconOn());

    test::click(allSet.notificationsSwitch(), allSet.notificationsSwitch()->capsuleRect().center().toPoint());
    EXPECT_EQ(m.harness.defaults.text("notifications"), "off");
    EXPECT_EQ(allSet.caption()->text(), "Problems will show only as a dot on the tray icon.");

    test::click(allSet.loginSwitch(), allSet.loginSwitch()->capsuleRect().center().toPoint());
    EXPECT_FALSE(state().openAtLogin());
    EXPECT_TRUE(m.harness.loginItem.requests.empty()) << "only Done changes the login item";

    // A rule added meanwhile shows in the summary.
    m.model->addRules({Rule{"x", "*", Match::any(), Target::safari(), true, true, false}});
    EXPECT_EQ(allSet.summary()->text(), "1 rule ready. Each link goes where they say.");
}

// Where no program sees held keys, the welcome page promises no Shift-click
// and the all-set page offers the triggers that work, says why Shift-click
// does not, and then what the chosen trigger does.
TEST(OnboardingWithoutHeldKeysTest, TheTriggersThatWorkAreOffered)
{
    const DesktopSession weston(DesktopSession::Traits{
        DesktopSession::Kind::wayland, DesktopSession::Desktop::weston, DesktopSession::Windows::wayland});
    test::OnboardingMachine m(Appearance::light, true, true, &weston);
    auto window = m.makeWindow();
    window->show(*m.model);
    for (const auto* label : window->view()->page()->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("Shift")) << label->text().toStdString();

    window->state().setStep(OnboardingState::allSet);
    auto* allSet = qobject_cast<AllSetPage*>(window->view()->page());
    ASSERT_NE(allSet, nullptr);
    ASSERT_NE(allSet->triggerPopup(), nullptr);
    EXPECT_EQ(allSet->triggerPopup()->shownText(), "Shift + click");
    EXPECT_EQ(allSet->tip()->text(),
        "This desktop doesn’t let programs see held keys, so Shift-click can’t bring up "
        "the picker. Choose when it shows instead.");
    allSet->fillTriggerMenu();
    QMenu* menu = allSet->triggerPopup()->menu();
    EXPECT_EQ(test::titles(menu), (std::vector<QString>{"Every link", "Links no rule takes", "Never"}));
    EXPECT_TRUE(test::checkedTitles(menu).empty());
    test::choose(menu, "Links no rule takes");
    EXPECT_EQ(m.harness.defaults.text("pickerTrigger"), "unmatched");
    QApplication::processEvents(); // the layout makes room for the longer label
    EXPECT_EQ(allSet->triggerPopup()->shownText(), "Links no rule takes");
    EXPECT_EQ(allSet->tip()->text(), "Links no rule takes wait for you to pick.");
}

TEST(OnboardingWithoutHeldKeysTest, WhereShiftCanBeSeenTheTipSaysSoAndNothingIsOffered)
{
    test::OnboardingMachine m;
    auto window = m.makeWindow();
    window->show(*m.model);
    window->state().setStep(OnboardingState::allSet);
    auto* allSet = qobject_cast<AllSetPage*>(window->view()->page());
    ASSERT_NE(allSet, nullptr);
    EXPECT_EQ(allSet->triggerPopup(), nullptr);
    EXPECT_EQ(allSet->tip()->text(), OnboardingTexts::tip);
}

// The page against the desktop's real default-browser settings: the Linux
// launch services over this machine's mimeapps.list, and the desktop's
// settings changing the default behind the page's back.
TEST_F(OnboardingWindowTest, TheDefaultBrowserPageFollowsWhatTheDesktopSays)
{
    LinuxLaunchServices services;
    Platform platform = m.harness.platform;
    platform.launchServices = &services;
    const Launcher launcher(platform);
    ASSERT_TRUE(services.registerBundle(m.harness.quarnBundle.string()));
    m.harness.machine.installDesktopEntry("other.desktop",
        "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
        "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n");
    // What "xdg-settings set default-web-browser other.desktop" leaves, without
    // waiting for the tool, which takes seconds on a busy machine.
    const auto otherTakesOver = [this] {
        std::filesystem::create_directories(m.harness.machine.configHome());
        std::ofstream(m.harness.machine.configHome() / "mimeapps.list", std::ios::trunc)
            << "[Default Applications]\ntext/html=other.desktop\nx-scheme-handler/http=other.desktop\n"
               "x-scheme-handler/https=other.desktop\n";
    };
    otherTakesOver();
    auto model = std::make_unique<AppModel>(platform, launcher, m.harness.notifier, m.harness.windows.windows);
    model->start();
    ASSERT_FALSE(model->isDefault());
    auto onboarding = m.makeWindow();
    onboarding->show(*model);
    onboarding->state().setStep(OnboardingState::defaultBrowser);
    auto* page = qobject_cast<DefaultBrowserPage*>(onboarding->view()->page());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->statusButton(), nullptr);
    EXPECT_EQ(page->statusButton()->text(), "Make Quarn the default");
    EXPECT_EQ(page->statusTitle(), QString());

    // Made the default: the page turns green by itself.
    test::click(page->statusButton());
    EXPECT_TRUE(model->isDefault());
    EXPECT_EQ(page->statusTitle(), "Quarn is your default browser");
    EXPECT_EQ(page->statusButton(), nullptr);
    EXPECT_NE(test::readFile(m.harness.machine.configHome() / "mimeapps.list")
                  .find("x-scheme-handler/https=app.quarn.Quarn.desktop"),
        std::string::npos);
    EXPECT_FALSE(onboarding->view()->secondaryButton()->isVisibleTo(onboarding->window()));

    // Another browser takes over behind its back; coming to the front, the
    // program checks again and the page asks once more.
    otherTakesOver();
    m.harness.systemEvents.becomeActive();
    EXPECT_FALSE(model->isDefault());
    EXPECT_EQ(page->statusTitle(), QString::fromUtf8("Another browser is still the default"));
    ASSERT_NE(page->statusButton(), nullptr);
    EXPECT_EQ(page->statusButton()->text(), "Try again");
    EXPECT_TRUE(onboarding->view()->secondaryButton()->isVisibleTo(onboarding->window()));

    test::click(page->statusButton());
    EXPECT_TRUE(model->isDefault());
    EXPECT_EQ(page->statusTitle(), "Quarn is your default browser");
}

// Work handed over stays with it until the test lets it run: the desktop
// taking its time to answer.
class HeldExecutor : public Executor {
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        m_held.emplace_back(std::move(work), std::move(done));
    }
    using Executor::run;

    void release()
    {
        auto held = std::move(m_held);
        m_held.clear();
        for (auto& [work, done] : held) {
            work();
            done();
        }
    }

private:
    std::vector<std::pair<std::function<void()>, std::function<void()>>> m_held;
};

TEST_F(OnboardingWindowTest, TheDefaultBrowserPageClaimsNoOutcomeBeforeTheAnswer)
{
    HeldExecutor desktop;
    Platform platform = m.harness.platform;
    platform.executor = &desktop;
    const Launcher launcher(platform);
    auto model = std::make_unique<AppModel>(platform, launcher, m.harness.notifier, m.harness.windows.windows);
    model->start();
    auto onboarding = m.makeWindow();
    onboarding->show(*model);
    onboarding->state().setStep(OnboardingState::defaultBrowser);
    auto* page = qobject_cast<DefaultBrowserPage*>(onboarding->view()->page());
    ASSERT_NE(page, nullptr);
    // Each form the page takes, noted after it has redrawn.
    std::vector<std::string> shown;
    const auto note = [&] {
        QNButton* button = page->statusButton();
        if (!page->statusTitle().isEmpty() || !button)
            shown.push_back(page->statusTitle().toStdString());
        else
            shown.push_back(button->text().toStdString() + (button->isEnabled() ? "" : " (off)"));
    };
    QObject::connect(model.get(), &AppModel::changed, page, note);
    QObject::connect(&onboarding->state(), &OnboardingState::changed, page, note);
    const std::string asking = "Make Quarn the default (off)";
    const std::string refused = "Another browser is still the default";
    const std::string done = "Quarn is your default browser";

    // Until the desktop has answered, the request is neither done nor refused.
    test::click(page->statusButton());
    EXPECT_EQ(m.harness.launchServices.requests.size(), 0u);
    ASSERT_NE(page->statusButton(), nullptr);
    EXPECT_FALSE(page->statusButton()->isEnabled());
    EXPECT_EQ(page->statusTitle(), QString());
    onboarding->flow()->makeDefault();
    onboarding->flow()->tryDefaultAgain();
    desktop.release();
    EXPECT_EQ(m.harness.launchServices.requests.size(), 2u) << "asked once";
    EXPECT_EQ(page->statusTitle().toStdString(), done);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), refused), 0);
    EXPECT_EQ(shown.back(), done);

    // Refused: only the answer turns the page amber, and "Try again" waits
    // for its own answer the same way.
    m.harness.setDefaultBrowser(false);
    m.harness.launchServices.refused = {"http", "https"};
    m.harness.systemEvents.becomeActive();
    ASSERT_EQ(page->statusTitle().toStdString(), refused);
    ASSERT_NE(page->statusButton(), nullptr);
    shown.clear();
    test::click(page->statusButton());
    EXPECT_EQ(shown, std::vector<std::string>{asking});
    desktop.release();
    EXPECT_EQ(shown.back(), refused);
    EXPECT_EQ(page->statusButton()->text(), "Try again");

    m.harness.launchServices.refused.clear();
    shown.clear();
    test::click(page->statusButton());
    desktop.release();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), refused), 0);
    EXPECT_EQ(page->statusTitle().toStdString(), done);
}

TEST_F(OnboardingWindowTest, TheDefaultBrowserPictureShowsInstalledApps)
{
    window->show(*m.model);
    state().setStep(OnboardingState::defaultBrowser);
    auto& browser = page<DefaultBrowserPage>();
    EXPECT_EQ(browser.sourceTile()->id(), test::slackApp);
    // The first known browser by name.
    EXPECT_EQ(browser.browserTile()->id(), "org.mozilla.firefox");
    EXPECT_EQ(browser.subtitle()->text(), "Links reach Quarn first, then go to the browser your rules pick.");
}

// Takes the handler the delegate installs.
class HeldLinks : public IncomingLinks {
public:
    void install(Handler installed) override { handler = std::move(installed); }
    Handler handler;
};

TEST(OnboardingCompositionTest, TheProgramShowsItAtTheFirstLaunchOnly)
{
    test::widgetApplication();
    HeldLinks links;
    {
        test::ModelHarness h;
        auto quarn
            = std::make_unique<QuarnApp>(h.platform, links, Appearance::light, false, Windows::shared(), h.notifier);
        ASSERT_EQ(Windows::shared().onboarding, &quarn->onboarding());
        quarn->launch();
        ASSERT_TRUE(test::processEventsUntil([&] { return quarn->isLaunched(); }));
        ASSERT_NE(quarn->onboarding().window(), nullptr);
        EXPECT_TRUE(quarn->onboarding().window()->isVisible());
        quarn.reset();
        EXPECT_EQ(Windows::shared().onboarding, nullptr) << "gone with the program";
    }
    test::ModelHarness h;
    h.defaults.set("onboarded", true);
    QuarnApp quarn(h.platform, links, Appearance::light, false, Windows::shared(), h.notifier);
    quarn.launch();
    ASSERT_TRUE(test::processEventsUntil([&] { return quarn.isLaunched(); }));
    EXPECT_EQ(quarn.onboarding().window(), nullptr);
}

} // namespace
} // namespace quarn
