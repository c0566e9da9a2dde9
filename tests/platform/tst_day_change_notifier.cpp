// The day-change notifier on a clock the test moves: forward across midnight, backwards (a clock
// or time-zone change), and not at all.

#include "platform/native_day_change_notifier.h"

#include <QSignalSpy>
#include <QTest>

class TestDayChangeNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void announcesEachNewDayOnce();
};

void TestDayChangeNotifier::announcesEachNewDayOnce()
{
    QDateTime clock(QDate(2026, 3, 1), QTime(23, 59, 50));
    // Each check reads the clock: a read after another tells that a check ran since.
    int reads = 0;
    NativeDayChangeNotifier notifier({[&] {
                                          ++reads;
                                          return clock;
                                      },
                                      std::chrono::milliseconds(10)});
    QSignalSpy changes(&notifier, &NativeDayChangeNotifier::dayChanged);
    QCOMPARE(notifier.day(), QDate(2026, 3, 1));

    int checked = reads;
    QTRY_VERIFY_WITH_TIMEOUT(reads >= checked + 2, 20000);
    QCOMPARE(changes.size(), 0);

    // A suspend across midnight: the periodic check sees the new day.
    clock = QDateTime(QDate(2026, 3, 2), QTime(7, 30));
    QVERIFY(changes.wait(20000));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toDate(), QDate(2026, 3, 2));
    checked = reads;
    QTRY_VERIFY_WITH_TIMEOUT(reads >= checked + 2, 20000);
    QCOMPARE(changes.size(), 1);

    // The clock set back a day.
    clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    notifier.check();
    QCOMPARE(changes.size(), 2);
    QCOMPARE(notifier.day(), QDate(2026, 3, 1));
}

QTEST_MAIN(TestDayChangeNotifier)
#include "tst_day_change_notifier.moc"
