#pragma once

// Shows a local notification now, through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), under the app's name and icon with the
// default message sound. The body is text of ours and of the user: where the service reads
// markup in bodies, it is escaped so that it shows literally.

#include "model/guarded_task.h"
#include "notifications/local_notification_request.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <optional>

class LocalNotificationSender : public QObject
{
    Q_OBJECT
public:
    static const QString kService;
    static const QString kPath;
    static const QString kInterface;
    // The name and icon the notifications carry.
    static const QString kApplicationName;
    static const QString kDesktopEntry;
    // The freedesktop sound theme's name of the default message sound.
    static const QString kDefaultSound;
    // A service that has not answered by then counts as absent.
    static constexpr int kCallTimeoutMs = 2000;

    explicit LocalNotificationSender(QDBusConnection connection = QDBusConnection::sessionBus(),
                                     QObject *parent = nullptr);

    // Whether a notification service answers (it may be started on demand by the bus).
    virtual orv::GuardedTask<bool> serviceAnswers();

    // Shows the request's title and body. True when the service took it.
    virtual orv::GuardedTask<bool> send(LocalNotificationRequest request);

    // The body as sent to a service with or without body markup.
    static QString bodyText(const QString &body, bool markup);

private:
    orv::GuardedTask<std::optional<QStringList>> capabilities();

    QDBusConnection m_connection;
    std::optional<QStringList> m_capabilities;
};
