// The delete and stop-repeat confirmations against the local service: the alerts' texts and
// roles (titles shown as typed, a long one readable whole), cancel and Escape sending nothing,
// an item hidden while its delete runs and back when it fails, the outcomes' messages,
// anniversary rows marked deleted, the stop body and month, a 409 on the stop, and the alerts
// closed when the session ends.

#include "main/actions/task_confirmations.h"
#include "main/state/item_action_state.h"
#include "main_screen_fixture.h"
#include "message_reach.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace orvtest;

namespace {

// The title carries tags, an ampersand and a link on purpose. A label left to guess its format
// would render these as rich text, and the shown text would no longer equal the typed one.
const QString markupTitle = u"<b>买菜</b> & <a href=\"x\">链接</a>"_s;

// A signed-in screen with three stored tasks and one anniversary, all relevant to 9 March 2026,
// plus the confirmations host under test. The service's data is filled in before signIn() and the
// host is made after it, so the host starts on a screen that already has its items.
struct Confirmations : MainScreenFixture
{
    Confirmations()
    {
        QJsonObject series = taskJson(u"s1"_s, u"2026-03-09"_s, u"daily"_s, u"晨跑"_s);
        series.insert("recurrence", QJsonObject{{"unit", "daily"}, {"interval", 1}});
        series.insert("seriesActive", true);
        // An ordinary stored task that merely carries a legacyReminderID;
        // legacyReminderTaskIsDeletedPlainly uses it to show that this field alone does not send a
        // delete down the anniversary path.
        QJsonObject reminder = taskJson(u"r1"_s, u"2026-03-09"_s, u"daily"_s, u"提醒"_s);
        reminder.insert("legacyReminderID", "ann-9");
        alice().tasks = {taskJson(u"t1"_s, u"2026-03-09"_s, u"daily"_s, markupTitle), series, reminder};
        alice().anniversaries = {anniversaryJson(u"ann-1"_s, u"妈妈生日"_s, 3, 9)};
        signIn();
        host = new TaskConfirmations(context, window.get());
    }

    // The model generates this row from ann-1 for 9 March, so it is not among the stored tasks and
    // has to be found in the day's schedule rows. Finding none aborts the run through qFatal,
    // hence no return after the loop.
    OrvTask anniversaryRow() const
    {
        for (const OrvTask &row : fixture.model->dailyScheduleRows(QDate(2026, 3, 9), {})) {
            if (row.isGeneratedAnniversary())
                return row;
        }
        qFatal("no anniversary row");
    }

    // Looks in the screen's cached day, where pending deletions are already left out, so an item
    // can be missing here while the service still holds it.
    bool visibleToday(const QString &id) const
    {
        for (const OrvTask &row : context.cachedCalendarDay(QDate(2026, 3, 9)).items) {
            if (row.id == id)
                return true;
        }
        return false;
    }

    // goesWhileATaskWaits deletes the host early and sets this to null in the same step; nothing
    // may use it after that.
    TaskConfirmations *host = nullptr;
};

} // namespace

// Every test builds its own Confirmations, so scripted replies, request counts and pending
// deletions never carry over. Tests of the alerts set the task in itemActions and read the alert
// back from the host; tests of the outcomes mostly call deleteTask or stopRecurrence directly and
// await the result.
class TestTaskConfirmations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void alertsShowTheirTextsAndRoles_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("delete") << true << u"删除事项？"_s << markupTitle << u"删除"_s << u"取消"_s;
        QTest::newRow("stop") << false << u"取消这次之后的循环？"_s << TaskConfirmations::stopMessage << u"取消循环"_s
                              << u"保留循环"_s;
    }
    void alertsShowTheirTextsAndRoles()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, confirm);
        QFETCH(QString, cancel);
        Confirmations f;
        if (deleting)
            f.context.itemActions->setDeletingTask(f.task(u"t1"_s));
        else
            f.context.itemActions->setStoppingRecurrence(f.task(u"s1"_s));
        // Setting the task in the state is enough to raise the alert: it is read back without
        // waiting, so it must exist and be visible within the same turn.
        NativeAlert *alert = deleting ? f.host->deleteAlert() : f.host->stopAlert();
        QVERIFY(alert);
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->title(), title);
        QCOMPARE(alert->message(), message);
        // Compares what the message widget really displays, since the message property alone would
        // match even if the tags were swallowed on screen.
        QCOMPARE(messageText(alert->findChild<QWidget *>(u"alertMessage"_s)), message);
        for (QLabel *label : alert->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(alert->confirmButton()->text(), confirm);
        QCOMPARE(alert->confirmRole(), NativeAlert::ConfirmRole::destructive);
        QCOMPARE(alert->cancelButton()->text(), cancel);
        // The destructive button must not be the default one, or pressing Return would delete the
        // item or stop the series.
        QVERIFY(!alert->confirmButton()->isDefault());
    }

    // A long title wraps (also a word longer than a line) and every line can be read: the alert
    // grows with it, up to about 60 % of the screen's height, and scrolls beyond that.
    void longTitleCanBeReadWhole_data()
    {
        longTitleRows();
    }
    void longTitleCanBeReadWhole()
    {
        QFETCH(QString, title);
        Confirmations f;
        // Only this local copy gets the long title; the alert takes its text from the task handed
        // to the state, not from the model's stored item.
        OrvTask task = f.task(u"t1"_s);
        task.title = title;
        f.context.itemActions->setDeletingTask(task);
        NativeAlert *alert = f.host->deleteAlert();
        // The alert must be on screen first, because its height and the reachable text depend on
        // the finished layout.
        QVERIFY(QTest::qWaitForWindowExposed(alert, orvtest::patienceMs));
        auto *message = alert->findChild<QWidget *>(u"alertMessage"_s);
        QCOMPARE(messageText(message), title);
        QVERIFY(wholeTextReachable(message));
        // The extra 1 absorbs rounding: with 1000 pixels available, a height of up to 601 passes.
        QVERIFY(alert->height() <= alert->screen()->availableGeometry().height() * 0.6 + 1);
    }

    void cancelAndEscapeSendNothing_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("escape");
        QTest::newRow("delete, cancel") << true << false;
        QTest::newRow("delete, Escape") << true << true;
        QTest::newRow("stop, cancel") << false << false;
        QTest::newRow("stop, Escape") << false << true;
    }
    void cancelAndEscapeSendNothing()
    {
        QFETCH(bool, deleting);
        QFETCH(bool, escape);
        Confirmations f;
        if (deleting)
            f.context.itemActions->setDeletingTask(f.task(u"t1"_s));
        else
            f.context.itemActions->setStoppingRecurrence(f.task(u"s1"_s));
        // A QPointer, because the alert may be destroyed while it closes; the wait below accepts
        // either a null pointer or a hidden alert.
        QPointer<NativeAlert> alert = deleting ? f.host->deleteAlert() : f.host->stopAlert();
        if (escape)
            QTest::keyClick(alert, Qt::Key_Escape);
        else
            QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
        // The state is cleared within the click or key press itself, while the alert's
        // disappearance may take longer and is waited for.
        QVERIFY(!f.context.itemActions->deletingTask());
        QVERIFY(!f.context.itemActions->stoppingRecurrence());
        QVERIFY(waitUntil([&] { return !alert || !alert->isVisible(); }));
        // A reload through the model is the marker: a change started would hold the model's gate
        // and refuse it, or reach the service first.
        QVERIFY(await(f.model().refresh()));
        // Exactly one request, the reload's own GET: a DELETE or PATCH sent by mistake would make
        // it two, or stand first in the list.
        QCOMPARE(f.service().requests().size(), 1);
        QCOMPARE(f.service().requests().first().path, u"v1/tasks"_s);
        QVERIFY(f.context.itemActions->pendingTaskDeletions().isEmpty());
    }

    void deleteHidesTheItemWhileItRuns()
    {
        Confirmations f;
        // The held reply keeps the DELETE unanswered, which makes the time between confirming and
        // the outcome observable.
        f.service().scriptNext("DELETE", u"v1/tasks/t1"_s, heldReply());
        f.context.itemActions->setDeletingTask(f.task(u"t1"_s));
        QTest::mouseClick(f.host->deleteAlert()->confirmButton(), Qt::LeftButton);
        QVERIFY(!f.context.itemActions->deletingTask());
        QVERIFY(f.context.itemActions->pendingTaskDeletions().contains(u"t1"_s));
        // The service has not answered yet, so the item is missing because of the pending deletion
        // and not because the model dropped it.
        QVERIFY(!f.visibleToday(u"t1"_s));
        QVERIFY(waitForRequests(f.service(), "DELETE", u"v1/tasks/t1"_s));
        // A second confirmation of the same item sends nothing.
        auto again = f.host->deleteTask(f.task(u"t1"_s));
        // Released only after the second confirmation, so that one surely met a deletion still
        // pending.
        f.service().releaseHeld();
        QVERIFY(waitUntil([&] { return f.context.itemActions->pendingTaskDeletions().isEmpty(); }));
        // The requests are counted once the model is idle, so that a late second DELETE would be
        // included.
        QVERIFY(waitUntil([&] { return !f.model().busy(); }));
        QCOMPARE(countRequests(f.service(), "DELETE", u"v1/tasks/t1"_s), 1);
        // The pending set is empty by now, so the item stays away only if the model itself no
        // longer has it.
        QVERIFY(!f.visibleToday(u"t1"_s));
        QVERIFY(!f.model().message());
    }

    void failedDeleteRestoresTheItem_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty: the model's own, or none
        QTest::addColumn<bool>("signedIn");
        // A 200 reply with ok false still counts as a failure. It brings no text, so the
        // confirmations' own restoredText is shown; in the next row the service's error text takes
        // its place.
        QTest::newRow("refused without a message") << 200 << QByteArray(R"({"ok":false})")
                                                   << TaskConfirmations::restoredText << true;
        QTest::newRow("service error") << 500 << QByteArray(R"({"error":"暂不可用"})") << u"暂不可用"_s << true;
        // A 401 ends the session, which leaves no profile and no item to restore. The test then
        // only requires that restoredText is not shown.
        QTest::newRow("signed out meanwhile") << 401 << QByteArray(R"({"error":"登录已过期"})") << QString() << false;
    }
    void failedDeleteRestoresTheItem()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, signedIn);
        Confirmations f;
        LocalService::Reply reply;
        reply.status = status;
        reply.body = body;
        f.service().scriptNext("DELETE", u"v1/tasks/t1"_s, reply);
        await(f.host->deleteTask(f.task(u"t1"_s)));
        // The pending mark must go on every kind of failure, or the item would stay hidden
        // although it still exists.
        QVERIFY(f.context.itemActions->pendingTaskDeletions().isEmpty());
        QCOMPARE(f.model().profile().has_value(), signedIn);
        if (signedIn) {
            QCOMPARE(f.model().message(), std::optional<QString>(message));
            QVERIFY(f.visibleToday(u"t1"_s));
        } else {
            QVERIFY(f.model().message() != std::optional<QString>(TaskConfirmations::restoredText));
        }
    }

    // A generated row has no stored task to delete. The host posts an occurrence change with the
    // row's id and deleted set to true, and no DELETE goes out for that id.
    void anniversaryRowIsMarkedDeleted()
    {
        Confirmations f;
        const OrvTask row = f.anniversaryRow();
        await(f.host->deleteTask(row));
        QCOMPARE(countRequests(f.service(), "DELETE", u"v1/tasks/"_s + row.id), 0);
        const QList<LocalService::Request> changes = requestsTo(f.service(), u"v1/schedule/anniversary-occurrence"_s);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.constFirst().json().value("deleted"), QJsonValue(true));
        QCOMPARE(changes.constFirst().json().value("id").toString(), row.id);
        QVERIFY(!f.visibleToday(row.id));
    }

    void legacyReminderTaskIsDeletedPlainly()
    {
        Confirmations f;
        await(f.host->deleteTask(f.task(u"r1"_s)));
        QCOMPARE(countRequests(f.service(), "DELETE", u"v1/tasks/r1"_s), 1);
    }

    void stopSendsTheStopAndTheHeaderMonth()
    {
        Confirmations f;
        f.context.itemActions->setStoppingRecurrence(f.task(u"s1"_s));
        QTest::mouseClick(f.host->stopAlert()->confirmButton(), Qt::LeftButton);
        QVERIFY(!f.context.itemActions->stoppingRecurrence());
        // The header month is taken at once, before any waiting.
        f.context.navigation->setDay(QDateTime(QDate(2026, 5, 2), QTime(9, 0)));
        // The range request follows the PATCH, so once it has arrived both bodies can be read.
        QVERIFY(waitForRequests(f.service(), "POST", u"v1/schedule/range"_s));
        QVERIFY(waitUntil([&] { return !f.model().busy(); }));
        const QList<LocalService::Request> patches = requestsTo(f.service(), u"v1/tasks/s1"_s);
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.constFirst().method, QByteArray("PATCH"));
        const QJsonObject body = patches.constFirst().json();
        QCOMPARE(body.value("version"), QJsonValue(1));
        QCOMPARE(body.value("stopRecurrence"), QJsonValue(true));
        // The recurrence has to be sent as an explicit null. A missing key would read as
        // undefined, which isNull() does not accept.
        QVERIFY(body.contains("recurrence") && body.value("recurrence").isNull());
        // March although the screen moved to May right after the click, so the month was captured
        // at the confirmation.
        QCOMPARE(requestsTo(f.service(), u"v1/schedule/range"_s).constFirst().json().value("month").toString(),
                 u"2026-03-01"_s);
    }

    // After a 409 the service's message is shown and the tasks are loaded again once, but the
    // range request that follows a successful stop is left out.
    void stopConflictReloadsWithoutTheRange()
    {
        Confirmations f;
        f.service().scriptNext("PATCH", u"v1/tasks/s1"_s, failureReply(409, u"事项已在别处修改"_s));
        await(f.host->stopRecurrence(f.task(u"s1"_s)));
        QVERIFY(waitUntil([&] { return !f.model().busy(); }));
        QCOMPARE(f.model().message(), std::optional<QString>(u"事项已在别处修改"_s));
        QCOMPARE(countRequests(f.service(), "GET", u"v1/tasks"_s), 1);
        QCOMPARE(countRequests(f.service(), "POST", u"v1/schedule/range"_s), 0);
    }

    // The host, or the whole screen state, goes while a delete or a stop waits for the service.
    // The request runs to its end either way. A delete is a task of the state, whose pending
    // deletions it keeps: it gives its item back while that state is there, and ends without
    // touching it when it went; a stop ends with its host.
    void goesWhileATaskWaits_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("stateGoes");
        QTest::newRow("a delete, the host goes") << true << false;
        QTest::newRow("a delete, the screen's state goes") << true << true;
        QTest::newRow("a stop, the host goes") << false << false;
    }
    void goesWhileATaskWaits()
    {
        QFETCH(bool, deleting);
        QFETCH(bool, stateGoes);
        Confirmations f;
        const OrvTask task = f.task(deleting ? u"t1"_s : u"s1"_s);
        const QByteArray method = deleting ? "DELETE" : "PATCH";
        const QString path = u"v1/tasks/"_s + task.id;
        f.service().scriptNext(method, path, heldReply());
        orv::GuardedTask<> running = deleting ? f.host->deleteTask(task) : f.host->stopRecurrence(task);
        QVERIFY(waitForRequests(f.service(), method, path));
        // Read before anything is destroyed, and used below only in the case where the state
        // survives.
        ItemActionState *actions = f.context.itemActions;

        delete std::exchange(f.host, nullptr);
        if (stateGoes)
            f.state.reset();
        f.service().releaseHeld();
        // Waits for readiness without taking the result, since taking it throws in two of the
        // three cases.
        QVERIFY(waitUntil([&] { return running.isReady(); }));
        // Only a delete whose state is still there finishes normally; the other two cases end in
        // ObjectGone.
        if (deleting && !stateGoes) {
            await(std::move(running));
            QVERIFY(actions->pendingTaskDeletions().isEmpty());
        } else {
            QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, await(std::move(running)));
        }
        QVERIFY(waitUntilSettled(f.model()));
        QCOMPARE(countRequests(f.service(), method, path), 1);
        QVERIFY(!f.model().message());
    }

    // Both alerts are open at once here, since the two tasks are set independently, and the
    // session's end must clear both.
    void sessionEndClosesTheAlerts()
    {
        Confirmations f;
        f.context.itemActions->setDeletingTask(f.task(u"t1"_s));
        f.context.itemActions->setStoppingRecurrence(f.task(u"s1"_s));
        QPointer<NativeAlert> deleteAlert = f.host->deleteAlert();
        QPointer<NativeAlert> stopAlert = f.host->stopAlert();
        f.expireSession();
        QVERIFY(!f.model().profile());
        QVERIFY(!f.context.itemActions->deletingTask());
        QVERIFY(!f.context.itemActions->stoppingRecurrence());
        QVERIFY(waitUntil([&] { return (!deleteAlert || !deleteAlert->isVisible()) && (!stopAlert || !stopAlert->isVisible()); }));
        // Signed out, nothing can mark the wire after: a deletion started would hold the model's
        // gate from the moment it began.
        QVERIFY(orvtest::letQueuedCallsRun());
        QVERIFY(!f.model().busy());
        QVERIFY(!f.model().requestInFlight());
        QCOMPARE(countRequests(f.service(), "DELETE", u"v1/tasks/t1"_s), 0);
    }
};

// The alerts are widgets, so the test needs the full QApplication that this macro creates.
QTEST_MAIN(TestTaskConfirmations)
#include "tst_task_confirmations.moc"
