#pragma once

// The one observable model of the app: the signed-in profile, every record of the last
// snapshot, the session token and the one message line, plus every service operation. All of it
// lives on the main thread. Operations run one at a time through the gate `perform`.
//
// Its coroutines return QCoro::Task, not orv::GuardedTask: the model lives as long as the app, so
// it outlives every one of their waits.

#include "model/native_desktop_sync_clock.h"
#include "model/orv_api.h"
#include "model/orv_records.h"
#include "model/saved_session_store.h"
#include "model/scheduled_task_index.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <tuple>

class OrvModel final : public QObject
{
    Q_OBJECT
public:
    using SavedSession = SavedSessionStore;

    // The kinds of schedule record that are not tasks; each maps to "v1/schedule/" + its raw value.
    enum class RecordKind { calendar, anniversary, preferences, summary, anniversaryOccurrence };
    static QString rawValue(RecordKind kind);

    // Poll intervals of the gate and the waits; tests may shorten them.
    struct Timing
    {
        std::chrono::milliseconds gatePoll{50};
        std::chrono::milliseconds idlePoll{90};
        std::chrono::milliseconds monthPoll{200};
        int monthPasses = 20;
        // The polls' sleep (orv::sleepFor when unset): true when the whole time passed, false
        // when stopped; tests pass a clock they move.
        std::function<QCoro::Task<bool>(std::chrono::milliseconds, std::stop_token)> sleep;
    };

    // The app's model: the keychain store and the service at the build's base URL.
    explicit OrvModel(QObject *parent = nullptr);
    OrvModel(std::unique_ptr<SavedSessionStore> store, OrvAPI api, QObject *parent = nullptr);
    OrvModel(std::unique_ptr<SavedSessionStore> store, OrvAPI api, Timing timing, QObject *parent = nullptr);
    ~OrvModel() override;

    // Published state. Every assignment emits the property's change signal.
    const std::optional<OrvProfile> &profile() const { return m_profile; }
    bool restoringSession() const { return m_restoringSession; }
    const QList<OrvTask> &tasks() const { return m_tasks; }
    const QList<NativeSummary> &summaries() const { return m_summaries; }
    const QList<NativeCalendar> &calendars() const { return m_calendars; }
    const QList<NativeAnniversary> &anniversaries() const { return m_anniversaries; }
    const QHash<QString, NativeAnniversaryOccurrence> &anniversaryOccurrences() const
    {
        return m_anniversaryOccurrences;
    }
    const std::optional<NativeSchedulePreferences> &preferences() const { return m_preferences; }
    bool busy() const { return m_busy; }
    // A request of the model is on the wire (not published: read it when needed).
    bool requestInFlight() const { return m_requestInFlight; }
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(std::optional<QString> message);

    // Counters of assignments to the task list and to the anniversaries and their occurrences.
    qint64 scheduleTaskRevision() const { return m_scheduleTaskRevision; }
    // The tasks grouped by plan scope and day key, for this task revision: built in one pass when
    // first read after the list changed, for every reader of it (the calendar, the plan cards, the
    // desktop widget's sections) rather than each going through every task.
    const ScheduledTaskIndex &scheduledTaskIndex() const;
    qint64 anniversaryRevision() const { return m_anniversaryRevision; }

    NativeDesktopSyncClock *desktopSyncClock() const { return m_desktopSyncClock; }

    // Why the last session ended: the user signed out (whatever the service answered to the
    // logout, a 401 included), the service refused the session on its own (HTTP 401 to any other
    // request: it expired or was ended elsewhere), or the account was deleted. Set before the
    // profile goes, so that whoever keeps per-account data can tell a refused session, whose data
    // waits for the same account, from a chosen end, which drops it.
    //
    // A sign-out or a deletion whose outcome is unknown (its reply was lost, or a gateway's 502,
    // 503 or 504 says nothing of what the service did) may still have been carried out. The
    // session stays as it is, with the failure's message, but the ask is remembered, in the
    // session store beside the token and gone with it, so that it outlives the app: when the
    // service then refuses the session (HTTP 401), it ends as asked (a deletion with "账号已删除。"),
    // and a deletion asked again that meets the refusal counts as done. A 2xx answer to a request
    // with the token shows that the ask did not happen there, and it is forgotten; a 5xx or a
    // lost reply settles nothing.
    enum class SessionEnd { signedOut, refused, accountDeleted };
    SessionEnd lastSessionEnd() const { return m_lastSessionEnd; }
    // The account of the session that ended last, as its profile named it then (set with
    // lastSessionEnd; none when the session ended before its profile arrived).
    const std::optional<OrvAccountIdentity> &lastSessionAccount() const { return m_lastSessionAccount; }

    // How the session held now began: its saved token restored, a sign-in or a registration.
    enum class SessionStart { restored, signedIn, registered };
    SessionStart sessionStart() const { return m_sessionStart; }
    // Whether work kept for the account `kept` (through a session the service refused) belongs to
    // the account signed in now: never after a registration, whose account is new whatever its
    // login name; otherwise when the profile still names the same login and masked phone number.
    bool continuesAccount(const OrvAccountIdentity &kept) const;
    // The same rule for a session that began as `start` with the account `now`.
    static bool continuesAccount(const OrvAccountIdentity &kept, const OrvAccountIdentity &now, SessionStart start);

    // The category new tasks go into: the preferred one, else "cal-work-default", else the first.
    std::optional<NativeCalendar> defaultCalendar() const;

    // The rows of one day: its scheduled daily tasks, then the anniversary rows generated for it,
    // leaving out deleted rows, rows a scheduled task already carries and the excluded ids.
    QList<OrvTask> dailyScheduleRows(QDate on, const QList<OrvTask> &scheduled,
                                     const QSet<QString> &excluding = {}) const;
    QList<OrvTask> dailyScheduleRows(const QDateTime &on, const QList<OrvTask> &scheduled,
                                     const QTimeZone &calendar, const QSet<QString> &excluding = {}) const;

    // Waits until no operation holds the gate and no request is in flight; false only when stopped.
    QCoro::Task<bool> waitUntilIdle(std::stop_token stop = {});
    // A full reload; quiet reloads are background ones and report nothing but a 401.
    QCoro::Task<bool> refresh(bool quiet = false);
    // Fetches the month (its key, "YYYY-MM-01") once, so that repeating tasks are expanded into it.
    QCoro::Task<> prepareMonth(QString month, std::stop_token stop = {});

    // Session
    QCoro::Task<> restoreSavedSession();
    QCoro::Task<> authenticate(QString path, QJsonObject data);
    QCoro::Task<bool> sendCode(QString phone, QString purpose);
    QCoro::Task<bool> resetPassword(QString phone, QString code, QString password);
    QCoro::Task<> logOut();

    // Tasks
    QCoro::Task<bool> add(QString title, QString day, PlanScope scope, std::stop_token stop = {});
    QCoro::Task<bool> update(OrvTask task, std::optional<QString> title, std::optional<bool> done,
                             std::stop_token stop = {});
    QCoro::Task<bool> deleteTask(OrvTask task, std::stop_token stop = {});
    QCoro::Task<bool> saveSettings(OrvTask task, bool hidden, std::optional<QString> calendarID,
                                   std::optional<NativeRepeatRule> recurrence, QString month,
                                   bool stopRecurrence = false, std::stop_token stop = {});
    QCoro::Task<bool> changeAnniversaryOccurrence(OrvTask row, QJsonObject fields, std::stop_token stop = {});

    // Records that are not tasks
    QCoro::Task<bool> changeRecord(RecordKind kind, QJsonObject fields, bool remove = false,
                                   std::stop_token stop = {});

    // Legacy backup upload
    QCoro::Task<bool> importLegacy(QByteArray bytes);

    // Account
    QCoro::Task<bool> updateDisplayName(QString name, std::stop_token stop = {});
    QCoro::Task<bool> updateLogin(QString account, QString current, QString password, std::stop_token stop = {});
    QCoro::Task<bool> sendPhoneChangeCode(QString side, std::optional<QString> newPhone,
                                          std::optional<QString> proof, std::stop_token stop = {});
    QCoro::Task<std::optional<OrvPhoneProof>> verifyOriginalPhone(QString code, std::stop_token stop = {});
    QCoro::Task<bool> changeBoundPhone(QString newPhone, QString proof, QString newCode, std::stop_token stop = {});
    QCoro::Task<bool> deleteAccount(QString password, QString account, std::stop_token stop = {});

Q_SIGNALS:
    void profileChanged();
    void restoringSessionChanged();
    void tasksChanged();
    void summariesChanged();
    void calendarsChanged();
    void anniversariesChanged();
    void anniversaryOccurrencesChanged();
    void preferencesChanged();
    void busyChanged();
    void messageChanged();
    // The shared restore finished (restoreSavedSession callers that joined it wake on this).
    void sessionRestoreFinished();

private:
    friend class OrvModelTestAccess; // benchmarks and tests drive apply() directly

    using Body = std::function<QCoro::Task<>()>;
    // The exchange of an operation with a result: it sets the result once its reply is applied.
    template <typename Result>
    using Exchange = std::function<QCoro::Task<>(Result &)>;
    // What an operation the user starts waits for before it goes to the gate: nothing, the model
    // being idle, or the model being idle with the account signed in before the wait still
    // signed in after it.
    enum class Wait { none, idle, idleAsSameAccount };

    // The gate: one request of the model at a time; failures turned into the shared reactions.
    QCoro::Task<> perform(bool report, Body body, std::stop_token stop = {});

    // The frame of the operations the user starts that give a result: the wait (a stopped one,
    // or one after which the account changed, sends nothing), then the exchange through the
    // reporting gate, run only while a token is held and `allowed` (when given) holds, both
    // before the gate and inside it. The result is returned after the gate has let go, so that
    // `busy` is clear and `message` final when the caller resumes.
    template <typename Result>
    QCoro::Task<Result> reported(Wait wait, Exchange<Result> exchange, std::stop_token stop = {},
                                 std::function<bool()> allowed = {});

    // Every request of the model goes out through one of these two or fetchSnapshot(), which
    // count it for the gate. A request through here may change data on the service: the next
    // snapshot is then decoded whatever its bytes.
    template <typename T>
    QCoro::Task<T> request(QString path, QString method, std::optional<QString> token,
                           std::optional<QJsonObject> data = std::nullopt,
                           std::optional<QByteArray> rawJSON = std::nullopt)
    {
        m_appliedBytes.clear();
        const std::optional<QString> sentWith = token;
        co_return co_await answered(sentWith, m_api.send<T>(std::move(path), std::move(method), std::move(token),
                                                            std::move(data), std::move(rawJSON)));
    }
    // A request answered with an acknowledgement; it changes no record, or ends the session.
    template <typename T>
    QCoro::Task<T> acknowledged(QString path, std::optional<QString> token,
                                std::optional<QJsonObject> data = std::nullopt)
    {
        const std::optional<QString> sentWith = token;
        co_return co_await answered(sentWith, m_api.send<T>(std::move(path), QStringLiteral("POST"),
                                                            std::move(token), std::move(data)));
    }
    // Awaits a request sent with `token`: a 2xx answer (also one whose body cannot be read)
    // shows the session alive.
    template <typename T>
    QCoro::Task<T> answered(std::optional<QString> token, QCoro::Task<T> sending);
    void sessionAnswered(const std::optional<QString> &token);
    // Reads a full snapshot (GET "v1/tasks", or a month range) and applies it; a reply whose bytes
    // are those of the snapshot the model holds untouched is not decoded again.
    QCoro::Task<> fetchSnapshot(QString path, QString method, std::optional<QJsonObject> data = std::nullopt);

    // The full reload after an accepted task change; its failure is dropped.
    QCoro::Task<> reloadIgnoringFailure();
    // Waits until idle; false when stopped or when the account signed in before the wait is no
    // longer the one signed in after it.
    QCoro::Task<bool> waitUntilIdleSignedInAs(std::stop_token stop);

    QCoro::Task<> readTasks();
    void apply(const OrvTaskList &snapshot);
    // What applying a snapshot equal to the one held does: nothing but the sync time.
    void applyUnchanged();
    void clearSession(SessionEnd reason);
    // The user asked to end the session held, and the service may have done it without the
    // client learning of it. A deletion outweighs a sign-out.
    void rememberAskedEnd(SessionEnd reason);
    // After the failure of a request that ends the session: remembers the end asked when the
    // service may have carried it out, and a sign-out the service refused.
    void rememberAskedEndAfter(const std::exception_ptr &failure, SessionEnd reason);
    void forgetAskedEnd();
    // A failure after which the service may have carried the request out: no reply, a 2xx
    // reply that could not be read, or a gateway's 502, 503 or 504.
    static bool outcomeUnknown(const std::exception_ptr &failure);
    // An add whose outcome is unknown (`failure`): the snapshot read now tells whether the
    // service holds it, by `holdsTheAdd`, run once it is applied (exactly one new record that
    // matches what was sent). Throws `failure` when it does not or the read fails; a refusal of
    // the session met by the read is thrown in its place.
    QCoro::Task<> reconcileAdd(std::exception_ptr failure, std::function<bool()> holdsTheAdd);
    // Whether `after` holds exactly one record, under an id `before` did not hold, that `matches`.
    template <typename Record, typename Matches>
    static bool holdsOneNew(const QList<Record> &before, const QList<Record> &after, Matches matches)
    {
        QSet<QString> known;
        known.reserve(before.size());
        for (const Record &record : before)
            known.insert(record.id);
        qsizetype found = 0;
        for (const Record &record : after) {
            if (!known.contains(record.id) && matches(record))
                ++found;
        }
        return found == 1;
    }
    // How the service's refusal of the session held ends it: as the user asked, else refused.
    SessionEnd endOnRefusal() const;
    QCoro::Task<> loadSavedSession();
    // A signed-out request answered with an acknowledgement; its text becomes the message when
    // the service accepted it.
    QCoro::Task<bool> postAcknowledged(QString path, QJsonObject body, QString acceptedText);
    // Takes a new session: the token in memory first, then in the store, and its profile.
    void adoptSession(const OrvSession &session);

    void setProfile(std::optional<OrvProfile> profile);
    void setRestoringSession(bool restoring);
    // `positions`, when known, are the tasks' grouping for the index.
    void setTasks(QList<OrvTask> tasks, std::shared_ptr<const ScheduledTaskPositions> positions = {});
    void setSummaries(QList<NativeSummary> summaries);
    void setCalendars(QList<NativeCalendar> calendars);
    void setAnniversaries(QList<NativeAnniversary> anniversaries);
    void setAnniversaryOccurrences(QHash<QString, NativeAnniversaryOccurrence> occurrences);
    void setPreferences(std::optional<NativeSchedulePreferences> preferences);
    void setBusy(bool busy);

    std::optional<OrvProfile> m_profile;
    bool m_restoringSession = true;
    bool m_restoreRunning = false;
    QList<OrvTask> m_tasks;
    QList<NativeSummary> m_summaries;
    QList<NativeCalendar> m_calendars;
    QList<NativeAnniversary> m_anniversaries;
    QHash<QString, NativeAnniversaryOccurrence> m_anniversaryOccurrences;
    qint64 m_scheduleTaskRevision = 0;
    mutable ScheduledTaskIndex m_taskIndex;
    std::shared_ptr<const ScheduledTaskPositions> m_taskPositions; // of m_tasks, when the snapshot brought them
    qint64 m_anniversaryRevision = 0;
    std::optional<NativeSchedulePreferences> m_preferences;
    NativeDesktopSyncClock *m_desktopSyncClock;
    bool m_busy = false;
    bool m_requestInFlight = false;
    std::optional<QString> m_message;
    std::optional<QString> m_token;
    SessionEnd m_lastSessionEnd = SessionEnd::signedOut;
    std::optional<OrvAccountIdentity> m_lastSessionAccount;
    SessionStart m_sessionStart = SessionStart::restored;
    // An end of the session asked for whose outcome is not known (also in the session store).
    struct AskedEnd
    {
        QString token;
        SessionEnd reason = SessionEnd::signedOut;
        // As the profile named it when asked (none in a launch the profile never reached).
        std::optional<OrvAccountIdentity> account;
    };
    std::optional<AskedEnd> m_askedEnd;
    QSet<QString> m_materializedMonths;
    // The bytes of the last snapshot applied, while the published records are exactly what it
    // gave: emptied by every other change of them and by every request that may change data.
    QByteArray m_appliedBytes;
    // The repeating tasks of the last snapshot: id, unit, interval and version, sorted.
    QList<std::tuple<QString, QString, qint64, qint64>> m_recurrenceSignature;
    OrvAPI m_api;
    std::unique_ptr<SavedSessionStore> m_store;
    Timing m_timing;
};

template <typename T>
QCoro::Task<T> OrvModel::answered(std::optional<QString> token, QCoro::Task<T> sending)
{
    try {
        T reply = co_await std::move(sending);
        sessionAnswered(token);
        co_return reply;
    } catch (const DecodeError &) {
        sessionAnswered(token);
        throw;
    }
}

template <typename Result>
QCoro::Task<Result> OrvModel::reported(Wait wait, Exchange<Result> exchange, std::stop_token stop,
                                       std::function<bool()> allowed)
{
    Result result{};
    if (wait == Wait::idle) {
        const bool idle = co_await waitUntilIdle(stop);
        if (!idle)
            co_return result;
    } else if (wait == Wait::idleAsSameAccount) {
        const bool ready = co_await waitUntilIdleSignedInAs(stop);
        if (!ready)
            co_return result;
    }
    if (allowed && !allowed())
        co_return result;
    // Named before it is awaited: GCC 12 destroys a capturing lambda temporary of a co_await
    // expression twice.
    Body body = [this, &result, &exchange, &allowed]() -> QCoro::Task<> {
        if (!m_token || (allowed && !allowed()))
            co_return;
        co_await exchange(result);
    };
    co_await perform(true, std::move(body), stop);
    co_return result;
}
