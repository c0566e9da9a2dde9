// The model's task operations against the local service: what each one sends, in which order,
// what it changes locally, and how the gate refuses, delays or cancels it.

#include "manual_sleeps.h"
#include "test_support.h"

#include "model/scheduled_task_index.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>
#include <stop_token>

using namespace Qt::StringLiterals;
using orvtest::await;
using orvtest::countRequests;
using orvtest::ServiceFixture;
using orvtest::waitForRequests;
using orvtest::waitUntil;

namespace {

// Put in place with setMessage() before an operation, so that the check afterwards can tell two
// outcomes apart: the same text still there means the operation never touched the message,
// std::nullopt means it cleared it.
const QString oldMessage = QStringLiteral("旧消息");
const QString plainID = QStringLiteral("t-plain");
const QString seriesID = QStringLiteral("t-series");
// Names the 8 March 2026 row of the anniversary "ann-1" that Signed stores (month 3, day 8), so
// the id, the day in generatedRow() and the fixture's data have to be changed together.
const QString rowID = QStringLiteral("ann-1-2026-03-08-a0");

QJsonObject rule(const QString &unit, int interval)
{
    return QJsonObject{{"unit", unit}, {"interval", interval}};
}

// Every task made here falls on 2026-03-05 with daily scope; a test that needs another day, scope
// or title overwrites the key in the returned object.
QJsonObject taskJson(const QString &id, qint64 version, std::optional<QJsonObject> recurrence = std::nullopt)
{
    QJsonObject task{{"id", id},   {"day", "2026-03-05"}, {"title", "写周报"},
                     {"done", false}, {"version", version}, {"scope", "daily"}};
    // The two keys come as a pair: a task with a rule is also an active series, and a task without
    // one carries neither key, so the model reads both as absent rather than as false.
    if (recurrence) {
        task.insert("recurrence", *recurrence);
        task.insert("seriesActive", true);
    }
    return task;
}

// Only status and body are set; everything else in the reply keeps its default. A test that wants
// the answer held back sets hold on the result itself, as signedOutDuringTheWait() does.
LocalService::Reply reply(int status, const QJsonObject &body)
{
    LocalService::Reply scripted;
    scripted.status = status;
    scripted.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return scripted;
}

// The text travels under "error", which is where the model is expected to find what it shows:
// settingsRangeFailureIsReported() passes its own text and then looks for it in message(). Tests
// that expect the failure to stay unreported use the default or check for a cleared message.
LocalService::Reply failing(const QString &text = QStringLiteral("暂不可用"))
{
    return reply(500, QJsonObject{{"error", text}});
}

// Alice with a plain task, a weekly series, two categories (the second preferred) and an
// anniversary; signed in, request log empty.
struct Signed : ServiceFixture
{
    // The account is filled before signIn() at the end, because signing in is what brings the data
    // into the model. Anything a test adds to the account afterwards is known only to the service
    // until the next reload.
    explicit Signed(bool categories = true, OrvModel::Timing timing = orvtest::quickTiming())
        : ServiceFixture(std::move(timing))
    {
        LocalService::Account *alice = service.findAccount(account);
        // The order and the versions matter. staleVersionReloads() reaches the plain task as
        // tasks[0], other tests expect it first in the model's list, and the different versions, 1
        // and 4, show in the sent bodies that the version comes from the task at hand and is no
        // constant.
        alice->tasks = {taskJson(plainID, 1), taskJson(seriesID, 4, rule("weekly", 1))};
        if (categories) {
            alice->calendars = {
                QJsonObject{{"id", "cal-work-default"}, {"name", "工作"}, {"color", "#0071E3"}, {"version", 1}},
                QJsonObject{{"id", "cal-home"}, {"name", "家庭"}, {"color", "#34C759"}, {"version", 1}}};
            // The preferred category is deliberately the second in the list, so an add that merely
            // took the first one would send "cal-work-default" and fail the "add into the default
            // category" row.
            alice->preferences = QJsonObject{{"version", 1}, {"defaultCalendarID", "cal-home"}};
        }
        alice->anniversaries = {QJsonObject{{"id", "ann-1"},
                                            {"version", 1},
                                            {"name", "妈妈生日"},
                                            {"calendar", "solar"},
                                            {"month", 3},
                                            {"day", 8},
                                            {"advances", QJsonArray()},
                                            {"visible", true}}};
        signIn();
    }

    // Returns a copy, so a test can keep it as the state before a change while the model's list
    // moves on. An id the model does not hold aborts the whole run through qFatal, which is also
    // why no return follows it; use it only for tasks known to be there.
    OrvTask task(const QString &id) const
    {
        for (const OrvTask &held : model->tasks()) {
            if (held.id == id)
                return held;
        }
        qFatal("no such task");
    }

    // Holds a full reload at the service, reporting (busy) or quiet, until released.
    QCoro::Task<bool> holdReload(bool quiet)
    {
        // The held reply must be scripted before refresh() starts, or the request could get the
        // ordinary answer and the gate would be free again at once.
        service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        QCoro::Task<bool> reload = model->refresh(quiet);
        // Waiting until the request has reached the service makes sure that the gate is really
        // taken when the caller starts its own operation. This is a plain function, not a
        // coroutine, so that wait is over when it returns. The caller has to call releaseHeld()
        // before awaiting the returned task.
        if (!waitForRequests(service, "GET", "v1/tasks"))
            qFatal("the held reload never arrived");
        return reload;
    }
};

// Stands for a row the model works out from an anniversary instead of finding it among the tasks.
// Version 0 is used where the service has no record for the row yet; with a stored record the
// version is that record's, 3 in occurrenceSendsTheRowIdentity().
OrvTask generatedRow(qint64 version)
{
    OrvTask row;
    row.id = rowID;
    row.day = QStringLiteral("2026-03-08");
    row.title = QStringLiteral("妈妈生日");
    row.version = version;
    return row;
}

// The values are used as indexes into the name table in opName(), so a new or moved entry needs
// the same change there.
enum class Op { add, update, remove, settings, occurrence };

// Starts the operation on the plain task with everyday arguments.
QCoro::Task<bool> start(Signed &f, Op op, std::stop_token stop = {})
{
    switch (op) {
    case Op::add:
        return f.model->add(QStringLiteral("买菜"), QStringLiteral("2026-03-05"), PlanScope::daily, stop);
    case Op::update:
        return f.model->update(f.task(plainID), QStringLiteral("新标题"), std::nullopt, stop);
    case Op::remove:
        return f.model->deleteTask(f.task(plainID), stop);
    case Op::settings:
        // The plain task has no rule and none is passed, so this counts as the same rule and the
        // success path is a full reload, not the fetch of a month.
        return f.model->saveSettings(f.task(plainID), true, std::nullopt, std::nullopt,
                                     QStringLiteral("2026-03-01"), false, stop);
    // Leaves the switch for the code below it, which is the occurrence case; that way every path
    // through the function ends in a return.
    case Op::occurrence:
        break;
    }
    QJsonObject fields;
    fields.insert(QStringLiteral("done"), true);
    return f.model->changeAnniversaryOccurrence(generatedRow(0), fields, stop);
}

// The change request the operation sends.
QPair<QByteArray, QString> changeRequest(Op op)
{
    switch (op) {
    case Op::add:
        return {"POST", QStringLiteral("v1/tasks")};
    // Both operations patch the same path, so a count cannot tell them apart. That is enough here
    // because each test run starts only one of them.
    case Op::update:
    case Op::settings:
        return {"PATCH", QStringLiteral("v1/tasks/") + plainID};
    case Op::remove:
        return {"DELETE", QStringLiteral("v1/tasks/") + plainID};
    case Op::occurrence:
        break;
    }
    return {"POST", QStringLiteral("v1/schedule/anniversary-occurrence")};
}

// Counts what arrived at the service, whatever the answer was: a change refused with 409 still
// counts as one. Zero therefore means that the request was never sent, not that it failed.
int countChanges(const Signed &f, Op op)
{
    const auto [method, path] = changeRequest(op);
    return countRequests(f.service, method, path);
}

// Gives copies in the order of arrival, for tests that look at bodies or headers and not just at
// the number. The path compared is the decoded one, so an id is written here as it is and not
// percent-encoded; the encoded form is in rawPath.
QList<LocalService::Request> requestsTo(const LocalService &service, const QByteArray &method, const QString &path)
{
    QList<LocalService::Request> found;
    for (const LocalService::Request &request : service.requests()) {
        if (request.method == method && request.path == path)
            found.append(request);
    }
    return found;
}

using Call = std::function<QCoro::Task<bool>(Signed &)>;

// Indexed by the number of the Op without a range check, so the names must stand in the order of
// the enum and there must be one for each value.
const char *opName(Op op)
{
    static const char *names[] = {"add", "update", "delete", "saveSettings", "changeAnniversaryOccurrence"};
    return names[int(op)];
}

// Fits only a test whose single column is the Op, and that column must have been added first.
// Tests with more columns build their rows themselves.
void addOpRows(std::initializer_list<Op> ops)
{
    for (Op op : ops)
        QTest::newRow(opName(op)) << op;
}

} // namespace

// The macro specializes a template of Qt's and so has to stand at global scope, after the unnamed
// namespace has been closed. Op and Call are then known to the meta type system that carries the
// test data from the _data functions to QFETCH.
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Call)

class TestTaskOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without a session every operation gives false and sends nothing.
    void signedOutSendsNothing_data()
    {
        QTest::addColumn<Op>("op");
        addOpRows({Op::add, Op::update, Op::remove, Op::settings, Op::occurrence});
    }
    void signedOutSendsNothing()
    {
        QFETCH(Op, op);
        // The bare fixture and not Signed, because nobody may be signed in. start() needs a
        // Signed, so the calls are written out below, with a task made by hand since the model
        // holds none.
        ServiceFixture f(orvtest::quickTiming());
        f.model->setMessage(oldMessage);
        OrvTask task;
        task.id = plainID;
        task.version = 1;
        // Starts as true so that only a value given by the operation can satisfy the comparison
        // with false.
        bool result = true;
        switch (op) {
        case Op::add:
            result = await(f.model->add(QStringLiteral("买菜"), QStringLiteral("2026-03-05"), PlanScope::daily));
            break;
        case Op::update:
            result = await(f.model->update(task, QStringLiteral("新标题"), std::nullopt));
            break;
        case Op::remove:
            result = await(f.model->deleteTask(task));
            break;
        case Op::settings:
            result = await(f.model->saveSettings(task, true, std::nullopt, std::nullopt, QStringLiteral("2026-03-01")));
            break;
        case Op::occurrence:
            result = await(f.model->changeAnniversaryOccurrence(generatedRow(0), QJsonObject()));
            break;
        }
        QCOMPARE(result, false);
        QVERIFY(f.service.requests().isEmpty());
        // The refusal is silent: no text of its own, and the earlier one is not cleared either.
        QCOMPARE(f.model->message(), std::optional<QString>(oldMessage));
        QVERIFY(!f.model->busy());
    }

    // An update does not wait: while another reporting operation holds the gate it is refused.
    void updateIsRefusedWhileBusy()
    {
        Signed f;
        // A reporting reload, so the model is busy from here until releaseHeld().
        QCoro::Task<bool> holder = f.holdReload(false);
        f.model->setMessage(oldMessage);

        // The reload is still held while this is awaited. An update that queued up behind it could
        // not finish here, so coming back with false at this point shows that it was turned away
        // at once.
        QCOMPARE(await(start(f, Op::update)), false);
        QCOMPARE(countChanges(f, Op::update), 0);
        QCOMPARE(f.model->message(), std::optional<QString>(oldMessage));

        f.service.releaseHeld();
        // The held reload is finished before the fixture goes, and its result shows that the
        // refused update did not disturb it.
        QCOMPARE(await(std::move(holder)), true);
    }

    // The others wait until the gate is free instead of being refused, then run.
    void waitingOperationsRunAfterTheHolder_data()
    {
        QTest::addColumn<Op>("op");
        addOpRows({Op::add, Op::remove, Op::settings, Op::occurrence});
    }
    void waitingOperationsRunAfterTheHolder()
    {
        QFETCH(Op, op);
        // Declared before the fixture and therefore destroyed after it: the model is given this
        // clock's sleep function and must not outlive the clock.
        orvtest::ManualSleeps clock;
        OrvModel::Timing timing = orvtest::quickTiming();
        // With this sleep the waiting operation moves on only when the test calls elapse(), so
        // each round of its poll can be looked at without depending on real time.
        timing.sleep = clock.sleep();
        Signed f(true, timing);
        QCoro::Task<bool> holder = f.holdReload(false);

        // It waits in its poll, and after each poll waits again: nothing goes out meanwhile.
        QCoro::Task<bool> operation = start(f, op);
        // The operation runs up to its first sleep within the call to start(), hence exactly one
        // pending sleep without any turn of the event loop.
        QCOMPARE(clock.pending(), 1);
        clock.elapse();
        // The poll has woken, found the gate still taken and gone to sleep again. Getting there
        // may need the event loop, so this check retries where the first one did not.
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);
        QCOMPARE(countChanges(f, op), 0);

        f.service.releaseHeld();
        // The holder has to be completely done before the next elapse(). A poll that woke earlier
        // would find the gate taken and start another sleep, which nobody would end, and the await
        // below would never get its result.
        QVERIFY(orvtest::waitUntil([&] { return holder.isReady(); }));
        clock.elapse();
        QCOMPARE(await(std::move(operation)), true);
        QCOMPARE(countChanges(f, op), 1);
        QCOMPARE(await(std::move(holder)), true);
    }

    // A stop while the operation waits for a request in flight: false, its request never goes
    // out, busy is given back (update waits inside the gate, the others before it).
    void cancelledWaitSendsNothing_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("quietHolder");
        // Two kinds of holder times five operations, less the update during a reporting one, makes
        // nine rows.
        for (bool quiet : {true, false}) {
            const char *holder = quiet ? "quiet request" : "reporting operation";
            for (Op op : {Op::add, Op::update, Op::remove, Op::settings, Op::occurrence}) {
                if (op == Op::update && !quiet)
                    continue; // refused outright, see above
                QTest::addRow("%s during a %s", opName(op), holder) << op << quiet;
            }
        }
    }
    void cancelledWaitSendsNothing()
    {
        QFETCH(Op, op);
        QFETCH(bool, quietHolder);
        Signed f;
        QCoro::Task<bool> holder = f.holdReload(quietHolder);
        f.model->setMessage(oldMessage);

        std::stop_source stop;
        QCoro::Task<bool> operation = start(f, op, stop.get_token());
        // A quiet holder does not set busy, so if it is set here the update itself did it. This is
        // what makes the later check meaningful that the cancelled update gave it back.
        if (op == Op::update)
            QVERIFY(f.model->busy()); // the gate holds busy while it waits
        stop.request_stop();
        QCOMPARE(await(std::move(operation)), false);
        // The reload is still held at this point. Busy must therefore be exactly what the holder
        // makes it: still true under a reporting one, which the cancelled operation must not
        // clear, and false under a quiet one.
        QCOMPARE(f.model->busy(), !quietHolder);

        f.service.releaseHeld();
        QCOMPARE(await(std::move(holder)), true);
        // Counted only after the gate is free again, so that a cancelled operation that had stayed
        // in the queue and ran late would be noticed.
        QCOMPARE(countChanges(f, op), 0);
        QCOMPARE(f.model->message(), std::optional<QString>(oldMessage));
        QVERIFY(!f.model->busy());
    }

    // The bodies as the service received them.
    void sentBodies_data()
    {
        QTest::addColumn<bool>("categories");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");

        const QString plainPath = QStringLiteral("v1/tasks/") + plainID;
        const QString seriesPath = QStringLiteral("v1/tasks/") + seriesID;
        // Shared by the first two rows, which differ only in whether the account has categories.
        // The additional "calendarID" in the second body can thus come only from the account's
        // preference, not from the call.
        const Call addMonth = [](Signed &f) {
            return f.model->add(QStringLiteral("月度复盘"), QStringLiteral("2026-03-01"), PlanScope::month);
        };
        QTest::newRow("add without categories")
            << false << addMonth << QByteArray("POST") << QStringLiteral("v1/tasks")
            << QJsonObject{{"day", "2026-03-01"}, {"title", "月度复盘"}, {"scope", "month"}};
        QTest::newRow("add into the default category")
            << true << addMonth << QByteArray("POST") << QStringLiteral("v1/tasks")
            << QJsonObject{{"day", "2026-03-01"}, {"title", "月度复盘"}, {"scope", "month"}, {"calendarID", "cal-home"}};
        QTest::newRow("update a title")
            << true << Call([](Signed &f) { return f.model->update(f.task(plainID), QStringLiteral("改过"), std::nullopt); })
            << QByteArray("PATCH") << plainPath << QJsonObject{{"version", 1}, {"title", "改过"}};
        QTest::newRow("update completion")
            << true << Call([](Signed &f) { return f.model->update(f.task(plainID), std::nullopt, true); })
            << QByteArray("PATCH") << plainPath << QJsonObject{{"version", 1}, {"done", true}};
        // An update without any field is not dropped on the way; it goes out with nothing but the
        // version.
        QTest::newRow("update nothing")
            << true << Call([](Signed &f) { return f.model->update(f.task(plainID), std::nullopt, std::nullopt); })
            << QByteArray("PATCH") << plainPath << QJsonObject{{"version", 1}};
        // Uses the series because its version is 4: the body has to carry the version of the task
        // passed in.
        QTest::newRow("delete")
            << true << Call([](Signed &f) { return f.model->deleteTask(f.task(seriesID)); })
            << QByteArray("DELETE") << seriesPath << QJsonObject{{"version", 4}};
        QTest::newRow("settings with a rule")
            << true << Call([](Signed &f) {
                   return f.model->saveSettings(f.task(plainID), true, QStringLiteral("cal-home"),
                                                NativeRepeatRule{QStringLiteral("weekly"), 2}, QStringLiteral("2026-03-01"));
               })
            << QByteArray("PATCH") << plainPath
            << QJsonObject{{"version", 1}, {"hidden", true}, {"calendarID", "cal-home"}, {"recurrence", rule("weekly", 2)}};
        // Without a category or rule the keys are still sent, as explicit nulls. The comparison of
        // QJsonObjects treats a null and a missing key as different, so leaving them out would
        // fail this row.
        QTest::newRow("settings without rule or category")
            << true << Call([](Signed &f) {
                   return f.model->saveSettings(f.task(seriesID), false, std::nullopt, std::nullopt,
                                                QStringLiteral("2026-03-01"));
               })
            << QByteArray("PATCH") << seriesPath
            << QJsonObject{{"version", 4}, {"hidden", false}, {"calendarID", QJsonValue::Null}, {"recurrence", QJsonValue::Null}};
        // With the last argument true the other settings do not travel: hidden, the category and
        // the monthly rule passed here are all absent from the expected body, and "recurrence" is
        // null in spite of the rule.
        QTest::newRow("settings stopping a series")
            << true << Call([](Signed &f) {
                   return f.model->saveSettings(f.task(seriesID), true, QStringLiteral("cal-home"),
                                                NativeRepeatRule{QStringLiteral("monthly"), 1}, QStringLiteral("2026-03-01"),
                                                true);
               })
            << QByteArray("PATCH") << seriesPath
            << QJsonObject{{"version", 4}, {"stopRecurrence", true}, {"recurrence", QJsonValue::Null}};
    }
    void sentBodies()
    {
        QFETCH(bool, categories);
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        Signed f(categories);

        QCOMPARE(await(call(f)), true);
        const QList<LocalService::Request> sent = requestsTo(f.service, method, path);
        QCOMPARE(sent.size(), 1);
        // Compares the whole object, so a key too many fails just like a missing or wrong one.
        QCOMPARE(sent.first().json(), body);
        QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
    }

    // An id with characters that mean something in a URL travels as one encoded segment.
    void taskIDIsOneEncodedSegment()
    {
        ServiceFixture f(orvtest::quickTiming());
        const QString id = QStringLiteral("a/b?c#d 1");
        // Set before signing in, so the model gets the unusual id from the service as it would any
        // other, and the update below works on the model's own task.
        f.service.findAccount(ServiceFixture::account)->tasks = {taskJson(id, 1)};
        f.signIn();

        QCOMPARE(await(f.model->update(f.model->tasks().first(), std::nullopt, true)), true);
        const QList<LocalService::Request> sent = requestsTo(f.service, "PATCH", QStringLiteral("v1/tasks/") + id);
        QCOMPARE(sent.size(), 1);
        // Slash, question mark, hash and space become %2F, %3F, %23 and %20. Left as they are, the
        // slash would split the segment, the question mark would begin a query and the hash a
        // fragment, and the request would name some other resource.
        QCOMPARE(sent.first().rawPath, QByteArray("/public-beta/v1/tasks/a%2Fb%3Fc%23d%201"));
        QCOMPARE(f.model->tasks().first().done, true);
    }

    // "", "." and ".." cannot be one path segment: the operation fails before anything is sent,
    // as when no connection could be made, and the task stays.
    void idThatIsNoSegmentIsRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<Op>("op");
        // Three ids times the three operations that put the id into the path. An add has no id yet
        // and an occurrence sends it in the body, so neither belongs here.
        for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            for (Op op : {Op::update, Op::remove, Op::settings})
                QTest::addRow("%s \"%s\"", opName(op), qPrintable(id)) << id << op;
        }
    }
    void idThatIsNoSegmentIsRefused()
    {
        QFETCH(QString, id);
        QFETCH(Op, op);
        ServiceFixture f(orvtest::quickTiming());
        f.service.findAccount(ServiceFixture::account)->tasks = {taskJson(id, 1)};
        f.signIn();
        // The task with such an id does get into the model; it is only refused when a request path
        // has to be made from it.
        const OrvTask task = f.model->tasks().first();
        bool result = true;
        if (op == Op::update)
            result = await(f.model->update(task, QStringLiteral("新标题"), std::nullopt));
        else if (op == Op::remove)
            result = await(f.model->deleteTask(task));
        else
            result = await(f.model->saveSettings(task, true, std::nullopt, std::nullopt, QStringLiteral("2026-03-01")));
        QCOMPARE(result, false);
        // Not even a reload goes out, so the single task counted below is the one loaded at
        // sign-in.
        QVERIFY(f.service.requests().isEmpty());
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("暂时无法连接，请稍后重试。")));
        QCOMPARE(f.model->tasks().size(), 1);
        QVERIFY(!f.model->busy());
    }

    // The reply's task stands in the list before the reload; with the reload failing, that local
    // replacement is what remains, and the failure is not reported.
    void updateReplacesTheTaskLocally_data()
    {
        QTest::addColumn<QJsonValue>("replySeriesActive");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("reply without seriesActive keeps the local one") << QJsonValue() << std::optional<bool>(true);
        QTest::newRow("reply with seriesActive overwrites it") << QJsonValue(false) << std::optional<bool>(false);
    }
    void updateReplacesTheTaskLocally()
    {
        QFETCH(QJsonValue, replySeriesActive);
        QFETCH(std::optional<bool>, expected);
        Signed f;
        const OrvTask local = f.task(seriesID);
        QCOMPARE(local.seriesActive, std::optional<bool>(true));

        QJsonObject replied = taskJson(seriesID, 5, rule("weekly", 1));
        replied.insert("title", "晨跑");
        replied.insert("done", true);
        replied.remove("seriesActive");
        if (!replySeriesActive.isUndefined())
            replied.insert("seriesActive", replySeriesActive);
        f.service.scriptNext("PATCH", QStringLiteral("v1/tasks/") + seriesID, reply(200, QJsonObject{{"task", replied}}));
        // With the reload failing, whatever the list shows afterwards was put there from the reply
        // to the PATCH. A successful reload would overwrite it with the service's copy and hide a
        // missing local replacement.
        f.service.scriptNext("GET", "v1/tasks", failing());
        f.model->setMessage(oldMessage);
        const qint64 revision = f.model->scheduleTaskRevision();

        QCOMPARE(await(f.model->update(local, QStringLiteral("晨跑"), true)), true);
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 1);
        // One step for the local replacement; the failed reload adds none.
        QCOMPARE(f.model->scheduleTaskRevision(), revision + 1);
        QCOMPARE(f.model->message(), std::nullopt);
        const OrvTask now = f.task(seriesID);
        QCOMPARE(now.title, QStringLiteral("晨跑"));
        QCOMPARE(now.version, 5);
        QCOMPARE(now.done, true);
        QCOMPARE(now.seriesActive, expected);
        // Still two tasks with the plain one first: the new version took the place of the old one
        // and was neither appended nor stored beside it.
        QCOMPARE(f.model->tasks().size(), 2);
        QCOMPARE(f.model->tasks().first().id, plainID); // order kept
    }

    // A task that is no longer in the list: nothing is stored locally, the call still succeeds.
    void updateOfATaskNotHeld()
    {
        Signed f;
        OrvTask gone = f.task(plainID);
        // Only the copy gets the other id, so the model's list has no match for it. The service
        // has no such task either, which is why its reply is scripted.
        gone.id = QStringLiteral("t-gone");
        f.service.scriptNext("PATCH", QStringLiteral("v1/tasks/t-gone"),
                             reply(200, QJsonObject{{"task", taskJson(QStringLiteral("t-gone"), 2)}}));
        f.service.scriptNext("GET", "v1/tasks", failing());
        const QList<OrvTask> before = f.model->tasks();
        const qint64 revision = f.model->scheduleTaskRevision();

        QCOMPARE(await(f.model->update(gone, std::nullopt, true)), true);
        // The reply's task is not added to the list, and with nothing changed the revision stays
        // where it was, so nobody watching it is told to draw again.
        QCOMPARE(f.model->tasks(), before);
        QCOMPARE(f.model->scheduleTaskRevision(), revision);
    }

    // A task change followed by a full reload; the reload's failure leaves the result true and the
    // message cleared.
    void addReloadsEverything_data()
    {
        QTest::addColumn<bool>("reloadFails");
        QTest::newRow("reload succeeds") << false;
        QTest::newRow("reload fails") << true;
    }
    void addReloadsEverything()
    {
        QFETCH(bool, reloadFails);
        Signed f;
        if (reloadFails)
            f.service.scriptNext("GET", "v1/tasks", failing(QStringLiteral("重新载入失败")));
        f.model->setMessage(oldMessage);

        QCOMPARE(await(f.model->add(QStringLiteral("买菜"), QStringLiteral("2026-03-05"), PlanScope::daily)), true);
        QCOMPARE(f.model->message(), std::nullopt);
        const QList<LocalService::Request> sent = f.service.requests();
        // Exactly the change and then one reload, in that order; a reload that overtook the POST
        // could not contain the new task.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[1].method, QByteArray("GET"));
        QCOMPARE(sent[1].path, QStringLiteral("v1/tasks"));
        const bool added = std::any_of(f.model->tasks().cbegin(), f.model->tasks().cend(),
                                       [](const OrvTask &task) { return task.title == QStringLiteral("买菜"); });
        // The new task comes into the list only through the reload and is not put there from the
        // reply to the POST, so it is missing when the reload fails, although the add itself gave
        // true.
        QCOMPARE(added, !reloadFails);
        // A 500 from the reload does not end the session, unlike the 401 in
        // signedOutDuringTheWait().
        QVERIFY(f.model->profile());
    }

    // The deleted task leaves the list before the reload; the revision steps even when the task
    // was not held.
    void deleteRemovesTheTaskLocally_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("held task") << true;
        QTest::newRow("task not held") << false;
    }
    void deleteRemovesTheTaskLocally()
    {
        QFETCH(bool, held);
        Signed f;
        OrvTask task = f.task(plainID);
        if (!held) {
            task.id = QStringLiteral("t-elsewhere");
            // The service does not hold this id, so its consent is scripted; what is tested is the
            // model's side of a successful deletion.
            f.service.scriptNext("DELETE", QStringLiteral("v1/tasks/t-elsewhere"), reply(200, QJsonObject{{"ok", true}}));
        }
        f.service.scriptNext("GET", "v1/tasks", failing());
        f.model->setMessage(oldMessage);
        const qint64 revision = f.model->scheduleTaskRevision();

        QCOMPARE(await(f.model->deleteTask(task)), true);
        QCOMPARE(f.model->scheduleTaskRevision(), revision + 1);
        QCOMPARE(f.model->message(), std::nullopt);
        // Of the two tasks at sign-in, deleting the held one leaves the series alone in the list;
        // deleting an unknown one leaves both.
        QCOMPARE(f.model->tasks().size(), held ? 1 : 2);
        QCOMPARE(f.model->tasks().first().id, held ? seriesID : plainID);
    }

    // The model's index by scope and day gives each period exactly what a pass over the list
    // gives, in the list's order, with nothing for a period without items: after a snapshot
    // (grouped where it was decoded), with a month's repeat rows, and after the local change of
    // an update (the new title) or a deletion, whose list was put together by the model.
    void indexByDayFollowsTheList_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("snapshot") << u"snapshot"_s;
        QTest::newRow("repeat rows of a month") << u"month"_s;
        QTest::newRow("update") << u"update"_s;
        QTest::newRow("deletion") << u"deletion"_s;
    }
    void indexByDayFollowsTheList()
    {
        QFETCH(QString, change);
        Signed f;
        const auto item = [](const QString &id, const QString &day, const QString &scope) {
            QJsonObject task = taskJson(id, 1);
            task.insert("day", day);
            task.insert("scope", scope);
            return task;
        };
        // The edges of a month, of a week (Monday 2 March) and of a year, and a day of two items.
        f.service.findAccount(ServiceFixture::account)->tasks
            += {item(u"m-mar"_s, u"2026-03-01"_s, u"month"_s),   item(u"w-mar"_s, u"2026-03-02"_s, u"week"_s),
                item(u"d-sun"_s, u"2026-03-01"_s, u"daily"_s),   item(u"d-mon"_s, u"2026-03-02"_s, u"daily"_s),
                item(u"y-end"_s, u"2026-12-31"_s, u"daily"_s),   item(u"y-start"_s, u"2027-01-01"_s, u"daily"_s),
                item(u"m-jan"_s, u"2027-01-01"_s, u"month"_s),   item(u"d-same"_s, u"2026-03-05"_s, u"daily"_s)};
        // The account was extended after signing in, so the model learns of the new tasks only
        // here. The two from Signed and these eight make the ten required below.
        QVERIFY(await(f.model->refresh()));
        QVERIFY(f.model->tasks().size() >= 10);
        // The days as they were before the change. They are asked for again at the end, so that a
        // period left without items by the change would still be checked for stale entries.
        const QSet<QString> keysBefore = [&f] {
            QSet<QString> keys;
            for (const OrvTask &task : f.model->tasks())
                keys.insert(task.day);
            return keys;
        }();
        if (change == u"month"_s) {
            await(f.model->prepareMonth(u"2026-03-01"_s));
            const auto rows = std::count_if(f.model->tasks().cbegin(), f.model->tasks().cend(),
                                            [](const OrvTask &task) { return task.id.startsWith(seriesID); });
            // The series itself already matches its own id, so one hit proves nothing; only a
            // second one shows that the month brought repeat rows whose ids begin with it.
            QVERIFY2(rows > 1, "the series has rows of its own in March");
        } else if (change == u"update"_s) {
            // Having the index in use before the change matters: if the model kept it afterwards
            // without bringing it up to date, the old title would turn up in the comparison below.
            f.model->scheduledTaskIndex(); // read before the change, as a screen would
            f.service.scriptNext("GET", "v1/tasks", failing());
            QVERIFY(await(f.model->update(f.task(u"d-same"_s), u"改过的标题"_s, std::nullopt)));
            QCOMPARE(f.task(u"d-same"_s).title, u"改过的标题"_s);
        } else if (change == u"deletion"_s) {
            f.model->scheduledTaskIndex();
            // As with the update, the failing reload keeps the list that the model made itself. A
            // fresh snapshot would bring its own grouping and the local path would go untested.
            f.service.scriptNext("GET", "v1/tasks", failing());
            QVERIFY(await(f.model->deleteTask(f.task(plainID))));
        }

        // The reference for the comparison: one pass over the list, grouped by scope and day,
        // where append keeps the list's order within each group.
        QHash<std::pair<int, QString>, QList<OrvTask>> scanned;
        for (const OrvTask &task : f.model->tasks())
            scanned[{int(task.scope.value()), task.day}].append(task);
        const ScheduledTaskIndex &index = f.model->scheduledTaskIndex();
        QSet<QString> keys = keysBefore;
        // Days without any item, next to the edges used above, to see that the index gives an
        // empty list and not a neighbour's tasks.
        keys += {u"2026-03-03"_s, u"2026-02-28"_s, u"2027-01-02"_s, u"2026-04-01"_s};
        // Repeat rows of a month bring days that did not exist before the change, so the present
        // days are added to the earlier ones.
        for (const OrvTask &task : f.model->tasks())
            keys.insert(task.day);
        for (const auto value : PlanScope::allCases()) {
            const PlanScope scope(value);
            qsizetype periods = 0;
            for (const QString &key : std::as_const(keys)) {
                // value() gives an empty list for a missing key and does not insert one, so the
                // reference stays as scanned, and empty periods are compared like the others.
                const QList<OrvTask> expected = scanned.value({int(scope.value()), key});
                QCOMPARE(index.tasks(scope, key), expected);
                periods += expected.isEmpty() ? 0 : 1;
            }
            // The loop above sees only the keys it asks for. Comparing the number of periods also
            // catches an entry for some other day and an entry kept with an empty list.
            QCOMPARE(index.scope(scope).size(), periods);
        }
    }

    // A readable refusal ({"ok": false}) is a failure: the task stays, nothing is reloaded and the
    // message is left for the caller's own text.
    void deleteRefusedWithOkFalse()
    {
        Signed f;
        // The status is 200, so only the body says that the deletion was refused; a check of the
        // status alone would take it for a success and remove the task.
        f.service.scriptNext("DELETE", QStringLiteral("v1/tasks/") + plainID, reply(200, QJsonObject{{"ok", false}}));
        f.model->setMessage(oldMessage);
        const QList<OrvTask> before = f.model->tasks();
        const qint64 revision = f.model->scheduleTaskRevision();

        QCOMPARE(await(f.model->deleteTask(f.task(plainID))), false);
        QCOMPARE(f.model->tasks(), before);
        QCOMPARE(f.model->scheduleTaskRevision(), revision);
        QCOMPARE(f.model->message(), std::optional<QString>(oldMessage));
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 0);
        QVERIFY(!f.model->busy());
    }

    // The session ending while the operation waits: nothing is sent.
    void signedOutDuringTheWait_data()
    {
        QTest::addColumn<Op>("op");
        addOpRows({Op::remove, Op::occurrence});
    }
    void signedOutDuringTheWait()
    {
        QFETCH(Op, op);
        Signed f;
        // The answer that ends the session is held back, so that the operation is already waiting
        // when it arrives. It is made in a lambda called on the spot because hold has to be set on
        // the finished reply.
        f.service.scriptNext("GET", "v1/tasks", [] {
            LocalService::Reply expired = reply(401, QJsonObject{{"error", "登录已过期，请重新登录。"}});
            expired.hold = true;
            return expired;
        }());
        QCoro::Task<bool> holder = f.model->refresh();
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));

        QCoro::Task<bool> operation = start(f, op);
        // Lets the 401 through: the reload fails and the session ends. The operation then comes
        // out of its wait into a free gate but without a session, and has to notice this before
        // sending.
        f.service.releaseHeld();
        QCOMPARE(await(std::move(operation)), false);
        QCOMPARE(await(std::move(holder)), false);
        QVERIFY(!f.model->profile());
        QCOMPARE(countChanges(f, op), 0);
    }

    // Same rule: a full reload, and the months already fetched stay fetched.
    void settingsWithTheSameRuleReload()
    {
        Signed f;
        await(f.model->prepareMonth(QStringLiteral("2026-03-01")));
        // The baseline: preparing a month for the first time costs one request. The same count
        // after the save and after the second prepareMonth() shows that the month is still known
        // as fetched.
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 1);

        // The plain task has no rule and std::nullopt asks for none, so only the visibility and
        // the category change.
        QCOMPARE(await(f.model->saveSettings(f.task(plainID), true, QStringLiteral("cal-home"), std::nullopt,
                                             QStringLiteral("2026-03-01"))),
                 true);
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 1);
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 1);
        QCOMPARE(f.task(plainID).hidden, std::optional<bool>(true));
        QCOMPARE(f.task(plainID).calendarID, std::optional<QString>(QStringLiteral("cal-home")));

        await(f.model->prepareMonth(QStringLiteral("2026-03-01")));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 1);
    }

    // A new, removed or changed rule, or a stopped series: the month set is emptied and exactly
    // the given month is fetched, without a full reload.
    void settingsWithANewRuleRefetchTheMonth_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::optional<NativeRepeatRule>>("newRule");
        QTest::addColumn<bool>("stop");
        const auto weekly = [](int interval) {
            return std::optional<NativeRepeatRule>(NativeRepeatRule{QStringLiteral("weekly"), interval});
        };
        QTest::newRow("rule added") << plainID << weekly(1) << false;
        QTest::newRow("rule removed") << seriesID << std::optional<NativeRepeatRule>() << false;
        QTest::newRow("interval changed") << seriesID << weekly(2) << false;
        QTest::newRow("unit changed") << seriesID
                                      << std::optional<NativeRepeatRule>(NativeRepeatRule{QStringLiteral("monthly"), 1})
                                      << false;
        // Passes the rule that the series already has, weekly with interval 1. The rule alone
        // would count as unchanged, so the fetch can only be due to the stop.
        QTest::newRow("series stopped") << seriesID << weekly(1) << true;
    }
    void settingsWithANewRuleRefetchTheMonth()
    {
        QFETCH(QString, id);
        QFETCH(std::optional<NativeRepeatRule>, newRule);
        QFETCH(bool, stop);
        Signed f;
        const QString february = QStringLiteral("2026-02-01");
        const QString march = QStringLiteral("2026-03-01");
        await(f.model->prepareMonth(february));
        await(f.model->prepareMonth(march));
        // Drops the requests of the two months prepared above, so that the counts below begin at
        // zero.
        f.service.clearRequests();
        f.model->setMessage(oldMessage);

        QCOMPARE(await(f.model->saveSettings(f.task(id), false, std::nullopt, newRule, march, stop)), true);
        QCOMPARE(f.model->message(), std::nullopt);
        const QList<LocalService::Request> ranges = requestsTo(f.service, "POST", QStringLiteral("v1/schedule/range"));
        QCOMPARE(ranges.size(), 1);
        QCOMPARE(ranges.first().json(), (QJsonObject{{"month", march}}));
        // The month's answer replaces the full reload here; both together would be one request too
        // many.
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 0);

        // March was just fetched by the save, so the count stays at 1. February had been fetched
        // before the save but is asked for again and makes it 2, which shows that the set was
        // emptied and not just March renewed.
        await(f.model->prepareMonth(march));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 1);
        await(f.model->prepareMonth(february));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 2);
    }

    // The change was accepted but the month could not be fetched: true, the gate's message, and
    // the month stays unfetched.
    void settingsRangeFailureIsReported()
    {
        Signed f;
        const QString march = QStringLiteral("2026-03-01");
        f.service.scriptNext("POST", "v1/schedule/range", failing(QStringLiteral("月份暂不可用")));

        // True although the fetch fails, because the result speaks of the change, which the
        // service has already accepted; a caller that repeated the save on false would send it
        // twice.
        QCOMPARE(await(f.model->saveSettings(f.task(plainID), false, std::nullopt,
                                             NativeRepeatRule{QStringLiteral("daily"), 1}, march)),
                 true);
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("月份暂不可用")));
        QVERIFY(!f.model->busy());

        await(f.model->prepareMonth(march));
        // The failed request and a new one: a month counts as fetched only after a success, so the
        // next prepareMonth() tries again.
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 2);
    }

    // A stale version: the service answers 409, the gate reloads everything and shows the
    // service's text; the local task is not changed by the operation.
    void staleVersionReloads_data()
    {
        QTest::addColumn<Op>("op");
        addOpRows({Op::update, Op::remove, Op::settings});
    }
    void staleVersionReloads()
    {
        QFETCH(Op, op);
        Signed f;
        // Changed elsewhere: the service holds version 2, the model still version 1.
        const OrvTask stale = f.task(plainID);
        // Index 0 is the plain task, from the order in Signed. Only the service's copy changes,
        // and the next request that carries version 1 is out of date.
        f.service.findAccount(ServiceFixture::account)->tasks[0].insert("version", 2);
        const qint64 revision = f.model->scheduleTaskRevision();

        bool result = true;
        switch (op) {
        case Op::update:
            result = await(f.model->update(stale, QStringLiteral("新标题"), std::nullopt));
            break;
        case Op::remove:
            result = await(f.model->deleteTask(stale));
            break;
        default:
            result = await(f.model->saveSettings(stale, true, std::nullopt, std::nullopt, QStringLiteral("2026-03-01")));
            break;
        }
        QCOMPARE(result, false);
        // The change is sent once and not repeated with the newer version; trying again is left to
        // the user, as the message says.
        QCOMPARE(countChanges(f, op), 1);
        const QList<LocalService::Request> sent = f.service.requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].method, QByteArray("GET"));
        QCOMPARE(sent[1].path, QStringLiteral("v1/tasks"));
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("记录已在别处修改，请刷新后重试。")));
        // The reload brought the service's copy: the new version, the old title.
        QCOMPARE(f.task(plainID).version, 2);
        // Matters most for the update: its new title must not have been stored, since the change
        // was never accepted. For the deletion, finding the task at all shows that it was not
        // taken out.
        QCOMPARE(f.task(plainID).title, QStringLiteral("写周报"));
        // The single step belongs to the reload's snapshot; one more would mean that the operation
        // had also changed the list by itself.
        QCOMPARE(f.model->scheduleTaskRevision(), revision + 1);
    }

    // The row's own id and version go out, whatever the caller put under those keys; the returned
    // snapshot is applied without a reload.
    void occurrenceSendsTheRowIdentity_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("no stored record") << false;
        QTest::newRow("stored record") << true;
    }
    void occurrenceSendsTheRowIdentity()
    {
        QFETCH(bool, stored);
        ServiceFixture f(orvtest::quickTiming());
        if (stored) {
            // The stored version 3 is the one the row carries below, so the service finds them
            // equal and accepts the change.
            f.service.findAccount(ServiceFixture::account)->occurrences = {
                QJsonObject{{"id", rowID}, {"version", 3}, {"done", false}}};
        }
        f.signIn();
        const qint64 version = stored ? 3 : 0;
        QJsonObject fields;
        // Both keys clash with the row's identity on purpose. The body expected below has the
        // row's id and its version, 0 or 3, while "hidden" passes through unchanged.
        fields.insert("id", "someone-else");
        fields.insert("version", 99);
        fields.insert("hidden", true);
        f.model->setMessage(oldMessage);
        const qint64 revision = f.model->anniversaryRevision();

        QCOMPARE(await(f.model->changeAnniversaryOccurrence(generatedRow(version), fields)), true);
        const QList<LocalService::Request> sent =
            requestsTo(f.service, "POST", QStringLiteral("v1/schedule/anniversary-occurrence"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json(), (QJsonObject{{"id", rowID}, {"version", version}, {"hidden", true}}));
        // The only request of all, so the state checked below comes from the reply to the POST and
        // not from a reload.
        QCOMPARE(f.service.requests().size(), 1);
        QVERIFY(f.model->anniversaryOccurrences().contains(rowID));
        QCOMPARE(f.model->anniversaryOccurrences().value(rowID).hidden, std::optional<bool>(true));
        QCOMPARE(f.model->anniversaryRevision(), revision + 1);
        QCOMPARE(f.model->message(), std::nullopt);
    }
};

// Runs the tests under a QCoreApplication, which gives the event loop that the coroutines and the
// local service need without a display. The moc output is included after it because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTaskOperations)
#include "tst_task_operations.moc"
