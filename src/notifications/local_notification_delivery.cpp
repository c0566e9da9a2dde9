/*
 * Shows reminders when they fall due and arms one timer for the next. schedule() is the entry for
 * the timer, for changes of the pending requests and for clock jumps; it starts run(), which
 * delivers what is due, reads what remains and sets the timer from the nearest moment.
 * deliverDue() takes requests out of the store before sending them and puts back those not sent,
 * so a request is not left in the file while it is being shown.
 */
#include "notifications/local_notification_delivery.h"

#include "notifications/local_notification_center.h"
#include "notifications/local_notification_sender.h"
#include "notifications/local_notification_timer_units.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

LocalNotificationDelivery::LocalNotificationDelivery(LocalNotificationCenter *centre,
                                                     LocalNotificationSender *sender,
                                                     Options options, QObject *parent)
    : QObject(parent)
    , m_centre(centre)
    , m_sender(sender)
    , m_options(std::move(options))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LocalNotificationDelivery::schedule);
    m_heartbeat.setInterval(m_options.heartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &LocalNotificationDelivery::heartbeat);
}

LocalNotificationDelivery::LocalNotificationDelivery(LocalNotificationCenter *centre,
                                                     LocalNotificationSender *sender,
                                                     QObject *parent)
    : LocalNotificationDelivery(centre, sender, Options{}, parent)
{
}

LocalNotificationDelivery *LocalNotificationDelivery::startInApp(QObject *parent)
{
    auto *sender = new LocalNotificationSender(QDBusConnection::sessionBus(), parent);
    auto *delivery = new LocalNotificationDelivery(LocalNotificationCenter::shared(), sender, parent);
    delivery->setTimerUnits(new LocalNotificationTimerUnits(delivery));
    delivery->start();
    return delivery;
}

void LocalNotificationDelivery::start()
{
    // The unique connection keeps a second start() from scheduling twice for one change.
    connect(m_centre, &LocalNotificationCenter::pendingChanged, this,
            &LocalNotificationDelivery::schedule, Qt::UniqueConnection);
    // Both clocks are set together before the first beat, since heartbeat() compares the time each
    // has counted from here.
    m_monotonic.start();
    m_lastBeat = m_options.now();
    m_heartbeat.start();
    schedule();
}

void LocalNotificationDelivery::heartbeat()
{
    const QDateTime now = m_options.now();
    const qint64 monotonicMs = m_monotonic.restart();
    const qint64 wallMs = m_lastBeat.msecsTo(now);
    m_lastBeat = now;
    // If the wall clock is put forward an hour between beats 30 s apart, wallMs is 3630000 against
    // 30000, a gap of 3600000 ms. The timer's wait was worked out from the old time, so it is
    // computed again.
    if (std::abs(wallMs - monotonicMs) > kClockJumpMs)
        schedule();
}

void LocalNotificationDelivery::schedule()
{
    // One run at a time; a change during a run asks for one more.
    if (m_running) {
        m_again = true;
        return;
    }
    run();
}

orv::GuardedTask<> LocalNotificationDelivery::run()
{
    // -1 means no timer is wanted. The inner block ends before the timer is set below, so the
    // guard's retry wait is replaced after a normal run and stays in force when an exception
    // leaves the block.
    int waitMs = -1;
    {
        m_running = true;
        // However the run ends, the next change starts a new one; a run that failed is tried again
        // after the retry wait.
        const orv::UndoOnExit notRunning(this, [this] {
            m_running = false;
            if (!m_timer.isActive() || m_timer.remainingTime() > m_options.retryMs)
                m_timer.start(m_options.retryMs);
        });
        bool failed = false;
        do {
            // Cleared before the waits, so a change during them asks for another round. Taking
            // requests is such a change: a delivery is followed by a round that normally finds
            // nothing due and ends the loop.
            m_again = false;
            if (!m_centre)
                break;
            co_await deliverDue();
            // A request still due is one the service did not take: it waits for the retry. Changes
            // made meanwhile are read now, so a failing service does not start another round.
            failed = m_unsent > 0;
            const QDateTime now = m_options.now();
            const QTimeZone zone = m_options.zone();
            if (!m_centre)
                break;
            const std::optional<QList<LocalNotificationRequest>> pending =
                co_await orv::unlessGone(m_centre->pendingRequests());
            if (!pending)
                break;
            qint64 nearestMs = std::numeric_limits<qint64>::max();
            for (const LocalNotificationRequest &request : *pending) {
                const QDateTime moment = request.trigger.moment(zone);
                const qint64 untilMs = moment.isValid() ? now.msecsTo(moment) : 0;
                // Overdue and unreadable moments wait for the retry instead of firing at once.
                // With a retry wait of 30000 ms, an overdue request and one due in 40000 ms give
                // 30000.
                nearestMs = std::min<qint64>(nearestMs, untilMs > 0 ? untilMs : m_options.retryMs);
            }
            // A moment beyond the longest wait is reached in stages: the timer fires early and
            // schedule() works out the rest. The cast to int relies on this cap.
            waitMs = nearestMs == std::numeric_limits<qint64>::max()
                ? -1
                : static_cast<int>(std::min<qint64>(nearestMs, kLongestWaitMs));
            if (m_units)
                m_units->setNeeded(!pending->isEmpty());
        } while (m_again && !failed);
    }
    if (waitMs >= 0)
        m_timer.start(waitMs);
    else
        m_timer.stop();
    Q_EMIT armed();
}

QCoro::Task<int> LocalNotificationDelivery::deliverDueForExit()
{
    // The exit code follows the rise in reported failures, so requests that were merely not sent
    // and went back to the store still give 0.
    const int before = orv::reportedTaskFailures();
    try {
        co_await deliverDue();
    } catch (...) {
        orv::reportTaskFailure("LocalNotificationDelivery::deliverDue", std::current_exception());
    }
    co_return orv::reportedTaskFailures() > before ? 1 : 0;
}

orv::GuardedTask<int> LocalNotificationDelivery::deliverDue()
{
    if (!m_centre || !m_sender)
        co_return 0;
    m_unsent = 0;
    // The centre and the sender may go during their waits: a centre gone took its requests with
    // it, and a sender gone showed nothing.
    const std::optional<QList<LocalNotificationRequest>> due =
        co_await orv::unlessGone(m_centre->takeDue(m_options.now(), m_options.zone()));
    if (!due)
        co_return 0;
    QList<LocalNotificationRequest> unsent;
    int shown = 0;
    for (const LocalNotificationRequest &request : *due) {
        // The sender is checked again for each request because it may go during a wait; the
        // remaining requests then count as unsent and are put back.
        const bool sent = m_sender && (co_await orv::unlessGone(m_sender->send(request))).value_or(false);
        if (sent) {
            ++shown;
            Q_EMIT delivered(request.identifier);
        } else {
            unsent.append(request);
        }
    }
    // run() reads this to leave its loop, since restore() signals a change that would otherwise
    // ask for another round at once.
    m_unsent = unsent.size();
    if (m_centre && !unsent.isEmpty())
        co_await orv::unlessGone(m_centre->restore(unsent));
    co_return shown;
}
