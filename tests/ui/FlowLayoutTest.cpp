// The wrapping layout: how items of given sizes break into rows and where
// each goes, and the layout doing it for widgets with its height following
// its width.

#include "ui/rules/FlowLayout.h"
#include "ui/rules/FlowRows.h"

#include "support/WidgetHarness.h"

#include <QVBoxLayout>

#include <ostream>

#include <gtest/gtest.h>

namespace quarn::FlowRows {

void PrintTo(const Row& row, std::ostream* out)
{
    *out << "{items";
    for (int item : row.items)
        *out << " " << item;
    *out << ", widths";
    for (double width : row.widths)
        *out << " " << width;
    *out << ", width " << row.width << ", height " << row.height << "}";
}

} // namespace quarn::FlowRows

namespace quarn {
namespace {

using FlowRows::Row;

TEST(FlowRowsTest, BreaksItemsIntoRowsAndStretchesTheLastOne)
{
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        double maxWidth;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases{
        {"no items: one empty row", {}, 100, {Row{}}},
        {"one narrow item is given the whole row", {{30, 10}}, 100, {Row{{0}, {100}, 30, 10}}},
        // 40 + 6 + 54 = 100: exactly full still fits.
        {"exact fit", {{40, 10}, {54, 12}}, 100, {Row{{0, 1}, {40, 54}, 100, 12}}},
        {"one over wraps", {{40, 10}, {55, 12}}, 100, {Row{{0}, {40}, 40, 10}, Row{{1}, {100}, 55, 12}}},
        // Wider than a row: capped, alone on its row; the next item starts a row.
        {"too wide", {{20, 10}, {150, 14}, {20, 10}}, 100,
            {Row{{0}, {20}, 20, 10}, Row{{1}, {100}, 100, 14}, Row{{2}, {100}, 20, 10}}},
        {"too wide first", {{150, 14}}, 100, {Row{{0}, {100}, 100, 14}}},
        // Only the last row's last item stretches; earlier rows keep their widths.
        {"rows", {{30, 10}, {30, 10}, {30, 20}, {30, 10}}, 70,
            {Row{{0, 1}, {30, 30}, 66, 10}, Row{{2, 3}, {30, 34}, 66, 20}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowRows::rows(c.sizes, c.maxWidth, 6), c.rows) << c.name;
}

TEST(FlowRowsTest, SizesForAnOfferedWidthOrNone)
{
    const std::vector<QSizeF> items{{120, 22}, {100, 22}, {90, 30}};
    // Offered 250: two rows (120 + 6 + 100, then 90), 30 + 6 + 22 high.
    EXPECT_EQ(FlowRows::sizeThatFits(items, 250.0, 6), QSizeF(250, 58));
    // Nothing offered: broken at 300, as wide as the widest row.
    EXPECT_EQ(FlowRows::sizeThatFits(items, std::nullopt, 6), QSizeF(226, 58));
    EXPECT_EQ(FlowRows::sizeThatFits({}, std::nullopt, 6), QSizeF(0, 0));
    EXPECT_EQ(FlowRows::sizeThatFits({}, 80.0, 6), QSizeF(80, 0));
    // The gap counts between rows only.
    EXPECT_EQ(FlowRows::sizeThatFits({{50, 10}}, 40.0, 6), QSizeF(40, 10));
}

TEST(FlowRowsTest, PlacesShortItemsCentredOnTheirRow)
{
    // Rows: 30 + 6 + 40 = 76 (30 high); then 20 + 6 + 50 = 76 (12 high),
    // its last item stretched by the 24 left.
    const std::vector<QSizeF> items{{30, 10}, {40, 30}, {20, 10}, {50, 12}};
    const std::vector<QRectF> expected{
        QRectF(5, 17, 30, 10), // (30 - 10) / 2 below the row's top
        QRectF(41, 7, 40, 30),
        QRectF(5, 44, 20, 10), // below the tall row and the gap, centred on 12
        QRectF(31, 43, 74, 12),
    };
    EXPECT_EQ(FlowRows::place(items, QRectF(5, 7, 100, 200), 6), expected);
}

// A widget that wants a fixed size.
class Block : public QWidget {
public:
    explicit Block(QSize size)
        : m_size(size)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

class FlowLayoutTest : public test::WidgetTest { };

TEST_F(FlowLayoutTest, ItsHeightFollowsItsWidthAndItPlacesItsWidgets)
{
    QWidget host;
    auto* flow = new FlowLayout(6, &host);
    flow->setContentsMargins(3, 3, 3, 3);
    auto* a = new Block({60, 22});
    auto* b = new Block({60, 22});
    auto* field = new QWidget;
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field->setFixedHeight(22);
    field->setMinimumWidth(110);
    for (QWidget* widget : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), field})
        flow->addWidget(widget);

    EXPECT_TRUE(host.hasHeightForWidth());
    // 60 + 6 + 60 + 6 + 110 = 242 fits 242 inside 248: one row.
    EXPECT_EQ(host.heightForWidth(248), 22 + 6);
    EXPECT_EQ(host.heightForWidth(247), 22 + 6 + 22 + 6);
    EXPECT_EQ(flow->sizeHint(), QSize(242 + 6, 22 + 6));

    host.resize(200, host.heightForWidth(200));
    flow->activate();
    EXPECT_EQ(a->geometry(), QRect(3, 3, 60, 22));
    EXPECT_EQ(b->geometry(), QRect(69, 3, 60, 22));
    // The field goes to the next row and fills it.
    EXPECT_EQ(field->geometry(), QRect(3, 31, 194, 22));

    // A hidden widget takes no room.
    b->hide();
    flow->activate();
    EXPECT_EQ(field->geometry(), QRect(69, 3, 128, 22));

    // Widgets put in before another keep the order they are given.
    auto* first = new Block({30, 22});
    flow->insertWidget(0, first);
    first->show();
    flow->activate();
    EXPECT_EQ(first->geometry().topLeft(), QPoint(3, 3));
    EXPECT_EQ(a->geometry().topLeft(), QPoint(39, 3));
}

} // namespace
} // namespace quarn
