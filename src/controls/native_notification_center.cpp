/*
 * Keeps one application-owned center and announces a widget by marking it as an alert, then
 * sending two accessibility events for it.
 */
#include "controls/native_notification_center.h"

#include "controls/native_accessible_roles.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

NativeNotificationCenter::NativeNotificationCenter()
    : QObject(QCoreApplication::instance())
{
    setObjectName(QStringLiteral("nativeNotificationCenter"));
}

NativeNotificationCenter *NativeNotificationCenter::defaultCenter()
{
    // Owned by the application object.
    static QPointer<NativeNotificationCenter> center;
    // The guarded pointer clears itself when the center is deleted with its application object, so
    // a later call never returns a dangling pointer.
    if (!center)
        center = new NativeNotificationCenter;
    return center;
}

void NativeNotificationCenter::announce(QWidget *source)
{
    if (!source)
        return;
    NativeAccessibleRoles::markAlert(source);
    QAccessibleEvent alert(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent showing(source, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&showing);
}
