// What the program's transient windows tell the window manager, read back
// from a real X server with openbox managing it: the picker and the tray
// window are utility windows kept above the others, the menus and the range
// popover pop-up menus and tooltips tooltips, each belonging to a window of
// the program, and none of them in a taskbar or pager, also when shown a
// second time.
//
// Widget tests run offscreen; the windows here are shown by a child of the
// test program on the virtual display, which reads their hints back itself.

#include "platform/linux/x11/TransientWindowHints.h"

#include "core/Calendar.h"
#include "core/Date.h"
#include "platform/linux/x11/X11.h"
#include "support/DesktopSession.h"
#include "support/QtApp.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"
#include "support/XConnection.h"
#include "ui/MenuWindowFixture.h"
#include "ui/picker/PickerPanel.h"
#include "ui/rules/RulesHeader.h"
#include "ui/rules/RulesPageState.h"
#include "ui/theme/QNPopup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quarn {
namespace {

using namespace std::chrono_literals;

// Set for the child: the display it shows its windows on.
constexpr const char* childDisplay = "QUARN_TRANSIENT_HINTS_DISPLAY";

// What the server holds of one window.
struct Hints {
    std::vector<std::string> states;
    std::vector<std::string> types;
    std::uint32_t transientFor = XCB_WINDOW_NONE;
    bool overrideRedirect = false;
    bool viewable = false;
    bool managed = false; // the window manager took it (WM_STATE)

    bool hasState(const std::string& name) const
    {
        return std::find(states.begin(), states.end(), name) != states.end();
    }
    bool hasType(const std::string& name) const { return std::find(types.begin(), types.end(), name) != types.end(); }
};

Hints hintsOf(const test::XConnection& x, std::uint32_t window)
{
    Hints hints;
    hints.states = x.atomNames(window, "_NET_WM_STATE");
    hints.types = x.atomNames(window, "_NET_WM_WINDOW_TYPE");
    const auto transient = X11::cardinals(x.get(), window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    if (transient && !transient->empty())
        hints.transientFor = transient->front();
    if (const auto wmState = X11::atom(x.get(), "WM_STATE"))
        hints.managed = X11::cardinals(x.get(), window, *wmState, *wmState).has_value();
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr), &std::free);
    if (attributes) {
        hints.overrideRedirect = attributes->override_redirect != 0;
        hints.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    return hints;
}

std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

TEST(TransientWindowHintsTest, TheProgramsTransientWindowsSayWhatTheyAreToTheWindowManager)
{
    if (qEnvironmentVariableIsSet(childDisplay))
        GTEST_SKIP() << "the child's own run";
    test::widgetApplication();
    test::VirtualDisplay display("1440x900x24");
    if (!display.problem().empty())
        GTEST_SKIP() << "No X server for the test: " << display.problem();
    const test::Openbox windowManager(display.name());
    ASSERT_EQ(windowManager.problem(), "");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.name()));
    environment.insert(QString::fromLatin1(childDisplay), QString::fromStdString(display.name()));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setProgram(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()));
    child.setArguments({QStringLiteral("--gtest_filter=TransientWindowHintsOnX11Test.*")});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(120000);
    if (!ended)
        test::stopProcess(child);
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(ended) << "the child did not end:\n" << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The child: its windows on the display the parent started.
class TransientWindowHintsOnX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(childDisplay))
            GTEST_SKIP() << "runs in a child of TransientWindowHintsTest, on its display";
        test::widgetApplication();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        x = std::make_unique<test::XConnection>(qEnvironmentVariable(childDisplay).toStdString());
        ASSERT_TRUE(x->isConnected());
    }

    // The X window of a widget as it is now: Qt makes a tooltip's afresh as
    // it shows it, and the widget goes on naming the first.
    static std::uint32_t idOf(QWidget& widget)
    {
        return widget.windowHandle() ? static_cast<std::uint32_t>(widget.windowHandle()->winId()) : 0;
    }

    // The hints of `widget`'s window once `ready` holds for them.
    Hints shownHints(QWidget& widget, const std::function<bool(const Hints&)>& ready)
    {
        Hints hints;
        test::processEventsUntil(
            [&] {
                hints = hintsOf(*x, idOf(widget));
                return ready(hints);
            },
            10s);
        return hints;
    }

    // A window the window manager has taken and shows.
    Hints managedHints(QWidget& widget)
    {
        return shownHints(widget, [](const Hints& hints) { return hints.viewable && hints.managed; });
    }

    // A window no window manager takes: menus, popovers, tooltips.
    Hints popupHints(QWidget& widget)
    {
        return shownHints(widget, [](const Hints& hints) { return hints.viewable; });
    }

    static void expectOutOfTaskbarAndPager(const Hints& hints)
    {
        EXPECT_TRUE(hints.hasState("_NET_WM_STATE_SKIP_TASKBAR")) << listed(hints.states);
        EXPECT_TRUE(hints.hasState("_NET_WM_STATE_SKIP_PAGER")) << listed(hints.states);
    }

    std::unique_ptr<test::XConnection> x;
};

TEST_F(TransientWindowHintsOnX11Test, ReadsTheHintsBack)
{
    const TransientWindowHints transientHints;
    test::MenuMachine machine;
    Theme& theme = machine.ui.theme;

    // The picker and the tray window: utility windows above the others,
    // belonging to the program, out of taskbars and pagers, and so again
    // when they come back after going (a window manager drops the states
    // of a window that goes).
    PickerPanel picker(false);
    picker.resize(320, 160);
    const auto tray = machine.makeWindow();
    const auto showTray = [&] { tray->popUp(QRect(), {}); };
    const auto showPicker = [&] { picker.show(); };
    const struct {
        const char* name;
        QWidget* window;
        std::function<void()> show;
    } managed[] = {{"picker", &picker, showPicker}, {"tray window", tray.get(), showTray}};
    for (const auto& shown : managed) {
        SCOPED_TRACE(shown.name);
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time == 1 ? "first showing" : "second showing");
            shown.show();
            const Hints hints = managedHints(*shown.window);
            ASSERT_TRUE(hints.viewable && hints.managed);
            EXPECT_FALSE(hints.overrideRedirect);
            ASSERT_FALSE(hints.types.empty());
            EXPECT_EQ(hints.types.front(), "_NET_WM_WINDOW_TYPE_UTILITY") << listed(hints.types);
            EXPECT_TRUE(hints.hasState("_NET_WM_STATE_ABOVE")) << listed(hints.states);
            expectOutOfTaskbarAndPager(hints);
            EXPECT_NE(hints.transientFor, XCB_WINDOW_NONE);
            shown.window->hide();
            shownHints(*shown.window, [](const Hints& gone) { return !gone.viewable && !gone.managed; });
        }
    }

    // A settings page's window with a tooltip, a pop-up menu and the range
    // popover over it: each a pop-up of that window.
    QWidget page;
    page.setWindowTitle(QStringLiteral("Quarn"));
    page.resize(500, 300);
    page.show();
    ASSERT_TRUE(managedHints(page).managed);
    const std::uint32_t pageWindow = idOf(page);
    // The page itself is an ordinary window, in the taskbar.
    EXPECT_FALSE(hintsOf(*x, pageWindow).hasState("_NET_WM_STATE_SKIP_TASKBAR"));

    // A tooltip's window, as QToolTip makes it (whose own label goes again
    // at the slightest move of the pointer or the keyboard). No window
    // manager takes it, so no taskbar lists it, whatever its states say.
    QLabel tip(QStringLiteral("Show sidebar"), &page, Qt::ToolTip);
    tip.move(page.mapToGlobal(QPoint(40, 80)));
    tip.show();
    {
        SCOPED_TRACE("tooltip");
        const Hints hints = popupHints(tip);
        ASSERT_TRUE(hints.viewable);
        EXPECT_TRUE(hints.overrideRedirect);
        EXPECT_TRUE(hints.hasType("_NET_WM_WINDOW_TYPE_TOOLTIP")) << listed(hints.types);
    }
    tip.hide();

    auto* popup = new QNPopup(theme, QStringLiteral("Today"), {}, &page);
    popup->move(20, 20);
    popup->show();
    popup->menu()->addAction(QStringLiteral("Last 7 days"));
    popup->showMenu();
    {
        SCOPED_TRACE("menu");
        const Hints hints = popupHints(*popup->menu());
        ASSERT_TRUE(hints.viewable);
        EXPECT_TRUE(hints.overrideRedirect);
        EXPECT_TRUE(hints.hasType("_NET_WM_WINDOW_TYPE_POPUP_MENU")) << listed(hints.types);
        EXPECT_EQ(hints.transientFor, pageWindow);
        expectOutOfTaskbarAndPager(hints);
    }
    popup->menu()->close();

    auto* popover
        = new RangePickerPopup(theme, RangePickerState(dateFromSeconds1970(1772800000), Calendar::current()), &page);
    popover->popUnder(popup);
    {
        SCOPED_TRACE("range popover");
        const Hints hints = popupHints(*popover);
        ASSERT_TRUE(hints.viewable);
        EXPECT_TRUE(hints.overrideRedirect);
        EXPECT_TRUE(hints.hasType("_NET_WM_WINDOW_TYPE_POPUP_MENU")) << listed(hints.types);
        EXPECT_EQ(hints.transientFor, pageWindow);
        expectOutOfTaskbarAndPager(hints);
    }
    popover->close();
}

} // namespace
} // namespace quarn
