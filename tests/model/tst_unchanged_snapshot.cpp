// A snapshot whose bytes are those of the snapshot the model holds untouched is not decoded
// again; every other effect of its fetch stays.

#include "test_support.h"

#include "model/orv_json.h"

#include <QSignalSpy>
#include <QTest>

using orvtest::await;
using orvtest::countRequests;
using orvtest::ServiceFixture;

namespace {

QJsonObject task(const QString &id, const QString &title, qint64 version = 1)
{
    return QJsonObject{{"id", id},           {"day", QDate::currentDate().toString(Qt::ISODate)},
                       {"title", title},     {"done", false},
                       {"version", version}, {"scope", "daily"}};
}

// alice with two tasks, signed in (one snapshot decoded).
struct Fixture : ServiceFixture
{
    Fixture()
    {
        LocalService::Account *alice = service.findAccount(account);
        alice->tasks = {task("t1", QStringLiteral("晨跑")), task("t2", QStringLiteral("写周报"))};
        signIn();
    }

    QString titleOf(const QString &id) const
    {
        for (const OrvTask &held : model->tasks()) {
            if (held.id == id)
                return held.title;
        }
        return {};
    }
};

QString thisMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1).toString(Qt::ISODate);
}

} // namespace

class TestUnchangedSnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The month fetch that follows the restore, and the background reload of an account nobody
    // changed, answer the snapshot already held: neither is decoded, both still count as synced.
    void unchangedSnapshotsAreNotDecoded()
    {
        Fixture f;
        const qint64 decodes = orv::snapshotDecodes();
        const qint64 revision = f.model->scheduleTaskRevision();
        QSignalSpy tasksChanged(f.model.get(), &OrvModel::tasksChanged);
        QSignalSpy profileChanged(f.model.get(), &OrvModel::profileChanged);
        f.model->setMessage(QStringLiteral("旧消息"));

        f.model->desktopSyncClock()->clear();
        await(f.model->prepareMonth(thisMonth()));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 1);
        QVERIFY(f.model->desktopSyncClock()->lastSuccess().has_value());
        // The month counts as fetched: asking again sends nothing.
        await(f.model->prepareMonth(thisMonth()));
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/range"), 1);

        f.model->desktopSyncClock()->clear();
        QCOMPARE(await(f.model->refresh(true)), true);
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 1);
        QVERIFY(f.model->desktopSyncClock()->lastSuccess().has_value());
        QCOMPARE(await(f.model->refresh()), true);

        QCOMPARE(orv::snapshotDecodes() - decodes, 0);
        QCOMPARE(f.model->scheduleTaskRevision(), revision);
        QCOMPARE(tasksChanged.size(), 0);
        QCOMPARE(profileChanged.size(), 0);
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("旧消息")));
        QCOMPARE(f.model->tasks().size(), 2);
    }

    // Same length, other bytes: read and applied as any other snapshot.
    void changedSnapshotOfTheSameLengthIsDecoded()
    {
        Fixture f;
        await(f.model->refresh(true));
        const qint64 decodes = orv::snapshotDecodes();
        f.service.findAccount(ServiceFixture::account)->tasks[0] = task("t1", QStringLiteral("夜跑"));
        QSignalSpy tasksChanged(f.model.get(), &OrvModel::tasksChanged);

        QCOMPARE(await(f.model->refresh(true)), true);
        QCOMPARE(orv::snapshotDecodes() - decodes, 1);
        QCOMPARE(f.titleOf("t1"), QStringLiteral("夜跑"));
        QCOMPARE(tasksChanged.size(), 1);
    }

    // After a change of the model's own, the snapshot is decoded even when the service answers
    // the bytes it answered before: what the model holds may differ from what they say.
    void snapshotAfterALocalChangeIsDecoded_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("decodes");
        // The service acknowledges a deletion it did not make: the model took the task out, and
        // the reload that follows must put it back.
        QTest::newRow("deletion acknowledged, not made") << 200 << QByteArray(R"({"ok":true})") << 1;
        // A failed change: the next reload reads the snapshot in full.
        QTest::newRow("deletion failed") << 500 << QByteArray(R"({"error":"服务出错"})") << 1;
    }

    void snapshotAfterALocalChangeIsDecoded()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, decodes);
        Fixture f;
        const OrvTask t1 = f.model->tasks().first();
        const qint64 before = orv::snapshotDecodes();
        LocalService::Reply reply;
        reply.status = status;
        reply.body = body;
        f.service.scriptNext("DELETE", "v1/tasks/t1", reply);

        await(f.model->deleteTask(t1));
        if (status != 200)
            QCOMPARE(await(f.model->refresh(true)), true);
        QCOMPARE(orv::snapshotDecodes() - before, decodes);
        QCOMPARE(f.titleOf("t1"), QStringLiteral("晨跑"));
        QCOMPARE(f.model->tasks().size(), 2);
    }

    // A session that ends forgets the snapshot: the next sign-in reads its first one in full.
    void signInAfterSignOutDecodes()
    {
        Fixture f;
        await(f.model->logOut());
        QVERIFY(!f.model->profile());
        const qint64 before = orv::snapshotDecodes();
        f.signIn();
        QCOMPARE(orv::snapshotDecodes() - before, 1);
        QCOMPARE(f.model->tasks().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestUnchangedSnapshot)
#include "tst_unchanged_snapshot.moc"
