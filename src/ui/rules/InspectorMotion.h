#pragma once

// How the rule inspector moves when its rule changes. A change the
// inspector makes itself runs in an animation (a spring for the title bar's
// edits, an ease for a new target, a quick ease-out for the match's values),
// and whatever that change makes appear, go or move on screen follows that
// animation. A change from anywhere else (the chart, rules.json edited by
// hand, a browser installed) shows at once.

#include "ui/theme/Animation.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

namespace InspectorMotion {

// The title bar's on switch, moves, duplicate and delete, and the
// warning's "Move above rule".
Animation editSpring();
// A click on an app or a profile to open the links in.
Animation targetEase();
// A value added to the match's list or removed from it.
Animation valueChange();
// The match field's focus coming or going.
Animation focusChange();
// The pointer coming onto an icon button or leaving it.
Animation hoverChange();

// A chip grows from this scale as it comes and shrinks to it as it goes,
// about its centre.
inline constexpr double chipScale = 0.8;

} // namespace InspectorMotion

// The animation of the change being made, shared by a rule inspector and its
// sections: none while nothing of theirs is changing the rule.
class ChangeAnimation {
public:
    const std::optional<Animation>& current() const { return m_current; }

    // Makes `change` in `animation`; what was current before holds again
    // afterwards.
    void run(const Animation& animation, const std::function<void()>& change);

private:
    std::optional<Animation> m_current;
};

// One item of two versions of a list whose items are named by keys: its
// place in the old list (none for an item that comes) and in the new one
// (none for an item that goes).
struct ListChange {
    std::optional<std::size_t> before;
    std::optional<std::size_t> after;

    bool operator==(const ListChange&) const = default;
};

// Every item of both lists, in the order to show them while the one becomes
// the other: the new list's order, each item that goes just after the item
// it followed. Equal keys pair up in turn, the first with the first.
std::vector<ListChange> listChanges(const std::vector<std::string>& before, const std::vector<std::string>& after);

} // namespace quarn
