// The day plan's three cards for a day whose month holds 2,000 items, its week 300 and the day
// 100: the first build of every row widget, and the refresh after one item changed (the model's
// new snapshot, the index rebuilt, every row handed its item again, the changed one redrawn).
// The first build includes showing the day plan offscreen and its first paint (the rows in view).

#include "main/day_plan/orv_home_schedule.h"
#include "main/state/main_screen_state.h"
#include "main/state/screen_navigation.h"
#include "model/orv_model.h"

#include "bench_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

class OrvModelTestAccess
{
public:
    static void apply(OrvModel &model, const OrvTaskList &snapshot) { model.apply(snapshot); }
};

namespace {

const QDate day(2026, 4, 1); // its week began on 30 March

OrvTask item(const QString &id, const QString &dayKey, PlanScope scope, int i)
{
    OrvTask task;
    task.id = id;
    task.day = dayKey;
    task.title = QStringLiteral("整理会议记录并发给团队 %1").arg(i);
    task.done = i % 4 == 0;
    task.version = 1;
    task.scope = scope;
    task.calendarID = i % 3 == 0 ? QStringLiteral("cal-home") : QStringLiteral("cal-work");
    if (i % 10 == 0)
        task.occurrence = true;
    return task;
}

OrvTaskList snapshot(int changed = -1)
{
    OrvTaskList list;
    list.profile.account = QStringLiteral("bench");
    for (int i = 0; i < 2000; ++i)
        list.tasks.append(item(QStringLiteral("m-%1").arg(i), QStringLiteral("2026-04-01"), PlanScope::month, i));
    for (int i = 0; i < 300; ++i)
        list.tasks.append(item(QStringLiteral("w-%1").arg(i), QStringLiteral("2026-03-30"), PlanScope::week, i));
    for (int i = 0; i < 100; ++i)
        list.tasks.append(item(QStringLiteral("d-%1").arg(i), QStringLiteral("2026-04-01"), PlanScope::daily, i));
    // Other days of the month.
    for (int i = 0; i < 2000; ++i)
        list.tasks.append(item(QStringLiteral("o-%1").arg(i), day.addDays(1 + i % 28).toString(Qt::ISODate),
                               PlanScope::daily, i));
    if (changed >= 0)
        list.tasks[2000 + 300 + changed % 100].title = QStringLiteral("改过的标题 %1").arg(changed);
    list.calendars = QList<NativeCalendar>{{QStringLiteral("cal-work"), QStringLiteral("工作"), QStringLiteral("#0071E3"), 1},
                                           {QStringLiteral("cal-home"), QStringLiteral("家庭"), QStringLiteral("#34C759"), 1}};
    return list;
}

struct Screen
{
    Screen()
        : model(std::make_unique<MemorySessionStore>(), OrvAPI(QUrl(QStringLiteral("http://127.0.0.1:1/public-beta/")))),
          state(&model)
    {
        OrvModelTestAccess::apply(model, snapshot());
        state.navigation()->setDay(QDateTime(day, QTime(9, 0)));
    }

    OrvModel model;
    MainScreenState state;
};

void firstBuild(benchmark::State &benchmarkState)
{
    Screen screen;
    for (auto _ : benchmarkState) {
        auto home = std::make_unique<OrvHomeSchedule>(screen.state.context());
        home->resize(1200, 820);
        home->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(home->isPaired());
        benchmarkState.PauseTiming();
        home.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmarkState.ResumeTiming();
    }
}

void refreshAfterOneChange(benchmark::State &benchmarkState)
{
    Screen screen;
    OrvHomeSchedule home(screen.state.context());
    home.resize(1200, 820);
    home.show();
    QCoreApplication::processEvents();
    int change = 0;
    for (auto _ : benchmarkState) {
        benchmarkState.PauseTiming();
        const OrvTaskList next = snapshot(change++);
        OrvModelTestAccess::apply(screen.model, next);
        benchmarkState.ResumeTiming();
        home.refreshNow();
        QCoreApplication::processEvents(); // the changed row repaints
    }
}

} // namespace

BENCHMARK(firstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(refreshAfterOneChange)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
