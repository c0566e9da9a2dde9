#include "model/guarded_task.h"
#include "test_support.h"

#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QTest>

#include <QCoroFuture>
#include <QCoroSignal>

#include <memory>

namespace {

// A value the test hands out and completes when it likes: the wait of every case below.
class Gate : public QObject
{
    Q_OBJECT

public:
    void open(int value) { Q_EMIT opened(value); }

Q_SIGNALS:
    void opened(int value);
};

// Counts its destruction, so a test sees the coroutine's locals go when it ends.
struct Witness
{
    explicit Witness(int &destroyed) : destroyed(destroyed) {}
    ~Witness() { ++destroyed; }
    int &destroyed;
};

// An object whose coroutines write members after each wait: touching a destroyed one is a
// use-after-free that the sanitizer build reports.
class Owner : public QObject
{
    Q_OBJECT

public:
    explicit Owner(Gate &gate) : m_gate(gate) {}

    orv::GuardedTask<int> waitOnce(int &localsGone)
    {
        Witness witness(localsGone);
        const int value = co_await qCoro(&m_gate, &Gate::opened);
        m_seen.append(value);
        co_return value * 2;
    }

    orv::GuardedTask<> waitTwice(int &localsGone)
    {
        const int first = co_await waitOnce(localsGone);
        m_seen.append(first);
        const int second = co_await waitOnce(localsGone);
        m_seen.append(second);
    }

    orv::GuardedTask<int> waitOnFuture(QFuture<int> future)
    {
        const int value = co_await future;
        m_seen.append(value);
        co_return value;
    }

    orv::GuardedTask<> fail()
    {
        co_await qCoro(&m_gate, &Gate::opened);
        m_seen.append(-1);
        throw std::runtime_error("refused");
    }

    // Marks the object while it waits, as a detached run marks its "running" flag.
    orv::GuardedTask<> markWhileWaiting(bool fails)
    {
        m_marked = true;
        const orv::UndoOnExit unmark(this, [this] { m_marked = false; });
        co_await qCoro(&m_gate, &Gate::opened);
        if (fails)
            throw std::runtime_error("refused");
    }

    QList<int> m_seen;
    bool m_marked = false;

private:
    Gate &m_gate;
};

// A free function's coroutine belongs to the object its first parameter points to.
orv::GuardedTask<int> waitFor(QObject *owner, Gate *gate, int *after)
{
    const int value = co_await qCoro(gate, &Gate::opened);
    ++*after;
    co_return value;
}

// Awaits a task that others may await too, without taking it.
QCoro::Task<> awaitInto(const orv::GuardedTask<int> &task, std::optional<int> &into)
{
    into = co_await task;
}

const QRegularExpression failReport(QStringLiteral(R"(Owner::fail\(\) ended with an exception .*: refused$)"));

} // namespace

class TestGuardedTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resumesWhileItsObjectLives()
    {
        Gate gate;
        Owner owner(gate);
        int localsGone = 0;
        orv::GuardedTask<> task = owner.waitTwice(localsGone);
        gate.open(1);
        QTRY_COMPARE_WITH_TIMEOUT(localsGone, 1, orvtest::patienceMs); // QCoro resumes from the event loop
        gate.open(2);
        QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), orvtest::patienceMs);
        QCOMPARE(owner.m_seen, (QList<int>{1, 2, 2, 4}));
        QCOMPARE(localsGone, 2);
    }

    // Each row destroys the object during one kind of wait; the coroutine ends there.
    void endsWhenItsObjectGoesDuringAWait_data()
    {
        QTest::addColumn<bool>("keepTask");
        QTest::newRow("a task the caller dropped") << false;
        QTest::newRow("a task the caller keeps") << true;
    }

    void endsWhenItsObjectGoesDuringAWait()
    {
        QFETCH(bool, keepTask);
        Gate gate;
        auto owner = std::make_unique<Owner>(gate);
        int localsGone = 0;
        std::optional<orv::GuardedTask<>> kept;
        {
            orv::GuardedTask<> task = owner->waitTwice(localsGone);
            if (keepTask)
                kept.emplace(std::move(task));
        }
        owner.reset();
        gate.open(1); // resumes into the gone object: it must end without a write
        QTRY_COMPARE_WITH_TIMEOUT(localsGone, 1, orvtest::patienceMs);
        if (kept) {
            QVERIFY(kept->isReady());
            QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(*kept)));
        }
    }

    void anotherObjectsAwaitSeesObjectGone()
    {
        Gate gate;
        auto owner = std::make_unique<Owner>(gate);
        int localsGone = 0;
        bool gone = false;
        auto caller = [](orv::GuardedTask<int> task, bool &gone) -> QCoro::Task<> {
            try {
                co_await task;
            } catch (const orv::ObjectGone &) {
                gone = true;
            }
        };
        auto running = caller(owner->waitOnce(localsGone), gone);
        owner.reset();
        gate.open(1);
        QTRY_VERIFY_WITH_TIMEOUT(gone, orvtest::patienceMs);
        QCOMPARE(localsGone, 1);
    }

    void freeFunctionFollowsItsFirstParameter()
    {
        Gate gate;
        auto owner = std::make_unique<QObject>();
        int after = 0;
        auto living = waitFor(owner.get(), &gate, &after);
        gate.open(3);
        QCOMPARE(orvtest::await(std::move(living)), 3);
        auto orphan = waitFor(owner.get(), &gate, &after);
        owner.reset();
        gate.open(4);
        QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(orphan)));
        QCOMPARE(after, 1); // read once the queued resume has run
    }

    // Qt types that QCoro makes awaitable (a future here) go through the same check.
    void qtAwaitablesAreGuardedToo()
    {
        Gate gate;
        auto owner = std::make_unique<Owner>(gate);
        QPromise<int> promise;
        auto task = owner->waitOnFuture(promise.future());
        promise.start();
        promise.addResult(7);
        promise.finish();
        QCOMPARE(orvtest::await(std::move(task)), 7);

        QPromise<int> second;
        auto orphan = owner->waitOnFuture(second.future());
        owner.reset();
        second.start();
        second.addResult(8);
        second.finish();
        QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(orphan)));
    }

    void passesOnWhatTheCoroutineThrew()
    {
        Gate gate;
        Owner owner(gate);
        const int reported = orv::reportedTaskFailures();
        auto task = owner.fail();
        gate.open(1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, orvtest::await(std::move(task)));
        QCOMPARE(owner.m_seen, QList<int>{-1});
        QCOMPARE(orv::reportedTaskFailures(), reported); // its caller read it
    }

    // Every coroutine awaiting one task resumes with its result, those that began to wait before
    // it ended and those after; awaited as an rvalue, the task hands its value over.
    void everyAwaiterResumes()
    {
        Gate gate;
        Owner owner(gate);
        int localsGone = 0;
        orv::GuardedTask<int> task = owner.waitOnce(localsGone);
        std::optional<int> first;
        std::optional<int> second;
        auto firstWait = awaitInto(task, first);
        auto secondWait = awaitInto(task, second);
        gate.open(5);
        QTRY_VERIFY_WITH_TIMEOUT(first && second, orvtest::patienceMs);
        QCOMPARE(*first, 10);
        QCOMPARE(*second, 10);
        std::optional<int> late;
        auto lateWait = awaitInto(task, late);
        QCOMPARE(late, std::optional<int>(10));
        QCOMPARE(orvtest::await(std::move(task)), 10);
        QCOMPARE(localsGone, 1);
    }

    // A task without a coroutine (made empty, or moved from) is ready at once: nothing to wait
    // for, and no value to give.
    void anEmptyTaskIsReadyAtOnce()
    {
        orv::GuardedTask<> none;
        QVERIFY(none.isReady());
        orvtest::await(std::move(none));
        orv::GuardedTask<int> noValue;
        QVERIFY(noValue.isReady());
        QVERIFY_THROWS_EXCEPTION(orv::EmptyTask, orvtest::await(std::move(noValue)));

        Gate gate;
        Owner owner(gate);
        int localsGone = 0;
        orv::GuardedTask<int> running = owner.waitOnce(localsGone);
        orv::GuardedTask<int> taken = std::move(running);
        QVERIFY_THROWS_EXCEPTION(orv::EmptyTask, orvtest::await(std::move(running)));
        gate.open(2);
        QCOMPARE(orvtest::await(std::move(taken)), 4);
    }

    // What a task threw and nobody read is reported once, with the coroutine's name: when it ends
    // if nobody holds it, else when its holder lets it go. An object that went is no failure.
    void reportsOnceWhatNobodyRead_data()
    {
        QTest::addColumn<bool>("keepTask");
        QTest::addColumn<bool>("objectGoes");
        QTest::newRow("dropped") << false << false;
        QTest::newRow("kept, never awaited") << true << false;
        QTest::newRow("its object went") << false << true;
    }

    void reportsOnceWhatNobodyRead()
    {
        QFETCH(bool, keepTask);
        QFETCH(bool, objectGoes);
        Gate gate;
        auto owner = std::make_unique<Owner>(gate);
        const int reported = orv::reportedTaskFailures();
        std::optional<orv::GuardedTask<>> kept;
        {
            orv::GuardedTask<> task = owner->fail();
            if (keepTask)
                kept.emplace(std::move(task));
        }
        if (objectGoes)
            owner.reset();
        else
            QTest::ignoreMessage(QtCriticalMsg, failReport);
        gate.open(1);
        if (objectGoes) {
            // Its end is seen through the queued resume of a wait begun after it, which comes after.
            Gate after;
            int localsGone = 0;
            Owner marker(after);
            orv::GuardedTask<int> resumed = marker.waitOnce(localsGone);
            after.open(2);
            QTRY_VERIFY_WITH_TIMEOUT(resumed.isReady(), orvtest::patienceMs);
            QCOMPARE(orv::reportedTaskFailures(), reported);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(owner->m_seen, QList<int>{-1}, orvtest::patienceMs);
        QCOMPARE(orv::reportedTaskFailures(), reported + (keepTask ? 0 : 1));
        kept.reset();
        QCOMPARE(orv::reportedTaskFailures(), reported + 1);
    }

    // A coroutine's mark on its object is undone however it ends; an object that went is left
    // alone (the sanitizer build sees any touch of it).
    void undoesItsMarkUnlessItsObjectWent_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("objectGoes");
        QTest::newRow("ends") << false << false;
        QTest::newRow("fails") << true << false;
        QTest::newRow("its object went") << false << true;
    }

    void undoesItsMarkUnlessItsObjectWent()
    {
        QFETCH(bool, fails);
        QFETCH(bool, objectGoes);
        Gate gate;
        auto owner = std::make_unique<Owner>(gate);
        orv::GuardedTask<> task = owner->markWhileWaiting(fails);
        QVERIFY(owner->m_marked);
        if (objectGoes)
            owner.reset();
        gate.open(1);
        if (objectGoes) {
            QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(task)));
            return;
        }
        if (fails)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, orvtest::await(std::move(task)));
        else
            orvtest::await(std::move(task));
        QVERIFY(!owner->m_marked);
    }
};

QTEST_GUILESS_MAIN(TestGuardedTask)
#include "tst_guarded_task.moc"
