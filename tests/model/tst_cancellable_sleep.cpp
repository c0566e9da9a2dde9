#include "model/cancellable_sleep.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using orvtest::await;

class TestCancellableSleep : public QObject
{
    Q_OBJECT

    static constexpr std::chrono::minutes longSleep{1};
    static constexpr qint64 promptStopMs = 20000;

private Q_SLOTS:
    void runsToItsEnd()
    {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(await(orv::sleepFor(std::chrono::milliseconds(60))));
        QVERIFY(clock.elapsed() >= 55);
    }

    // The sleeps here last a minute: a stop that woke nothing would show as a wait three times
    // the bound, which leaves a loaded machine many seconds for the stop to arrive.
    void wakesEarlyWhenStopped()
    {
        std::stop_source stop;
        QTimer::singleShot(30, [&] { stop.request_stop(); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(await(orv::sleepFor(longSleep, stop.get_token())), false);
        QVERIFY2(clock.elapsed() < promptStopMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(await(orv::sleepFor(longSleep, stop.get_token())), false);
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
                const std::chrono::milliseconds period = passes < 2 ? std::chrono::milliseconds(10) : longSleep;
                if (!co_await orv::sleepFor(period, token))
                    co_return passes;
                ++passes;
            }
        };
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(await(loop(stop.get_token(), passes)), 2);
        QVERIFY2(clock.elapsed() < promptStopMs, qPrintable(QString::number(clock.elapsed())));
    }

    // A task that already started and is stopped while awaited elsewhere.
    void stopsAStartedTask()
    {
        std::stop_source stop;
        QElapsedTimer clock;
        clock.start();
        auto sleeping = orv::sleepFor(longSleep, stop.get_token());
        QTimer::singleShot(30, [&] { stop.request_stop(); });
        QCOMPARE(await(std::move(sleeping)), false);
        QVERIFY2(clock.elapsed() < promptStopMs, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestCancellableSleep)
#include "tst_cancellable_sleep.moc"
