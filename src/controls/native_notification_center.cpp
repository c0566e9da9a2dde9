#include "controls/native_notification_center.h"

#include <QCoreApplication>
#include <QPointer>

NativeNotificationCenter::NativeNotificationCenter()
    : QObject(QCoreApplication::instance())
{
    setObjectName(QStringLiteral("nativeNotificationCenter"));
}

NativeNotificationCenter *NativeNotificationCenter::defaultCenter()
{
    // Owned by the application object.
    static QPointer<NativeNotificationCenter> center;
    if (!center)
        center = new NativeNotificationCenter;
    return center;
}
