#pragma once

// Finds a menu's action by the texts along its submenus, for tests that drive context menus.

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace orvtest {

// The action at `path` ("移动到", "工作"): the last of equal texts on each level wins; null when a
// step is missing or leads to no submenu.
inline QAction *menuAction(const QMenu *menu, const QStringList &path)
{
    const QMenu *current = menu;
    for (qsizetype i = 0; i < path.size(); ++i) {
        QAction *match = nullptr;
        for (QAction *action : current->actions()) {
            if (action->text() == path.at(i))
                match = action;
        }
        if (!match || i == path.size() - 1)
            return match;
        current = match->menu();
        if (!current)
            return nullptr;
    }
    return nullptr;
}

} // namespace orvtest
