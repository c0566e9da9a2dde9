#include "model/cancellable_sleep.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using orvtest::await;

class TestCancellableSleep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsToItsEnd()
    {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(await(orv::sleepFor(std::chrono::milliseconds(60))));
        QVERIFY(clock.elapsed() >= 55);
    }

    void wakesEarlyWhenStopped()
    {
        std::stop_source stop;
        QTimer::singleShot(30, [&] { stop.request_stop(); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(await(orv::sleepFor(std::chrono::seconds(10), stop.get_token())), false);
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(await(orv::sleepFor(std::chrono::seconds(10), stop.get_token())), false);
    }

    void wakesAWaiterInsideALoop()
    {
        std::stop_source stop;
        QTimer::singleShot(50, [&] { stop.request_stop(); });
        auto loop = [](std::stop_token token) -> QCoro::Task<int> {
            int passes = 0;
            while (true) {
                const bool slept = co_await orv::sleepFor(std::chrono::milliseconds(10), token);
                if (!slept)
                    co_return passes;
                ++passes;
            }
        };
        QVERIFY(await(loop(stop.get_token())) >= 2);
    }

    // A task that already started and is stopped while awaited elsewhere.
    void stopsAStartedTask()
    {
        std::stop_source stop;
        auto sleeping = orv::sleepFor(std::chrono::seconds(10), stop.get_token());
        QTimer::singleShot(30, [&] { stop.request_stop(); });
        QCOMPARE(await(std::move(sleeping)), false);
    }
};

QTEST_GUILESS_MAIN(TestCancellableSleep)
#include "tst_cancellable_sleep.moc"
