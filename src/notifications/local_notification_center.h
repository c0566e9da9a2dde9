#pragma once

// The user's pending local notifications, as the reminder scheduler sees them: authorisation and
// its status, the pending list, removal by identifier and adding a request with a calendar
// trigger. Linux has no system store of calendar-triggered notifications, so the requests live in
// a LocalNotificationStore and LocalNotificationDelivery shows them when they fall due.
//
// There is no permission prompt on a Linux desktop: notifications count as allowed when a
// notification service answers on the session bus, and as denied otherwise. A per-app mute or
// "do not disturb" of the desktop cannot be seen from here.
//
// File work runs on one worker thread of the centre, in the order the calls were made; callers
// on the main thread await it without blocking. Work already queued runs to its end when the centre
// is destroyed, but a call waiting for it then ends with orv::ObjectGone.

#include "model/guarded_task.h"
#include "notifications/local_notification_request.h"
#include "notifications/local_notification_store.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimeZone>

#include <functional>
#include <memory>

class LocalNotificationSender;

enum class NotificationAuthorization { NotDetermined, Denied, Authorized, Provisional, Ephemeral };

class LocalNotificationCenter : public QObject
{
    Q_OBJECT
public:
    // Whether a notification service answers; the status follows it.
    using ServiceProbe = std::function<QCoro::Task<bool>()>;

    // The centre of this user's default store, created on first use and kept for the life of the
    // process.
    static LocalNotificationCenter *shared();

    // Without a probe, the centre asks the session bus.
    explicit LocalNotificationCenter(std::shared_ptr<LocalNotificationStore> store,
                                     ServiceProbe probe = {}, QObject *parent = nullptr);
    ~LocalNotificationCenter() override;

    // There is nothing to ask on Linux: answers whether notifications are allowed.
    orv::GuardedTask<bool> requestAuthorization();
    orv::GuardedTask<NotificationAuthorization> authorizationStatus();
    static bool isAllowed(NotificationAuthorization status);

    orv::GuardedTask<QList<LocalNotificationRequest>> pendingRequests();
    // Runs after the calls before it and before the calls after it; nothing waits for it.
    void removePendingRequests(const QStringList &identifiers);
    // Applies `edit` to the pending requests, in order with the other calls, as one change of the
    // file; the edit returns whether it changed anything. Nothing waits for it.
    using Edit = std::function<bool(QList<LocalNotificationRequest> &)>;
    void editPendingRequests(Edit edit);
    // Adds the request, replacing a pending one with the same identifier. False when it could not
    // be stored.
    orv::GuardedTask<bool> add(LocalNotificationRequest request);

    // Delivery: takes the requests due at `now` off the store and returns them. A request due
    // earlier the same day (in `zone`) is still due; one from an earlier day is dropped unseen.
    // When the centre goes during the wait, what it took goes unseen with it (the app's and the
    // orv-reminders program's centre lives as long as the process).
    orv::GuardedTask<QList<LocalNotificationRequest>> takeDue(QDateTime now, QTimeZone zone);
    // Puts back taken requests that could not be shown, unless one with the same identifier was
    // added meanwhile.
    orv::GuardedTask<bool> restore(QList<LocalNotificationRequest> requests);

    std::shared_ptr<LocalNotificationStore> store() const { return m_store; }

Q_SIGNALS:
    // This process changed the pending requests.
    void pendingChanged();

private:
    orv::GuardedTask<> removeInOrder(QStringList identifiers);
    orv::GuardedTask<bool> change(std::function<bool(QList<LocalNotificationRequest> &)> edit);

    std::shared_ptr<LocalNotificationStore> m_store;
    ServiceProbe m_probe;
    LocalNotificationSender *m_sender = nullptr;
    QThreadPool m_worker;
};
