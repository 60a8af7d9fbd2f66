#pragma once

// The arithmetic of the wrapping layout, apart from any widget: items of
// given ideal sizes placed left to right and wrapped onto further rows like
// words, the last item of the last row stretched to the end of its row.

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace quarn::FlowRows {

// One row of items.
struct Row {
    std::vector<int> items; // positions in the item list, in placing order
    std::vector<double> widths; // the width each of those items is given
    double width = 0.0; // the items' own widths and the gaps between them
    double height = 0.0; // the tallest item's

    bool operator==(const Row&) const = default;
};

// Breaks items of these ideal sizes into rows at most `maxWidth` wide, with
// `spacing` between items and between rows. There is always a row, empty
// when there are no items. An item wider than a row is given the row's
// width; the last item of the last row is given what is left of its row.
std::vector<Row> rows(const std::vector<QSizeF>& sizes, double maxWidth, double spacing);

// The size the items need for an offered width; with none offered they are
// broken at 300 and the widest row's own width is the width.
QSizeF sizeThatFits(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing);

// Where each item goes inside `bounds`, in item order: each at the width its
// row gives it and its own height, centred on its row's height.
std::vector<QRectF> place(const std::vector<QSizeF>& sizes, const QRectF& bounds, double spacing);

} // namespace quarn::FlowRows
