/*
 * Runs the model against a local scripted service to pin down how its requests keep out of each
 * other's way. A reply is held so that one request stays in flight, a second operation is started,
 * and the test compares what the model returns, which message it shows and how many requests
 * arrived. The fixture owns the service, the model and the token store, and signIn() has to come
 * before whatever needs a session. The later cases look at what a finished request leaves behind:
 * messages, an ended session, cached months and moved revision counters.
 */
#include "manual_sleeps.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using orvtest::await;
using orvtest::countRequests;
using orvtest::ServiceFixture;
using orvtest::waitForRequests;

namespace {

// The recurrence object is what makes this task count as repeating for the month cache; the plain
// task "p1" added further down has none.
QJsonObject repeatingTask(const QString &id, qint64 version)
{
    // The version starts where the caller says, so that a test can raise it later and make the
    // task look changed.
    return QJsonObject{{"id", id},           {"day", "2026-03-02"}, {"title", "晨跑"},
                       {"done", false},      {"version", version},  {"scope", "daily"},
                       {"recurrence", QJsonObject{{"unit", "weekly"}, {"interval", 1}}}};
}

} // namespace

class TestModelGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondReportingOperationIsRefused()
    {
        // The held reply keeps the first reload in flight until releaseHeld(), so the second call
        // is certain to find the gate taken.
        ServiceFixture f;
        f.signIn();
        f.service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        auto first = f.model->refresh();
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));
        QVERIFY(f.model->busy());
        // A marker text: a refused operation must neither clear it nor put its own message in its
        // place.
        f.model->setMessage(QStringLiteral("旧消息"));

        // The second reload is turned away with false instead of being queued. The count of 1
        // below shows that it sent nothing.
        QCOMPARE(await(f.model->refresh()), false);
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 1);
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("旧消息")));

        f.service.releaseHeld();
        // The refusal must not disturb the running reload, which still succeeds and then gives
        // busy back.
        QCOMPARE(await(std::move(first)), true);
        QVERIFY(!f.model->busy());
    }

    // A reporting operation takes busy at once, waits for the quiet request, then runs;
    // a third one is refused meanwhile, and a quiet reload is skipped.
    void reportingOperationWaitsForAQuietFetch()
    {
        // With the sleep replaced, the gate's poll moves on only when elapse() is called, so the
        // steps below do not depend on how fast the machine runs.
        orvtest::ManualSleeps clock;
        OrvModel::Timing timing;
        timing.sleep = clock.sleep();
        ServiceFixture f(timing);
        f.signIn();
        f.service.scriptNext("POST", "v1/schedule/range", orvtest::heldReply());
        auto fetch = f.model->prepareMonth(QStringLiteral("2026-03-01"));
        QVERIFY(waitForRequests(f.service, "POST", "v1/schedule/range"));

        // The reload waits in the gate's poll, and after each poll waits again: nothing goes out.
        auto reload = f.model->refresh();
        QVERIFY(f.model->busy());
        QCOMPARE(clock.pending(), 1);
        // Only the sleep function was replaced in the timing, so 50 ms is the model's own default
        // step.
        QCOMPARE(clock.lastDuration(), std::chrono::milliseconds(50));
        QCOMPARE(await(f.model->refresh()), false);
        QCOMPARE(await(f.model->refresh(true)), false);
        clock.elapse();
        // The poll looks again, finds the fetch still held and sleeps once more. That new sleep
        // may need a turn of the event loop before it exists, hence the retrying compare.
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 0);

        // The order matters: the fetch has to be finished before the sleep ends. The waiting
        // reload checks the gate only when a sleep is over, so releasing the reply does not wake
        // it by itself.
        f.service.releaseHeld();
        await(std::move(fetch));
        clock.elapse();
        QCOMPARE(await(std::move(reload)), true);
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 1);
        QVERIFY(!f.model->busy());
    }

    // A quiet reload leaves busy false although it occupies the gate. So busy alone does not tell
    // whether a request is running, and a second quiet reload is still skipped.
    void quietReloadSkipsWhileARequestRuns()
    {
        ServiceFixture f;
        f.signIn();
        f.service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        auto quiet = f.model->refresh(true);
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));
        QVERIFY(!f.model->busy());
        QCOMPARE(await(f.model->refresh(true)), false);
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 1);
        f.service.releaseHeld();
        QCOMPARE(await(std::move(quiet)), true);
    }

    void waitUntilIdle()
    {
        ServiceFixture f;
        f.signIn();
        // Idle already: done at once, without a single poll.
        auto now = f.model->waitUntilIdle();
        // Checked before the event loop runs again, which proves that the future was finished when
        // it was returned.
        QVERIFY(now.isReady());
        QCOMPARE(await(std::move(now)), true);

        f.service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        auto reload = f.model->refresh();
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));
        std::stop_source stop;
        auto waiting = f.model->waitUntilIdle(stop.get_token());
        // The reply is still held after 100 ms, so only the stop request can end this wait. Its
        // result is false, which tells a stopped wait from one that reached idle.
        QTimer::singleShot(100, [&] { stop.request_stop(); });
        QCOMPARE(await(std::move(waiting)), false);
        // Stopping the wait ends the wait alone; the reload it was waiting for goes on.
        QVERIFY(f.model->busy());

        // This wait begins while the reload is held and gets no stop token, so only the end of the
        // reload can finish it.
        auto idle = f.model->waitUntilIdle();
        f.service.releaseHeld();
        QCOMPARE(await(std::move(idle)), true);
        await(std::move(reload));
    }

    void failuresReachTheUser_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signedIn");
        // Counts each GET of the tasks, the failing one included: 1 means that no reload followed
        // the failure.
        QTest::addColumn<int>("reloads");

        const QString connection = QStringLiteral("暂时无法连接，请稍后重试。");
        // The first GET takes the scripted 409 and the second is the reload that the conflict sets
        // off, which makes 2. The call still returns false.
        QTest::newRow("409 reloads then shows the text")
            << false << 409 << QByteArray(R"({"error":"已在别处修改"})") << "已在别处修改" << true << 2;
        QTest::newRow("quiet 409 reloads silently") << true << 409 << QByteArray(R"({"error":"冲突"})") << "旧消息" << true << 2;
        QTest::newRow("401 signs out") << false << 401 << QByteArray(R"({"error":"登录已过期"})") << "登录已过期" << false << 1;
        // A 401 ends the session, so it is shown even in a quiet reload. The body has no error
        // text, so the fallback text is expected.
        QTest::newRow("quiet 401 still shows the text") << true << 401 << QByteArray("{}") << "请求失败" << false << 1;
        // The body is valid JSON but not a task snapshot. The user sees the same text as for a
        // lost connection, and the session stays.
        QTest::newRow("undecodable 2xx") << false << 200 << QByteArray("{}") << connection << true << 1;
        QTest::newRow("quiet undecodable 2xx") << true << 200 << QByteArray("{}") << "旧消息" << true << 1;
        QTest::newRow("500") << false << 500 << QByteArray("<p>down</p>") << "请求失败" << true << 1;
        QTest::newRow("quiet 500") << true << 500 << QByteArray(R"({"error":"x"})") << "旧消息" << true << 1;
    }

    void failuresReachTheUser()
    {
        QFETCH(bool, quiet);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, signedIn);
        QFETCH(int, reloads);

        ServiceFixture f;
        f.signIn();
        // Set before the reload, so that the quiet rows can prove the old text was left in place.
        f.model->setMessage(QStringLiteral("旧消息"));
        f.service.scriptNext("GET", "v1/tasks", {status, body});
        QCOMPARE(await(f.model->refresh(quiet)), false);
        QCOMPARE(f.model->message(), std::optional<QString>(message));
        QCOMPARE(f.model->profile().has_value(), signedIn);
        // The stored token goes and stays together with the profile: a session that ended must not
        // leave a token for the next start.
        QCOMPARE(f.store->token.has_value(), signedIn);
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), reloads);
        QVERIFY(!f.model->busy());
    }

    // A reply trickled in byte by byte never stays quiet long enough for the inactivity time-out;
    // the deadline ends it, and the gate is free again. The whole reply would take 20 s and
    // succeed: its failure shows that it was cut.
    void trickledReplyReleasesTheGate()
    {
        using namespace std::chrono_literals;
        // One byte every 10 ms stays far below the 2000 ms inactivity limits, so the 300 ms
        // deadline is what cuts the exchange.
        ServiceFixture f({}, OrvAPI::Timeouts{2000ms, 2000ms, 300ms, 300ms});
        f.signIn();
        LocalService::Reply trickled{200, QByteArray(R"({"task":{"id":"t9"}})") + QByteArray(2000, ' ')};
        trickled.trickleMs = 10;
        f.service.scriptNext("POST", "v1/tasks", trickled);
        QCOMPARE(await(f.model->add(QStringLiteral("买菜"), QStringLiteral("2026-03-05"), PlanScope::daily)), false);
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("暂时无法连接，请稍后重试。")));
        QVERIFY(!f.model->busy());
        // A full reload afterwards proves that the gate itself is open, not merely that the busy
        // flag was cleared.
        QCOMPARE(await(f.model->refresh()), true);
    }

    // There is no signIn() here on purpose: both kinds of reload have to return false before
    // anything is sent.
    void refreshWithoutATokenSendsNothing()
    {
        ServiceFixture f;
        QCOMPARE(await(f.model->refresh()), false);
        QCOMPARE(await(f.model->refresh(true)), false);
        QCOMPARE(f.service.requests().size(), 0);
    }

    void unchangedSnapshotPublishesNothing()
    {
        ServiceFixture f;
        // Added before signIn(), so the first load already holds this task and the reload below
        // brings the same snapshot.
        f.service.findAccount(ServiceFixture::account)->tasks.append(repeatingTask("r1", 1));
        f.signIn();
        const qint64 taskRevision = f.model->scheduleTaskRevision();
        const qint64 anniversaryRevision = f.model->anniversaryRevision();
        // The spies are made after signing in; the signals of the first load would otherwise be
        // counted.
        QSignalSpy tasks(f.model.get(), &OrvModel::tasksChanged);
        QSignalSpy profile(f.model.get(), &OrvModel::profileChanged);
        QSignalSpy clock(f.model->desktopSyncClock(), &NativeDesktopSyncClock::lastSuccessChanged);

        QVERIFY(await(f.model->refresh()));
        QCOMPARE(tasks.count(), 0);
        QCOMPARE(profile.count(), 0);
        QCOMPARE(f.model->scheduleTaskRevision(), taskRevision);
        QCOMPARE(f.model->anniversaryRevision(), anniversaryRevision);
        // The time of the last success still moves, once, although the data did not change. It has
        // its own object and signal, so it can move without tasksChanged or profileChanged.
        QCOMPARE(clock.count(), 1);
        QVERIFY(f.model->desktopSyncClock()->lastSuccess());
    }

    // Months are fetched once, and again after a repeating task changes its version.
    void monthCacheFollowsTheRepeatingTasks()
    {
        ServiceFixture f;
        // Points at the service's own account, so edits made through it show up in later replies,
        // but the model learns of them only by a reload.
        LocalService::Account *alice = f.service.findAccount(ServiceFixture::account);
        alice->tasks.append(repeatingTask("r1", 1));
        f.signIn();

        await(f.model->prepareMonth("2026-03-01"));
        await(f.model->prepareMonth("2026-04-01"));
        // March is asked for a second time and comes from the cache: three calls, two requests.
        await(f.model->prepareMonth("2026-03-01"));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 2);
        // The first recorded request is the March fetch, which relies on signIn() leaving nothing
        // in the record.
        QCOMPARE(f.service.requests().constFirst().json().value("month").toString(), QStringLiteral("2026-03-01"));

        // A plain task changing leaves the months alone.
        alice->tasks.append(QJsonObject{{"id", "p1"}, {"day", "2026-03-05"}, {"title", "x"}, {"done", false},
                                        {"version", 1}, {"scope", "daily"}});
        QVERIFY(await(f.model->refresh()));
        await(f.model->prepareMonth("2026-03-01"));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 2);

        // Raises only the repeating task from version 1 to 2. After the reload the cached March no
        // longer holds, so the next call makes the third request.
        for (QJsonObject &task : alice->tasks) {
            if (task.value("id") == QStringLiteral("r1"))
                task.insert("version", task.value("version").toInteger() + 1);
        }
        QVERIFY(await(f.model->refresh()));
        await(f.model->prepareMonth("2026-03-01"));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 3);
    }

    void monthFetchFailures()
    {
        OrvModel::Timing fast;
        // Shortens the poll so that the bounded wait below takes a fraction of a second.
        fast.monthPoll = std::chrono::milliseconds(10);
        ServiceFixture f(fast);
        f.signIn();

        f.service.scriptNext("POST", "v1/schedule/range", {500, R"({"error":"出错了"})"});
        // A failed month fetch shows no message and is not cached, so the same month is requested
        // again: 2 requests.
        await(f.model->prepareMonth("2026-03-01"));
        QCOMPARE(f.model->message(), std::nullopt);
        await(f.model->prepareMonth("2026-03-01"));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 2);

        // Busy for the whole bounded wait: skipped, and fetched on the next call.
        f.service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        auto reload = f.model->refresh();
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));
        QElapsedTimer clock;
        clock.start();
        await(f.model->prepareMonth("2026-05-01"));
        // The model has to wait at least 20 polls of 10 ms, 200 ms in all, before it gives up.
        QVERIFY(clock.elapsed() >= 20 * 10);
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 2);
        f.service.releaseHeld();
        await(std::move(reload));
        await(f.model->prepareMonth("2026-05-01"));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 3);

        // Unlike the 500 above, a 401 does reach the user, because it ends the session.
        f.service.scriptNext("POST", "v1/schedule/range", {401, R"({"error":"登录已过期"})"});
        await(f.model->prepareMonth("2026-06-01"));
        QCOMPARE(f.model->profile(), std::nullopt);
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("登录已过期")));

        // The check below counts all requests, so the earlier ones have to go first.
        f.service.clearRequests();
        await(f.model->prepareMonth("2026-07-01"));
        QCOMPARE(f.service.requests().size(), 0);
    }

    void clearingTheSessionMovesTheCounters()
    {
        ServiceFixture f;
        f.signIn();
        // Read after signIn(), so that the differences below come from the log-out alone. The
        // steps are pinned exactly: one for tasks, two for anniversaries.
        const qint64 tasks = f.model->scheduleTaskRevision();
        const qint64 anniversaries = f.model->anniversaryRevision();
        await(f.model->logOut());
        QCOMPARE(f.model->scheduleTaskRevision(), tasks + 1);
        QCOMPARE(f.model->anniversaryRevision(), anniversaries + 2);
        QCOMPARE(f.model->desktopSyncClock()->lastSuccess(), std::nullopt);
    }

    void defaultCalendar_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("expected");
        // The preferred calendar wins although it comes last and the work calendar is there too.
        QTest::newRow("preferred") << "c2" << QStringList{"c1", "cal-work-default", "c2"} << "c2";
        // The work calendar is second in the list and still goes before "c1": it is found by its
        // id, not by its place.
        QTest::newRow("preferred gone: work") << "gone" << QStringList{"c1", "cal-work-default"} << "cal-work-default";
        QTest::newRow("no work: first") << "gone" << QStringList{"c1", "c2"} << "c1";
        QTest::newRow("none") << QString() << QStringList{} << QString();
    }

    void defaultCalendar()
    {
        QFETCH(QString, preferred);
        QFETCH(QStringList, ids);
        QFETCH(QString, expected);
        ServiceFixture f;
        LocalService::Account *alice = f.service.findAccount(ServiceFixture::account);
        // Drops the account's own calendars, so that the choice is made among the ids of the row
        // only.
        alice->calendars.clear();
        for (const QString &id : ids)
            alice->calendars.append(QJsonObject{{"id", id}, {"name", id}, {"color", "#FF0000"}, {"version", 1}});
        // With no preferred id, the preferences stay as the service has them.
        if (!preferred.isEmpty())
            alice->preferences = QJsonObject{{"version", 1}, {"defaultCalendarID", preferred}};
        f.signIn();
        const std::optional<NativeCalendar> calendar = f.model->defaultCalendar();
        // No calendar is written as an empty string, which lets the "none" row share the column
        // with the others.
        QCOMPARE(calendar ? calendar->id : QString(), expected);
    }
};

QTEST_GUILESS_MAIN(TestModelGate)
#include "tst_model_gate.moc"
