#pragma once

// NativeReminderScheduler turns the user's anniversaries into pending local notifications: one
// request per reminder entry in the next 401 days, due at 09:00 local time on its day, and never
// more than 60 pending requests of any origin in all. Each run replaces every request of its own
// (identifiers "orv-anniversary-…") and leaves the others alone. Only the bell "通知提醒" of the
// settings panel runs it: loading or changing anniversaries does not touch the reminders.
//
// Wiring (the bell's one call, on the main thread; the caller awaits without blocking):
//
//     const bool allowed =
//         co_await NativeReminderScheduler::instance()->refresh(anniversaries, requestAccess);
//
// `refresh` returns true when the reminders were (re)scheduled or there was nothing to schedule,
// false when notifications are not allowed (no notification service answers on the session bus),
// a newer call superseded this one before it changed anything, or the centre went first. It throws
// only orv::ObjectGone, when the scheduler itself went during a wait.
//
// Overlapping calls: each call takes a new generation number; an older call that finds a newer
// number stops at its next check (after reading the pending list, before each day, before each
// request). The per-day entries are worked out on the scheduler's own worker thread and the
// store is written on the notification centre's, so the main thread only waits.
//
// Reminders belong to the account that scheduled them: each request names the signed-in account
// of the model the scheduler follows (followSessions), by its login name and masked phone number,
// and they go with that account's session:
//   - a session the user ends (sign-out, whatever the service answered, or the account's
//     deletion) removes every own request, and stops a run that is still adding;
//   - a session the service refused (HTTP 401: expired, or ended elsewhere) keeps them, due as
//     before, for the same account to find when it signs in again;
//   - any other account signing in removes every own request that is not its own (see
//     OrvModel::continuesAccount: another login or phone, or a registration, whose account is
//     new whatever its login), and stops a run still adding the other account's: from then on
//     the refusal counts as for good. A request stored before the phone was recorded stays only
//     for a session restored from its saved token under the same login, and takes its phone;
//   - a new login name or phone number within the same session moves the requests to it.
// The orv-reminders program shows what the file holds, so whatever is removed here is never shown.

#include "model/guarded_task.h"
#include "model/orv_model.h"
#include "model/orv_records.h"
#include "notifications/local_notification_request.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTime>
#include <QTimeZone>

#include <functional>

class LocalNotificationCenter;

class NativeReminderScheduler : public QObject
{
    Q_OBJECT
public:
    static const QString kIdentifierPrefix;
    static const QString kTitle;
    static const QTime kDeliveryTime;
    // Day offsets 0 to 400 from today.
    static constexpr int kDayCount = 401;
    // Pending requests of every origin together.
    static constexpr qsizetype kMaximumPending = 60;

    struct Clock
    {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<QTimeZone()> zone = [] { return QTimeZone::systemTimeZone(); };
    };

    // The one scheduler of the app, over the user's notification centre; created on first use.
    static NativeReminderScheduler *instance();

    explicit NativeReminderScheduler(LocalNotificationCenter *centre, QObject *parent = nullptr);
    NativeReminderScheduler(LocalNotificationCenter *centre, Clock clock, QObject *parent = nullptr);
    ~NativeReminderScheduler() override;

    orv::GuardedTask<bool> refresh(QList<NativeAnniversary> anniversaries, bool requestAccess = false);

    // Follows the sign-ins and session ends of the model (the app's, for as long as the app runs).
    void followSessions(OrvModel *model);
    // The account that new requests name (its login name).
    QString account() const { return m_owner.account; }

private:
    void followProfile();
    // Removes the own requests that are not the account's, as a session that began as `start`
    // finds them.
    void keepOnly(const OrvAccountIdentity &owner, OrvModel::SessionStart start);
    // Moves the own requests of one account to its new name or phone number.
    void moveOwn(const OrvAccountIdentity &from, const OrvAccountIdentity &to);
    // Removes every own request, after the changes asked for before.
    void removeOwn();

    QPointer<LocalNotificationCenter> m_centre;
    Clock m_clock;
    qint64 m_generation = 0;
    QPointer<OrvModel> m_model;
    QMetaObject::Connection m_profileConnection;
    // The account signed in, or the last one while none is.
    OrvAccountIdentity m_owner;
    bool m_signedIn = false;
    QThreadPool m_worker;
};
