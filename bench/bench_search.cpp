// One keystroke of the header search over 20,000 tasks and 2,000 summaries: the matching alone
// and the results panel rebuilt with it, for a query that matches little and for one that hits
// the caps (100 tasks, 50 summaries). Titles are mostly Chinese, some Latin with accents.
#include "main/header/native_schedule_search.h"
#include "main/header/schedule_search.h"

#include "bench_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Fixed arithmetic on i, with no randomness, gives every run the same list. The ids are unique,
// and the 2,500 dates repeat, so each day holds eight tasks.
QList<OrvTask> tasks()
{
    QList<OrvTask> list;
    list.reserve(20000);
    const QDate first(2023, 1, 1);
    for (int i = 0; i < 20000; ++i) {
        OrvTask task;
        task.id = QStringLiteral("task-%1").arg(i);
        task.day = first.addDays(i % 2500).toString(Qt::ISODate);
        // Needs allCases() to hold at least three entries, as the index runs from 0 to 2.
        task.scope = PlanScope(PlanScope::allCases()[size_t(i % 3)]);
        // The test for 9 comes first, so a multiple of both, such as 45, gets the accented title.
        if (i % 9 == 0)
            task.title = QStringLiteral("Café review with the Zürich team, item %1").arg(i);
        else if (i % 5 == 0)
            task.title = QStringLiteral("Weekly planning session %1").arg(i);
        else
            task.title = QStringLiteral("整理会议记录并发给项目组 %1").arg(i);
        // True for 7, 4007, 8007, 12007 and 16007, so just five titles carry this word.
        if (i % 4000 == 7)
            task.title += QStringLiteral(" 旅行");
        list.append(task);
    }
    return list;
}

// One summary a day, with the date as its id, so no id repeats.
QList<NativeSummary> summaries()
{
    QList<NativeSummary> list;
    list.reserve(2000);
    const QDate first(2021, 1, 1);
    for (int i = 0; i < 2000; ++i) {
        NativeSummary summary;
        summary.id = first.addDays(i).toString(Qt::ISODate);
        summary.text = QStringLiteral("今天完成了三件事：会议纪要、代码评审和周报。明天继续跟进客户反馈，整理下周的计划。%1").arg(i);
        summary.version = 1;
        list.append(summary);
    }
    return list;
}

// Built on the first call, then handed out by reference, so later calls generate and copy nothing.
const QList<OrvTask> &taskData()
{
    static const QList<OrvTask> data = tasks();
    return data;
}

const QList<NativeSummary> &summaryData()
{
    static const QList<NativeSummary> data = summaries();
    return data;
}

void BM_MatchFew(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ScheduleSearch::search(taskData(), summaryData(), u"旅行"));
}

// The word is in all 2,000 summaries and 14,222 task titles, far above both caps.
void BM_MatchCaps(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ScheduleSearch::search(taskData(), summaryData(), u"会议"));
}

// The titles spell it "Zürich" and put "team," before "item", so a plain substring comparison
// would find nothing.
void BM_MatchAccentedFew(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ScheduleSearch::search(taskData(), summaryData(), u"zurich item 19"));
}

void BM_PanelKeystroke(benchmark::State &state, QString query)
{
    // Built once outside the loop, so the time covers replacing the content of an existing panel.
    NativeScheduleSearch panel({}, {}, 460, {}, {}, QString());
    for (auto _ : state)
        panel.setContent(taskData(), summaryData(), 460, query);
}

BENCHMARK(BM_MatchFew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchCaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchAccentedFew)->Unit(benchmark::kMillisecond);
// The second argument names the case in the report, and the third becomes the query.
BENCHMARK_CAPTURE(BM_PanelKeystroke, few, QStringLiteral("旅行"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PanelKeystroke, caps, QStringLiteral("会议"))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
