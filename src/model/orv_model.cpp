/*
 * Keeps the account's records in step with the service and turns failed requests into a message, a
 * fresh read or the end of the session. A reload or month fetch hands its body to perform, and the
 * body reaches fetchSnapshot, where a new reply goes through apply to the setters and their
 * signals, while a repeated one only updates the sync time. Failures travel up as exceptions to
 * perform, which ends a refused session through clearSession. Code already inside a body calls
 * readTasks directly: a nested perform would be dropped, or would wait for the very request it
 * runs in.
 */
#include "model/orv_model.h"

#include "model/cancellable_sleep.h"
#include "model/deferred_release.h"
#include "model/native_anniversary_dates.h"
#include "model/startup_trace.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString connectionFailedText = QStringLiteral("暂时无法连接，请稍后重试。");
const QString accountDeletedText = QStringLiteral("账号已删除。");

// What identifies the repeating tasks of a snapshot: one entry per task with a rule, holding its
// id, unit, interval and version, in a fixed order. When it changes, every month must be fetched
// again so that the service expands the series anew.
QList<std::tuple<QString, QString, qint64, qint64>> recurrenceSignatureOf(const QList<OrvTask> &tasks)
{
    QList<std::tuple<QString, QString, qint64, qint64>> signature;
    for (const OrvTask &task : tasks) {
        if (task.recurrence)
            signature.emplaceBack(task.id, task.recurrence->unit, task.recurrence->interval, task.version);
    }
    // Sorted so that the order of the reply does not count: tasks b, a and tasks a, b give the
    // same signature and keep the fetched months.
    std::sort(signature.begin(), signature.end());
    return signature;
}

} // namespace

QString OrvModel::rawValue(RecordKind kind)
{
    switch (kind) {
    case RecordKind::calendar:
        return QStringLiteral("calendar");
    case RecordKind::anniversary:
        return QStringLiteral("anniversary");
    case RecordKind::preferences:
        return QStringLiteral("preferences");
    case RecordKind::summary:
        return QStringLiteral("summary");
    // Leaves the switch for the last return, so every path gives a string. A kind added without
    // its own case would also end up there.
    case RecordKind::anniversaryOccurrence:
        break;
    }
    return QStringLiteral("anniversary-occurrence");
}

OrvModel::OrvModel(QObject *parent)
    : OrvModel(std::make_unique<KeychainSessionStore>(), OrvAPI(), Timing{}, parent)
{
}

OrvModel::OrvModel(std::unique_ptr<SavedSessionStore> store, OrvAPI api, QObject *parent)
    : OrvModel(std::move(store), std::move(api), Timing{}, parent)
{
}

// The other constructors end here. The sync clock is a child of the model, so QObject deletes it.
OrvModel::OrvModel(std::unique_ptr<SavedSessionStore> store, OrvAPI api, Timing timing, QObject *parent)
    : QObject(parent)
    , m_desktopSyncClock(new NativeDesktopSyncClock(this))
    , m_api(std::move(api))
    , m_store(std::move(store))
    , m_timing(std::move(timing))
{
    // Calling an empty std::function throws, and every poll of the gate and of the waits calls
    // this one.
    if (!m_timing.sleep)
        m_timing.sleep = orv::sleepFor;
}

OrvModel::~OrvModel() = default;

// MARK: Published state

void OrvModel::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    Q_EMIT messageChanged();
}

void OrvModel::setProfile(std::optional<OrvProfile> profile)
{
    // Without this, a later reply with the same bytes as the last snapshot would count as
    // unchanged and leave this assignment standing. The other record setters empty the bytes for
    // the same reason.
    m_appliedBytes.clear();
    m_profile = std::move(profile);
    Q_EMIT profileChanged();
}

void OrvModel::setRestoringSession(bool restoring)
{
    m_restoringSession = restoring;
    Q_EMIT restoringSessionChanged();
}

void OrvModel::setTasks(QList<OrvTask> tasks, std::shared_ptr<const ScheduledTaskPositions> positions)
{
    m_appliedBytes.clear();
    // The index lets go of its share of the previous list first: the list of a large account
    // would take most of this turn to free, and is freed in pieces only once nothing else holds it.
    m_taskIndex.clear();
    orv::releaseInPieces(std::exchange(m_tasks, std::move(tasks)));
    // Replaced even when none are given, so that positions of the old list are never used with the
    // new one.
    m_taskPositions = std::move(positions);
    // Raised before the signal, so that a listener asking for the index gets it for the new list.
    ++m_scheduleTaskRevision;
    Q_EMIT tasksChanged();
}

// The reference is to the member itself, which the next setTasks clears, so read it afresh after a
// change instead of keeping it.
const ScheduledTaskIndex &OrvModel::scheduledTaskIndex() const
{
    m_taskIndex.refresh(m_tasks, m_scheduleTaskRevision, m_taskPositions);
    return m_taskIndex;
}

void OrvModel::setSummaries(QList<NativeSummary> summaries)
{
    m_appliedBytes.clear();
    m_summaries = std::move(summaries);
    Q_EMIT summariesChanged();
}

void OrvModel::setCalendars(QList<NativeCalendar> calendars)
{
    m_appliedBytes.clear();
    m_calendars = std::move(calendars);
    Q_EMIT calendarsChanged();
}

void OrvModel::setAnniversaries(QList<NativeAnniversary> anniversaries)
{
    m_appliedBytes.clear();
    m_anniversaries = std::move(anniversaries);
    // Shared with setAnniversaryOccurrences: a snapshot that changes both lists raises it by two,
    // say from 4 to 6.
    ++m_anniversaryRevision;
    Q_EMIT anniversariesChanged();
}

void OrvModel::setAnniversaryOccurrences(QHash<QString, NativeAnniversaryOccurrence> occurrences)
{
    m_appliedBytes.clear();
    m_anniversaryOccurrences = std::move(occurrences);
    ++m_anniversaryRevision;
    Q_EMIT anniversaryOccurrencesChanged();
}

void OrvModel::setPreferences(std::optional<NativeSchedulePreferences> preferences)
{
    m_appliedBytes.clear();
    m_preferences = std::move(preferences);
    Q_EMIT preferencesChanged();
}

void OrvModel::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT busyChanged();
}

std::optional<NativeCalendar> OrvModel::defaultCalendar() const
{
    const auto find = [this](const QString &id) -> std::optional<NativeCalendar> {
        for (const NativeCalendar &calendar : m_calendars) {
            if (calendar.id == id)
                return calendar;
        }
        return std::nullopt;
    };
    // A preferred id that matches no calendar in the list is passed over, and the search goes on
    // as if no preference were set.
    if (m_preferences && m_preferences->defaultCalendarID) {
        if (auto preferred = find(*m_preferences->defaultCalendarID))
            return preferred;
    }
    if (auto work = find(QStringLiteral("cal-work-default")))
        return work;
    if (!m_calendars.isEmpty())
        return m_calendars.first();
    return std::nullopt;
}

QList<OrvTask> OrvModel::dailyScheduleRows(QDate on, const QList<OrvTask> &scheduled,
                                           const QSet<QString> &excluding) const
{
    // The leading :: is needed: inside the class the plain name finds the members and hides the
    // free function.
    return ::dailyScheduleRows(on, scheduled, m_anniversaries, m_anniversaryOccurrences, excluding);
}

QList<OrvTask> OrvModel::dailyScheduleRows(const QDateTime &on, const QList<OrvTask> &scheduled,
                                           const QTimeZone &calendar, const QSet<QString> &excluding) const
{
    return ::dailyScheduleRows(on, calendar, scheduled, m_anniversaries, m_anniversaryOccurrences, excluding);
}

// MARK: The gate

QCoro::Task<> OrvModel::perform(bool report, Body body, std::stop_token stop)
{
    if (m_busy)
        co_return;
    if (report) {
        setBusy(true);
        // Only a quiet request can be running here. With m_busy set no other call gets past the
        // first check, so this one is next. A stop during the wait returns without running the
        // body or touching the message.
        while (m_requestInFlight) {
            const bool slept = co_await m_timing.sleep(m_timing.gatePoll, stop);
            if (!slept) {
                setBusy(false);
                co_return;
            }
        }
    } else if (m_requestInFlight) {
        co_return;
    }

    m_requestInFlight = true;
    std::optional<OrvError> serviceError;
    bool otherError = false;
    bool tooLarge = false;
    try {
        co_await body();
    } catch (const OrvError &error) {
        serviceError = error;
    } catch (const RequestTooLargeError &) {
        // Never sent: the service heard nothing of it.
        tooLarge = true;
    } catch (...) {
        otherError = true;
    }
    // The reactions come after the handlers because C++ allows no co_await inside a catch block.
    const bool refused = serviceError && serviceError->status == 401;
    if (serviceError) {
        // A conflict means the records held may be out of date, so they are read again while the
        // gate is still held. A failure of that read is dropped and the message stays that of the
        // conflict.
        if (serviceError->status == 409 && m_token) {
            try {
                co_await readTasks();
            } catch (...) {
            }
        }
        std::optional<QString> detail = serviceError->detail;
        // A 401 to a request made without a token, with no session to end, only sets the message.
        if (refused && m_token) {
            // Asked before clearSession, which resets the remembered end that this answer depends
            // on.
            const SessionEnd end = endOnRefusal();
            clearSession(end);
            if (end == SessionEnd::accountDeleted)
                detail = accountDeletedText;
        }
        if (report || refused)
            setMessage(detail);
    } else if (tooLarge && report) {
        setMessage(RequestTooLargeError::userText());
    } else if (otherError && report) {
        setMessage(connectionFailedText);
    }
    // Cleared before m_busy, so that a busyChanged listener finds both flags down and the message
    // final.
    m_requestInFlight = false;
    if (report)
        setBusy(false);
}

// Reserves nothing: perform checks the gate again. A stop requested when the model is already idle
// still gives false.
QCoro::Task<bool> OrvModel::waitUntilIdle(std::stop_token stop)
{
    while (m_busy || m_requestInFlight) {
        if (stop.stop_requested())
            co_return false;
        const bool slept = co_await m_timing.sleep(m_timing.idlePoll, stop);
        if (!slept)
            co_return false;
    }
    co_return !stop.stop_requested();
}

// MARK: Snapshots

QCoro::Task<> OrvModel::readTasks()
{
    if (!m_token)
        co_return;
    co_await fetchSnapshot(u"v1/tasks"_s, u"GET"_s);
}

QCoro::Task<> OrvModel::fetchSnapshot(QString path, QString method, std::optional<QJsonObject> data)
{
    OrvAPI::Snapshot reply = co_await answered(m_token, m_api.sendSnapshot(std::move(path), std::move(method), m_token,
                                                                          std::move(data), m_appliedBytes));
    // Without records, the reply had the bytes passed in m_appliedBytes, so what is published
    // already matches it.
    if (reply.records)
        apply(*reply.records);
    else
        applyUnchanged();
    // Set after the application, whose assignments empty it.
    m_appliedBytes = std::move(reply.bytes);
}

// Each setter runs only when its value differs, so an equal part sends no signal and raises no
// revision. A missing list counts as an empty one and clears what was held.
void OrvModel::apply(const OrvTaskList &snapshot)
{
    auto signature = recurrenceSignatureOf(snapshot.tasks);
    if (signature != m_recurrenceSignature) {
        m_recurrenceSignature = std::move(signature);
        m_materializedMonths.clear();
    }

    QHash<QString, NativeAnniversaryOccurrence> occurrences;
    if (snapshot.anniversaryOccurrences) {
        occurrences.reserve(snapshot.anniversaryOccurrences->size());
        // If an id comes twice, the later entry replaces the earlier one.
        for (const NativeAnniversaryOccurrence &occurrence : *snapshot.anniversaryOccurrences)
            occurrences.insert(occurrence.id, occurrence);
    }

    if (m_tasks != snapshot.tasks)
        setTasks(snapshot.tasks, snapshot.positions);
    const QList<NativeSummary> summaries = snapshot.summaries.value_or(QList<NativeSummary>());
    if (m_summaries != summaries)
        setSummaries(summaries);
    const QList<NativeCalendar> calendars = snapshot.calendars.value_or(QList<NativeCalendar>());
    if (m_calendars != calendars)
        setCalendars(calendars);
    const QList<NativeAnniversary> anniversaries = snapshot.anniversaries.value_or(QList<NativeAnniversary>());
    if (m_anniversaries != anniversaries)
        setAnniversaries(anniversaries);
    if (m_anniversaryOccurrences != occurrences)
        setAnniversaryOccurrences(std::move(occurrences));
    if (m_preferences != snapshot.preferences)
        setPreferences(snapshot.preferences);
    // The profile comes last, so a profileChanged listener finds the records of the same snapshot
    // in place.
    if (m_profile != snapshot.profile)
        setProfile(snapshot.profile);
    m_desktopSyncClock->recordSuccess();
    StartupTrace::step("applied");
}

void OrvModel::applyUnchanged()
{
    m_desktopSyncClock->recordSuccess();
}

void OrvModel::clearSession(SessionEnd reason)
{
    m_lastSessionEnd = reason;
    // Taken now, because setProfile below empties the profile. Listeners to that signal run while
    // the old lists are still held, but the token is already gone.
    m_lastSessionAccount = m_profile ? std::optional(OrvAccountIdentity::of(*m_profile)) : std::nullopt;
    // A session restored with an end asked in an earlier launch may end before its profile came.
    if (!m_lastSessionAccount && reason != SessionEnd::refused && m_askedEnd && m_token && m_askedEnd->token == *m_token)
        m_lastSessionAccount = m_askedEnd->account;
    m_askedEnd.reset();
    // The end asked goes with the token.
    m_store->remove();
    setRestoringSession(false);
    m_token.reset();
    m_desktopSyncClock->clear();
    setProfile(std::nullopt);
    setTasks({});
    setSummaries({});
    setCalendars({});
    setAnniversaries({});
    setAnniversaryOccurrences({});
    setPreferences(std::nullopt);
    // Otherwise prepareMonth would skip, in the next session, the months that only this one had
    // fetched.
    m_materializedMonths.clear();
    m_recurrenceSignature.clear();
}

void OrvModel::rememberAskedEnd(SessionEnd reason)
{
    if (!m_token)
        return;
    // For the same token, a sign-out asked after a deletion is still kept as a deletion.
    if (m_askedEnd && m_askedEnd->token == *m_token && m_askedEnd->reason == SessionEnd::accountDeleted)
        reason = SessionEnd::accountDeleted;
    std::optional<OrvAccountIdentity> account =
        m_profile ? std::optional(OrvAccountIdentity::of(*m_profile)) : std::nullopt;
    // With no profile loaded, the account named by the earlier ask for this token is carried over
    // rather than lost.
    if (!account && m_askedEnd && m_askedEnd->token == *m_token)
        account = m_askedEnd->account;
    m_askedEnd = AskedEnd{*m_token, reason, account};
    m_store->storeAskedEnd(*m_token, {reason == SessionEnd::accountDeleted, account});
}

// The failure must not be null, since it is rethrown to learn its type. A 401 is remembered for a
// sign-out but not for a deletion, a 503 for both, a 403 for neither.
void OrvModel::rememberAskedEndAfter(const std::exception_ptr &failure, SessionEnd reason)
{
    bool refused = false;
    try {
        std::rethrow_exception(failure);
    } catch (const OrvError &error) {
        refused = error.status == 401;
    } catch (...) {
    }
    // A sign-out the service refused still ends as the user's choice; a deletion it refused
    // ends as a refusal.
    if ((refused && reason == SessionEnd::signedOut) || outcomeUnknown(failure))
        rememberAskedEnd(reason);
}

void OrvModel::forgetAskedEnd()
{
    // Answered requests come through here often, so the store is touched only when an end is
    // remembered.
    if (!m_askedEnd)
        return;
    m_askedEnd.reset();
    m_store->removeAskedEnd();
}

void OrvModel::sessionAnswered(const std::optional<QString> &token)
{
    // An answer to a request sent with another token, or with none, says nothing about the session
    // the ask was for.
    if (m_askedEnd && token && m_askedEnd->token == *token)
        forgetAskedEnd();
}

bool OrvModel::outcomeUnknown(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OrvError &error) {
        // No HTTP reply, or a gateway's answer in place of the service's (RFC 9110 §15.6.3-5);
        // another status is the service's own refusal.
        return error.status == 0 || error.status == 502 || error.status == 503 || error.status == 504;
    } catch (const TransportError &) {
        return true;
    } catch (const DecodeError &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Runs inside a body, with the gate held. Returning normally means the add was found, so the
// caller may treat it as done.
QCoro::Task<> OrvModel::reconcileAdd(std::exception_ptr failure, std::function<bool()> holdsTheAdd)
{
    bool read = false;
    try {
        co_await readTasks();
        read = true;
    } catch (const OrvError &error) {
        if (error.status == 401)
            throw;
    } catch (...) {
    }
    // The token is checked as well because readTasks also returns normally when it had none and
    // read nothing.
    if (!read || !m_token || !holdsTheAdd())
        std::rethrow_exception(failure);
}

OrvModel::SessionEnd OrvModel::endOnRefusal() const
{
    // An end remembered for a different token does not count, so that session ends as refused.
    if (m_askedEnd && m_token && m_askedEnd->token == *m_token)
        return m_askedEnd->reason;
    return SessionEnd::refused;
}

bool OrvModel::continuesAccount(const OrvAccountIdentity &kept) const
{
    return m_profile && continuesAccount(kept, OrvAccountIdentity::of(*m_profile), m_sessionStart);
}

bool OrvModel::continuesAccount(const OrvAccountIdentity &kept, const OrvAccountIdentity &now, SessionStart start)
{
    // A registration gives false even when login and phone match; a restored session with the same
    // identity gives true.
    return start != SessionStart::registered && kept == now;
}

QCoro::Task<bool> OrvModel::refresh(bool quiet)
{
    // Stays false when the gate drops the call, no token is held or the read throws. The body may
    // hold a reference to it because this coroutine waits for perform to finish.
    bool succeeded = false;
    auto body = [this, &succeeded]() -> QCoro::Task<> {
        if (!m_token)
            co_return;
        co_await readTasks();
        succeeded = true;
    };
    co_await perform(!quiet, std::move(body));
    co_return succeeded;
}

// MARK: Month cache

QCoro::Task<> OrvModel::prepareMonth(QString month, std::stop_token stop)
{
    if (m_materializedMonths.contains(month))
        co_return;
    // With the default timing this waits at most 20 × 200 ms, about 4 seconds. If the gate is
    // still held then, the quiet perform below returns without fetching and the month can be asked
    // for again.
    for (int pass = 0; pass < m_timing.monthPasses; ++pass) {
        if (stop.stop_requested())
            co_return;
        if (!m_busy && !m_requestInFlight)
            break;
        const bool slept = co_await m_timing.sleep(m_timing.monthPoll, stop);
        if (!slept)
            co_return;
    }
    auto body = [this, month]() -> QCoro::Task<> {
        // Checked again because another call may have fetched the month during the wait.
        if (!m_token || m_materializedMonths.contains(month))
            co_return;
        QJsonObject range;
        range.insert(u"month"_s, month);
        co_await fetchSnapshot(u"v1/schedule/range"_s, u"POST"_s, range);
        // Added only after the fetch: applying the snapshot may empty the set when the repeating
        // tasks changed, and this month must survive that. A failed fetch throws before this line,
        // so the month stays open to another try.
        m_materializedMonths.insert(month);
    };
    co_await perform(false, std::move(body));
}
