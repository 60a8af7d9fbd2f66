#include "ui/pages/PickerOrderState.h"

#include "ui/pages/PickerLists.h"

#include <algorithm>
#include <cmath>

namespace quarn {

PickerOrderState::PickerOrderState(std::vector<PickerEntryItem> all, double rowHeight)
    : m_all(std::move(all))
    , m_rowHeight(rowHeight)
{
}

std::vector<std::string> PickerOrderState::keys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_all.size());
    for (const PickerEntryItem& item : m_all)
        keys.push_back(item.key);
    return keys;
}

std::string PickerOrderState::badge(const std::string& key) const
{
    int position = 0;
    for (const PickerEntryItem& item : m_all) {
        if (!item.shown)
            continue;
        if (item.key == key)
            return position <= 8 ? std::to_string(position + 1) : std::string();
        ++position;
    }
    return {};
}

void PickerOrderState::dragChanged(double translation, const std::string& key, int index)
{
    const double lower = -(index * m_rowHeight);
    const double upper = (count() - 1 - index) * m_rowHeight;
    m_drag = Drag{key, index, std::max(std::min(translation, upper), lower)};
}

std::optional<int> PickerOrderState::targetIndex() const
{
    if (!m_drag)
        return std::nullopt;
    // std::lround rounds halves away from zero.
    const long steps = m_rowHeight > 0.0 ? std::lround(m_drag->dy / m_rowHeight) : 0;
    const long target = std::max(std::min(m_drag->from + steps, static_cast<long>(count()) - 1), 0L);
    return static_cast<int>(target);
}

double PickerOrderState::offset(int row) const
{
    const auto target = targetIndex();
    if (!m_drag || !target)
        return 0.0;
    if (row == m_drag->from)
        return m_drag->dy;
    if (m_drag->from < row && row <= *target)
        return -m_rowHeight;
    if (*target <= row && row < m_drag->from)
        return m_rowHeight;
    return 0.0;
}

std::optional<std::string> PickerOrderState::dragEnded(int index)
{
    const int target = targetIndex().value_or(index);
    m_drag.reset();
    return move(index, target);
}

std::optional<std::string> PickerOrderState::move(int from, int to) const
{
    return PickerLists::movedOrder(keys(), from, to);
}

} // namespace quarn
