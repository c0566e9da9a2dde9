#include "model/orv_model.h"

#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString taskPath(const QString &id)
{
    return OrvAPI::pathWithID(u"v1/tasks/"_s, id);
}

QJsonObject versionBody(qint64 version)
{
    QJsonObject body;
    body.insert(u"version"_s, version);
    return body;
}

} // namespace

// Every operation here runs its exchange through reported(). Two habits work around GCC 12
// coroutine faults: every exchange is named before it is handed on (a closure that is a temporary
// inside a co_await expression has its captures destroyed twice), and an awaited result is stored
// before it is tested (a co_await inside an if condition may resume a destroyed frame).

QCoro::Task<> OrvModel::reloadIgnoringFailure()
{
    // The change itself was accepted; a failed reload leaves the next one to catch up.
    try {
        co_await readTasks();
    } catch (...) {
    }
}

QCoro::Task<bool> OrvModel::waitUntilIdleSignedInAs(std::stop_token stop)
{
    if (!m_profile)
        co_return false;
    const QString account = m_profile->account;
    const bool idle = co_await waitUntilIdle(stop);
    if (!idle)
        co_return false;
    co_return m_profile && m_profile->account == account;
}

QCoro::Task<bool> OrvModel::add(QString title, QString day, PlanScope scope, std::stop_token stop)
{
    Exchange<bool> exchange = [this, title, day, scope](bool &accepted) -> QCoro::Task<> {
        QJsonObject body;
        body.insert(u"day"_s, day);
        body.insert(u"title"_s, title);
        body.insert(u"scope"_s, scope.rawValue());
        if (const std::optional<NativeCalendar> calendar = defaultCalendar())
            body.insert(u"calendarID"_s, calendar->id);
        // The items before the add, to find the one it made should its reply be lost.
        const QList<OrvTask> before = m_tasks;
        std::exception_ptr lost;
        try {
            co_await request<OrvTaskReply>(u"v1/tasks"_s, u"POST"_s, m_token, body);
        } catch (...) {
            lost = std::current_exception();
        }
        if (!lost) {
            accepted = true;
            setMessage(std::nullopt);
            co_await reloadIgnoringFailure();
            co_return;
        }
        if (!outcomeUnknown(lost))
            std::rethrow_exception(lost);
        // Asking the user to retry an add the service did carry out would store it twice.
        std::function<bool()> holdsTheAdd = [this, before, title, day, scope] {
            return holdsOneNew(before, m_tasks, [&](const OrvTask &task) {
                return task.title == title && task.day == day && task.scope == scope && !task.occurrence.value_or(false);
            });
        };
        co_await reconcileAdd(lost, std::move(holdsTheAdd));
        accepted = true;
        setMessage(std::nullopt);
    };
    co_return co_await reported(Wait::idle, std::move(exchange), stop);
}

QCoro::Task<bool> OrvModel::update(OrvTask task, std::optional<QString> title, std::optional<bool> done,
                                   std::stop_token stop)
{
    Exchange<bool> exchange = [this, task, title, done](bool &accepted) -> QCoro::Task<> {
        QJsonObject body = versionBody(task.version);
        if (title)
            body.insert(u"title"_s, *title);
        if (done)
            body.insert(u"done"_s, *done);
        const OrvTaskReply reply =
            co_await request<OrvTaskReply>(taskPath(task.id), u"PATCH"_s, m_token, body);

        const auto found = std::find_if(m_tasks.cbegin(), m_tasks.cend(),
                                        [&task](const OrvTask &held) { return held.id == task.id; });
        if (found != m_tasks.cend()) {
            OrvTask replacement = reply.task;
            if (!replacement.seriesActive)
                replacement.seriesActive = found->seriesActive;
            QList<OrvTask> tasks = m_tasks;
            tasks[found - m_tasks.cbegin()] = std::move(replacement);
            setTasks(std::move(tasks));
        }
        accepted = true;
        setMessage(std::nullopt);
        co_await reloadIgnoringFailure();
    };
    co_return co_await reported(Wait::none, std::move(exchange), stop);
}

QCoro::Task<bool> OrvModel::deleteTask(OrvTask task, std::stop_token stop)
{
    Exchange<bool> exchange = [this, task](bool &accepted) -> QCoro::Task<> {
        const OrvOK reply =
            co_await request<OrvOK>(taskPath(task.id), u"DELETE"_s, m_token, versionBody(task.version));
        // A readable refusal is no deletion: the task stays and the caller reports the failure.
        if (!reply.ok)
            co_return;
        accepted = true;
        QList<OrvTask> tasks = m_tasks;
        tasks.removeIf([&task](const OrvTask &held) { return held.id == task.id; });
        setTasks(std::move(tasks));
        setMessage(std::nullopt);
        co_await reloadIgnoringFailure();
    };
    co_return co_await reported(Wait::idleAsSameAccount, std::move(exchange), stop);
}

QCoro::Task<bool> OrvModel::saveSettings(OrvTask task, bool hidden, std::optional<QString> calendarID,
                                         std::optional<NativeRepeatRule> recurrence, QString month,
                                         bool stopRecurrence, std::stop_token stop)
{
    Exchange<bool> exchange = [this, task, hidden, calendarID, recurrence, month,
                               stopRecurrence](bool &accepted) -> QCoro::Task<> {
        QJsonObject body = versionBody(task.version);
        if (stopRecurrence) {
            body.insert(u"stopRecurrence"_s, true);
            body.insert(u"recurrence"_s, QJsonValue(QJsonValue::Null));
        } else {
            body.insert(u"hidden"_s, hidden);
            body.insert(u"calendarID"_s, calendarID ? QJsonValue(*calendarID) : QJsonValue(QJsonValue::Null));
            if (recurrence) {
                QJsonObject rule;
                rule.insert(u"unit"_s, recurrence->unit);
                rule.insert(u"interval"_s, recurrence->interval);
                body.insert(u"recurrence"_s, rule);
            } else {
                body.insert(u"recurrence"_s, QJsonValue(QJsonValue::Null));
            }
        }
        co_await request<OrvTaskReply>(taskPath(task.id), u"PATCH"_s, m_token, body);
        accepted = true;
        setMessage(std::nullopt);

        // The same rule leaves every expanded month valid; otherwise the months are fetched anew,
        // starting with the one on screen. Failures from here on go to the gate.
        if (!stopRecurrence && recurrence == task.recurrence) {
            co_await readTasks();
            co_return;
        }
        m_materializedMonths.clear();
        QJsonObject range;
        range.insert(u"month"_s, month);
        const OrvTaskList snapshot =
            co_await request<OrvTaskList>(u"v1/schedule/range"_s, u"POST"_s, m_token, range);
        apply(snapshot);
        m_materializedMonths.insert(month);
    };
    co_return co_await reported(Wait::idle, std::move(exchange), stop);
}

QCoro::Task<bool> OrvModel::changeAnniversaryOccurrence(OrvTask row, QJsonObject fields, std::stop_token stop)
{
    const bool ready = co_await waitUntilIdleSignedInAs(stop);
    if (!ready)
        co_return false;

    // The row carries the id and the version of its stored state (0 while none is stored).
    fields.insert(u"id"_s, row.id);
    fields.insert(u"version"_s, row.version);
    co_return co_await changeRecord(RecordKind::anniversaryOccurrence, std::move(fields), false, stop);
}
