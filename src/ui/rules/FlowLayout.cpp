#include "ui/rules/FlowLayout.h"

#include "ui/rules/FlowRows.h"
#include "ui/theme/Animated.h"

#include <QWidget>

#include <algorithm>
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

    std::vector<Placement> placements;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QRectF& frame = frames[i];
        const QPoint topLeft(static_cast<int>(std::lround(frame.left())), static_cast<int>(std::lround(frame.top())));
        const QPoint bottomRight(
            static_cast<int>(std::lround(frame.right())), static_cast<int>(std::lround(frame.bottom())));
        const QRect to(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
        QWidget* widget = items[i]->widget();
        if (!widget) {
            items[i]->setGeometry(to);
            continue;
        }
        placements.push_back({widget, to, to});
    }

    const auto previous = [this](const QWidget* widget) {
        return std::any_of(m_placements.begin(), m_placements.end(),
            [widget](const Placement& placement) { return placement.widget == widget; });
    };
    const bool same = placements.size() == m_placements.size()
        && std::equal(placements.begin(), placements.end(), m_placements.begin(),
            [](const Placement& a, const Placement& b) { return a.widget == b.widget && a.to == b.to; });
    if (m_pendingMotion) {
        m_motion = *m_pendingMotion;
        m_pendingMotion.reset();
    } else if (same || !isMoving()) {
        // The same places asked again keep a motion going; new ones without
        // a motion are taken at once.
        if (!same) {
            m_placements = std::move(placements);
            if (m_progress)
                m_progress->jumpTo(1.0);
        }
        applyPlacements();
        return;
    }
    // From where each item is seen now, a moving one included; one placed
    // for the first time starts in its place. A change of places while the
    // items move carries on from where they are.
    for (Placement& placement : placements) {
        if (previous(placement.widget))
            placement.from = placement.widget->geometry();
    }
    m_placements = std::move(placements);
    m_progress->jumpTo(0.0);
    m_progress->animateTo(1.0, m_motion);
    applyPlacements();
}

void FlowLayout::animateNextPlacement(const Clock& clock, const Animation& animation)
{
    if (!m_progress) {
        m_progress = new Animated(clock, 1.0, this);
        connect(m_progress, &Animated::changed, this, &FlowLayout::applyPlacements);
    }
    m_pendingMotion = animation;
}

void FlowLayout::placeAtOnce()
{
    m_pendingMotion.reset();
    if (m_progress)
        m_progress->jumpTo(1.0);
}

bool FlowLayout::isMoving() const
{
    return m_progress && m_progress->isAnimating();
}

void FlowLayout::applyPlacements()
{
    const double t = m_progress ? m_progress->value() : 1.0;
    const auto mix = [t](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * t)); };
    for (const Placement& placement : m_placements) {
        if (!placement.widget)
            continue;
        // Only items still in the layout: one taken out stays where it was.
        const auto item = std::find_if(
            m_items.begin(), m_items.end(), [&](QLayoutItem* each) { return each->widget() == placement.widget; });
        if (item == m_items.end())
            continue;
        const QRect& a = placement.from;
        const QRect& b = placement.to;
        const int left = mix(a.left(), b.left());
        const int top = mix(a.top(), b.top());
        const int right = mix(a.left() + a.width(), b.left() + b.width());
        const int bottom = mix(a.top() + a.height(), b.top() + b.height());
        (*item)->setGeometry(QRect(left, top, right - left, bottom - top));
    }
}

} // namespace quarn
