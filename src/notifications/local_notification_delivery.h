#pragma once

// Shows each pending local notification once when it falls due and takes it off the store.
// Due requests are taken off the file under its lock before they are shown, so the app and the
// orv-reminders program never both show one. A request due earlier the same day is shown late,
// once; one from an earlier day is dropped. A request the notification service did not take goes
// back to the store and is tried again a minute later, until its day ends.
//
// While the app runs, a timer is set to the next due request. Timers stand still while the
// machine sleeps and do not follow changes of the wall clock, so a heartbeat compares the wall
// clock with the monotonic clock and re-arms the timer when they part.

#include "model/guarded_task.h"
#include "notifications/local_notification_request.h"
#include "notifications/local_notification_timer_units.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>

#include <functional>

class LocalNotificationCenter;
class LocalNotificationSender;

class LocalNotificationDelivery : public QObject
{
    Q_OBJECT
public:
    // The heartbeat that notices a sleep or a clock change.
    static constexpr int kHeartbeatMs = 60'000;
    // The wait before a request the service did not take is tried again.
    static constexpr int kRetryMs = 60'000;
    // A wall clock that parts from the monotonic one by more than this counts as changed.
    static constexpr qint64 kClockJumpMs = 5'000;
    // The longest single wait of the timer; the heartbeat covers clock changes in between.
    static constexpr qint64 kLongestWaitMs = 24LL * 60 * 60 * 1000;

    struct Options
    {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<QTimeZone()> zone = [] { return QTimeZone::systemTimeZone(); };
        int heartbeatMs = kHeartbeatMs;
        int retryMs = kRetryMs;
    };

    LocalNotificationDelivery(LocalNotificationCenter *centre, LocalNotificationSender *sender,
                              Options options, QObject *parent = nullptr);
    LocalNotificationDelivery(LocalNotificationCenter *centre, LocalNotificationSender *sender,
                              QObject *parent = nullptr);

    // The app's delivery for this user's store, started; while requests are pending it also sets
    // up delivery while the app is closed (the systemd user timer), and removes it once none are.
    static LocalNotificationDelivery *startInApp(QObject *parent);

    // Sets up delivery while the app is closed while pending requests exist, and removes it once
    // none are.
    void setTimerUnits(LocalNotificationTimerUnits *units) { m_units = units; }

    // Shows what is due now; the number shown.
    orv::GuardedTask<int> deliverDue();

    // For a program that shows what is due and then ends: its exit status, 0, or 1 when a failure
    // (reported, see orv::reportTaskFailure) kept something from being done. The delivery must
    // outlive the wait.
    QCoro::Task<int> deliverDueForExit();

    // Delivers what is due, then keeps the timer set to the next due request, following the
    // centre's changes.
    void start();

    // The wait of the armed timer, for tests; -1 when none is armed.
    int armedIntervalMs() const { return m_timer.isActive() ? m_timer.interval() : -1; }

Q_SIGNALS:
    // A request was shown.
    void delivered(const QString &identifier);
    // A run of deliveries ended and the timer is set again.
    void armed();

private:
    void schedule();
    orv::GuardedTask<> run();
    void heartbeat();

    QPointer<LocalNotificationCenter> m_centre;
    QPointer<LocalNotificationSender> m_sender;
    QPointer<LocalNotificationTimerUnits> m_units;
    Options m_options;
    QTimer m_timer;
    QTimer m_heartbeat;
    QElapsedTimer m_monotonic;
    QDateTime m_lastBeat;
    bool m_running = false;
    bool m_again = false;
    // Due requests of the last run that the service did not take.
    qsizetype m_unsent = 0;
};
