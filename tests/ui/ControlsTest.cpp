#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNCheck.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Shadow.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QImage>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Kind = QNButtonStyle::Kind;

class ControlsTest : public test::WidgetTest {
protected:
    QImage drawn(QWidget& widget) { return widget.grab().toImage(); }

    test::UiTheme ui;
};

ChromeLook chromeOf(const QNButtonStyle& style, bool pressed, bool hover, bool enabled, const AccentColors& accent)
{
    return ChromeLook::of(style.chrome(pressed, hover, enabled, accent), Appearance::light);
}

TEST_F(ControlsTest, ButtonHoverFadesInOverATenthOfASecond)
{
    QNButton button(ui.theme, "Open", {Kind::normal});
    button.resize(button.sizeHint());
    const QImage before = drawn(button);
    const AccentColors accent = ui.theme.accentColors();

    test::hover(&button);
    EXPECT_TRUE(button.isHovered());
    ui.advance(50ms);
    const ChromeLook halfway = button.look().chrome;
    EXPECT_NE(halfway, chromeOf(button.buttonStyle(), false, false, true, accent));
    EXPECT_NE(halfway, chromeOf(button.buttonStyle(), false, true, true, accent));
    ui.advance(50ms);
    EXPECT_EQ(button.look().chrome, chromeOf(button.buttonStyle(), false, true, true, accent));
    EXPECT_NE(drawn(button), before);

    test::leave(&button);
    ui.advance(100ms);
    EXPECT_EQ(button.look().chrome, chromeOf(button.buttonStyle(), false, false, true, accent));
}

TEST_F(ControlsTest, PressedPrimaryButtonShowsThePressedShadeAndShrinks)
{
    QNButton button(ui.theme, "Save", {Kind::primary});
    button.resize(button.sizeHint());
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });

    test::hover(&button);
    ui.advance(100ms);
    const QImage hovered = drawn(button);
    test::press(&button, test::centreOf(&button));
    ui.advance(100ms);
    EXPECT_EQ(button.look().chrome.fill, ui.theme.color(ui.theme.accentColors().pressed));
    EXPECT_DOUBLE_EQ(button.look().scale, 0.97);
    EXPECT_NE(drawn(button), hovered);
    EXPECT_EQ(clicks, 0);

    test::release(&button, test::centreOf(&button));
    ui.advance(100ms);
    EXPECT_EQ(clicks, 1);
    EXPECT_DOUBLE_EQ(button.look().scale, 1.0);
    EXPECT_EQ(button.look().chrome.fill, ui.theme.color(ui.theme.accentColors().hover));
}

TEST_F(ControlsTest, DisabledButtonShowsNoHoverAndIsFaded)
{
    QNButton button(ui.theme, "Remove", {Kind::normal});
    button.setEnabled(false);
    button.resize(button.sizeHint());
    test::hover(&button);
    ui.advance(100ms);
    EXPECT_EQ(button.look().chrome, chromeOf(button.buttonStyle(), false, false, false, ui.theme.accentColors()));
    EXPECT_DOUBLE_EQ(button.look().opacity, 0.45);
}

TEST_F(ControlsTest, PrimaryButtonFollowsTheAccent)
{
    QNButton button(ui.theme, "Done", {Kind::primary});
    ui.accent.set("Orange");
    EXPECT_EQ(button.look().chrome.fill, QColor(0xE0, 0x7A, 0x1F));
    ui.theme.setAppearance(Appearance::dark);
    EXPECT_EQ(button.look().chrome.fill, QColor(0xEF, 0x94, 0x42));
}

TEST_F(ControlsTest, ButtonSizeFollowsItsLabelAndCutsLongOnes)
{
    QNButton regular(ui.theme, "Open", {Kind::normal});
    QNButton large(ui.theme, "Open", {Kind::normal, true});
    EXPECT_EQ(regular.sizeHint().height(), 24);
    EXPECT_EQ(large.sizeHint().height(), 28);
    EXPECT_GT(large.sizeHint().width(), regular.sizeHint().width());

    QNButton longer(ui.theme, "Open every link in the browser you choose");
    longer.resize(90, 24);
    EXPECT_TRUE(longer.shownText().endsWith(QStringLiteral("…")));
    EXPECT_FALSE(longer.shownText().contains('\n'));
    longer.resize(longer.sizeHint());
    EXPECT_EQ(longer.shownText(), longer.text());
}

TEST_F(ControlsTest, ButtonShadowIsPaintedByWhicheverParentItJoins)
{
    QWidget parent;
    auto* layout = new QHBoxLayout(&parent);
    auto* button = new QNButton(ui.theme, "Open");
    EXPECT_EQ(button->parentWidget(), nullptr);
    layout->addWidget(button);
    parent.show();
    auto* shadow = parent.findChild<ShadowUnder*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->geometry().contains(button->geometry()));
    EXPECT_DOUBLE_EQ(button->shadowShape().opacity, 0.05);

    button->hide();
    EXPECT_FALSE(shadow->isVisible());
    delete button;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(parent.findChild<ShadowUnder*>(), nullptr);
}

TEST_F(ControlsTest, SwitchTogglesOnItsCapsuleOnly)
{
    QNSwitch control(ui.theme, "Count links");
    control.resize(control.sizeHint());
    control.show();
    const QRect capsule = control.capsuleRect().toAlignedRect();

    test::click(&control, QPoint(4, control.height() / 2)); // on the label
    EXPECT_FALSE(control.isChecked());

    test::click(&control, capsule.center());
    EXPECT_TRUE(control.isChecked());
    EXPECT_DOUBLE_EQ(control.look().knobPosition, 0.0); // the knob has yet to move
    ui.advance(75ms);
    EXPECT_GT(control.look().knobPosition, 0.5);
    EXPECT_LT(control.look().knobPosition, 1.0);
    ui.advance(75ms);
    EXPECT_DOUBLE_EQ(control.look().knobPosition, 1.0);
    EXPECT_EQ(control.look().track, ui.theme.color(ui.theme.accentColors().base));
}

TEST_F(ControlsTest, SwitchNotYetShownTakesItsValueAtOnce)
{
    QNSwitch control(ui.theme);
    control.setChecked(true);
    EXPECT_DOUBLE_EQ(control.look().knobPosition, 1.0);
}

TEST_F(ControlsTest, SwitchHoverIsTheCapsulesAndOnlyWhenEnabled)
{
    QNSwitch control(ui.theme, "Notifications");
    control.resize(control.sizeHint());
    const QPoint capsule = control.capsuleRect().toAlignedRect().center();
    const QImage before = drawn(control);

    test::hover(&control, QPoint(4, control.height() / 2));
    EXPECT_FALSE(control.isHovered());
    test::moveTo(&control, capsule);
    EXPECT_TRUE(control.isHovered());
    ui.advance(100ms);
    EXPECT_DOUBLE_EQ(control.look().knobDiameter, 15.0);
    EXPECT_EQ(control.look().track, ui.theme.color(Theme::faint));
    EXPECT_NE(drawn(control), before);
    test::leave(&control);
    EXPECT_FALSE(control.isHovered());

    control.setEnabled(false);
    test::hover(&control, capsule);
    ui.advance(100ms);
    EXPECT_FALSE(control.isHovered());
    EXPECT_DOUBLE_EQ(control.look().knobDiameter, 14.0);
    EXPECT_EQ(control.look().track, ui.theme.color(Theme::track));
    EXPECT_DOUBLE_EQ(control.look().opacity, 0.45);
}

TEST_F(ControlsTest, SwitchTellsAssistiveTechnologyOnOrOff)
{
    QNSwitch control(ui.theme, "Open at login");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Off");
    control.setChecked(true);
    EXPECT_EQ(accessible->text(QAccessible::Value), "On");
    EXPECT_TRUE(accessible->state().checked);
}

TEST_F(ControlsTest, SpaceTogglesAFocusedSwitch)
{
    QNSwitch control(ui.theme);
    test::key(&control, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(control.isChecked());
}

TEST_F(ControlsTest, CheckBoxTogglesOnItsLabelToo)
{
    QNCheck check(ui.theme, "Include the log");
    check.resize(check.sizeHint());
    const QImage off = drawn(check);

    test::click(&check, QPoint(check.width() - 4, check.height() / 2)); // on the label
    EXPECT_TRUE(check.isChecked());
    EXPECT_NE(drawn(check), off);
    test::click(&check, check.boxRect().toAlignedRect().center());
    EXPECT_FALSE(check.isChecked());
}

} // namespace
} // namespace quarn
