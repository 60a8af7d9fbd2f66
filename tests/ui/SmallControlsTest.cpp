#include "ui/theme/SmallControls.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"

#include <QAccessible>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quarn {
namespace {

class SmallControlsTest : public test::WidgetTest {
protected:
    test::UiTheme ui;
};

TEST_F(SmallControlsTest, TagCrossRemovesAndNothingElseDoes)
{
    int removals = 0;
    const QString text = "a-very-long-domain-name-that-would-wrap-anywhere.example.com";
    QNTag tag(ui.theme, text, [&] { ++removals; });
    tag.resize(tag.sizeHint());
    tag.show();
    EXPECT_EQ(tag.height(), 22);
    EXPECT_GT(tag.width(), QFontMetrics(tag.font()).horizontalAdvance(text)) << "one line, however long";

    test::click(&tag, QPoint(12, 11));
    EXPECT_EQ(removals, 0);
    test::click(tag.removeButton());
    EXPECT_EQ(removals, 1);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tag.removeButton());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Remove " + text);
}

TEST_F(SmallControlsTest, KeyCapIsAtLeastTwentySquareAndWidensForLongerTexts)
{
    for (const QString& text : {QString("K"), QString("7"), QString()})
        EXPECT_EQ(QNKey(ui.theme, text).sizeHint(), QSize(20, 20)) << text.toStdString();
    QNKey shift(ui.theme, "Shift");
    EXPECT_GT(shift.sizeHint().width(), 20);
    EXPECT_EQ(shift.sizeHint().height(), 20);
    QNKey longer(ui.theme, "Shift Option");
    EXPECT_GT(longer.sizeHint().width(), shift.sizeHint().width());
}

TEST_F(SmallControlsTest, ReturnInTextFieldSubmitsOnceAndKeepsTheText)
{
    // A surrounding widget that would act on Return as well, as a sheet's
    // default button does.
    struct Surface : QWidget {
        int returns = 0;
        void keyPressEvent(QKeyEvent* event) override
        {
            if (event->key() == Qt::Key_Return)
                ++returns;
        }
    } surface;
    int submits = 0;
    auto* field = new QNTextField(ui.theme, "example.com", 13, [&] { ++submits; });
    auto* layout = new QVBoxLayout(&surface);
    layout->addWidget(field);
    surface.show();

    test::key(field, Qt::Key_A, Qt::NoModifier, "a");
    test::key(field, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(submits, 0);

    test::key(field, Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(surface.returns, 0);
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(field->placeholderText(), "example.com");
}

// The first column holding ink, or -1.
int firstInkedColumn(const QImage& image)
{
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128)
                return x;
        }
    }
    return -1;
}

TEST_F(SmallControlsTest, TextFieldTextStartsFourPointsIn)
{
    QNTextField field(ui.theme, QString(), 20, [] {});
    field.setText("H");
    field.resize(120, 30);
    field.setCursorPosition(0);
    QImage drawn(field.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    field.render(&drawn);

    // The same letter set 4 points in by hand.
    QImage expected(field.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setFont(field.font());
        painter.setPen(Qt::black);
        painter.drawText(QRectF(4, 0, 100, 30), Qt::AlignLeft | Qt::AlignVCenter, "H");
    }
    EXPECT_EQ(firstInkedColumn(drawn), firstInkedColumn(expected));
}

} // namespace
} // namespace quarn
