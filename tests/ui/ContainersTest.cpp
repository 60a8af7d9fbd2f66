/*
 * Tests for the theme's container widgets: cards that stack rows, rows with a minimum height,
 * two-line labels, wrapping notes, dots with a halo and a fading hover highlight. Each test builds
 * widgets on one test theme, shows or sizes them, and checks their geometry, shown text or
 * colours. Motion is driven by the theme's clock through ui.advance, so a fade can be checked at
 * exact moments.
 */
#include "ui/theme/Containers.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNSwitch.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using namespace std::chrono_literals;

class ContainersTest : public test::WidgetTest {
protected:
    // One theme per test: its appearance and clock changes stay within that test.
    test::UiTheme ui;
};

TEST_F(ContainersTest, RowsAreAtLeastTheirMinimumHighAndGrowWithContent)
{
    QNGroup group(ui.theme);
    auto* shortRow = new QNRow(ui.theme, true);
    shortRow->addWidget(new QNSwitch(ui.theme));
    auto* tallRow = new QNRow(ui.theme);
    auto* tall = new QWidget;
    tall->setFixedHeight(60);
    tallRow->addWidget(tall);
    auto* updates = new QNRow(ui.theme, false, 52);
    updates->addWidget(new QLabel("Check now"));
    group.addWidget(shortRow);
    group.addWidget(tallRow);
    group.addWidget(updates);
    // Sized too short first, then to the hint, so the heights checked come from the rows' own
    // minimums and content.
    group.resize(400, 10);
    group.show();
    group.resize(group.sizeHint());

    // The switch row holds its 44 minimum; the 60-high widget gets 9 above and below, so 78; the
    // third argument sets 52.
    EXPECT_EQ(shortRow->height(), 44);
    EXPECT_EQ(tallRow->height(), 60 + 2 * 9);
    EXPECT_EQ(updates->height(), 52);
    // Rows touch: the card stacks them with no space between.
    EXPECT_EQ(tallRow->y(), shortRow->geometry().bottom() + 1);
}

// The card's margin of 8 leaves 384 of 400 for content: a row fills it, while a 100-wide widget
// sits at (400 - 100) / 2 = 150.
TEST_F(ContainersTest, CardCentresWhatCannotFillItsWidth)
{
    QNGroup group(ui.theme, 8);
    auto* row = new QNRow(ui.theme, true);
    auto* narrow = new QWidget;
    narrow->setFixedSize(100, 30);
    auto* leading = new QWidget;
    leading->setFixedSize(100, 30);
    group.addWidget(row);
    group.addWidget(narrow);
    group.contentLayout()->addWidget(leading, 0, Qt::AlignLeft);
    group.resize(400, 200);
    group.show();

    EXPECT_EQ(row->geometry().left(), 8);
    EXPECT_EQ(row->width(), 400 - 16);
    EXPECT_EQ(narrow->x(), 150);
    EXPECT_EQ(leading->x(), 8) << "an alignment of the caller's own stands";
}

// A control keeps its own width and sits 14 in from the left rather than being stretched across
// the row.
TEST_F(ContainersTest, RowContentStaysAtTheLeadingEdge)
{
    QNRow row(ui.theme);
    auto* control = new QNSwitch(ui.theme);
    row.addWidget(control);
    row.resize(400, 44);
    row.show();
    EXPECT_EQ(control->x(), 14);
    EXPECT_EQ(control->width(), control->sizeHint().width());
}

// With no second line the sub label stays hidden; with one, at 160 wide the title wraps onto more
// lines and the second line stays one line, cut with an ellipsis.
TEST_F(ContainersTest, LabelTitleWrapsAndSecondLineIsCut)
{
    QNLabel single(ui.theme, "Open at login");
    EXPECT_FALSE(single.sub().has_value());
    EXPECT_TRUE(single.subLabel()->isHidden());

    const QString words = "Links from this app open in the browser and profile you pick here, every time";
    QNLabel label(ui.theme, words, words);
    label.resize(160, label.heightForWidth(160));
    label.show();
    const int oneLine = QFontMetrics(label.titleLabel()->font()).height();
    EXPECT_GT(label.titleLabel()->height(), oneLine);
    EXPECT_TRUE(label.subLabel()->shownText().endsWith(QStringLiteral("…")));
    EXPECT_EQ(label.subLabel()->height(), label.subLabel()->sizeHint().height());
}

// At 180 wide the note takes more than two lines, and the layout moves the label below past its
// bottom.
TEST_F(ContainersTest, LongNoteWrapsAndPushesContentDown)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* note = new QNNote(ui.theme,
        "Quarn keeps using the last good rules while rules.json has an error, so links keep opening.",
        Theme::secondary);
    auto* below = new QLabel("Below");
    layout->addWidget(note);
    layout->addWidget(below);
    layout->addStretch();
    page.resize(180, 400);
    page.show();
    const int oneLine = QFontMetrics(note->font()).height();
    EXPECT_GT(note->height(), 2 * oneLine);
    EXPECT_GE(below->y(), note->geometry().bottom());
}

// The halo colour adds 3 on each side: 8 becomes 14.
TEST_F(ContainersTest, DotWithHaloIsSixLarger)
{
    EXPECT_EQ(QNDot(ui.theme, Theme::green, 8).sizeHint(), QSize(8, 8));
    EXPECT_EQ(QNDot(ui.theme, Theme::green, 8, Theme::greenTint).sizeHint(), QSize(14, 14));
}

// The highlight starts clear, reaches the full hover colour within 100 ms, and fades back out over
// the next 100 ms once the pointer leaves.
TEST_F(ContainersTest, HoverRowFadesItsHighlightInAndOut)
{
    QNRow row(ui.theme);
    row.resize(300, 44);
    QNHoverRow highlight(ui.theme, &row, 7);
    EXPECT_EQ(highlight.fill().alpha(), 0);
    const QImage before = row.grab().toImage();

    test::hover(&row);
    EXPECT_TRUE(highlight.hover());
    ui.advance(100ms);
    EXPECT_EQ(highlight.fill(), ui.theme.color(Theme::hover));
    EXPECT_NE(row.grab().toImage(), before);

    test::leave(&row);
    ui.advance(50ms);
    EXPECT_GT(highlight.fill().alpha(), 0);
    ui.advance(50ms);
    EXPECT_EQ(highlight.fill().alpha(), 0);
}

// Widgets made before the switch to dark take the dark colours; the heading keeps the text it was
// given.
TEST_F(ContainersTest, TextsTakeTheNewAppearance)
{
    QNLabel label(ui.theme, "Rules", QString("3 rules"));
    QNSec heading(ui.theme, "Browsers");
    ui.theme.setAppearance(Appearance::dark);
    EXPECT_EQ(label.titleLabel()->palette().color(QPalette::WindowText), Theme::ink.resolve(Appearance::dark));
    EXPECT_EQ(label.subLabel()->palette().color(QPalette::WindowText), Theme::secondary.resolve(Appearance::dark));
    EXPECT_EQ(heading.palette().color(QPalette::WindowText), Theme::secondary.resolve(Appearance::dark));
    EXPECT_EQ(heading.text(), "Browsers"); // letter case unchanged
}

} // namespace
} // namespace quarn
