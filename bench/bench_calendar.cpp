// Calendar maths: lunar captions (against ICU's Chinese calendar when built with ICU), next
// occurrences of many anniversaries, and the reminder entries of 401 days.

#include "model/day_keys.h"
#include "model/lunar_calendar.h"
#include "model/native_anniversary_dates.h"

#include "bench_main.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#ifdef ORV_BENCH_WITH_ICU
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>
#endif

namespace {

// Each benchmark prepares its input before the timed loop, does one whole batch of calendar work
// per iteration and hands the results to DoNotOptimize, so that the compiler cannot drop the
// calls. The two caption benchmarks walk the same span of days and report the same per-date
// counter, so their figures compare directly. The anniversary benchmarks share
// makeAnniversaries(), which derives each record from its index alone, and they ask about fixed
// dates, so their work does not depend on the day of the run.
const QDate kFirstDay(1900, 1, 1);
// Both ends belong to the span, hence the + 1 where its days are counted: 73,414 dates in all.
const QDate kLastDay(2100, 12, 31);

void BM_LunarCaption_Table(benchmark::State &state)
{
    const qint64 days = kFirstDay.daysTo(kLastDay) + 1;
    for (auto _ : state) {
        for (QDate day = kFirstDay; day <= kLastDay; day = day.addDays(1))
            benchmark::DoNotOptimize(lunarCaption(day));
    }
    // These flags multiply the value by the iterations, divide by the time and invert the result,
    // which gives seconds per date: a pass of 73.414 ms shows as 1 µs.
    state.counters["per_date"] = benchmark::Counter(
        double(days), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LunarCaption_Table)->Unit(benchmark::kMillisecond);

#ifdef ORV_BENCH_WITH_ICU

struct IcuLunar
{
    int month = 0;
    int day = 0;
    bool leap = false;
};

// Holds one ICU calendar that each call moves to another day. Check isValid() before fields() or
// caption(), since both need the calendar that a failed construction leaves null.
class IcuChineseCalendar
{
public:
    IcuChineseCalendar()
    {
        UErrorCode status = U_ZERO_ERROR;
        // createInstance() takes ownership of the time zone. UTC has no offset, so the noon set in
        // fields() stays on the intended civil day.
        m_calendar.reset(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Etc/UTC"),
                                                       icu::Locale("zh_CN@calendar=chinese"), status));
        if (U_FAILURE(status))
            m_calendar.reset();
    }

    bool isValid() const { return m_calendar != nullptr; }

    // The lunar fields of a civil day, read at its noon.
    IcuLunar fields(QDate day)
    {
        UErrorCode status = U_ZERO_ERROR;
        // 2440588 is the Julian day of 1 January 1970, so the difference is in days since the
        // epoch: 2 January 1970 gives 86,400,000 + 43,200,000 = 129,600,000 ms.
        m_calendar->setTime(UDate((day.toJulianDay() - 2440588) * 86400000.0 + 43200000.0), status);
        IcuLunar lunar;
        // ICU counts months from 0. A leap month has the same number as the month it repeats, so
        // the flag below is needed to tell them apart.
        lunar.month = m_calendar->get(UCAL_MONTH, status) + 1;
        lunar.day = m_calendar->get(UCAL_DATE, status);
        lunar.leap = m_calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
        return lunar;
    }

    // The caption made from ICU's fields by the same rules and names as lunarCaption().
    QString caption(QDate day)
    {
        static const std::array<QString, 12> months = {
            QStringLiteral("正月"), QStringLiteral("二月"), QStringLiteral("三月"),
            QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
            QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
            QStringLiteral("十月"), QStringLiteral("冬月"), QStringLiteral("腊月")};
        // Built on the first call and kept, so later captions only look names up. Index 10 joins 十
        // and 一 into 十一 for day 11.
        static const std::array<QString, 30> days = [] {
            const char16_t *tens[] = {u"初", u"十", u"廿"};
            const char16_t *units[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十"};
            std::array<QString, 30> names;
            for (int i = 0; i < 30; ++i)
                names[i] = QString::fromUtf16(tens[i / 10]) + QString::fromUtf16(units[i % 10]);
            names[9] = QStringLiteral("初十");
            // Joining the parts would give 十十 for day 20 and 廿十 for day 30, so these names are set
            // by hand.
            names[19] = QStringLiteral("二十");
            names[29] = QStringLiteral("三十");
            return names;
        }();
        static const QString leapPrefix = QStringLiteral("闰");
        const IcuLunar lunar = fields(day);
        // Keeps the index into the 30 day names within bounds.
        if (lunar.day < 1 || lunar.day > 30)
            return QString();
        // The first day of a month shows the month's name instead of 初一, so day 1 of a leap fourth
        // month reads 闰四月.
        if (lunar.day == 1 && lunar.month >= 1 && lunar.month <= 12)
            return lunar.leap ? leapPrefix + months[lunar.month - 1] : months[lunar.month - 1];
        return days[lunar.day - 1];
    }

private:
    std::unique_ptr<icu::Calendar> m_calendar;
};

void BM_LunarCaption_Icu(benchmark::State &state)
{
    IcuChineseCalendar icu;
    if (!icu.isValid()) {
        state.SkipWithError("ICU has no Chinese calendar");
        return;
    }
    const qint64 days = kFirstDay.daysTo(kLastDay) + 1;
    for (auto _ : state) {
        for (QDate day = kFirstDay; day <= kLastDay; day = day.addDays(1))
            benchmark::DoNotOptimize(icu.caption(day));
    }
    state.counters["per_date"] = benchmark::Counter(
        double(days), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

    // Where ICU and the table disagree on month, day or leap flag, over the span the table's
    // data was checked on.
    int differing = 0;
    // Runs after the timed loop, so the comparison adds nothing to the measured time. A day for
    // which the table has no answer counts as differing.
    for (QDate day(1900, 1, 31); day <= QDate(2099, 12, 31); day = day.addDays(1)) {
        const IcuLunar other = icu.fields(day);
        const std::optional<LunarDate> ours = LunarCalendar::fromCivil(day);
        if (!ours || ours->month != other.month || ours->day != other.day || ours->isLeapMonth != other.leap)
            ++differing;
    }
    state.counters["days_differing"] = differing;
}
BENCHMARK(BM_LunarCaption_Icu)->Unit(benchmark::kMillisecond);

#endif

QList<NativeAnniversary> makeAnniversaries(int count)
{
    QList<NativeAnniversary> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        NativeAnniversary a;
        a.id = QStringLiteral("anniversary-%1").arg(i);
        a.name = QStringLiteral("纪念日 %1").arg(i);
        a.calendar = i % 2 ? QStringLiteral("lunar") : QStringLiteral("solar");
        a.month = 1 + i % 12;
        // Lunar months end at day 30 at the latest, solar ones at 31. For i = 5 this gives lunar
        // month 6, day 1 + 35 % 30 = 6.
        a.day = 1 + (i * 7) % (i % 2 ? 30 : 31);
        if (i % 25 == 0) { // never occurs
            // Must follow the general fields, because it replaces them: i = 25 would be lunar
            // month 2, day 26, and becomes solar 31 April. 20 of 500 records take this branch, and
            // 8 of 200.
            a.calendar = QStringLiteral("solar");
            a.month = 4;
            a.day = 31;
        }
        // Every third record keeps the default year. The others run from 1950 to 2029, so some lie
        // after the dates the benchmarks ask about.
        if (i % 3 != 0)
            a.year = 1950 + i % 80;
        // The second advance runs from 1 to 30, so it is distinct from the 0 before it.
        a.advances = {0, 1 + i % 30};
        if (i % 7 == 0)
            a.startDate = QStringLiteral("2026-06-01");
        list.append(a);
    }
    return list;
}

void BM_NextOccurrences500(benchmark::State &state)
{
    const QList<NativeAnniversary> anniversaries = makeAnniversaries(500);
    const QDate today(2026, 5, 1);
    int found = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter reports the finds of one pass, however many
        // iterations run.
        found = 0;
        for (const NativeAnniversary &a : anniversaries)
            found += NativeAnniversaryDates::next(a, today).has_value();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_NextOccurrences500)->Unit(benchmark::kMillisecond);

void BM_ReminderEntries401Days(benchmark::State &state)
{
    const QList<NativeAnniversary> anniversaries = makeAnniversaries(200);
    const QDate first(2026, 5, 1);
    qsizetype entries = 0;
    for (auto _ : state) {
        entries = 0;
        // One call per day, from 1 May 2026 to 5 June 2027.
        for (int i = 0; i < 401; ++i)
            entries += NativeAnniversaryDates::entries(anniversaries, first.addDays(i), false).size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_ReminderEntries401Days)->Unit(benchmark::kMillisecond);

void BM_DayRowsOfAMonthGrid(benchmark::State &state)
{
    const QList<NativeAnniversary> anniversaries = makeAnniversaries(200);
    const QHash<QString, NativeAnniversaryOccurrence> occurrences;
    const QList<OrvTask> scheduled;
    // A Monday: six weeks of seven days from here cover the whole of May 2026 and end on Sunday 7
    // June. The task list and the occurrences stay empty, which leaves the anniversaries as the
    // only filled input.
    const QDate first(2026, 4, 27);
    for (auto _ : state) {
        for (int i = 0; i < 42; ++i)
            benchmark::DoNotOptimize(dailyScheduleRows(first.addDays(i), scheduled, anniversaries, occurrences));
    }
}
BENCHMARK(BM_DayRowsOfAMonthGrid)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
