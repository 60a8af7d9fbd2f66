// The move window: its texts and buttons in each state, its keys, and its
// closing, which the controller may refuse while it works.

#include "ui/move/MoveWindow.h"

#include "support/KeyboardCheck.h"
#include "support/MoveServices.h"
#include "support/PaintRecorder.h"
#include "support/QtApp.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/WindowKeys.h"
#include "ui/move/MoveOffer.h"
#include "ui/settings/FramelessWindow.h"
#include "ui/theme/KeyboardFocus.h"
#include "ui/theme/QNButton.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;
using Kind = MoveState::Kind;

// The texts name the folder they mean, in the home folder from "~".
TEST(MoveTextsTest, SaysWhatEachStateOffersAndWhere)
{
    const QString moveTitle = "Move Quarn to Applications?";
    const auto moveBody = [](const char* folder) {
        return QStringLiteral("Quarn runs from your Applications folder (%1). From there it can stay your default "
                              "browser and keep itself up to date.")
            .arg(folder);
    };
    const QString thereTitle = "Quarn is already in Applications";
    const auto thereBody = [](const char* folder) {
        return QStringLiteral("The copy in your Applications folder (%1) is open or newer than this one, so Quarn "
                              "won’t replace it. Use that one instead.")
            .arg(folder);
    };
    const std::string home = "/home/ann";
    const struct {
        Kind kind;
        std::optional<std::string> error;
        std::string installFolder;
        MoveTexts texts;
    } cases[] = {
        {Kind::move(), std::nullopt, "/home/ann/Applications",
            {moveTitle, moveBody("~/Applications"), "Quarn moves itself, then opens again from there.", false,
                "Move to Applications"}},
        {Kind::move(), std::nullopt, "/Applications",
            {moveTitle, moveBody("/Applications"), "Quarn moves itself, then opens again from there.", false,
                "Move to Applications"}},
        {Kind::alreadyThere("/Applications/Quarn.app"), std::nullopt, "/home/ann/Applications",
            {thereTitle, thereBody("/Applications"),
                "Open That One quits this copy and switches to the one in Applications.", false, "Open That One"}},
        {Kind::alreadyThere("/home/ann/Applications/Quarn.app"), std::nullopt, "/Applications",
            {thereTitle, thereBody("~/Applications"),
                "Open That One quits this copy and switches to the one in Applications.", false, "Open That One"}},
        {Kind::move(), "Couldn’t move Quarn: Input/output error", "/home/ann/Applications",
            {moveTitle, moveBody("~/Applications"), "Couldn’t move Quarn: Input/output error", true,
                "Move to Applications"}},
        {Kind::alreadyThere("/Applications/Quarn.app"), "Couldn’t move Quarn: earlier", "/home/ann/Applications",
            {thereTitle, thereBody("/Applications"), "Couldn’t move Quarn: earlier", true, "Open That One"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoveTexts::of(c.kind, c.error, c.installFolder, home), c.texts) << c.texts.body.toStdString();

    // Only what lies inside the home folder is written from "~".
    EXPECT_EQ(MoveTexts::shown("/home/annex/Applications", home), "/home/annex/Applications");
    EXPECT_EQ(MoveTexts::shown("/home/ann/", home), "~");
}

// A window as the program makes it, around the controller under test.
class TestMoveWindow : public MoveToApplications::Window {
public:
    TestMoveWindow(Theme& theme, MoveToApplications& controller)
        : window(theme, controller, QString(), [] { return ScreenLayout(); })
    {
    }
    void show() override { window.present(); }
    void close() override { window.close(); }

    MoveWindow window;
};

class MoveWindowTest : public test::WidgetTest, protected test::MoveServices {
protected:
    MoveWindowTest()
    {
        MoveToApplications::Hooks hooks;
        hooks.relaunch = [this](const std::string& opening, const std::optional<std::string>&) {
            relaunched.push_back(opening);
            return relaunchError;
        };
        controller = std::make_unique<MoveToApplications>(
            platform,
            [this](MoveToApplications& owner) {
                auto made = std::make_unique<TestMoveWindow>(ui.theme, owner);
                window = &made->window;
                return made;
            },
            hooks);
    }

    bool launch()
    {
        return controller->run([this] { ++continued; });
    }
    MoveView& view() const { return *window->view(); }

    test::UiTheme ui;
    std::optional<std::string> relaunchError;
    std::vector<std::string> relaunched;
    std::unique_ptr<MoveToApplications> controller;
    MoveWindow* window = nullptr;
    int continued = 0;
};

TEST_F(MoveWindowTest, ShowsTheOfferAndFollowsItsState)
{
    ASSERT_TRUE(launch());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Move Quarn to Applications");
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->width(), 440);
    EXPECT_EQ(view().titleLabel()->text(), "Move Quarn to Applications?");
    EXPECT_EQ(view().notNowButton()->text(), "Not Now");
    EXPECT_EQ(view().primaryButton()->text(), "Move to Applications");
    EXPECT_EQ(view().primaryButton()->buttonStyle().kind, QNButtonStyle::Kind::primary);
    EXPECT_TRUE(view().primaryButton()->buttonStyle().large);
    EXPECT_EQ(view().notNowButton()->buttonStyle().kind, QNButtonStyle::Kind::normal);
    EXPECT_EQ(view().noteLabel()->palette().color(QPalette::WindowText), ui.theme.color(Theme::secondary));
    // Not Now stands left of the main button, both in the bar below the header.
    EXPECT_LT(view().notNowButton()->mapTo(window, QPoint()).x(), view().primaryButton()->mapTo(window, QPoint()).x());
    EXPECT_GE(view().notNowButton()->mapTo(window, QPoint()).y(), view().header()->height());
    // The header moves the window, which has no title bar of the system's.
    EXPECT_NE(view().header()->findChild<WindowDrag*>(), nullptr);

    // A failure takes the footnote's place; the kind switching keeps it.
    const int height = window->height();
    controller->state().setError("Couldn’t move Quarn: a failure long enough to need a second line and then a "
                                 "third one, which makes the window taller");
    controller->state().setKind(Kind::alreadyThere("/Applications/Quarn.app"));
    EXPECT_EQ(view().titleLabel()->text(), "Quarn is already in Applications");
    EXPECT_EQ(view().primaryButton()->text(), "Open That One");
    EXPECT_TRUE(view().noteLabel()->text().startsWith("Couldn’t move Quarn: "));
    EXPECT_EQ(view().noteLabel()->palette().color(QPalette::WindowText), ui.theme.color(Theme::amberText));
    EXPECT_GT(window->height(), height);
    EXPECT_EQ(window->size(), view().sizeHint());

    // While working both buttons are off.
    controller->state().setWorking(true);
    EXPECT_FALSE(view().notNowButton()->isEnabled());
    EXPECT_FALSE(view().primaryButton()->isEnabled());
    controller->state().setWorking(false);
    EXPECT_TRUE(view().primaryButton()->isEnabled());

    // The theme's appearance reaches the texts.
    ui.theme.setAppearance(Appearance::dark);
    EXPECT_EQ(view().titleLabel()->palette().color(QPalette::WindowText), Theme::ink.resolve(Appearance::dark));
}

TEST_F(MoveWindowTest, EscapeAnswersNotNowAndReturnPressesTheMainButton)
{
    ASSERT_TRUE(launch());
    // Return moves: into the user's folder, the system's being none here.
    fs::remove_all(machine.applications());
    test::key(window, Qt::Key_Return);
    EXPECT_EQ(relaunched, std::vector<std::string>{(machine.homeApplications() / "Quarn.app").string()});
    // A held Return repeating answers no more.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window, &repeated);
    EXPECT_EQ(relaunched.size(), 1u);
    EXPECT_EQ(workspace.terminations, 1);

    // Escape, on another offer, answers Not Now: the window closes, the launch goes on.
    MainBundle other = bundle;
    other.location
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .build = "40"}, machine.home() / "Desktop")
              .string();
    Platform own = platform;
    own.mainBundle = &other;
    MoveWindow* shown = nullptr;
    MoveToApplications offer(own, [&](MoveToApplications& owner) {
        auto made = std::make_unique<TestMoveWindow>(ui.theme, owner);
        shown = &made->window;
        return made;
    });
    int ran = 0;
    ASSERT_TRUE(offer.run([&] { ++ran; }));
    test::key(shown, Qt::Key_Escape);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(defaults.text("moveNotNowAt"), other.location);
}

// Tab shows which button has the keyboard, Space presses that one, Return
// the main one; Ctrl+W answers Not Now as the close button does.
TEST_F(MoveWindowTest, TheKeyboardReachesBothButtonsAndCtrlWAnswersNotNow)
{
    const KeyboardFocus focus(ui.theme);
    int quits = 0;
    const WindowKeys keys([&] { ++quits; });
    ASSERT_TRUE(launch());
    ASSERT_TRUE(test::activate(*window));
    EXPECT_TRUE(test::tabChangesPixels(*window));
    QWidget* first = focus.ringed();
    ASSERT_TRUE(first == view().notNowButton() || first == view().primaryButton());
    test::keyInWindow(*window, Qt::Key_Tab);
    EXPECT_NE(focus.ringed(), first);
    EXPECT_TRUE(focus.ringed() == view().notNowButton() || focus.ringed() == view().primaryButton());

    test::keyInWindow(*window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    test::keyInWindow(*window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(defaults.text("moveNotNowAt"), bundle.location);
    EXPECT_TRUE(relaunched.empty());
}

TEST_F(MoveWindowTest, OpenThatOneSwitchesToTheCopyShown)
{
    const auto newer = machine.makeApp(
        {.name = "Quarn", .identifier = "app.quarn.Quarn", .build = "41"}, machine.homeApplications());
    ASSERT_TRUE(launch());
    relaunchError = "no shell";
    test::click(view().primaryButton());
    EXPECT_EQ(relaunched, std::vector<std::string>{newer.string()});
    EXPECT_EQ(view().noteLabel()->text(), "Couldn’t open it: no shell");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MoveWindowTest, CannotBeClosedWhileWorking)
{
    ASSERT_TRUE(launch());
    controller->state().setWorking(true);
    EXPECT_FALSE(window->close());
    window->buttons()->activate(WindowButtons::Button::close);
    test::key(window, Qt::Key_Escape);
    test::key(window, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(continued, 0);
    EXPECT_TRUE(relaunched.empty());

    // Once the work has failed, the close button answers Not Now.
    controller->state().setWorking(false);
    window->buttons()->activate(WindowButtons::Button::close);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(defaults.text("moveNotNowAt"), bundle.location);
}

TEST_F(MoveWindowTest, QuittingTheProgramClosesItWithoutAnAnswer)
{
    ASSERT_TRUE(launch());
    controller->state().setWorking(true);
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(continued, 0);
    EXPECT_FALSE(defaults.text("moveNotNowAt"));
}

// The buttons say whether the window is the active one, and draw again as
// that changes: the window opens active and shows them so.
TEST_F(MoveWindowTest, ItsButtonsTurnActiveAndInactiveWithTheWindow)
{
    using Button = WindowButtons::Button;
    ASSERT_TRUE(launch());
    WindowButtons& buttons = *window->buttons();
    ASSERT_TRUE(test::processEventsUntil([&] { return window->isActiveWindow(); }));
    EXPECT_EQ(buttons.fill(Button::close), ui.theme.color(Theme::danger));

    test::PaintCount painted(&buttons);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test::processEventsUntil([&] { return !window->isActiveWindow(); }));
    EXPECT_TRUE(test::processEventsUntil([&] { return painted.count > 0; })) << "still drawn as active";
    EXPECT_EQ(buttons.fill(Button::close), ui.theme.color(Theme::track));

    painted.count = 0;
    window->activateWindow();
    ASSERT_TRUE(test::processEventsUntil([&] { return window->isActiveWindow(); }));
    EXPECT_TRUE(test::processEventsUntil([&] { return painted.count > 0; })) << "still drawn as inactive";
    EXPECT_EQ(buttons.fill(Button::close), ui.theme.color(Theme::danger));
}

TEST_F(MoveWindowTest, OnlyItsCloseButtonActs)
{
    ASSERT_TRUE(launch());
    WindowButtons& buttons = *window->buttons();
    // The other two look unavailable, in the active window and under the
    // pointer too.
    ASSERT_TRUE(test::processEventsUntil([&] { return window->isActiveWindow(); }));
    test::hover(&buttons);
    EXPECT_EQ(buttons.fill(WindowButtons::Button::close), ui.theme.color(Theme::danger));
    for (auto button : {WindowButtons::Button::minimize, WindowButtons::Button::zoom}) {
        EXPECT_FALSE(buttons.isAvailable(button));
        EXPECT_EQ(buttons.fill(button), ui.theme.color(Theme::track));
    }
    for (auto button : {WindowButtons::Button::minimize, WindowButtons::Button::zoom}) {
        const QPoint at = buttons.glyphRect(button).center().toPoint();
        test::click(&buttons, at);
        EXPECT_FALSE(window->isMinimized());
        EXPECT_FALSE(window->isMaximized());
        EXPECT_TRUE(window->isVisible());
    }
    test::click(&buttons, buttons.glyphRect(WindowButtons::Button::close).center().toPoint());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(continued, 1);
}

TEST_F(MoveWindowTest, TheProgramsOfferShowsItsOwnWindow)
{
    auto offer = makeMoveOffer(platform, ui.theme);
    int ran = 0;
    ASSERT_TRUE(offer->run([&] { ++ran; }));
    MoveWindow* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<MoveWindow*>(widget); candidate && candidate->isVisible())
            shown = candidate;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->view()->primaryButton()->text(), "Move to Applications");
    test::key(shown, Qt::Key_Escape);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace quarn
