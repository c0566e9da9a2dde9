/*
 * Checks the anniversary date rules from the bottom up: whether a date matches, how many years
 * have passed, which occurrence comes next, which entries fall on a day and which rows the day's
 * schedule shows. Solar and lunar dates go through the same tables, with rows for leap months,
 * month ends, base years and input that can never occur. The fast search for the next occurrence
 * is also compared with a plain day-by-day walk over random cases. The builders in the unnamed
 * namespaces make the records, and describe turns entries into lines that a table can hold.
 */
#include "model/anniversary_occurrence_date.h"
#include "model/lunar_calendar.h"
#include "model/native_anniversary_dates.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>

using Next = AnniversaryOccurrenceDate::Next;
using OptionalYear = std::optional<qint64>;

Q_DECLARE_METATYPE(OptionalYear)
Q_DECLARE_METATYPE(NativeAnniversary)
Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {

// Stands for "no year" in table columns of plain qint64, both as input and as expected result. The
// tests turn it into an empty optional before calling, so a real base year must never equal it;
// the overflow row uses the minimum plus 1 for that reason.
constexpr qint64 kNoYear = std::numeric_limits<qint64>::min();

// The default advances of {0} mean one reminder, on the event day itself. Fields not set here,
// such as the start date, the legacy id and the visibility, keep the defaults of the record.
NativeAnniversary anniversary(const QString &id, const QString &name, const QString &calendar,
                              OptionalYear year, qint64 month, qint64 day,
                              QList<qint64> advances = {0})
{
    NativeAnniversary a;
    a.id = id;
    a.name = name;
    a.calendar = calendar;
    a.year = year;
    a.month = month;
    a.day = day;
    a.advances = advances;
    return a;
}

// "id|title|remind" for each entry, plus "|legacy id" when there is one.
QStringList describe(const QList<NativeAnniversaryEntry> &entries)
{
    QStringList lines;
    for (const NativeAnniversaryEntry &entry : entries) {
        QString line = entry.id + u'|' + entry.title + u'|' + (entry.remind ? "remind" : "-");
        if (entry.legacyID)
            line += u'|' + *entry.legacyID;
        lines.append(line);
    }
    return lines;
}

// The occurrence scan as a plain walk over every day, for comparison with the fast one.
std::optional<Next> scanDayByDay(OptionalYear year, qint64 month, qint64 day, bool isLunar,
                                 std::optional<QDate> startsOn, QDate today)
{
    // Impossible months and days end here, before the walk. A day such as 31 April passes and
    // simply finds no match.
    if (month < 1 || month > 12 || day < 1 || day > (isLunar ? 30 : 31))
        return std::nullopt;
    QDate start = today;
    // The search starts at the latest of today, 1 January of the base year and the start date. For
    // a lunar base year 1 January is only a lower bound, since that year begins weeks later;
    // matches() rejects the days in between. The cast to int holds for the years the random test
    // draws, 1890 to 2114.
    if (year && QDate(int(*year), 1, 1).isValid())
        start = std::max(start, QDate(int(*year), 1, 1));
    if (startsOn)
        start = std::max(start, *startsOn);
    // Twelve years, the end excluded, are enough to cross the eight-year gap between leap days
    // around 1900 and 2100, which the random dates can meet.
    const QDate end = start.addYears(12);
    for (QDate d = start; d < end; d = d.addDays(1)) {
        // The days are counted from today and not from the start of the search, so a wait for the
        // base year or the start date is included.
        if (AnniversaryOccurrenceDate::matches(d, year, month, day, isLunar))
            return Next{d, today.daysTo(d), AnniversaryOccurrenceDate::elapsedYears(year, d, isLunar)};
    }
    return std::nullopt;
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
// row. The column names and types in the _data slot must agree with the QFETCH lines of its
// partner, which are only checked at run time.
class TestAnniversaryDates : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void elapsedYears_data();
    void elapsedYears();
    void next_data();
    void next();
    void nextAgreesWithADayByDayScan();
    void nextOfRecord_data();
    void nextOfRecord();
    void entries_data();
    void entries();
    void dailyScheduleRows_data();
    void dailyScheduleRows();
    void generatedRowFields();
    void dateLabel_data();
    void dateLabel();
};

void TestAnniversaryDates::matches_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("year");
    QTest::addColumn<qint64>("month");
    QTest::addColumn<qint64>("day");
    QTest::addColumn<bool>("lunar");
    QTest::addColumn<bool>("matches");
    QTest::newRow("29 February in a leap year") << QDate(2028, 2, 29) << kNoYear << 2LL << 29LL << false << true;
    // An event on a day the year lacks is skipped that year: neither the day before nor the day
    // after takes its place.
    QTest::newRow("29 February is not moved to the 28th") << QDate(2027, 2, 28) << kNoYear << 2LL << 29LL << false << false;
    QTest::newRow("31 April is not moved to 1 May") << QDate(2026, 5, 1) << kNoYear << 4LL << 31LL << false << false;
    QTest::newRow("solar before the base year") << QDate(2026, 5, 1) << 2030LL << 5LL << 1LL << false << false;
    QTest::newRow("solar in the base year") << QDate(2030, 5, 1) << 2030LL << 5LL << 1LL << false << true;
    // Lunar 2020 has two fourth months, starting on 23 April and 23 May. Only the regular one
    // counts, so the event does not come twice in that year.
    QTest::newRow("lunar regular fourth month") << QDate(2020, 4, 23) << kNoYear << 4LL << 1LL << true << true;
    QTest::newRow("lunar leap fourth month") << QDate(2020, 5, 23) << kNoYear << 4LL << 1LL << true << false;
    // 9 February 2024 is the last day of lunar year 2023, the 30th of its twelfth month; the next
    // row gives the solar month and day as if they were lunar and must fail.
    QTest::newRow("lunar 30th") << QDate(2024, 2, 9) << kNoYear << 12LL << 30LL << true << true;
    QTest::newRow("solar date of a lunar 30th") << QDate(2024, 2, 9) << kNoYear << 2LL << 9LL << true << false;
    // 15 January 2024 lies in solar 2024 but still in lunar 2023, so it comes before a lunar base
    // year of 2024. The same lunar day on 4 January 2025 belongs to lunar 2024 and matches.
    QTest::newRow("lunar twelfth month before the base lunar year")
        << QDate(2024, 1, 15) << 2024LL << 12LL << 5LL << true << false;
    QTest::newRow("lunar twelfth month of the base lunar year")
        << QDate(2025, 1, 4) << 2024LL << 12LL << 5LL << true << true;
    // A base year the lunar table does not cover holds nothing back: the match then rests on month
    // and day alone. elapsedYears gives no number for such a year.
    QTest::newRow("lunar base year outside the table") << QDate(2025, 1, 4) << 1700LL << 12LL << 5LL << true << true;
    // A date outside the table has no lunar month or day to compare, so it cannot match.
    QTest::newRow("lunar outside the table") << QDate(1890, 3, 1) << kNoYear << 1LL << 1LL << true << false;
    QTest::newRow("month 0") << QDate(2026, 1, 1) << kNoYear << 0LL << 1LL << false << false;
    QTest::newRow("month 13") << QDate(2026, 1, 1) << kNoYear << 13LL << 1LL << true << false;
    QTest::newRow("day 0") << QDate(2026, 1, 1) << kNoYear << 1LL << 0LL << false << false;
    QTest::newRow("day 40") << QDate(2026, 1, 1) << kNoYear << 1LL << 40LL << true << false;
    QTest::newRow("invalid date") << QDate() << kNoYear << 1LL << 1LL << false << false;
}

void TestAnniversaryDates::matches()
{
    QFETCH(QDate, date);
    QFETCH(qint64, year);
    QFETCH(qint64, month);
    QFETCH(qint64, day);
    QFETCH(bool, lunar);
    QFETCH(bool, matches);
    // Turns the marker back into an empty optional, which is how the tested function is told that
    // there is no base year.
    const OptionalYear base = year == kNoYear ? std::nullopt : OptionalYear(year);
    QCOMPARE(AnniversaryOccurrenceDate::matches(date, base, month, day, lunar), matches);
}

void TestAnniversaryDates::elapsedYears_data()
{
    QTest::addColumn<qint64>("year");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("lunar");
    QTest::addColumn<qint64>("elapsed");
    QTest::newRow("solar") << 2000LL << QDate(2026, 5, 1) << false << 26LL;
    // 2026 - 2030 gives -4: the function reports the plain difference and leaves it to its callers
    // to reject years before the base.
    QTest::newRow("solar before the base year") << 2030LL << QDate(2026, 5, 1) << false << -4LL;
    QTest::newRow("no base year") << kNoYear << QDate(2026, 5, 1) << false << kNoYear;
    QTest::newRow("lunar, mid-autumn") << 1990LL << QDate(2026, 9, 25) << true << 36LL;
    // 20 January 2026 falls before the lunar new year of 17 February, so it still counts as lunar
    // 2025 and 2025 - 2025 gives 0, where the solar years would give 1.
    QTest::newRow("lunar, January in the year before") << 2025LL << QDate(2026, 1, 20) << true << 0LL;
    QTest::newRow("lunar base year outside the table") << 1700LL << QDate(2026, 9, 25) << true << kNoYear;
    QTest::newRow("lunar day outside the table") << 1990LL << QDate(2200, 1, 1) << true << kNoYear;
    // 2026 minus a number near the lower limit of qint64 does not fit in qint64; the result must
    // be empty and not a wrapped number.
    QTest::newRow("difference too large") << std::numeric_limits<qint64>::min() + 1 << QDate(2026, 1, 1)
                                          << false << kNoYear;
}

void TestAnniversaryDates::elapsedYears()
{
    QFETCH(qint64, year);
    QFETCH(QDate, date);
    QFETCH(bool, lunar);
    QFETCH(qint64, elapsed);
    const OptionalYear base = year == kNoYear ? std::nullopt : OptionalYear(year);
    // An empty result becomes kNoYear, so one column can hold both a number and "none".
    QCOMPARE(AnniversaryOccurrenceDate::elapsedYears(base, date, lunar).value_or(kNoYear), elapsed);
}

void TestAnniversaryDates::next_data()
{
    QTest::addColumn<qint64>("year");
    QTest::addColumn<qint64>("month");
    QTest::addColumn<qint64>("day");
    QTest::addColumn<bool>("lunar");
    QTest::addColumn<QDate>("startsOn");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("daysRemaining");
    QTest::addColumn<qint64>("elapsed");

    // The years 2025 to 2027 have no 29 February after the start. From 1 March 2025 to 1 March
    // 2028 it is 365 + 365 + 366 = 1096 days, one less for the 29th.
    QTest::newRow("29 February waits for a leap year")
        << kNoYear << 2LL << 29LL << false << QDate() << QDate(2025, 3, 1) << QDate(2028, 2, 29) << 1095LL << kNoYear;
    QTest::newRow("today") << 2000LL << 5LL << 1LL << false << QDate() << QDate(2026, 5, 1)
                           << QDate(2026, 5, 1) << 0LL << 26LL;
    QTest::newRow("in two days") << 2000LL << 5LL << 1LL << false << QDate() << QDate(2026, 4, 29)
                                 << QDate(2026, 5, 1) << 2LL << 26LL;
    // The 8 March of 2027 to 2029 are passed over, as they lie before the base year. The first
    // occurrence is in the base year itself, so 0 years have passed.
    QTest::newRow("base year in the future") << 2030LL << 3LL << 8LL << false << QDate() << QDate(2026, 4, 29)
                                             << QDate(2030, 3, 8) << 1409LL << 0LL;
    // 1 May 2026 is only two days off but lies before the start date of 1 June, so the event moves
    // on a year: 2 + 365 = 367 days, still counted from today.
    QTest::newRow("start date after today") << kNoYear << 5LL << 1LL << false << QDate(2026, 6, 1)
                                            << QDate(2026, 4, 29) << QDate(2027, 5, 1) << 367LL << kNoYear;
    // Today is one day after the regular month began. The leap month would match on 23 May 2020 if
    // it counted; the right answer is the next year's fourth month.
    QTest::newRow("lunar, skipping the leap fourth month")
        << kNoYear << 4LL << 1LL << true << QDate() << QDate(2020, 4, 24) << QDate(2021, 5, 12) << 383LL << kNoYear;
    // The twelfth months that end in 2026 to 2029 have 29 days, so the search has to cross several
    // lunar years before it finds a 30th.
    QTest::newRow("lunar 30th, only in a 30-day month")
        << kNoYear << 12LL << 30LL << true << QDate() << QDate(2026, 1, 1) << QDate(2030, 2, 2) << 1493LL << kNoYear;
    // The first candidate, 15 January 2024, belongs to lunar 2023 and is refused, though its solar
    // year equals the base year.
    QTest::newRow("lunar twelfth month, base-year rule")
        << 2024LL << 12LL << 5LL << true << QDate() << QDate(2023, 6, 1) << QDate(2025, 1, 4) << 583LL << 0LL;
    QTest::newRow("lunar mid-autumn") << 1990LL << 8LL << 15LL << true << QDate() << QDate(2026, 3, 1)
                                      << QDate(2026, 9, 25) << 208LL << 36LL;
    // Lunar 2033 has a leap eleventh month after the regular one; the regular one begins on 22
    // November and is the one to find.
    QTest::newRow("lunar eleventh month, not the leap one")
        << kNoYear << 11LL << 1LL << true << QDate() << QDate(2033, 11, 1) << QDate(2033, 11, 22) << 21LL << kNoYear;
    // An invalid expected date means that no occurrence may be found; the last two columns of such
    // a row are not looked at.
    QTest::newRow("31 April never occurs") << kNoYear << 4LL << 31LL << false << QDate() << QDate(2026, 1, 1)
                                           << QDate() << 0LL << kNoYear;
    QTest::newRow("month 0") << kNoYear << 0LL << 1LL << false << QDate() << QDate(2026, 1, 1) << QDate() << 0LL << kNoYear;
    QTest::newRow("month 13") << kNoYear << 13LL << 1LL << true << QDate() << QDate(2026, 1, 1) << QDate() << 0LL << kNoYear;
    QTest::newRow("day 0") << kNoYear << 1LL << 0LL << false << QDate() << QDate(2026, 1, 1) << QDate() << 0LL << kNoYear;
    QTest::newRow("lunar day 31") << kNoYear << 1LL << 31LL << true << QDate() << QDate(2026, 1, 1) << QDate() << 0LL << kNoYear;
    QTest::newRow("solar day 32") << kNoYear << 1LL << 32LL << false << QDate() << QDate(2026, 1, 1) << QDate() << 0LL << kNoYear;
    // Once the lunar table has ended the search must stop with no result.
    QTest::newRow("lunar after the table") << kNoYear << 1LL << 1LL << true << QDate() << QDate(2101, 6, 1)
                                           << QDate() << 0LL << kNoYear;
    // A base year far beyond what an int or a QDate can hold must give no result; cut down to int
    // it could pass for an ordinary year.
    QTest::newRow("huge base year") << std::numeric_limits<qint64>::max() << 1LL << 1LL << false << QDate()
                                    << QDate(2026, 1, 1) << QDate() << 0LL << kNoYear;
}

void TestAnniversaryDates::next()
{
    QFETCH(qint64, year);
    QFETCH(qint64, month);
    QFETCH(qint64, day);
    QFETCH(bool, lunar);
    QFETCH(QDate, startsOn);
    QFETCH(QDate, today);
    QFETCH(QDate, date);
    QFETCH(qint64, daysRemaining);
    QFETCH(qint64, elapsed);
    const OptionalYear base = year == kNoYear ? std::nullopt : OptionalYear(year);
    // The table cell cannot hold an empty optional, so an invalid QDate stands for "no start
    // date".
    const std::optional<QDate> start = startsOn.isValid() ? std::optional<QDate>(startsOn) : std::nullopt;
    const std::optional<Next> found = AnniversaryOccurrenceDate::next(base, month, day, lunar, start, today);
    // Has to come before the checks below, which read the found value.
    if (!date.isValid()) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->date, date);
    QCOMPARE(found->daysRemaining, daysRemaining);
    QCOMPARE(found->elapsedYears.value_or(kNoYear), elapsed);
}

// The fast scan jumps from year to year; it must find what a walk over every day finds.
void TestAnniversaryDates::nextAgreesWithADayByDayScan()
{
    // The seed is fixed, so a failing case comes back on the next run. Adding, removing or
    // reordering a draw changes the cases that follow it.
    QRandomGenerator random(20260217);
    const auto dayBetween = [&](QDate from, QDate to) {
        // bounded() excludes its upper limit; the added 1 makes the last day reachable.
        return from.addDays(random.bounded(from.daysTo(to) + 1));
    };
    for (int i = 0; i < 400; ++i) {
        const bool lunar = random.bounded(2) == 1;
        const qint64 month = random.bounded(14);            // 0 and 13 included
        // Days are drawn without regard to the month, so 30 February and 31 April turn up too, and
        // both searches must agree that they never occur.
        const qint64 day = 1 + random.bounded(lunar ? 30 : 31);
        // About a third of the cases have no base year. The others lie between 1890 and 2114, so
        // the base may come long before or after today.
        const OptionalYear year = random.bounded(3) == 0 ? std::nullopt
                                                         : OptionalYear(1890 + random.bounded(225));
        // The range runs past both ends of the lunar table, so its limits are tested along with
        // the years inside it.
        const QDate today = dayBetween(QDate(1885, 1, 1), QDate(2105, 12, 31));
        // A start date is given in about a third of the cases, from two years before today to four
        // years after, so it sometimes delays the search and sometimes has no effect.
        const std::optional<QDate> startsOn =
            random.bounded(3) == 0 ? std::optional<QDate>(dayBetween(today.addYears(-2), today.addYears(4)))
                                   : std::nullopt;
        const std::optional<Next> fast = AnniversaryOccurrenceDate::next(year, month, day, lunar, startsOn, today);
        const std::optional<Next> walked = scanDayByDay(year, month, day, lunar, startsOn, today);
        // The text names the inputs and the two dates found. Equal dates in a failure mean that
        // the results differ in another field.
        QVERIFY2(fast == walked,
                 qPrintable(QStringLiteral("%1 %2/%3 base %4 from %5 start %6: %7 against %8")
                                .arg(lunar ? "lunar" : "solar").arg(month).arg(day)
                                .arg(year ? QString::number(*year) : "-", today.toString(Qt::ISODate),
                                     startsOn ? startsOn->toString(Qt::ISODate) : "-",
                                     fast ? fast->date.toString(Qt::ISODate) : "none",
                                     walked ? walked->date.toString(Qt::ISODate) : "none")));
    }
}

void TestAnniversaryDates::nextOfRecord_data()
{
    // The event is 1 May and today is 29 April 2026, so 2026 in the date column means that the
    // start date did not hold the event back, and 2027 means that it did.
    QTest::addColumn<QString>("startDate");
    QTest::addColumn<QDate>("date");
    QTest::newRow("no start date") << QString() << QDate(2026, 5, 1);
    QTest::newRow("start date after the event") << "2026-05-02" << QDate(2027, 5, 1);
    QTest::newRow("start date on the event") << "2026-05-01" << QDate(2026, 5, 1);
    // The text is split at the hyphens, and parts that are empty or no number are dropped. Three
    // numbers remain here, 2026, 5 and 2, which make a valid start date.
    QTest::newRow("empty parts are dropped") << "2026--05--02" << QDate(2027, 5, 1);
    // With fewer or more than three numbers, or a day that does not exist, the start date is
    // ignored as if none had been given; the anniversary itself stays in force.
    QTest::newRow("two numbers") << "2026-05" << QDate(2026, 5, 1);
    QTest::newRow("four numbers") << "2026-05-02-01" << QDate(2026, 5, 1);
    QTest::newRow("a part that is no number is dropped") << "x-2026-05-02" << QDate(2027, 5, 1);
    QTest::newRow("no such day") << "2026-02-30" << QDate(2026, 5, 1);
}

void TestAnniversaryDates::nextOfRecord()
{
    QFETCH(QString, startDate);
    QFETCH(QDate, date);
    NativeAnniversary a = anniversary("a", "生日", "solar", 2000, 5, 1);
    // Only the row with a null string leaves the record's start date unset.
    if (!startDate.isNull())
        a.startDate = startDate;
    const std::optional<Next> found = NativeAnniversaryDates::next(a, QDate(2026, 4, 29));
    QVERIFY(found);
    QCOMPARE(found->date, date);
}

void TestAnniversaryDates::entries_data()
{
    QTest::addColumn<QList<NativeAnniversary>>("anniversaries");
    QTest::addColumn<QDate>("on");
    QTest::addColumn<bool>("includeEvent");
    QTest::addColumn<QStringList>("entries");

    // Base record for many of the rows below: 1 May since 2000, with reminders on the day itself
    // and two days ahead. An entry's id is made of the anniversary's id, the day asked for and "a"
    // with the advance.
    const NativeAnniversary birthday = anniversary("a1", "生日", "solar", 2000, 5, 1, {0, 2});
    // 29 April plus 2 days is 1 May 2026, so the advance of 2 applies. The years are those of the
    // event, 2026 - 2000 = 26, and the date in the id is the reminder's day.
    QTest::newRow("two days before")
        << QList{birthday} << QDate(2026, 4, 29) << true
        << QStringList{"a1-2026-04-29-a2|提前 2 天 · 生日 · 26 周年|remind"};
    QTest::newRow("event day") << QList{birthday} << QDate(2026, 5, 1) << true
                               << QStringList{"a1-2026-05-01-a0|生日 · 26 周年|remind"};
    QTest::newRow("a day without entries") << QList{birthday} << QDate(2026, 4, 30) << true << QStringList{};

    NativeAnniversary onlyTwo = birthday;
    onlyTwo.advances = {2};
    // No advance of 0 is set, yet includeEvent adds the event day's entry, marked as not
    // reminding. The next row shows that it disappears without the flag.
    QTest::newRow("event day without a reminder on it")
        << QList{onlyTwo} << QDate(2026, 5, 1) << true << QStringList{"a1-2026-05-01-a0|生日 · 26 周年|-"};
    QTest::newRow("event day left out") << QList{onlyTwo} << QDate(2026, 5, 1) << false << QStringList{};

    NativeAnniversary twice = birthday;
    twice.advances = {3, 3};
    // Advance 3 is listed twice but gives one entry; two would share the same id.
    QTest::newRow("repeated advance") << QList{twice} << QDate(2026, 4, 28) << false
                                      << QStringList{"a1-2026-04-28-a3|提前 3 天 · 生日 · 26 周年|remind"};

    NativeAnniversary yearAhead = birthday;
    yearAhead.advances = {365, 0};
    // One day can serve two events: the one today, 26 years on, and the one 365 days later, 27
    // years on. The advances are stored as 365, 0 and come out in ascending order.
    QTest::newRow("ascending advances") << QList{yearAhead} << QDate(2026, 5, 1) << true
                                        << QStringList{"a1-2026-05-01-a0|生日 · 26 周年|remind",
                                                       "a1-2026-05-01-a365|提前 365 天 · 生日 · 27 周年|remind"};

    NativeAnniversary baseYear = birthday;
    baseYear.year = 2026;
    // With 0 years elapsed the title carries no count of years.
    QTest::newRow("base year itself") << QList{baseYear} << QDate(2026, 5, 1) << true
                                      << QStringList{"a1-2026-05-01-a0|生日|remind"};
    baseYear.year = 2030;
    QTest::newRow("before the base year") << QList{baseYear} << QDate(2026, 5, 1) << true << QStringList{};

    NativeAnniversary started = birthday;
    started.startDate = "2026-04-30";
    // The event on 1 May lies after the start date, but the reminder's own day, 29 April, lies
    // before 30 April. The start date is held against the day asked for as well.
    QTest::newRow("before the start date") << QList{started} << QDate(2026, 4, 29) << true << QStringList{};
    QTest::newRow("after the start date") << QList{started} << QDate(2026, 5, 1) << true
                                          << QStringList{"a1-2026-05-01-a0|生日 · 26 周年|remind"};

    NativeAnniversary legacy = birthday;
    legacy.legacyID = "s9";
    // An imported anniversary keeps its own id and adds a second one built from the legacy id,
    // with the same date and advance.
    QTest::newRow("legacy id") << QList{legacy} << QDate(2026, 4, 29) << true
                               << QStringList{"a1-2026-04-29-a2|提前 2 天 · 生日 · 26 周年|remind|special-s9-2026-04-29-a2"};

    const NativeAnniversary leapDay = anniversary("f", "闰日", "solar", std::nullopt, 2, 29, {0});
    QTest::newRow("29 February in a common year") << QList{leapDay} << QDate(2027, 2, 28) << true << QStringList{};
    QTest::newRow("29 February in a leap year") << QList{leapDay} << QDate(2028, 2, 29) << true
                                                << QStringList{"f-2028-02-29-a0|闰日|remind"};

    const NativeAnniversary midAutumn = anniversary("m", "中秋", "lunar", 1990, 8, 15, {1});
    // 24 September plus 1 day is mid-autumn 2026; the advance is counted in solar days and the sum
    // is then compared as a lunar date.
    QTest::newRow("lunar, a day before") << QList{midAutumn} << QDate(2026, 9, 24) << true
                                         << QStringList{"m-2026-09-24-a1|提前 1 天 · 中秋 · 36 周年|remind"};

    const NativeAnniversary fourth = anniversary("l", "四月", "lunar", std::nullopt, 4, 1, {0});
    QTest::newRow("lunar, leap month") << QList{fourth} << QDate(2020, 5, 23) << true << QStringList{};
    QTest::newRow("lunar, regular month") << QList{fourth} << QDate(2020, 4, 23) << true
                                          << QStringList{"l-2020-04-23-a0|四月|remind"};

    const NativeAnniversary eve = anniversary("e", "除夕", "lunar", std::nullopt, 12, 30, {0});
    // 16 February 2026 is the 29th and last day of its lunar month. The event on a 30th is not
    // moved onto it.
    QTest::newRow("lunar 30th in a 29-day month") << QList{eve} << QDate(2026, 2, 16) << true << QStringList{};

    const NativeAnniversary twelfth = anniversary("t", "腊月", "lunar", 2024, 12, 5, {0});
    QTest::newRow("twelfth month before the base lunar year") << QList{twelfth} << QDate(2024, 1, 15) << true
                                                              << QStringList{};
    QTest::newRow("twelfth month of the base lunar year") << QList{twelfth} << QDate(2025, 1, 4) << true
                                                          << QStringList{"t-2025-01-04-a0|腊月|remind"};

    NativeAnniversary bad = birthday;
    // The day asked for is 2 May, so an advance of -1 would land on the event of 1 May if it were
    // let through. The extreme values would overflow when added to a date.
    bad.advances = {-1, NativeAnniversaryDates::kLargestAdvance + 1, std::numeric_limits<qint64>::max(),
                    std::numeric_limits<qint64>::min()};
    QTest::newRow("negative and huge advances") << QList{bad} << QDate(2026, 5, 2) << false << QStringList{};
    QList<NativeAnniversary> badDates = {anniversary("x", "x", "solar", std::nullopt, 4, 31),
                                         anniversary("y", "y", "solar", std::nullopt, 13, 1),
                                         anniversary("z", "z", "lunar", std::nullopt, 1, 40)};
    // 1 May is the day that 31 April would roll over to, so a lenient date conversion would show
    // up here as an entry.
    QTest::newRow("dates that never occur") << badDates << QDate(2026, 5, 1) << true << QStringList{};

    const NativeAnniversary second = anniversary("b", "纪念", "solar", std::nullopt, 4, 29, {0});
    // Entries follow the order of the anniversaries in the list, not that of their ids or
    // advances.
    QTest::newRow("two anniversaries in list order")
        << QList{second, birthday} << QDate(2026, 4, 29) << true
        << QStringList{"b-2026-04-29-a0|纪念|remind", "a1-2026-04-29-a2|提前 2 天 · 生日 · 26 周年|remind"};
}

void TestAnniversaryDates::entries()
{
    QFETCH(QList<NativeAnniversary>, anniversaries);
    QFETCH(QDate, on);
    QFETCH(bool, includeEvent);
    QFETCH(QStringList, entries);
    QCOMPARE(describe(NativeAnniversaryDates::entries(anniversaries, on, includeEvent)), entries);
}

namespace {

// The title repeats the id. The day is the 1 May 2026 that dailyScheduleRows() asks for.
OrvTask scheduledTask(const QString &id, std::optional<QString> legacyReminderID = std::nullopt)
{
    OrvTask task;
    task.id = id;
    task.day = "2026-05-01";
    task.title = id;
    task.legacyReminderID = legacyReminderID;
    return task;
}

// Sets only the id and version, leaving the remaining fields at their defaults so that a test can
// show what an absent value does.
NativeAnniversaryOccurrence occurrence(const QString &id, qint64 version)
{
    NativeAnniversaryOccurrence record;
    record.id = id;
    record.version = version;
    return record;
}

// Two anniversaries on 1 May: "a" visible, "b" hidden and imported from a legacy backup.
QList<NativeAnniversary> mayAnniversaries()
{
    NativeAnniversary a = anniversary("a", "生日", "solar", 2000, 5, 1, {0});
    // An empty list of advances still gives a row on the event day, because the daily schedule
    // shows the event whether or not it reminds.
    NativeAnniversary b = anniversary("b", "纪念", "solar", std::nullopt, 5, 1, {});
    b.visible = false;
    b.legacyID = "s1";
    return {a, b};
}

} // namespace

using Occurrences = QHash<QString, NativeAnniversaryOccurrence>;
// The alias is needed because the comma in the QHash type would split the macro's argument in two.
Q_DECLARE_METATYPE(Occurrences)

void TestAnniversaryDates::dailyScheduleRows_data()
{
    QTest::addColumn<QList<OrvTask>>("scheduled");
    QTest::addColumn<Occurrences>("occurrences");
    QTest::addColumn<QStringList>("excluding");
    QTest::addColumn<QStringList>("rows");

    // An occurrence record and the exclusion list refer to a generated row by this id, so its
    // format has to stay the same for stored records to find their row.
    const QString rowA = "a-2026-05-01-a0";
    const QString rowB = "b-2026-05-01-a0";
    const QList<OrvTask> tasks = {scheduledTask("t1"), scheduledTask("t2")};
    QTest::newRow("tasks, then generated rows") << tasks << Occurrences{} << QStringList{}
                                                << QStringList{"t1", "t2", rowA, rowB};
    QTest::newRow("no tasks") << QList<OrvTask>{} << Occurrences{} << QStringList{} << QStringList{rowA, rowB};

    NativeAnniversaryOccurrence deleted = occurrence(rowA, 3);
    deleted.deleted = true;
    // The deletion of a single occurrence is a record under the row's id; it removes that row and
    // leaves the anniversary in place.
    QTest::newRow("deleted occurrence") << tasks << Occurrences{{rowA, deleted}} << QStringList{}
                                        << QStringList{"t1", "t2", rowB};
    NativeAnniversaryOccurrence kept = occurrence(rowA, 3);
    kept.deleted = false;
    QTest::newRow("occurrence not deleted") << tasks << Occurrences{{rowA, kept}} << QStringList{}
                                            << QStringList{"t1", "t2", rowA, rowB};
    // The exclusion list works by id on both kinds of row, scheduled tasks and generated ones.
    QTest::newRow("excluded task and row") << tasks << Occurrences{} << QStringList{"t2", rowA}
                                           << QStringList{"t1", rowB};

    const QList<OrvTask> legacy = {scheduledTask("t1"), scheduledTask("r", "special-s1-2026-05-01-a0")};
    // Task r carries the legacy id that "b" would give its row on this day,
    // special-s1-2026-05-01-a0, so the row is left out and the event is not shown twice.
    QTest::newRow("legacy reminder task stands for the row") << legacy << Occurrences{} << QStringList{}
                                                             << QStringList{"t1", "r", rowA};
    // The task is matched against the generated rows before exclusions apply; otherwise hiding r
    // would bring back the row it replaces.
    QTest::newRow("even when that task is excluded") << legacy << Occurrences{} << QStringList{"r"}
                                                     << QStringList{"t1", rowA};
    const QList<OrvTask> otherLegacy = {scheduledTask("r", "special-s1-2026-04-30-a0")};
    // The id contains the day, so a reminder task from 30 April does not replace the row of 1 May.
    QTest::newRow("legacy reminder of another day") << otherLegacy << Occurrences{} << QStringList{}
                                                    << QStringList{"r", rowA, rowB};
}

void TestAnniversaryDates::dailyScheduleRows()
{
    QFETCH(QList<OrvTask>, scheduled);
    QFETCH(Occurrences, occurrences);
    QFETCH(QStringList, excluding);
    QFETCH(QStringList, rows);
    // The leading :: is required: inside this class the bare name means the test slot, which hides
    // the free function.
    const QList<OrvTask> result = ::dailyScheduleRows(QDate(2026, 5, 1), scheduled, mayAnniversaries(),
                                                      occurrences, QSet<QString>(excluding.begin(), excluding.end()));
    QStringList ids;
    for (const OrvTask &row : result)
        ids.append(row.id);
    // Comparing lists checks the order too: tasks come first, then generated rows in the order of
    // the anniversaries.
    QCOMPARE(ids, rows);
}

void TestAnniversaryDates::generatedRowFields()
{
    // Builds the expected rows by hand and changes them in step with the records further down.
    // Whole tasks are compared, so a field left at its default is part of the expectation.
    OrvTask a;
    a.id = "a-2026-05-01-a0";
    a.day = "2026-05-01";
    a.title = "生日 · 26 周年";
    a.scope = PlanScope::daily;
    a.hidden = false;
    a.occurrence = false;
    OrvTask b = a;
    b.id = "b-2026-05-01-a0";
    b.title = "纪念";
    b.hidden = true;
    // Only "b" has a legacy id, so only its row carries the legacy reminder id that links it to an
    // imported task.
    b.legacyReminderID = "special-s1-2026-05-01-a0";

    // Without occurrence records: not done, version 0, hidden when not visible, no category.
    const QDateTime moment(QDate(2026, 4, 30), QTime(17, 0), Qt::UTC); // 1 May at +8
    // 17:00 UTC on 30 April plus 8 hours is 01:00 on 1 May in the given zone. Taking the day in
    // UTC would find no anniversary at all.
    QCOMPARE(::dailyScheduleRows(moment, QTimeZone(8 * 3600), {}, mayAnniversaries(), {}),
             (QList<OrvTask>{a, b}));
    // The hand-built row equals the generated one, so this also shows that such a row is
    // recognised by its fields.
    QVERIFY(a.isGeneratedAnniversary());

    // A record's done, version, category and hidden win; an absent hidden keeps the default.
    NativeAnniversaryOccurrence doneA = occurrence(a.id, 4);
    doneA.done = true;
    doneA.calendarID = "c1";
    NativeAnniversaryOccurrence shownB = occurrence(b.id, 7);
    // Explicitly false, which overrides the hidden state that "b" gets from not being visible. The
    // record for "a" leaves hidden unset, and its row stays shown.
    shownB.hidden = false;
    a.done = true;
    a.version = 4;
    a.calendarID = "c1";
    b.version = 7;
    b.hidden = false;
    // The records are looked up by row id, and their versions 4 and 7 replace the 0 of a row
    // without a record.
    QCOMPARE(::dailyScheduleRows(QDate(2026, 5, 1), {}, mayAnniversaries(),
                                 {{a.id, doneA}, {b.id, shownB}}),
             (QList<OrvTask>{a, b}));
}

void TestAnniversaryDates::dateLabel_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<qint64>("year");
    QTest::addColumn<qint64>("month");
    QTest::addColumn<qint64>("day");
    QTest::addColumn<QString>("label");
    QTest::newRow("lunar with a year") << "lunar" << 1990LL << 8LL << 15LL << "农历1990年8月15日";
    QTest::newRow("solar without a year") << "solar" << kNoYear << 3LL << 8LL << "公历3月8日";
    // The calendar is compared exactly, so "Lunar" with a capital is not lunar and gets the solar
    // label.
    QTest::newRow("any other calendar is solar") << "Lunar" << 2001LL << 12LL << 31LL << "公历2001年12月31日";
}

void TestAnniversaryDates::dateLabel()
{
    QFETCH(QString, calendar);
    QFETCH(qint64, year);
    QFETCH(qint64, month);
    QFETCH(qint64, day);
    QFETCH(QString, label);
    // Without a base year the label has to leave out the year part and start with the month.
    const OptionalYear base = year == kNoYear ? std::nullopt : OptionalYear(year);
    QCOMPARE(anniversary("a", "a", calendar, base, month, day).dateLabel(), label);
}

// These are plain date calculations that need no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestAnniversaryDates)
#include "tst_anniversary_dates.moc"
