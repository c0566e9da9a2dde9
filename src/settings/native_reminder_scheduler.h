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

#include "model/guarded_task.h"
#include "model/orv_records.h"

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

private:
    QPointer<LocalNotificationCenter> m_centre;
    Clock m_clock;
    qint64 m_generation = 0;
    QThreadPool m_worker;
};
