#include "ui/theme/ChoiceMenu.h"

#include "ui/theme/Symbols.h"

#include <QIcon>
#include <QMenu>

#include <algorithm>

namespace quarn {

void fillChoiceMenu(QMenu* menu, const std::vector<MenuChoice>& choices)
{
    menu->clear();
    const qreal scale = std::max<qreal>(2.0, menu->devicePixelRatioF());
    // The menu is drawn by the desktop, in its own colours.
    const QPixmap check
        = Symbols::pixmap("checkmark", 12, menu->palette().color(QPalette::Text), QFont::DemiBold, scale);
    for (const MenuChoice& choice : choices) {
        QAction* action = menu->addAction(choice.title);
        if (choice.current)
            action->setIcon(QIcon(check));
        QObject::connect(action, &QAction::triggered, menu, choice.choose);
    }
}

} // namespace quarn
