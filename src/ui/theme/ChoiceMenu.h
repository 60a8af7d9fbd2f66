#pragma once

// A pop-up's menu of choices, the current one marked with a checkmark, as
// the pages and the Rules page's fallback pop-up fill theirs.

#include <QString>

#include <functional>
#include <vector>

class QMenu;

namespace quarn {

// One item of a choice menu.
struct MenuChoice {
    QString title;
    bool current = false;
    std::function<void()> choose;
};

// Fills `menu` with the choices, the current one marked with a checkmark.
// Choosing an item runs its action, also when it is the current one.
void fillChoiceMenu(QMenu* menu, const std::vector<MenuChoice>& choices);

} // namespace quarn
