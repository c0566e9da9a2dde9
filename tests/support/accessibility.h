#pragma once

// Reading the accessibility tree as assistive technology does, through QAccessible.

#include <QAccessible>
#include <QStringList>

namespace orvtest::accessible {

// The interfaces under `parent`, depth first, whose role is `role` (`parent` itself not included).
inline QList<QAccessibleInterface *> descendants(QAccessibleInterface *parent, QAccessible::Role role)
{
    QList<QAccessibleInterface *> found;
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface *child = parent->child(i);
        if (child->role() == role)
            found.append(child);
        found.append(descendants(child, role));
    }
    return found;
}

inline QStringList names(const QList<QAccessibleInterface *> &interfaces)
{
    QStringList result;
    for (QAccessibleInterface *interface : interfaces)
        result.append(interface->text(QAccessible::Name));
    return result;
}

} // namespace orvtest::accessible
