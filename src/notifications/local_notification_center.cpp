/*
 * Keeps the pending reminders by turning reads and edits of the store into jobs on a
 * single-threaded pool. add(), takeDue(), restore() and both removal paths each build an edit
 * function and pass it to change(), which runs it in the worker and signals pendingChanged() on
 * success. Since one thread takes the jobs in turn, a read sees the edits queued before it.
 * Permission is separate: it is asked of the probe or the sender at the time of the call, and
 * nothing is remembered.
 */
#include "notifications/local_notification_center.h"

#include "notifications/local_notification_sender.h"

#include <QCoreApplication>
#include <QtConcurrent>

#include <atomic>

#include <QCoroFuture>

LocalNotificationCenter *LocalNotificationCenter::shared()
{
    static auto *const centre = [] {
        auto *made = new LocalNotificationCenter(std::make_shared<LocalNotificationStore>());
        // The shared centre is never destroyed: file work asked for before quitting (the removal
        // of a signed-out account's reminders) lands before the process ends.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The application object must exist by the first call of shared(), because the wait is
            // connected once, while the centre is being made.
            QObject::connect(app, &QCoreApplication::aboutToQuit, made,
                             [made] { made->m_worker.waitForDone(); });
        }
        return made;
    }();
    return centre;
}

LocalNotificationCenter::LocalNotificationCenter(std::shared_ptr<LocalNotificationStore> store,
                                                 ServiceProbe probe, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_probe(std::move(probe))
{
    // One thread: the file work runs in the order it was asked for.
    m_worker.setMaxThreadCount(1);
    // authorizationStatus() branches on the same condition, so it reaches for the sender just
    // where one was made.
    if (!m_probe)
        m_sender = new LocalNotificationSender(QDBusConnection::sessionBus(), this);
}

LocalNotificationCenter::~LocalNotificationCenter()
{
    m_worker.waitForDone();
}

bool LocalNotificationCenter::isAllowed(NotificationAuthorization status)
{
    return status == NotificationAuthorization::Authorized
        || status == NotificationAuthorization::Provisional;
}

orv::GuardedTask<bool> LocalNotificationCenter::requestAuthorization()
{
    const NotificationAuthorization status = co_await authorizationStatus();
    co_return isAllowed(status);
}

orv::GuardedTask<NotificationAuthorization> LocalNotificationCenter::authorizationStatus()
{
    bool answers = false;
    if (m_probe) {
        const ServiceProbe probe = m_probe; // lives as long as the wait, whatever becomes of this centre
        answers = co_await probe();
    } else {
        answers = co_await m_sender->serviceAnswers(); // the sender is our child: it goes with us
    }
    co_return answers ? NotificationAuthorization::Authorized : NotificationAuthorization::Denied;
}

orv::GuardedTask<QList<LocalNotificationRequest>> LocalNotificationCenter::pendingRequests()
{
    // The job holds the store through its own pointer and never touches this centre, so it can
    // finish after the waiting call has ended.
    const std::shared_ptr<LocalNotificationStore> store = m_store;
    QFuture<QList<LocalNotificationRequest>> reading =
        QtConcurrent::run(&m_worker, [store] { return store->read(); });
    const QList<LocalNotificationRequest> requests = co_await reading;
    co_return requests;
}

// `edit` runs on the worker thread, possibly after the caller has returned, so it must own what it
// uses: copies or shared pointers, no references to the caller's locals.
orv::GuardedTask<bool> LocalNotificationCenter::change(
    std::function<bool(QList<LocalNotificationRequest> &)> edit)
{
    const std::shared_ptr<LocalNotificationStore> store = m_store;
    // Shared with the job rather than kept as a local, because this coroutine can end while the
    // job is still running and about to set it.
    auto changed = std::make_shared<std::atomic<bool>>(false);
    QFuture<bool> writing = QtConcurrent::run(&m_worker, [store, edit, changed] {
        return store->update([&](QList<LocalNotificationRequest> &requests) {
            *changed = edit(requests);
            return changed->load();
        });
    });
    const bool written = co_await writing;
    // Both are needed: a failed write left nothing new to announce, and an edit that changed
    // nothing must not wake listeners. The delivery reschedules on this signal, so a signal for
    // unchanged requests would keep it going round.
    if (written && *changed)
        Q_EMIT pendingChanged();
    co_return written;
}

void LocalNotificationCenter::removePendingRequests(const QStringList &identifiers)
{
    // The file work is queued before this returns; the task finishes on its own.
    removeInOrder(identifiers);
}

void LocalNotificationCenter::editPendingRequests(Edit edit)
{
    // The file work is queued before this returns; the task finishes on its own.
    change(std::move(edit));
}

orv::GuardedTask<> LocalNotificationCenter::removeInOrder(QStringList identifiers)
{
    if (identifiers.isEmpty())
        co_return;
    std::function<bool(QList<LocalNotificationRequest> &)> edit =
        [identifiers](QList<LocalNotificationRequest> &requests) {
            // The edit reports a change when at least one request went: of two identifiers with
            // one pending, removeIf() gives 1 and the result is true; with neither pending it
            // gives 0 and no signal follows.
            return requests.removeIf([&](const LocalNotificationRequest &request) {
                return identifiers.contains(request.identifier);
            }) > 0;
        };
    co_await change(std::move(edit));
}

orv::GuardedTask<bool> LocalNotificationCenter::add(LocalNotificationRequest request)
{
    std::function<bool(QList<LocalNotificationRequest> &)> edit =
        [request](QList<LocalNotificationRequest> &requests) {
            // Removing first keeps one request per identifier; a replaced request moves to the end
            // of the list.
            requests.removeIf([&](const LocalNotificationRequest &pending) {
                return pending.identifier == request.identifier;
            });
            requests.append(request);
            return true;
        };
    const bool added = co_await change(std::move(edit));
    co_return added;
}

orv::GuardedTask<QList<LocalNotificationRequest>> LocalNotificationCenter::takeDue(QDateTime now,
                                                                                   QTimeZone zone)
{
    // Filled on the worker and read here after the wait, which keeps the two threads from using it
    // at the same time.
    auto due = std::make_shared<QList<LocalNotificationRequest>>();
    std::function<bool(QList<LocalNotificationRequest> &)> edit =
        [due, now, zone](QList<LocalNotificationRequest> &requests) {
            // Days are reckoned in `zone`. With now at 09:00 on the 5th, a request for 09:01
            // stays, one for 08:30 that day is taken and returned, and one for 23:50 on the 4th is
            // taken but not returned. A moment equal to now is due.
            const QDate today = now.toTimeZone(zone).date();
            const qsizetype taken = requests.removeIf([&](const LocalNotificationRequest &request) {
                const QDateTime moment = request.trigger.moment(zone);
                if (moment.isValid() && moment > now)
                    return false;
                // An unreadable trigger and a reminder of an earlier day go unseen.
                if (moment.isValid() && moment.toTimeZone(zone).date() == today)
                    due->append(request);
                return true;
            });
            // Dropped requests count as well, so the edit reports a change even when nothing is
            // left to show.
            return taken > 0;
        };
    const bool written = co_await change(std::move(edit));
    // Only what left the file may be shown: another process sees the same file.
    QList<LocalNotificationRequest> result;
    if (written)
        result = *due;
    co_return result;
}

orv::GuardedTask<bool> LocalNotificationCenter::restore(QList<LocalNotificationRequest> requests)
{
    if (requests.isEmpty())
        co_return true;
    std::function<bool(QList<LocalNotificationRequest> &)> edit =
        [requests](QList<LocalNotificationRequest> &pending) {
            bool changed = false;
            for (const LocalNotificationRequest &request : requests) {
                // Here the pending request wins, the reverse of add(), because it was stored after
                // the other was taken. The search includes requests appended earlier in this loop,
                // so of two with the same identifier in `requests` the first is kept.
                const bool present = std::any_of(pending.cbegin(), pending.cend(),
                                                 [&](const LocalNotificationRequest &other) {
                                                     return other.identifier == request.identifier;
                                                 });
                if (!present) {
                    pending.append(request);
                    changed = true;
                }
            }
            return changed;
        };
    const bool restored = co_await change(std::move(edit));
    co_return restored;
}
