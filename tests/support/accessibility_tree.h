#pragma once

// Walks the accessibility tree as a screen reader reads it (QAccessibleInterface children, from
// a window down) and lists what such a reader would meet unnamed or mis-said:
// - a control it announces (a button, a field, an image, a list and its items, a heading, a
//   window…) or anything the keyboard can reach, without a name;
// - a role that says what the thing is not: a window read as anything but a window, dialog, alert
//   or popup menu, a frame (QAccessible::Border, read as a window frame) inside a window, a toggle
//   action on what is not a switch (a check box with its checked state: Qt 6.4 has no switch role;
//   an item view's cells toggle their selection);
// - the focused state on a container while one of its descendants holds it (but for a menu item
//   whose submenu is open and an item view of Qt's with its current item);
// - a name or description written as markup (beginning with "<"), which a reader speaks tag by tag.
// Hidden parts (the invisible state) are skipped with everything under them.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMetaEnum>
#include <QStringList>

namespace orvtest::accessible {

inline QString roleName(QAccessible::Role role)
{
    const char *key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

// "Role “name”", as a line of a finding or of a dump.
inline QString describe(QAccessibleInterface *interface)
{
    return roleName(interface->role()) + QStringLiteral(" \u201c") + interface->text(QAccessible::Name)
           + QStringLiteral("\u201d");
}

// Roles a screen reader speaks when it meets them, by their names.
inline bool announcedRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
    case QAccessible::PopupMenu:
    case QAccessible::MenuItem:
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::Table:
    case QAccessible::Graphic:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Link:
    case QAccessible::Heading:
        return true;
    default:
        return false;
    }
}

// What a finding of text written as markup begins with.
inline const QString markupFinding = QStringLiteral("markup: ");

namespace detail {

inline bool anyDescendantFocused(QAccessibleInterface *node)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        if (child->state().focused || anyDescendantFocused(child))
            return true;
    }
    return false;
}

inline void walk(QAccessibleInterface *node, const QString &path, bool top, QStringList &findings)
{
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    const QString here = path.isEmpty() ? describe(node) : path + QStringLiteral(" / ") + describe(node);
    // The last step names its object, for whoever mends it.
    const QString at = node->object() && !node->object()->objectName().isEmpty()
                           ? here + QStringLiteral(" #") + node->object()->objectName()
                           : here;
    const QAccessible::Role role = node->role();
    const bool unnamed = node->text(QAccessible::Name).trimmed().isEmpty();
    if (unnamed && announcedRole(role))
        findings << QStringLiteral("unnamed: ") + at;
    else if (unnamed && (state.focusable || state.focused))
        findings << QStringLiteral("unnamed and focusable: ") + at;
    if (top && role != QAccessible::Window && role != QAccessible::Dialog && role != QAccessible::PopupMenu
        && role != QAccessible::AlertMessage)
        findings << QStringLiteral("a window not read as one: ") + at;
    if (role == QAccessible::Border && !top)
        findings << QStringLiteral("a frame inside a window: ") + at;
    if (QAccessibleActionInterface *actions = node->actionInterface()) {
        // Qt's item views give every cell a toggle that selects it: a list's own way, not a switch's.
        const bool cell = role == QAccessible::ListItem || role == QAccessible::Cell || role == QAccessible::TreeItem;
        if (actions->actionNames().contains(QAccessibleActionInterface::toggleAction()) && !cell
            && (!state.checkable || role != QAccessible::CheckBox))
            findings << QStringLiteral("toggles but is no switch: ") + at;
    }
    // Two places keep the focused state beside a part that has it, as Qt reads them everywhere: a
    // menu item whose submenu is open (each menu level keeps its active item) and an item view of
    // Qt's with its current item.
    const bool keepsFocusBesideItsPart =
        role == QAccessible::MenuItem || qobject_cast<const QAbstractItemView *>(node->object());
    if (state.focused && !keepsFocusBesideItsPart && anyDescendantFocused(node))
        findings << QStringLiteral("focused while a descendant is: ") + at;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
        if (node->text(kind).trimmed().startsWith(u'<'))
            findings << markupFinding + at + QStringLiteral(": ") + node->text(kind).left(60);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *child = node->child(i))
            walk(child, here, false, findings);
    }
}

inline void dump(QAccessibleInterface *node, int depth, QStringList &lines)
{
    const QAccessible::State state = node->state();
    QString line = QString(depth * 2, u' ') + describe(node);
    if (node->object() && !node->object()->objectName().isEmpty())
        line += QStringLiteral(" #") + node->object()->objectName();
    if (state.invisible)
        line += QStringLiteral(" [invisible]");
    if (state.focusable)
        line += QStringLiteral(" [focusable]");
    if (state.focused)
        line += QStringLiteral(" [focused]");
    lines << line;
    if (state.invisible)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *child = node->child(i))
            dump(child, depth + 1, lines);
    }
}

} // namespace detail

// What a screen reader meets unnamed or mis-said under `window` (itself included).
inline QStringList findings(QAccessibleInterface *window)
{
    QStringList found;
    if (window)
        detail::walk(window, QString(), true, found);
    return found;
}

// The visible tree under `node`, one line per interface (while writing a test).
inline QString dump(QAccessibleInterface *node)
{
    QStringList lines;
    if (node)
        detail::dump(node, 0, lines);
    return lines.join(u'\n');
}

// The interfaces under `node`, depth first, visible ones only, that `accept` takes.
template <typename Accept>
QList<QAccessibleInterface *> visibleDescendants(QAccessibleInterface *node, Accept accept)
{
    QList<QAccessibleInterface *> found;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        if (accept(child))
            found << child;
        found << visibleDescendants(child, accept);
    }
    return found;
}

} // namespace orvtest::accessible
