#pragma once

// The items of a choice menu, as a test reads them.

#include <QAction>
#include <QMenu>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace quarn::test {

inline std::vector<QString> titles(const QMenu* menu)
{
    std::vector<QString> texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->text());
    return texts;
}

// The items drawn with the checkmark.
inline std::vector<QString> checkedTitles(const QMenu* menu)
{
    std::vector<QString> texts;
    for (QAction* action : menu->actions()) {
        if (!action->icon().isNull())
            texts.push_back(action->text());
    }
    return texts;
}

// The item titled `title`; a failure of the test when there is none.
inline QAction* item(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    ADD_FAILURE() << "no item " << title.toStdString();
    return nullptr;
}

inline void choose(const QMenu* menu, const QString& title)
{
    if (QAction* action = item(menu, title))
        action->trigger();
}

} // namespace quarn::test
