#include "settings/native_reminder_scheduler.h"

#include "model/native_anniversary_dates.h"
#include "model/orv_model.h"
#include "notifications/local_notification_center.h"
#include "notifications/local_notification_request.h"

#include <QtConcurrent>

#include <QCoroFuture>

#include <algorithm>

const QString NativeReminderScheduler::kIdentifierPrefix = QStringLiteral("orv-anniversary-");
const QString NativeReminderScheduler::kTitle = QStringLiteral("岚序手账 · 纪念日提醒");
const QTime NativeReminderScheduler::kDeliveryTime = QTime(9, 0);

namespace {

// The reminders of one coming day and the moment they are due.
struct ReminderDay
{
    QDateTime moment;
    QList<NativeAnniversaryEntry> entries;
};

// The days from today on whose 09:00 still lies ahead, with their reminder entries (the event
// day only where 0 is among the advances), in day order.
QList<ReminderDay> reminderDays(const QList<NativeAnniversary> &anniversaries, const QDateTime &now,
                                const QTimeZone &zone)
{
    QList<ReminderDay> days;
    const QDate today = now.toTimeZone(zone).date();
    for (int offset = 0; offset < NativeReminderScheduler::kDayCount; ++offset) {
        const QDate day = today.addDays(offset);
        if (!day.isValid())
            continue;
        const QDateTime moment = localMoment(day, NativeReminderScheduler::kDeliveryTime, zone);
        if (!moment.isValid() || moment <= now)
            continue;
        QList<NativeAnniversaryEntry> entries =
            NativeAnniversaryDates::entries(anniversaries, day, false);
        if (!entries.isEmpty())
            days.append({moment, std::move(entries)});
    }
    return days;
}

// The account a request names, as far as it recorded it.
OrvAccountIdentity ownerOf(const LocalNotificationRequest &request)
{
    const QString phone = request.accountPhone.value_or(QString());
    return {request.account, phone.isEmpty() ? std::nullopt : std::optional(phone)};
}

} // namespace

NativeReminderScheduler *NativeReminderScheduler::instance()
{
    static auto *const scheduler = new NativeReminderScheduler(LocalNotificationCenter::shared());
    return scheduler;
}

NativeReminderScheduler::NativeReminderScheduler(LocalNotificationCenter *centre, QObject *parent)
    : NativeReminderScheduler(centre, Clock{}, parent)
{
}

NativeReminderScheduler::NativeReminderScheduler(LocalNotificationCenter *centre, Clock clock,
                                                 QObject *parent)
    : QObject(parent)
    , m_centre(centre)
    , m_clock(std::move(clock))
{
    m_worker.setMaxThreadCount(1);
}

NativeReminderScheduler::~NativeReminderScheduler()
{
    m_worker.waitForDone();
}

orv::GuardedTask<bool> NativeReminderScheduler::refresh(QList<NativeAnniversary> anniversaries,
                                                        bool requestAccess)
{
    const qint64 call = ++m_generation;
    const OrvAccountIdentity owner = m_owner;
    const auto current = [this, call] { return m_generation == call; };

    // The centre may go during each of its waits: the call then ends as it does finding it gone.
    if (requestAccess && m_centre) {
        // No prompt exists here; the answer is read again below.
        const std::optional<bool> granted = co_await orv::unlessGone(m_centre->requestAuthorization());
        Q_UNUSED(granted);
    }
    if (!m_centre)
        co_return false;
    const std::optional<NotificationAuthorization> status =
        co_await orv::unlessGone(m_centre->authorizationStatus());
    if (!status || !m_centre)
        co_return false;
    const std::optional<QList<LocalNotificationRequest>> pending =
        co_await orv::unlessGone(m_centre->pendingRequests());
    if (!pending || !current() || !m_centre)
        co_return false;

    QStringList own;
    for (const LocalNotificationRequest &request : *pending) {
        if (request.identifier.startsWith(kIdentifierPrefix))
            own.append(request.identifier);
    }
    m_centre->removePendingRequests(own);
    if (!LocalNotificationCenter::isAllowed(*status))
        co_return false;
    if (anniversaries.isEmpty())
        co_return true;

    const QDateTime now = m_clock.now();
    const QTimeZone zone = m_clock.zone();
    const qsizetype budget = std::max<qsizetype>(0, kMaximumPending - (pending->size() - own.size()));
    if (budget == 0)
        co_return true;

    QFuture<QList<ReminderDay>> planning = QtConcurrent::run(
        &m_worker, [anniversaries, now, zone] { return reminderDays(anniversaries, now, zone); });
    const QList<ReminderDay> days = co_await planning;

    qsizetype made = 0;
    for (const ReminderDay &day : days) {
        if (made >= budget || !current())
            break;
        const LocalNotificationTrigger trigger = LocalNotificationTrigger::at(day.moment, zone);
        for (const NativeAnniversaryEntry &entry : day.entries) {
            if (made >= budget || !current() || !m_centre)
                break;
            LocalNotificationRequest request;
            request.identifier = kIdentifierPrefix + entry.id;
            request.account = owner.account;
            request.accountPhone = owner.maskedPhone.value_or(QString());
            request.title = kTitle;
            request.body = entry.title;
            request.sound = true;
            request.trigger = trigger;
            // A failed addition still takes its place in the budget; a centre gone meanwhile ends
            // the additions at the check above.
            const std::optional<bool> added = co_await orv::unlessGone(m_centre->add(std::move(request)));
            Q_UNUSED(added);
            ++made;
        }
    }
    co_return true;
}

void NativeReminderScheduler::followSessions(OrvModel *model)
{
    QObject::disconnect(m_profileConnection);
    m_model = model;
    m_signedIn = false;
    if (!model)
        return;
    m_profileConnection =
        connect(model, &OrvModel::profileChanged, this, &NativeReminderScheduler::followProfile);
    followProfile();
}

void NativeReminderScheduler::followProfile()
{
    if (!m_model)
        return;
    const std::optional<OrvProfile> &profile = m_model->profile();
    if (profile) {
        const OrvAccountIdentity owner = OrvAccountIdentity::of(*profile);
        const OrvModel::SessionStart start = m_model->sessionStart();
        const bool signingIn = !m_signedIn;
        const OrvAccountIdentity previous = std::exchange(m_owner, owner);
        m_signedIn = true;
        if (signingIn) {
            // Another account never sees what an earlier one left pending, nor does a new account
            // under an earlier one's login name.
            if (owner != previous || start == OrvModel::SessionStart::registered)
                ++m_generation;
            keepOnly(owner, start);
        } else if (owner != previous) {
            // The same session under a new login name or phone number: its reminders stay its own.
            moveOwn(previous, owner);
        }
        return;
    }
    if (!m_signedIn) {
        // A session restored with an end the user asked in an earlier launch can end so before
        // its profile came: what that account left pending goes all the same.
        if (m_model->lastSessionEnd() != OrvModel::SessionEnd::refused && m_model->lastSessionAccount())
            removeOwn();
        return;
    }
    m_signedIn = false;
    // A refused session is no choice of the user's: its reminders wait for the same account.
    if (m_model->lastSessionEnd() == OrvModel::SessionEnd::refused)
        return;
    ++m_generation;
    removeOwn();
}

void NativeReminderScheduler::keepOnly(const OrvAccountIdentity &owner, OrvModel::SessionStart start)
{
    if (!m_centre)
        return;
    m_centre->editPendingRequests([owner, start](QList<LocalNotificationRequest> &requests) {
        bool changed = false;
        for (auto request = requests.begin(); request != requests.end();) {
            if (!request->identifier.startsWith(kIdentifierPrefix)) {
                ++request;
                continue;
            }
            // A request stored before the phone was recorded may belong only to a session
            // restored from its saved token (no refusal has ended it), and takes the phone then.
            const bool recorded = request->accountPhone.has_value();
            const bool belongs = recorded ? OrvModel::continuesAccount(ownerOf(*request), owner, start)
                                          : start == OrvModel::SessionStart::restored
                                                && request->account == owner.account;
            if (!belongs) {
                request = requests.erase(request);
                changed = true;
                continue;
            }
            if (!recorded) {
                request->accountPhone = owner.maskedPhone.value_or(QString());
                changed = true;
            }
            ++request;
        }
        return changed;
    });
}

void NativeReminderScheduler::moveOwn(const OrvAccountIdentity &from, const OrvAccountIdentity &to)
{
    if (!m_centre)
        return;
    m_centre->editPendingRequests([from, to](QList<LocalNotificationRequest> &requests) {
        bool changed = false;
        for (LocalNotificationRequest &request : requests) {
            if (request.identifier.startsWith(kIdentifierPrefix) && request.account == from.account
                && (!request.accountPhone || ownerOf(request) == from)) {
                request.account = to.account;
                request.accountPhone = to.maskedPhone.value_or(QString());
                changed = true;
            }
        }
        return changed;
    });
}

void NativeReminderScheduler::removeOwn()
{
    if (!m_centre)
        return;
    m_centre->editPendingRequests([](QList<LocalNotificationRequest> &requests) {
        return requests.removeIf([](const LocalNotificationRequest &request) {
                   return request.identifier.startsWith(kIdentifierPrefix);
               })
            > 0;
    });
}
