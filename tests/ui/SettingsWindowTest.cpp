#include "ui/settings/SettingsWindow.h"

#include "support/KeyboardCheck.h"
#include "support/ModelHarness.h"
#include "support/QtApp.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/WindowKeys.h"
#include "ui/settings/FramelessWindow.h"
#include "ui/settings/PageChrome.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/Sidebar.h"
#include "ui/theme/FrameLoop.h"
#include "ui/theme/KeyboardFocus.h"
#include "ui/theme/QNButton.h"

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << " " << rect.y() << " " << rect.width() << " " << rect.height();
}

namespace quarn {
namespace {

using namespace std::chrono_literals;

// Two screens side by side, the pointer on the second.
ScreenLayout twoScreens()
{
    return {
        .screens = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)},
            {QRect(1920, 0, 1600, 1000), QRect(1920, 30, 1600, 970)}},
        .main = 0,
        .pointer = QPoint(2500, 500),
    };
}

class SettingsWindowTest : public test::WidgetTest {
protected:
    SettingsWindowTest()
        : model(h.makeModel())
        , settings(std::make_unique<SettingsWindow>(ui.theme, h.defaults, false, [this] { return screens; }))
    {
    }

    FramelessWindow& window() const { return *static_cast<FramelessWindow*>(settings->window()); }
    SettingsView& view() const { return *settings->view(); }
    PageHeader& header() const { return *view().page()->findChild<PageHeader*>(); }
    // Lets animations run to their end.
    void settle() { advance(2s); }
    void advance(std::chrono::milliseconds step)
    {
        ui.advance(step);
        if (settings->window())
            test::drawFrame(*settings->window());
    }
    void resize(int width)
    {
        window().resize(width, 700);
        settle();
    }

    test::ModelHarness h;
    std::unique_ptr<AppModel> model;
    test::UiTheme ui;
    ScreenLayout screens = twoScreens();
    std::unique_ptr<SettingsWindow> settings;
};

TEST_F(SettingsWindowTest, IsMadeOnTheFirstRequestAndShowsTheRequestedPage)
{
    EXPECT_EQ(settings->window(), nullptr);
    settings->show(*model, SettingsPage::browsers);
    QWidget* made = settings->window();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(made->windowTitle(), "Quarn");
    EXPECT_EQ(made->minimumSize(), QSize(680, 620));
    EXPECT_EQ(made->size(), QSize(1320, 800));
    EXPECT_TRUE(made->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(model->settingsPage(), SettingsPage::browsers);
    EXPECT_EQ(view().shownPage(), SettingsPage::browsers);
    EXPECT_EQ(header().title(), "Browsers");
    EXPECT_EQ(header().sub(), "Found on this computer just now");

    // On an open window a page switches it; none keeps the page it shows.
    settings->show(*model, SettingsPage::general);
    EXPECT_EQ(settings->window(), made);
    EXPECT_EQ(header().title(), "General");
    settings->show(*model, std::nullopt);
    EXPECT_EQ(view().shownPage(), SettingsPage::general);

    // So does a change of the model's page from anywhere else.
    model->setSettingsPage(SettingsPage::picker);
    EXPECT_EQ(header().title(), "Picker");
    EXPECT_TRUE(view().sidebar()->row(SettingsPage::picker)->isOn());
    EXPECT_FALSE(view().sidebar()->row(SettingsPage::general)->isOn());
}

// Tab shows which control has the keyboard, on every page; Ctrl+W hides
// the window as its close button does and Ctrl+Q quits.
TEST_F(SettingsWindowTest, TabShowsTheFocusAndCtrlWHidesTheWindow)
{
    const KeyboardFocus focus(ui.theme);
    int quits = 0;
    const WindowKeys keys([&] { ++quits; });
    settings->show(*model, SettingsPage::rules);
    ASSERT_TRUE(test::activate(window()));
    for (const SettingsPage page : {SettingsPage::rules, SettingsPage::browsers, SettingsPage::picker,
             SettingsPage::menuBar, SettingsPage::general}) {
        model->setSettingsPage(page);
        QApplication::processEvents();
        EXPECT_TRUE(test::tabChangesPixels(window())) << int(page);
        ASSERT_NE(focus.ringed(), nullptr) << int(page);
        EXPECT_EQ(focus.ringed()->window(), &window());
    }

    test::keyInWindow(window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(window().isVisible());
    test::keyInWindow(window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(quits, 1);
}

TEST_F(SettingsWindowTest, AHiddenWindowGoesToThePointersScreenAVisibleOneStays)
{
    settings->show(*model, std::nullopt);
    // Made centred on the main screen, then moved to the pointer's.
    EXPECT_EQ(window().geometry(), QRect(1920, 30, 1320, 800).translated((1600 - 1320) / 2, (970 - 800) / 2));

    screens.pointer = QPoint(100, 100);
    const QRect there = window().geometry();
    settings->show(*model, SettingsPage::rules);
    EXPECT_EQ(window().geometry(), there) << "a visible window is not moved";

    window().close();
    EXPECT_FALSE(window().isVisible());
    settings->show(*model, std::nullopt);
    EXPECT_EQ(window().geometry(), QRect((1920 - 1320) / 2, (1050 - 800) / 2, 1320, 800));

    // A screen smaller than the window shrinks it to its visible frame.
    window().close();
    screens.screens[1].available = QRect(1920, 0, 1000, 700);
    screens.pointer = QPoint(2000, 10);
    settings->show(*model, std::nullopt);
    EXPECT_EQ(window().geometry(), QRect(1920, 0, 1000, 700));
}

// Left alone, a page shown in the window wakes the program only for its
// slow repeating motions (the sidebar's breathing dot, the picker preview's
// pulsing ring), never at a frame rate; every other motion has come to
// rest. A few breaths on, the dot rests too. Out of sight, nothing moves at
// all.
TEST_F(SettingsWindowTest, AnIdlePageWakesOnlyForItsSlowMotions)
{
    // The classes whose frames come now, once their first frame is drawn.
    const auto moving = [this] {
        std::vector<std::string> classes;
        for (const FrameLoop* loop : window().findChildren<FrameLoop*>())
            if (loop->isRunning() && loop->wait() > 0ms)
                classes.emplace_back(loop->parent()->metaObject()->className());
        std::sort(classes.begin(), classes.end());
        return classes;
    };
    for (const SettingsPage page : allSettingsPages) {
        SCOPED_TRACE(std::string(sidebarTitle(page)));
        settings->show(*model, page);
        settle();
        std::vector<std::string> expected{"quarn::PulseDot"};
        if (page == SettingsPage::picker)
            expected.insert(expected.begin(), "quarn::MockChat");
        test::processEventsUntil([&] { return moving() == expected; });
        EXPECT_EQ(moving(), expected);
        for (const FrameLoop* loop : window().findChildren<FrameLoop*>()) {
            if (loop->isRunning()) {
                EXPECT_GE(loop->wait(), FrameLoop::beat) << loop->parent()->metaObject()->className();
            }
        }
        for (const Animated* value : window().findChildren<Animated*>())
            EXPECT_FALSE(value->isAnimating()) << value->parent()->metaObject()->className();
        for (const QTimer* timer : window().findChildren<QTimer*>())
            EXPECT_FALSE(timer->isActive()) << timer->parent()->metaObject()->className();
    }

    // Its frame a minute later, as its timer brings it, is its last.
    settings->show(*model, SettingsPage::general);
    auto* dot = window().findChild<PulseDot*>();
    ASSERT_NE(dot, nullptr);
    advance(1min);
    emit const_cast<FrameLoop&>(dot->frames()).frame();
    EXPECT_EQ(moving(), std::vector<std::string>{});
    EXPECT_FALSE(dot->isBreathing());

    window().showMinimized();
    EXPECT_EQ(moving(), std::vector<std::string>{});
    window().showNormal();
    window().close();
    EXPECT_EQ(moving(), std::vector<std::string>{});
}

TEST_F(SettingsWindowTest, ClosingHidesAndKeepsTheWindowWithItsState)
{
    settings->show(*model, SettingsPage::general);
    resize(700);
    settings->chrome().toggleSidebar();
    settle();
    QWidget* made = settings->window();
    QWidget* page = view().page();

    // The window's own close button.
    window().buttons()->activate(WindowButtons::Button::close);
    EXPECT_FALSE(made->isVisible());
    EXPECT_EQ(settings->window(), made);

    settings->show(*model, std::nullopt);
    EXPECT_EQ(settings->window(), made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(view().page(), page) << "the page was not built again";
    EXPECT_TRUE(settings->chrome().sideOpen());
    EXPECT_TRUE(view().geometryNow().showsDrawer());
}

TEST_F(SettingsWindowTest, TheFrameIsKeptAcrossRuns)
{
    screens.pointer = QPoint(100, 100);
    settings->show(*model, std::nullopt);
    window().setGeometry(QRect(40, 60, 900, 700));
    window().close();
    EXPECT_EQ(h.defaults.text(SettingsWindow::frameKey), "40 60 900 700");

    // The next run's window takes the frame an earlier one left.
    SettingsWindow later(ui.theme, h.defaults, false, [this] { return screens; });
    later.show(*model, std::nullopt);
    EXPECT_EQ(later.window()->geometry(), QRect(40, 60, 900, 700));

    // A frame the defaults garbled is no frame: centred on the main screen.
    h.defaults.set(SettingsWindow::frameKey, "not a frame");
    SettingsWindow fresh(ui.theme, h.defaults, false, [this] { return screens; });
    fresh.show(*model, std::nullopt);
    EXPECT_EQ(fresh.window()->geometry(), QRect((1920 - 1320) / 2, (1050 - 800) / 2, 1320, 800));
}

TEST(SettingsWindowFrameTest, AKeptFrameIsFittedToTheScreenItOpensOn)
{
    const QSize minimum(680, 620);
    ScreenLayout outside = twoScreens();
    outside.pointer = QPoint(-100, -100);
    ScreenLayout small = twoScreens();
    small.screens[1].available = QRect(1920, 0, 1024, 600);
    const struct {
        const char* what;
        QRect kept;
        ScreenLayout screens;
        QRect opens;
    } cases[] = {
        {"a frame on its screen stays", QRect(40, 60, 900, 700), twoScreens(), QRect(40, 60, 900, 700)},
        {"off the right edge", QRect(3000, 100, 900, 700), twoScreens(), QRect(2620, 100, 900, 700)},
        {"under the second screen's panel", QRect(2000, 0, 900, 700), twoScreens(), QRect(2000, 30, 900, 700)},
        {"larger than the screen", QRect(1200, 100, 2400, 1300), twoScreens(), QRect(1920, 30, 1600, 970)},
        {"huge", QRect(100, 100, 40000, 30000), twoScreens(), QRect(0, 0, 1920, 1050)},
        {"across two screens, on the one with more of it", QRect(1500, 100, 900, 700), twoScreens(),
            QRect(1920, 100, 900, 700)},
        {"on no screen: the pointer's", QRect(-5000, -5000, 900, 700), twoScreens(), QRect(1920, 30, 900, 700)},
        {"on no screen, nor the pointer: the main one", QRect(-5000, 9000, 900, 700), outside, QRect(0, 350, 900, 700)},
        {"a screen smaller than the minimum", QRect(2100, 50, 1400, 900), small, QRect(1920, 0, 1024, 620)},
        {"no screens at all", QRect(3000, 100, 900, 700), ScreenLayout{}, QRect(3000, 100, 900, 700)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsWindow::fittedFrame(c.kept, minimum, c.screens), c.opens) << c.what;
}

TEST_F(SettingsWindowTest, AKeptFrameOpensOnTheScreen)
{
    screens = {.screens = {{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)}}, .main = 0, .pointer = QPoint(10, 10)};
    const struct {
        const char* kept;
        QRect opens;
    } cases[] = {
        {"1200 100 2400 1300", QRect(0, 0, 1600, 1000)},
        {"100 100 40000 30000", QRect(0, 0, 1600, 1000)},
        {"1200 100 900 700", QRect(700, 100, 900, 700)},
    };
    for (const auto& c : cases) {
        h.defaults.set(SettingsWindow::frameKey, c.kept);
        SettingsWindow later(ui.theme, h.defaults, false, [this] { return screens; });
        later.show(*model, std::nullopt);
        EXPECT_EQ(later.window()->geometry(), c.opens) << c.kept;
    }
}

TEST_F(SettingsWindowTest, TheFirstFrameFitsASmallScreen)
{
    // Laptop screens with the desktop's panel at the foot or the top.
    const struct {
        QRect screen;
        QRect available;
        QRect opens;
    } cases[] = {
        {QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 690), QRect(0, 0, 1280, 690)},
        {QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 738), QRect(23, 0, 1320, 738)},
        {QRect(0, 0, 1366, 768), QRect(0, 30, 1366, 738), QRect(23, 30, 1320, 738)},
        {QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 870), QRect(60, 35, 1320, 800)},
    };
    for (const auto& c : cases) {
        screens = {.screens = {{c.screen, c.available}}, .main = 0, .pointer = QPoint(10, 400)};
        h.defaults.remove(SettingsWindow::frameKey);
        SettingsWindow first(ui.theme, h.defaults, false, [this] { return screens; });
        first.show(*model, std::nullopt);
        EXPECT_EQ(first.window()->geometry(), c.opens) << c.screen.width() << "x" << c.screen.height();
    }
}

TEST_F(SettingsWindowTest, WidthClassesLayOutSidebarCardAndHeader)
{
    settings->show(*model, SettingsPage::rules);
    struct Case {
        int width;
        bool wide;
        bool narrow;
    };
    for (const Case& c : std::vector<Case>{
             {799, false, true}, {800, false, false}, {1099, false, false}, {1100, true, false}, {799, false, true}}) {
        resize(c.width);
        EXPECT_EQ(view().layout(), (WindowLayout{.wide = c.wide, .narrow = c.narrow})) << c.width;
        EXPECT_EQ(view().environment().layout(), view().layout());
        EXPECT_EQ(view().sidebar()->isVisible(), !c.narrow) << c.width;
        EXPECT_EQ(view().card()->x(), c.narrow ? 6 : 220) << c.width;
        EXPECT_EQ(header().sidebarButton()->isVisible(), c.narrow) << c.width;
        // The header's content starts 84 in when narrow (the sidebar button,
        // clear of the title-bar buttons), 20 in otherwise (the title).
        QWidget* first = c.narrow ? static_cast<QWidget*>(header().sidebarButton()) : header().titleLabel();
        EXPECT_EQ(first->mapTo(view().card(), QPoint(0, 0)).x(), c.narrow ? 84 : 20) << c.width;
    }
}

TEST_F(SettingsWindowTest, TheDrawerSlidesInOnItsSpringAndCloses)
{
    settings->show(*model, SettingsPage::rules);
    resize(700);
    EXPECT_FALSE(view().geometryNow().showsDrawer());

    // The header's sidebar button opens it.
    test::click(header().sidebarButton());
    EXPECT_TRUE(settings->chrome().sideOpen());
    AnimatedValue expected(0.0);
    const auto start = ui.clock.monotonicNow();
    expected.animate(1.0, Animation::spring(0.32, 0.9), start);
    for (auto step : {40ms, 80ms, 120ms}) {
        ui.clock.advance(step - (ui.clock.monotonicNow() - start));
        test::drawFrame(window());
        const double open = expected.value(ui.clock.monotonicNow());
        EXPECT_NEAR(view().geometryNow().drawer.left(), -220.0 * (1.0 - open), 1e-6) << step.count();
        EXPECT_GT(open, 0.0);
        EXPECT_LT(open, 1.0);
    }
    settle();
    EXPECT_EQ(view().geometryNow().drawer.left(), 0.0);
    EXPECT_TRUE(view().scrim()->isVisible());
    EXPECT_TRUE(view().drawer()->isVisible());

    // A press on the scrim closes it, on the same spring.
    test::click(view().scrim(), QPoint(600, 300));
    EXPECT_FALSE(settings->chrome().sideOpen());
    advance(60ms);
    EXPECT_TRUE(view().scrim()->isVisible()) << "still sliding out";
    settle();
    EXPECT_FALSE(view().scrim()->isVisible());
    EXPECT_FALSE(view().drawer()->isVisible());
}

TEST_F(SettingsWindowTest, ChoosingInTheDrawerSwitchesAndClosesItInTheSidebarOnlySwitches)
{
    settings->show(*model, SettingsPage::rules);
    resize(700);
    settings->chrome().toggleSidebar();
    settle();
    test::click(view().drawer()->row(SettingsPage::menuBar));
    EXPECT_EQ(model->settingsPage(), SettingsPage::menuBar);
    EXPECT_EQ(header().title(), "Tray");
    EXPECT_FALSE(settings->chrome().sideOpen());

    resize(900);
    test::click(view().sidebar()->row(SettingsPage::general));
    EXPECT_EQ(model->settingsPage(), SettingsPage::general);
    EXPECT_FALSE(settings->chrome().sideOpen());
}

TEST_F(SettingsWindowTest, WideningClosesTheDrawerForGood)
{
    settings->show(*model, SettingsPage::rules);
    resize(700);
    settings->chrome().toggleSidebar();
    settle();
    resize(850);
    EXPECT_FALSE(settings->chrome().sideOpen());
    EXPECT_FALSE(view().scrim()->isVisible());
    EXPECT_FALSE(view().drawer()->isVisible());
    resize(700);
    EXPECT_FALSE(view().geometryNow().showsDrawer()) << "narrowing again shows no drawer";
    EXPECT_FALSE(view().scrim()->isVisible());
}

TEST_F(SettingsWindowTest, TheFixedSidebarComesAndGoesOnTheLayoutSpring)
{
    settings->show(*model, SettingsPage::rules);
    resize(900);
    window().resize(790, 700);
    advance(100ms);
    const SettingsGeometry going = view().geometryNow();
    EXPECT_GT(going.sidebarOpacity, 0.0);
    EXPECT_LT(going.sidebarOpacity, 1.0);
    EXPECT_LT(going.sidebar.left(), 0.0);
    EXPECT_TRUE(view().sidebar()->isVisible());
    settle();
    EXPECT_FALSE(view().sidebar()->isVisible());
}

TEST_F(SettingsWindowTest, WindowButtonsCloseMinimiseAndZoom)
{
    settings->show(*model, std::nullopt);
    WindowButtons& buttons = *window().buttons();
    // Their glyphs stand at 20, 40 and 60, in the middle of the 52-high bar.
    for (auto [button, x] : {std::pair{WindowButtons::Button::close, 20}, {WindowButtons::Button::minimize, 40},
             {WindowButtons::Button::zoom, 60}}) {
        const QRectF glyph = buttons.glyphRect(button).translated(buttons.pos());
        EXPECT_EQ(glyph, QRectF(x, 20, 12, 12));
    }
    EXPECT_EQ(buttons.parentWidget(), &window());

    test::click(&buttons, buttons.glyphRect(WindowButtons::Button::zoom).center().toPoint());
    EXPECT_TRUE(window().isMaximized());
    EXPECT_EQ(window().edgesAt(QPointF(1, 300)), Qt::Edges()) << "a maximised window is not resized at its edges";
    test::click(&buttons, buttons.glyphRect(WindowButtons::Button::zoom).center().toPoint());
    EXPECT_FALSE(window().isMaximized());
    EXPECT_EQ(window().edgesAt(QPointF(1, 300)), Qt::LeftEdge);

    test::click(&buttons, buttons.glyphRect(WindowButtons::Button::close).center().toPoint());
    EXPECT_FALSE(window().isVisible());
}

TEST_F(SettingsWindowTest, GlassIsTranslucentOnlyWhereTheDesktopCanShowThrough)
{
    settings->show(*model, std::nullopt);
    EXPECT_FALSE(window().glass()->isTranslucent());
    EXPECT_EQ(window().glass()->tint(), ui.theme.color(Theme::window));
    EXPECT_EQ(window().glass()->material().alpha(), 0);

    SettingsWindow glassy(ui.theme, h.defaults, true, [this] { return screens; });
    glassy.show(*model, std::nullopt);
    auto* glass = static_cast<FramelessWindow*>(glassy.window())->glass();
    EXPECT_TRUE(glassy.window()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_NEAR(glass->tint().alphaF(), 0.45, 0.01);
    EXPECT_GT(glass->material().alphaF(), 0.0);
    EXPECT_LT(glass->material().alphaF(), 1.0);
}

} // namespace
} // namespace quarn
