#pragma once

// The key that quits the app. Ctrl+Q quits under every platform theme: a theme may map Qt's
// standard Quit keys to nothing (qt6ct does) or to other keys, which then quit too.

#include <QKeySequence>
#include <QList>

class QShortcut;
class QWidget;

namespace QuitShortcut {

// Ctrl+Q, then the theme's own Quit keys that differ from it; no key twice, since a shortcut
// whose keys repeat would be ambiguous and fire for neither.
QList<QKeySequence> keys(const QList<QKeySequence> &standard = QKeySequence::keyBindings(QKeySequence::Quit));

// An application-wide shortcut on `window` for those keys; the caller connects its activation.
QShortcut *install(QWidget *window);

} // namespace QuitShortcut
