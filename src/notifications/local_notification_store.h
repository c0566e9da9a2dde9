#pragma once

// The file that holds the pending local notifications of this user, shared by the app and the
// orv-reminders program. It names people (birthdays), so it is readable by its owner only
// (0600, in a 0700 folder). Every change is a read-modify-write under a lock file, so that two
// processes never lose each other's changes, and lands through an atomic rename, so that a
// process killed while writing leaves the old or the new content, never a mix.
//
// The methods block on file I/O and on the lock: call them off the main thread (the notification
// centre runs them on its own worker). They are safe to call from several threads.

#include "notifications/local_notification_request.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

class LocalNotificationStore
{
public:
    // A larger file is not read: it did not come from us.
    static constexpr qint64 kMaximumFileSize = 1024 * 1024;
    // How long a change waits for another process holding the lock.
    static constexpr int kLockTimeoutMs = 5000;

    // "pending-notifications.json" under the app's data location.
    static QString defaultPath();

    explicit LocalNotificationStore(QString path = defaultPath());
    virtual ~LocalNotificationStore() = default;

    QString path() const { return m_path; }

    // The pending requests; none when the file is missing, too large or unreadable.
    QList<LocalNotificationRequest> read() const;

    // Applies `change` to the pending requests under the lock and writes them when it returns
    // true. False when the lock could not be taken or the file could not be written.
    virtual bool update(const std::function<bool(QList<LocalNotificationRequest> &)> &change);

private:
    bool write(const QList<LocalNotificationRequest> &requests) const;

    QString m_path;
    QMutex m_mutex;
};
