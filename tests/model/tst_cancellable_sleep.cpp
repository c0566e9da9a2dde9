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
        // Two short passes, then a long sleep that only the stop can end; the stop comes once the
        // loop has passed twice, however slowly a loaded machine runs it.
        std::stop_source stop;
        int passes = 0;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (passes >= 2)
                stop.request_stop();
        });
        watcher.start(5);
        auto loop = [](std::stop_token token, int &passes) -> QCoro::Task<int> {
            while (true) {
                const auto period = passes < 2 ? std::chrono::milliseconds(10) : std::chrono::milliseconds(10000);
                if (!co_await orv::sleepFor(period, token))
                    co_return passes;
                ++passes;
            }
        };
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(await(loop(stop.get_token(), passes)), 2);
        QVERIFY(clock.elapsed() < 5000);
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
