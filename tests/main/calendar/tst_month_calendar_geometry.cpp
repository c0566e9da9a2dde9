// Row geometry of the month calendar's week list: heights from item counts and the expansion
// progress, positions from prefix sums, and the row under a position.

#include "main/calendar/month_calendar_geometry.h"

#include <QTest>

// Checks the arithmetic that places week rows in the month calendar. A geometry is built from the
// collapsed cell height and one growth value per row; the progress set afterwards scales each
// growth, and tops, heights and hit tests follow from the result. Each row is one pixel taller
// than its cells, for the divider, so collapsed rows of 230 repeat every 231.
class TestMonthCalendarGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowHeight_data();
    void rowHeight();
    void positions();
    void rowAt_data();
    void rowAt();
};

void TestMonthCalendarGeometry::rowHeight_data()
{
    QTest::addColumn<int>("maxItems");
    QTest::addColumn<qreal>("progress");
    QTest::addColumn<qreal>("cells");

    QTest::newRow("empty collapsed") << 0 << 0.0 << 230.0;
    QTest::newRow("empty expanded") << 0 << 1.0 << 230.0;
    QTest::newRow("six items expanded") << 6 << 1.0 << 230.0;
    QTest::newRow("seven items collapsed") << 7 << 0.0 << 230.0;
    // Six items fit the collapsed row. Beyond that the growth is 25 per extra item less 1: 24 for
    // seven items, and 4 * 25 - 1 = 99 for ten.
    QTest::newRow("seven items expanded") << 7 << 1.0 << 254.0;
    QTest::newRow("ten items expanded") << 10 << 1.0 << 329.0;
    // Half of the growth of 99 is added: 230 + 49.5 = 279.5.
    QTest::newRow("ten items half way") << 10 << 0.5 << 279.5;
    QTest::newRow("progress above 1 clamps") << 10 << 1.5 << 329.0;
}

void TestMonthCalendarGeometry::rowHeight()
{
    QFETCH(int, maxItems);
    QFETCH(qreal, progress);
    QFETCH(qreal, cells);

    QCOMPARE(MonthCalendarGeometry::collapsedHeight(6), 230.0);
    MonthCalendarGeometry geometry(MonthCalendarGeometry::collapsedHeight(6),
                                   {0, MonthCalendarGeometry::growth(maxItems, 6), 0});
    geometry.setProgress(progress);
    QCOMPARE(geometry.cellsHeight(1), cells);
    QCOMPARE(geometry.rowHeight(1), cells + 1);
    QCOMPARE(geometry.rowTop(2) - geometry.rowTop(1), cells + 1);
}

void TestMonthCalendarGeometry::positions()
{
    // Rows growing by 0, 99, 24 and 0 when fully expanded.
    MonthCalendarGeometry geometry(230, {0, 99, 24, 0});
    QCOMPARE(geometry.rowCount(), 4);
    QCOMPARE(geometry.rowTop(0), 0.0);
    QCOMPARE(geometry.rowTop(3), 3 * 231.0);
    QCOMPARE(geometry.contentHeight(), 4 * 231.0);

    geometry.setProgress(1);
    QCOMPARE(geometry.rowTop(1), 231.0);
    QCOMPARE(geometry.rowTop(2), 2 * 231.0 + 99);
    // The growths above row 3 add up: 0 + 99 + 24 = 123. At half progress below, they add 61.5.
    QCOMPARE(geometry.rowTop(3), 3 * 231.0 + 123);
    QCOMPARE(geometry.contentHeight(), 4 * 231.0 + 123);

    geometry.setProgress(0.5);
    QCOMPARE(geometry.rowTop(3), 3 * 231.0 + 61.5);
}

void TestMonthCalendarGeometry::rowAt_data()
{
    QTest::addColumn<qreal>("progress");
    QTest::addColumn<qreal>("y");
    QTest::addColumn<int>("row");

    // Positions outside the list clamp to the nearest row, 0 above and 3 below.
    QTest::newRow("above the list") << 0.0 << -50.0 << 0;
    QTest::newRow("top of the first row") << 0.0 << 0.0 << 0;
    QTest::newRow("last pixel of row 0") << 0.0 << 230.9 << 0;
    QTest::newRow("divider of row 1") << 0.0 << 231.0 << 1;
    QTest::newRow("row 2 collapsed") << 0.0 << 500.0 << 2;
    // Row 1 now spans 231 to 561, as 231 + 330 = 561, so 500 falls in it; collapsed, row 2 began
    // at 462.
    QTest::newRow("same point, row 1 grown") << 1.0 << 500.0 << 1;
    QTest::newRow("below the list") << 0.0 << 99999.0 << 3;
}

void TestMonthCalendarGeometry::rowAt()
{
    QFETCH(qreal, progress);
    QFETCH(qreal, y);
    QFETCH(int, row);

    MonthCalendarGeometry geometry(230, {0, 99, 24, 0});
    geometry.setProgress(progress);
    QCOMPARE(geometry.rowAt(y), row);
    // Without rows there is nothing to clamp to, and the answer is -1.
    QCOMPARE(MonthCalendarGeometry().rowAt(0), -1);
}

// Pure arithmetic without widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestMonthCalendarGeometry)
#include "tst_month_calendar_geometry.moc"
