#include "ui/rules/FlowRows.h"

#include <algorithm>

namespace quarn::FlowRows {

namespace {

constexpr double unproposedWidth = 300.0;

} // namespace

std::vector<Row> rows(const std::vector<QSizeF>& sizes, double maxWidth, double spacing)
{
    std::vector<Row> out(1);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double width = std::min(sizes[i].width(), maxWidth);
        if (!out.back().items.empty() && out.back().width + spacing + width > maxWidth)
            out.emplace_back();
        Row& row = out.back();
        if (!row.items.empty())
            row.width += spacing;
        row.items.push_back(static_cast<int>(i));
        row.widths.push_back(width);
        row.width += width;
        row.height = std::max(row.height, sizes[i].height());
    }
    Row& last = out.back();
    if (!last.items.empty())
        last.widths.back() += maxWidth - last.width;
    return out;
}

QSizeF sizeThatFits(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing)
{
    const auto broken = rows(sizes, width.value_or(unproposedWidth), spacing);
    double widest = 0.0;
    double height = 0.0;
    for (const Row& row : broken) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    height += spacing * static_cast<double>(broken.size() - 1);
    return QSizeF(width.value_or(widest), height);
}

std::vector<QRectF> place(const std::vector<QSizeF>& sizes, const QRectF& bounds, double spacing)
{
    std::vector<QRectF> frames(sizes.size());
    double y = bounds.top();
    for (const Row& row : rows(sizes, bounds.width(), spacing)) {
        double x = bounds.left();
        for (std::size_t k = 0; k < row.items.size(); ++k) {
            const auto item = static_cast<std::size_t>(row.items[k]);
            const double height = sizes[item].height();
            frames[item] = QRectF(x, y + (row.height - height) * 0.5, row.widths[k], height);
            x += row.widths[k] + spacing;
        }
        y += row.height + spacing;
    }
    return frames;
}

} // namespace quarn::FlowRows
