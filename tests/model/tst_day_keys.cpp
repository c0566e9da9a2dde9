/*
 * Checks the date helpers by comparing their results with literal dates, strings and counts worked
 * out beforehand. Qt Test runs each table function before the test that shares its name, and the
 * test then runs once per row, fetching its columns by name. The cases move from keys of plain
 * dates to keys of moments seen in a zone, then to week and month periods, and end with the layout
 * of a month in rows of seven days. No state is shared between the tests, so their order does not
 * matter. Invalid input appears throughout, since the helpers must answer it with a fixed result.
 */
#include "model/day_keys.h"
#include "model/schedule_month_grid.h"

#include <QTest>

// Day keys, period keys and month grids. Zones are fixed UTC offsets so that the cases do not
// depend on the machine's zone or its time-zone data.
class TestDayKeys : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds a table by name: it must be the test's name plus "_data", so rename the two
    // together.
    void keysOfDays_data();
    void keysOfDays();
    void keysOfMoments_data();
    void keysOfMoments();
    void periodKeys_data();
    void periodKeys();
    void monthStartOfMoment();
    void monthGrids_data();
    void monthGrids();
    void gridCells_data();
    void gridCells();
};

void TestDayKeys::keysOfDays_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("key");
    QTest::newRow("ordinary") << QDate(2026, 3, 5) << "2026-03-05";
    // Years are padded to four digits, so within years 1 to 9999 the keys sort as text in date
    // order.
    QTest::newRow("year below 1000") << QDate(987, 6, 1) << "0987-06-01";
    QTest::newRow("year 5") << QDate(5, 1, 2) << "0005-01-02";
    QTest::newRow("year above 9999") << QDate(12026, 12, 31) << "12026-12-31";
    QTest::newRow("invalid counts as 1") << QDate() << "0001-01-01";
}

void TestDayKeys::keysOfDays()
{
    QFETCH(QDate, day);
    QFETCH(QString, key);
    QCOMPARE(dayKey(day), key);
}

void TestDayKeys::keysOfMoments_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<int>("offsetHours");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("lunar");

    // 2026-02-16 16:30 UTC: 00:30 on 17 February in China (正月初一), still the 16th in New York.
    const QDateTime afterMidnight(QDate(2026, 2, 16), QTime(16, 30), Qt::UTC);
    QTest::newRow("just after midnight at +8") << afterMidnight << 8 << "2026-02-17" << "正月";
    QTest::newRow("same moment at -5") << afterMidnight << -5 << "2026-02-16" << "廿九";
    // 15:59:59 UTC is 23:59:59 at +8, one second before the date and the lunar day both change.
    QTest::newRow("just before midnight at +8")
        << QDateTime(QDate(2026, 2, 16), QTime(15, 59, 59), Qt::UTC) << 8 << "2026-02-16" << "廿九";
    QTest::newRow("invalid moment") << QDateTime() << 8 << "0001-01-01" << "";
}

void TestDayKeys::keysOfMoments()
{
    QFETCH(QDateTime, moment);
    QFETCH(int, offsetHours);
    QFETCH(QString, key);
    QFETCH(QString, lunar);
    const QTimeZone zone(offsetHours * 3600);
    QCOMPARE(dayKey(moment, zone), key);
    // The daily period of a moment must have the same key as its day, so both are held to one
    // column.
    QCOMPARE(periodKey(PlanScope::daily, moment, zone), key);
    // The first day of a lunar month is captioned with the month's name, other days with the
    // day's; an invalid moment gives an empty caption.
    QCOMPARE(lunarCaption(moment, zone), lunar);
}

void TestDayKeys::periodKeys_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("key");
    // Weeks begin on Monday and are keyed by that day, so Sunday 8 March goes back six days to the
    // 2nd.
    QTest::newRow("week of a Sunday") << int(PlanScope::week) << QDate(2026, 3, 8) << "2026-03-02";
    QTest::newRow("week of a Monday") << int(PlanScope::week) << QDate(2026, 3, 2) << "2026-03-02";
    QTest::newRow("week across the new year")
        << int(PlanScope::week) << QDate(2026, 1, 1) << "2025-12-29";
    QTest::newRow("month") << int(PlanScope::month) << QDate(2026, 1, 31) << "2026-01-01";
    QTest::newRow("month of the 1st") << int(PlanScope::month) << QDate(2026, 3, 1) << "2026-03-01";
    QTest::newRow("daily") << int(PlanScope::daily) << QDate(2026, 1, 31) << "2026-01-31";
    QTest::newRow("invalid day") << int(PlanScope::week) << QDate() << "0001-01-01";
}

void TestDayKeys::periodKeys()
{
    QFETCH(int, scope);
    QFETCH(QDate, day);
    QFETCH(QString, key);
    // The table carries the scope as an int, which is turned back into the enum here.
    QCOMPARE(periodKey(PlanScope::Value(scope), day), key);
}

void TestDayKeys::monthStartOfMoment()
{
    const QTimeZone china(8 * 3600);
    // 31 March 2026 20:00 UTC is already 1 April in China.
    const QDateTime moment(QDate(2026, 3, 31), QTime(20, 0), Qt::UTC);
    QCOMPARE(monthStart(moment, china), QDateTime(QDate(2026, 4, 1), QTime(0, 0), china));
    // At -5 the same moment is 15:00 on 31 March, so the month is still March.
    QCOMPARE(monthStart(moment, QTimeZone(-5 * 3600)),
             QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone(-5 * 3600)));
    QCOMPARE(monthStart(QDateTime(), china), QDateTime());
}

void TestDayKeys::monthGrids_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("leadingBlanks");
    QTest::addColumn<int>("dayCount");
    QTest::addColumn<int>("weekCount");
    // Blanks count the weekdays from Monday before the 1st, and weeks are blanks plus days,
    // divided by seven and rounded up: 6 + 31 = 37 cells need 6 rows.
    QTest::newRow("March 2026 begins on a Sunday")
        << QDate(2026, 3, 17) << QDate(2026, 3, 1) << 6 << 31 << 6;
    QTest::newRow("February 2021 begins on a Monday")
        << QDate(2021, 2, 28) << QDate(2021, 2, 1) << 0 << 28 << 4;
    QTest::newRow("February 2024 is a leap month")
        << QDate(2024, 2, 1) << QDate(2024, 2, 1) << 3 << 29 << 5;
    QTest::newRow("invalid") << QDate() << QDate() << 0 << 0 << 0;
}

void TestDayKeys::monthGrids()
{
    QFETCH(QDate, day);
    QFETCH(QDate, start);
    QFETCH(int, leadingBlanks);
    QFETCH(int, dayCount);
    QFETCH(int, weekCount);
    const ScheduleMonthGrid grid(day);
    QCOMPARE(grid.start, start);
    QCOMPARE(grid.leadingBlanks, leadingBlanks);
    QCOMPARE(grid.dayCount, dayCount);
    QCOMPARE(grid.weekCount(), weekCount);
}

void TestDayKeys::gridCells_data()
{
    QTest::addColumn<int>("week");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QDate>("date");
    QTest::newRow("blank before the 1st") << 0 << 5 << QDate();
    QTest::newRow("the 1st") << 0 << 6 << QDate(2026, 3, 1);
    QTest::newRow("second row") << 1 << 0 << QDate(2026, 3, 2);
    // Week 5, weekday 1 is cell 5 * 7 + 1 = 36; less the 6 blanks that is 30 days after the 1st.
    QTest::newRow("the 31st") << 5 << 1 << QDate(2026, 3, 31);
    QTest::newRow("blank after the 31st") << 5 << 2 << QDate();
    QTest::newRow("row past the grid") << 6 << 0 << QDate();
    QTest::newRow("negative row") << -1 << 6 << QDate();
    // By position alone this would be cell 14, 9 March, which belongs to week 2, weekday 0. A
    // weekday outside 0 to 6 must give no date rather than spill into a neighbouring row.
    QTest::newRow("weekday 7") << 1 << 7 << QDate();
    QTest::newRow("weekday -1") << 1 << -1 << QDate();
}

void TestDayKeys::gridCells()
{
    QFETCH(int, week);
    QFETCH(int, weekday);
    QFETCH(QDate, date);
    // March 2026 from a moment late on 28 February UTC, which is already March in China.
    const ScheduleMonthGrid grid(QDateTime(QDate(2026, 2, 28), QTime(18, 0), Qt::UTC),
                                 QTimeZone(8 * 3600));
    // A cell without a date comes back as an empty optional, turned into the invalid QDate that
    // the blank rows expect.
    QCOMPARE(grid.date(week, weekday).value_or(QDate()), date);
}

// No application object is created: these tests only compute values and need no event loop.
QTEST_APPLESS_MAIN(TestDayKeys)
#include "tst_day_keys.moc"
