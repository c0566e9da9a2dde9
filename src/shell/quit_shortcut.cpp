/*
 * Collects the quit keys and binds them all to one QShortcut, which install() creates as a child
 * of the window and so leaves to the window to delete.
 */
#include "shell/quit_shortcut.h"

#include <QShortcut>
#include <QWidget>

namespace QuitShortcut {

QList<QKeySequence> keys(const QList<QKeySequence> &standard)
{
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Q)};
    for (const QKeySequence &key : standard) {
        // For example, an empty sequence, Ctrl+Q and Ctrl+Shift+Q come out as Ctrl+Q and
        // Ctrl+Shift+Q.
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

QShortcut *install(QWidget *window)
{
    auto *shortcut = new QShortcut(window);
    shortcut->setObjectName(QStringLiteral("quitShortcut"));
    shortcut->setKeys(keys());
    shortcut->setContext(Qt::ApplicationShortcut);
    return shortcut;
}

} // namespace QuitShortcut
