// The month calendar at the default window size (1200 × 820) with 10,000 tasks spread over the
// three months around today: one full frame with a cold day cache and with a warm one, and a
// scroll through all 37 months of the window frame by frame (40 px a frame), reporting the
// slowest frame.

#include "main/calendar/calendar_navigation.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/schedule/calendar_viewport.h"
#include "main/state/calendar_nav_state.h"
#include "main/state/item_action_state.h"
#include "main/state/main_screen_state.h"
#include "model/day_keys.h"
#include "model/orv_model.h"

#include "bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

class OrvModelTestAccess
{
public:
    static void apply(OrvModel &model, const OrvTaskList &snapshot) { model.apply(snapshot); }
};

namespace {

constexpr int kTasks = 10000;
constexpr int kScrollStep = 40;

OrvTaskList snapshot()
{
    OrvTaskList list;
    list.profile.account = QStringLiteral("bench");
    const QDate today = QDate::currentDate();
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    const int days = int(first.daysTo(first.addMonths(3)));
    for (int i = 0; i < kTasks; ++i) {
        OrvTask task{QStringLiteral("task-%1").arg(i), dayKey(first.addDays(i % days)),
                     (qEnvironmentVariableIntValue("ORV_LATIN") ? QStringLiteral("Meeting notes and todo items %1") : QStringLiteral("整理第 %1 次会议的记录和待办事项")).arg(i), i % 4 == 0, 1, PlanScope::daily};
        task.calendarID = i % 3 ? QStringLiteral("cal-work") : QStringLiteral("cal-home");
        list.tasks.append(task);
    }
    list.calendars = QList<NativeCalendar>{{QStringLiteral("cal-work"), QStringLiteral("工作"), QStringLiteral("#0071E3"), 1},
                                           {QStringLiteral("cal-home"), QStringLiteral("家庭"), QStringLiteral("#34C759"), 1}};
    QList<NativeAnniversary> anniversaries;
    for (int i = 0; i < 20; ++i) {
        NativeAnniversary anniversary;
        anniversary.id = QStringLiteral("ann-%1").arg(i);
        anniversary.name = QStringLiteral("纪念日 %1").arg(i);
        anniversary.calendar = i % 2 ? QStringLiteral("lunar") : QStringLiteral("solar");
        anniversary.month = 1 + i % 12;
        anniversary.day = 1 + (i * 7) % 28;
        anniversary.advances = {0, 1, 7};
        anniversaries.append(anniversary);
    }
    list.anniversaries = anniversaries;
    return list;
}

struct Calendar
{
    Calendar()
        : model(std::make_unique<MemorySessionStore>(), OrvAPI(QUrl(QStringLiteral("http://127.0.0.1:1/public-beta/"))))
    {
        OrvModelTestAccess::apply(model, snapshot());
        context = state.context();
        view.reset(CalendarNavigation::makeView(context, nullptr));
        view->resize(1200, 820);
        CalendarNavigation::of(context)->openDesktopCalendar();
        view->show();
        QApplication::processEvents();
        CalendarNavigation::of(context)->calendarAppeared();
        image = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // The calendar on screen: fonts loaded, first frame drawn.
        paint();
    }

    void paint()
    {
        QPainter painter(&image);
        view->viewport()->render(&painter);
    }

    // Empties the day cache: a new set of pending deletions is a new cache key.
    void coldCache() { context.itemActions->setPendingTaskDeletions({QStringLiteral("none-%1").arg(++flushes)}); }

    OrvModel model;
    MainScreenState state{&model};
    MainScreenContext context;
    std::unique_ptr<OrvMonthCalendarView> view;
    QImage image;
    int flushes = 0;
};

void warmFrame(benchmark::State &state)
{
    Calendar calendar;
    calendar.paint();
    for (auto _ : state)
        calendar.paint();
}

// What a warm frame asks of the day cache: the rows and lunar caption of every visible cell.
void warmFrameDays(benchmark::State &state)
{
    Calendar calendar;
    calendar.paint();
    const auto cells = calendar.view->visibleCells();
    for (auto _ : state) {
        for (const auto &cell : cells) {
            benchmark::DoNotOptimize(calendar.context.cachedCalendarDay(cell.date));
            benchmark::DoNotOptimize(calendar.context.viewport->lunarCaption(cell.date));
        }
    }
    state.counters["cells"] = double(cells.size());
}

void coldFrame(benchmark::State &state)
{
    Calendar calendar;
    for (auto _ : state) {
        state.PauseTiming();
        calendar.coldCache();
        state.ResumeTiming();
        calendar.paint();
    }
}

// A cold day cache and nothing drawn before at this width (a resize drops the drawn lines).
void firstFrame(benchmark::State &state)
{
    Calendar calendar;
    int width = 1200;
    for (auto _ : state) {
        state.PauseTiming();
        calendar.coldCache();
        width = width == 1200 ? 1201 : 1200;
        calendar.view->resize(width, 820);
        calendar.image = QImage(calendar.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        calendar.paint();
    }
}

// The first frame of an expansion after the data changed: the growth of all rows of the window
// is counted again (about 1,130 days), then the frame is drawn.
void expansionFirstFrame(benchmark::State &state)
{
    Calendar calendar;
    DesktopExpansionClock *clock = calendar.context.calendarNav->desktopExpansionClock();
    for (auto _ : state) {
        state.PauseTiming();
        clock->setProgress(0);
        calendar.coldCache();
        state.ResumeTiming();
        clock->setProgress(0.1);
        calendar.paint();
    }
}

void scrollWindow(benchmark::State &state)
{
    Calendar calendar;
    QScrollBar *bar = calendar.view->verticalScrollBar();
    double slowest = 0;
    qint64 frames = 0;
    qint64 over8 = 0;
    QList<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        calendar.coldCache();
        bar->setValue(0);
        state.ResumeTiming();
        for (int offset = 0; offset <= bar->maximum(); offset += kScrollStep) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(offset);
            calendar.paint();
            const double ms = timer.nsecsElapsed() / 1e6;
            slowest = std::max(slowest, ms);
            over8 += ms > 8 ? 1 : 0;
            times.append(ms);
            ++frames;
        }
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
    std::sort(times.begin(), times.end());
    state.counters["slowest_ms"] = slowest;
    state.counters["p99_ms"] = times.isEmpty() ? 0 : times[int(times.size() * 0.99)];
    state.counters["over_8ms"] = double(over8);
}

} // namespace

BENCHMARK(warmFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(warmFrameDays)->Unit(benchmark::kMicrosecond);
BENCHMARK(coldFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(firstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(expansionFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(scrollWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
