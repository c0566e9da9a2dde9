/*
 * Checks the conversion between civil days and Chinese lunar dates in both directions, and the
 * year table behind it. Fixed rows pin the captions and conversions at new years, leap months and
 * the table's two ends. Two loops then cover what samples miss: one checks the records against
 * each other, the other steps through the days from firstDay() to lastDay(), carrying the previous
 * lunar date along. No slot depends on another having run.
 */
#include "model/day_keys.h"
#include "model/lunar_calendar.h"
#include "model/lunar_year_table.h"

#include <QTest>

// The Chinese calendar from the compiled year table. The expected captions come from published
// almanacs, not from the table.
class TestLunarCalendar : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot's _data() partner first, then the slot once per row; the names must
    // keep matching.
    void captions_data();
    void captions();
    void lunarFields();
    void tableIsConsistent();
    void everyDayFollowsTheDayBefore();
    void civilOfLunar_data();
    void civilOfLunar();
};

// The first day of a lunar month is captioned with the month's name, with 闰 in front for a leap
// month; other days show the day's own name.
void TestLunarCalendar::captions_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("caption");
    QTest::newRow("new year 2026") << QDate(2026, 2, 17) << "正月";
    QTest::newRow("new year 2027 (not 7 February)") << QDate(2027, 2, 6) << "正月";
    QTest::newRow("new year 2030 (not 2 February)") << QDate(2030, 2, 3) << "正月";
    // Pairs with the row above: 2 February is still the 30th, so the new year cannot start before
    // the 3rd.
    QTest::newRow("eve of 2030 is a 30th") << QDate(2030, 2, 2) << "三十";
    QTest::newRow("regular fourth month 2020") << QDate(2020, 4, 23) << "四月";
    QTest::newRow("leap fourth month 2020") << QDate(2020, 5, 23) << "闰四月";
    QTest::newRow("second day of a leap month") << QDate(2020, 5, 24) << "初二";
    QTest::newRow("leap second month 2023") << QDate(2023, 3, 22) << "闰二月";
    QTest::newRow("leap sixth month 1987") << QDate(1987, 7, 26) << "闰六月";
    QTest::newRow("leap eleventh month 2033") << QDate(2033, 12, 22) << "闰冬月";
    // This day lies in lunar year 2023, whose twelfth month runs on to its 30th on 9 February
    // 2024, the next row.
    QTest::newRow("twelfth month 2024") << QDate(2024, 1, 11) << "腊月";
    QTest::newRow("a 30th") << QDate(2024, 2, 9) << "三十";
    QTest::newRow("a 29th") << QDate(2026, 2, 16) << "廿九";
    QTest::newRow("mid-autumn 1990") << QDate(1990, 10, 3) << "十五";
    QTest::newRow("first day in the table") << QDate(1899, 2, 10) << "正月";
    // One day outside either end gives no caption, and neither does an invalid date.
    QTest::newRow("before the table") << QDate(1899, 2, 9) << "";
    QTest::newRow("after the table") << QDate(2101, 1, 29) << "";
    QTest::newRow("invalid") << QDate() << "";
}

void TestLunarCalendar::captions()
{
    QFETCH(QDate, day);
    QFETCH(QString, caption);
    QCOMPARE(lunarCaption(day), caption);
}

void TestLunarCalendar::lunarFields()
{
    QCOMPARE(LunarCalendar::fromCivil(QDate(1990, 10, 3)), (LunarDate{1990, 8, 15, false}));
    QCOMPARE(LunarCalendar::fromCivil(QDate(2020, 5, 23)), (LunarDate{2020, 4, 1, true}));
    // January dates before the new year belong to the lunar year before.
    QCOMPARE(LunarCalendar::fromCivil(QDate(2027, 2, 5)), (LunarDate{2026, 12, 29, false}));
    QCOMPARE(LunarCalendar::firstDay(), QDate(1899, 2, 10));
    QCOMPARE(LunarCalendar::lastDay(), QDate(2101, 1, 28));
    // lastDay() is inclusive: it still converts, the day after it does not.
    QVERIFY(LunarCalendar::fromCivil(LunarCalendar::lastDay()));
    QVERIFY(!LunarCalendar::fromCivil(LunarCalendar::lastDay().addDays(1)));
}

void TestLunarCalendar::tableIsConsistent()
{
    QCOMPARE(kLunarYearCount, 202);
    QCOMPARE(kLunarYears[0].year, 1899);
    for (int i = 0; i < kLunarYearCount; ++i) {
        const LunarYearRecord &record = kLunarYears[i];
        const QByteArray where = QByteArray::number(record.year);
        int months = 0;
        // A zero marks an unused month slot, so counting the other lengths gives 12 months, or 13
        // when leapMonth is set.
        for (int length : record.monthDays) {
            QVERIFY2(length == 0 || length == 29 || length == 30, where);
            months += length != 0;
        }
        QCOMPARE(months, record.leapMonth == 0 ? 12 : 13);
        QVERIFY2(record.leapMonth >= 0 && record.leapMonth <= 12, where);
        // Each year must end where the next begins, without gap or overlap. The last record has no
        // successor and is held against the exclusive end day instead.
        const int nextFirstDay = i + 1 < kLunarYearCount ? kLunarYears[i + 1].firstDay
                                                         : kLunarYearsEndDay;
        QVERIFY2(record.firstDay + record.dayCount() == nextFirstDay, where);
        if (i + 1 < kLunarYearCount)
            QCOMPARE(kLunarYears[i + 1].year, record.year + 1);
    }
}

// Walks every civil day of the table: each lunar date is the day after the one before, and
// each converts back to its civil day.
void TestLunarCalendar::everyDayFollowsTheDayBefore()
{
    LunarDate previous = *LunarCalendar::fromCivil(LunarCalendar::firstDay());
    QCOMPARE(previous, (LunarDate{1899, 1, 1, false}));
    // Starts at 1 because the walk begins inside the first month, whose first day the loop never
    // visits.
    int monthsInYear = 1;
    for (QDate day = LunarCalendar::firstDay().addDays(1); day <= LunarCalendar::lastDay();
         day = day.addDays(1)) {
        const std::optional<LunarDate> lunar = LunarCalendar::fromCivil(day);
        QVERIFY2(lunar, qPrintable(day.toString(Qt::ISODate)));
        if (lunar->day != 1) {
            QVERIFY2(lunar->day == previous.day + 1 && lunar->month == previous.month
                         && lunar->year == previous.year && lunar->isLeapMonth == previous.isLeapMonth,
                     qPrintable(day.toString(Qt::ISODate)));
        } else {
            QVERIFY(previous.day == 29 || previous.day == 30);
            // A first day has three legal predecessors. In 2020, month 4 is followed by leap 4
            // (leapFollows), and leap 4 by month 5 (nextMonth); month 12 leads to month 1 of the
            // next year (newYear).
            const bool leapFollows = lunar->isLeapMonth && !previous.isLeapMonth
                && lunar->month == previous.month && lunar->year == previous.year;
            const bool nextMonth = !lunar->isLeapMonth && lunar->month == previous.month + 1
                && lunar->year == previous.year;
            const bool newYear = !lunar->isLeapMonth && lunar->month == 1 && previous.month == 12
                && lunar->year == previous.year + 1;
            QVERIFY2(leapFollows || nextMonth || newYear, qPrintable(day.toString(Qt::ISODate)));
            if (newYear) {
                QVERIFY(monthsInYear == 12 || monthsInYear == 13);
                // Zero, since the increment below counts the new year's first month.
                monthsInYear = 0;
            }
            ++monthsInYear;
        }
        // The leap flag must go back in too: 2020-4-1 is 23 April without it and 23 May with it.
        QCOMPARE(LunarCalendar::toCivil(lunar->year, lunar->month, lunar->day, lunar->isLeapMonth),
                 std::optional<QDate>(day));
        previous = *lunar;
    }
    // The last year meets no new year here, so its month count is checked only by
    // tableIsConsistent().
    QCOMPARE(previous.year, 2100);
}

void TestLunarCalendar::civilOfLunar_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<QDate>("civil");
    QTest::newRow("regular fourth month") << 2020 << 4 << 1 << false << QDate(2020, 4, 23);
    QTest::newRow("leap fourth month") << 2020 << 4 << 1 << true << QDate(2020, 5, 23);
    QTest::newRow("month after the leap month") << 2020 << 5 << 1 << false << QDate(2020, 6, 21);
    QTest::newRow("no leap month that year") << 2021 << 4 << 1 << true << QDate();
    // Lunar 2026 ends on the 29th, 5 February 2027; a 30th is refused, not rolled over into the
    // new year.
    QTest::newRow("30th of a 29-day month") << 2026 << 12 << 30 << false << QDate();
    QTest::newRow("30th of a 30-day month") << 2023 << 12 << 30 << false << QDate(2024, 2, 9);
    QTest::newRow("month 0") << 2020 << 0 << 1 << false << QDate();
    QTest::newRow("month 13") << 2020 << 13 << 1 << false << QDate();
    QTest::newRow("day 0") << 2020 << 1 << 0 << false << QDate();
    QTest::newRow("day 31") << 2020 << 1 << 31 << false << QDate();
    QTest::newRow("before the table") << 1898 << 1 << 1 << false << QDate();
    QTest::newRow("after the table") << 2101 << 1 << 1 << false << QDate();
}

void TestLunarCalendar::civilOfLunar()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, leap);
    QFETCH(QDate, civil);
    // An empty result becomes an invalid QDate, which is how the rows above write "no such day".
    QCOMPARE(LunarCalendar::toCivil(year, month, day, leap).value_or(QDate()), civil);
}

// Creates no application object, so a slot added here cannot count on an event loop.
QTEST_APPLESS_MAIN(TestLunarCalendar)
#include "tst_lunar_calendar.moc"
