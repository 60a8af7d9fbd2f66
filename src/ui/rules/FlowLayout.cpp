#include "ui/rules/FlowLayout.h"

#include "ui/rules/FlowRows.h"

#include <QWidget>

#include <cmath>

namespace quarn {

FlowLayout::FlowLayout(double spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

void FlowLayout::insertWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    if (index < 0 || index > m_items.size())
        m_items.append(item);
    else
        m_items.insert(index, item);
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

std::vector<QLayoutItem*> FlowLayout::shown(std::vector<QSizeF>& sizes) const
{
    std::vector<QLayoutItem*> items;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        items.push_back(item);
        sizes.emplace_back(item->sizeHint());
    }
    return items;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    std::vector<QSizeF> sizes;
    shown(sizes);
    const double inner = std::max(0, width - margins.left() - margins.right());
    const double height = FlowRows::sizeThatFits(sizes, inner, m_spacing).height();
    return static_cast<int>(std::ceil(height)) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    std::vector<QSizeF> sizes;
    shown(sizes);
    const QSizeF size = FlowRows::sizeThatFits(sizes, std::nullopt, m_spacing);
    return QSize(static_cast<int>(std::ceil(size.width())) + margins.left() + margins.right(),
        static_cast<int>(std::ceil(size.height())) + margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // Any width will do: an item wider than the layout is given its width.
    const QMargins margins = contentsMargins();
    return QSize(margins.left() + margins.right(), heightForWidth(sizeHint().width()));
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    std::vector<QSizeF> sizes;
    const auto items = shown(sizes);
    const auto frames = FlowRows::place(sizes, QRectF(inner), m_spacing);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QRectF& frame = frames[i];
        const QPoint topLeft(static_cast<int>(std::lround(frame.left())), static_cast<int>(std::lround(frame.top())));
        const QPoint bottomRight(
            static_cast<int>(std::lround(frame.right())), static_cast<int>(std::lround(frame.bottom())));
        items[i]->setGeometry(QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())));
    }
}

} // namespace quarn
