// The keyboard and the themed controls: Tab shows a ring round the control
// that has the focus, following its shape, and a click takes it away again;
// Return goes past a focused button to its window, which presses its main
// button, also where the desktop's Qt theme lets buttons take Return.

#include "ui/theme/KeyboardFocus.h"

#include "support/KeyboardCheck.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/theme/AccentPicker.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNCheck.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/SmallControls.h"

#include <QHBoxLayout>
#include <QMenu>

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Takes Return itself, as every button does under GNOME's Qt theme.
class ReturnTakingButton : public QNButton {
public:
    using QNButton::QNButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return) {
            click();
            return;
        }
        QNButton::keyPressEvent(event);
    }
};

// A window of controls that notes the keys that reach it.
class ControlsWindow : public QWidget {
public:
    explicit ControlsWindow(Theme& theme)
        : button(new ReturnTakingButton(theme, QStringLiteral("Save"), {}, this))
        , toggle(new QNSwitch(theme, QStringLiteral("Count links"), this))
        , check(new QNCheck(theme, QStringLiteral("Remember"), this))
        , popup(new QNPopup(theme, QStringLiteral("5 links"), {}, this))
        , field(new QNTextField(
              theme, QStringLiteral("Domain"), 13, [this] { ++submitted; }, this))
    {
        popup->menu()->addAction(QStringLiteral("10 links"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 20, 20, 20);
        row->setSpacing(16);
        for (QWidget* control : std::initializer_list<QWidget*>{button, toggle, check, popup, field})
            row->addWidget(control);
        resize(640, 80);
    }

    int returns = 0;
    int submitted = 0;
    ReturnTakingButton* button;
    QNSwitch* toggle;
    QNCheck* check;
    QNPopup* popup;
    QNTextField* field;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return)
            ++returns;
    }
};

class KeyboardFocusTest : public test::WidgetTest {
protected:
    QWidget* ring(const QWidget& window) const
    {
        return window.findChild<QWidget*>(QStringLiteral("quarn-focus-ring"));
    }

    test::UiTheme ui;
    KeyboardFocus focus{ui.theme};
};

TEST_F(KeyboardFocusTest, TabShowsARingRoundTheFocusedControlAndAClickTakesItAway)
{
    ControlsWindow window(ui.theme);
    window.show();
    ASSERT_TRUE(test::activate(window));
    // The window's first control has the keyboard, unseen.
    EXPECT_EQ(QApplication::focusWidget(), window.button);
    EXPECT_EQ(focus.ringed(), nullptr);
    const QImage plain = window.grab().toImage();

    EXPECT_TRUE(test::tabChangesPixels(window));
    EXPECT_EQ(QApplication::focusWidget(), window.toggle);
    EXPECT_EQ(focus.ringed(), window.toggle);
    // Round the capsule, beside the label, just outside it.
    const QRectF capsule = window.toggle->capsuleRect().translated(window.toggle->pos());
    ASSERT_NE(ring(window), nullptr);
    const QRect around = ring(window)->geometry();
    EXPECT_TRUE(around.contains(capsule
                                    .adjusted(-KeyboardFocus::ringWidth, -KeyboardFocus::ringWidth,
                                        KeyboardFocus::ringWidth, KeyboardFocus::ringWidth)
                                    .toAlignedRect()));
    EXPECT_GT(around.left(), window.toggle->x());

    // On round the controls, and back.
    for (QWidget* next : std::initializer_list<QWidget*>{window.check, window.popup, window.field, window.button}) {
        test::keyInWindow(window, Qt::Key_Tab);
        EXPECT_EQ(focus.ringed(), next) << next->metaObject()->className();
    }
    test::keyInWindow(window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus.ringed(), window.field);
    test::keyInWindow(window, Qt::Key_Tab);
    EXPECT_EQ(focus.ringed(), window.button);

    // A click takes the ring away; the window looks as before.
    test::click(&window, QPoint(4, 4));
    EXPECT_EQ(focus.ringed(), nullptr);
    EXPECT_EQ(window.grab().toImage(), plain);
    // Clicked into, a text field has the caret and no ring.
    window.field->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(focus.ringed(), nullptr);
}

TEST_F(KeyboardFocusTest, ReturnGoesPastAFocusedButtonToItsWindow)
{
    ControlsWindow window(ui.theme);
    int clicks = 0;
    QObject::connect(window.button, &QAbstractButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(test::activate(window));

    // The button has the keyboard from the start, then from Tab.
    ASSERT_EQ(QApplication::focusWidget(), window.button);
    test::keyInWindow(window, Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(window.returns, 1);
    test::keyInWindow(window, Qt::Key_Backtab, Qt::ShiftModifier);
    test::keyInWindow(window, Qt::Key_Tab);
    ASSERT_EQ(focus.ringed(), window.button);
    test::keyInWindow(window, Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(window.returns, 2);
    // Space is the focused button's.
    test::keyInWindow(window, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(clicks, 1);

    // A text field submits with Return, and a pop-up the ring shows on opens.
    window.field->setFocus(Qt::TabFocusReason);
    test::keyInWindow(window, Qt::Key_Return);
    EXPECT_EQ(window.submitted, 1);
    window.popup->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focus.ringed(), window.popup);
    test::keyInWindow(window, Qt::Key_Return);
    EXPECT_TRUE(window.popup->menu()->isVisible());
    window.popup->menu()->close();
    EXPECT_EQ(window.returns, 2);
}

} // namespace
} // namespace quarn
