// Ctrl+W and Ctrl+Q in every window, whichever control has the keyboard:
// Ctrl+W closes the window it is pressed in, Ctrl+Q quits once per press,
// and other keys with Ctrl go on to the control.

#include "ui/WindowKeys.h"

#include "support/KeyboardCheck.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/theme/SmallControls.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quarn {
namespace {

class WindowKeysTest : public test::WidgetTest {
protected:
    test::UiTheme ui;
    int quits = 0;
    WindowKeys keys{[this] { ++quits; }};
};

TEST_F(WindowKeysTest, CtrlWClosesTheWindowItIsPressedInAndCtrlQQuits)
{
    QWidget first;
    QWidget second;
    auto* field = new QNTextField(ui.theme, QStringLiteral("Domain"), 13, {}, &second);
    (new QVBoxLayout(&second))->addWidget(field);
    first.show();
    second.show();
    ASSERT_TRUE(test::activate(second));
    field->setFocus(Qt::TabFocusReason);

    // Other keys with Ctrl are the control's.
    test::keyInWindow(second, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(quits, 0);

    test::keyInWindow(second, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11"));
    EXPECT_EQ(quits, 1);
    // A held key repeating quits no more.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11"), true);
    QApplication::sendEvent(second.windowHandle(), &repeat);
    EXPECT_EQ(quits, 1);

    test::keyInWindow(second, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17"));
    EXPECT_FALSE(second.isVisible());
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(field->text().isEmpty());
}

} // namespace
} // namespace quarn
