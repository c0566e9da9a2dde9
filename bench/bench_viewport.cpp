// The main screen's side store: rebuilding the scheduled-task index after a 20,000-task
// snapshot, and the rows of the 42 cells of a month grid from a cold and from a warm day cache.
#include "main/schedule/calendar_viewport.h"
#include "model/day_keys.h"
#include "model/orv_model.h"
#include "model/schedule_month_grid.h"

#include "bench_main.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

class OrvModelTestAccess
{
public:
    static void apply(OrvModel &model, const OrvTaskList &snapshot) { model.apply(snapshot); }
};

namespace {

// 20,000 tasks over about seven years (all three scopes, some repeating, a third done) and 60
// anniversaries, solar and lunar, with reminders.
OrvTaskList snapshot()
{
    OrvTaskList list;
    list.profile.account = QStringLiteral("bench");
    const int taskCount = 20000;
    list.tasks.reserve(taskCount);
    const QDate first(2023, 1, 1);
    for (int i = 0; i < taskCount; ++i) {
        const PlanScope scope(PlanScope::allCases()[size_t(i % 3)]);
        const QDate day = periodStart(scope, first.addDays(i % 2500));
        OrvTask task{QStringLiteral("task-%1").arg(i), day.toString(Qt::ISODate),
                     QStringLiteral("整理会议记录 %1").arg(i), i % 3 == 0, 1 + i % 17, scope};
        task.calendarID = QStringLiteral("cal-work-default");
        if (i % 10 == 0)
            task.recurrence = NativeRepeatRule{QStringLiteral("weekly"), 1};
        list.tasks.append(task);
    }
    QList<NativeAnniversary> anniversaries;
    for (int i = 0; i < 60; ++i) {
        NativeAnniversary a;
        a.id = QStringLiteral("anniversary-%1").arg(i);
        a.name = QStringLiteral("纪念日 %1").arg(i);
        a.calendar = i % 3 == 0 ? QStringLiteral("lunar") : QStringLiteral("solar");
        a.year = 1990 + i % 20;
        a.month = 1 + i % 12;
        a.day = 1 + (i * 7) % 28;
        a.advances = {1, 7};
        a.visible = true;
        a.version = 1;
        anniversaries.append(a);
    }
    list.anniversaries = anniversaries;
    return list;
}

std::unique_ptr<OrvModel> loadedModel()
{
    auto model = std::make_unique<OrvModel>(std::make_unique<MemorySessionStore>(),
                                            OrvAPI(QUrl(QStringLiteral("http://127.0.0.1:1/public-beta/"))));
    OrvModelTestAccess::apply(*model, snapshot());
    return model;
}

// The 42 cells of the month grid of March 2026.
QList<QDate> monthCells()
{
    const ScheduleMonthGrid grid(QDate(2026, 3, 1));
    QList<QDate> cells;
    for (int i = 0; i < 42; ++i)
        cells.append(grid.start.addDays(i - grid.leadingBlanks));
    return cells;
}

void indexRebuild(benchmark::State &state)
{
    const std::unique_ptr<OrvModel> model = loadedModel();
    ScheduledTaskIndex index;
    qint64 revision = 0;
    for (auto _ : state) {
        // A new revision each time: every run rebuilds in full.
        index.refresh(model->tasks(), ++revision);
        benchmark::DoNotOptimize(index.scope(PlanScope::daily).size());
    }
}

void monthCellsCold(benchmark::State &state)
{
    const std::unique_ptr<OrvModel> model = loadedModel();
    const QList<QDate> cells = monthCells();
    CalendarViewport viewport(model.get());
    viewport.refreshScheduledTaskIndex();
    // Alternating the pending deletions empties the day cache at the first lookup of each run.
    const QSet<QString> sets[2] = {{}, {QStringLiteral("task-1")}};
    int run = 0;
    for (auto _ : state) {
        const QSet<QString> &deletions = sets[run++ % 2];
        for (const QDate &cell : cells)
            benchmark::DoNotOptimize(viewport.cachedCalendarDay(cell, deletions).remaining);
    }
}

void monthCellsWarm(benchmark::State &state)
{
    const std::unique_ptr<OrvModel> model = loadedModel();
    const QList<QDate> cells = monthCells();
    CalendarViewport viewport(model.get());
    const QSet<QString> deletions;
    for (const QDate &cell : cells)
        viewport.cachedCalendarDay(cell, deletions);
    for (auto _ : state) {
        for (const QDate &cell : cells)
            benchmark::DoNotOptimize(viewport.cachedCalendarDay(cell, deletions).remaining);
    }
}

} // namespace

BENCHMARK(indexRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(monthCellsCold)->Unit(benchmark::kMillisecond);
BENCHMARK(monthCellsWarm)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
