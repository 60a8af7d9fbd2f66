#include "ui/rules/InspectorMotion.h"

#include <algorithm>
#include <map>

namespace quarn {

Animation InspectorMotion::editSpring()
{
    return Animation::spring(0.38, 0.86);
}

Animation InspectorMotion::targetEase()
{
    return Animation::easeInOut(0.28);
}

Animation InspectorMotion::valueChange()
{
    return Animation::easeOut(0.15);
}

Animation InspectorMotion::focusChange()
{
    return Animation::easeOut(0.1);
}

Animation InspectorMotion::hoverChange()
{
    return Animation::easeOut(0.1);
}

void ChangeAnimation::run(const Animation& animation, const std::function<void()>& change)
{
    // Put back however the change ends.
    struct Restore {
        std::optional<Animation>& current;
        std::optional<Animation> previous;
        ~Restore() { current = previous; }
    } restore{m_current, m_current};
    m_current = animation;
    change();
}

std::vector<ListChange> listChanges(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    // The old places of each key, to be taken in turn.
    std::map<std::string, std::vector<std::size_t>> places;
    for (std::size_t i = before.size(); i-- > 0;)
        places[before[i]].push_back(i);

    std::vector<ListChange> items;
    std::vector<bool> kept(before.size(), false);
    for (std::size_t j = 0; j < after.size(); ++j) {
        auto& free = places[after[j]];
        std::optional<std::size_t> from;
        if (!free.empty()) {
            from = free.back();
            free.pop_back();
            kept[*from] = true;
        }
        items.push_back({from, j});
    }

    for (std::size_t i = 0; i < before.size(); ++i) {
        if (kept[i])
            continue;
        // Just after the nearest earlier old item already placed.
        auto at = items.begin();
        for (std::size_t k = i; k-- > 0;) {
            const auto found
                = std::find_if(items.begin(), items.end(), [k](const ListChange& item) { return item.before == k; });
            if (found != items.end()) {
                at = found + 1;
                break;
            }
        }
        items.insert(at, ListChange{i, std::nullopt});
    }
    return items;
}

} // namespace quarn
