// Applying a large snapshot to the model: into an empty model, then the same snapshot again.
#include "model/orv_model.h"

#include "bench_main.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Both benchmarks call the model's apply() through this accessor, with 20,000 generated tasks. One
// gives each iteration a new model, so every apply starts from nothing; the other keeps one filled
// model and applies equal data repeatedly. snapshot() depends only on its count, so two calls give
// equal lists, which the second benchmark relies on.
class OrvModelTestAccess
{
public:
    static void apply(OrvModel &model, const OrvTaskList &snapshot) { model.apply(snapshot); }
};

namespace {

OrvTaskList snapshot(int taskCount)
{
    OrvTaskList list;
    list.profile.account = QStringLiteral("bench");
    list.tasks.reserve(taskCount);
    for (int i = 0; i < taskCount; ++i) {
        // Task 4 falls on 2020-01-05, is not done, has version 5 and takes the second scope.
        OrvTask task{QStringLiteral("task-%1").arg(i),
                     QDate(2020, 1, 1).addDays(i % 2500).toString(Qt::ISODate),
                     QStringLiteral("整理会议记录 %1").arg(i),
                     i % 3 == 0,
                     1 + i % 17,
                     PlanScope(PlanScope::allCases()[size_t(i % 3)])};
        task.calendarID = QStringLiteral("cal-work-default");
        if (i % 10 == 0)
            task.recurrence = NativeRepeatRule{QStringLiteral("weekly"), 1};
        list.tasks.append(task);
    }
    list.calendars = QList<NativeCalendar>{{QStringLiteral("cal-work-default"), QStringLiteral("工作"), QStringLiteral("#0071E3"), 1}};
    return list;
}


void applyIntoEmptyModel(benchmark::State &state)
{
    // A fresh copy per run, so the model cannot share the list it compares against.
    for (auto _ : state) {
        // Building the list and the model is kept out of the measured time.
        state.PauseTiming();
        const OrvTaskList list = snapshot(20000);
        auto model = std::make_unique<OrvModel>(std::make_unique<MemorySessionStore>(),
                                                OrvAPI(QUrl(QStringLiteral("http://127.0.0.1:1/public-beta/"))));
        state.ResumeTiming();
        OrvModelTestAccess::apply(*model, list);
        state.PauseTiming();
        // The model is destroyed while the clock is stopped, so only apply() is timed. Timing must
        // run again before the iteration ends.
        model.reset();
        state.ResumeTiming();
    }
}

void applyUnchangedSnapshot(benchmark::State &state)
{
    auto model = std::make_unique<OrvModel>(std::make_unique<MemorySessionStore>(),
                                            OrvAPI(QUrl(QStringLiteral("http://127.0.0.1:1/public-beta/"))));
    OrvModelTestAccess::apply(*model, snapshot(20000));
    const OrvTaskList again = snapshot(20000); // equal values, separate storage
    // Taken after the first apply, which fills the model. If the revision has moved by the end,
    // the equal data was treated as a change, and the run reports an error instead of a time for
    // the wrong work.
    const qint64 revision = model->scheduleTaskRevision();
    for (auto _ : state)
        OrvModelTestAccess::apply(*model, again);
    if (model->scheduleTaskRevision() != revision)
        state.SkipWithError("an unchanged snapshot moved the task revision");
}

} // namespace

BENCHMARK(applyIntoEmptyModel)->Unit(benchmark::kMillisecond);
BENCHMARK(applyUnchangedSnapshot)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
