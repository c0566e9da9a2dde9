// The month calendar's memory at 20,000 tasks spread over its 37-month window (1200 × 820): the
// resident memory right after the calendar opened, after scrolling the whole window down and
// back frame by frame (40 px a frame), after opening it a second time and scrolling it again,
// and the highest of four passes more, with the frame times of the first two scrolls and, apart,
// of the jump from this month to the window's start that begins each scroll. The resident memory
// is reported whole and split into anonymous memory (the heap) and mapped files (fonts); the
// drawing caches are reported in lines and kilobytes of pixels, with the most lines one frame
// drew.

#include "main/calendar/calendar_navigation.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/schedule/calendar_viewport.h"
#include "main/state/calendar_nav_state.h"
#include "main/state/main_screen_state.h"
#include "main/state/screen_navigation.h"
#include "model/day_keys.h"
#include "model/orv_model.h"

#include "bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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

constexpr int kTasks = 20000;
constexpr int kScrollStep = 40;

// Resident memory in MB from /proc/self/status: whole, anonymous, file-backed.
struct Resident
{
    double total = 0;
    double anonymous = 0;
    double files = 0;
};

Resident resident()
{
    Resident figures;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return figures;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        const double mb = parts[1].toDouble() / 1024.0;
        if (parts[0] == "VmRSS:")
            figures.total = mb;
        else if (parts[0] == "RssAnon:")
            figures.anonymous = mb;
        else if (parts[0] == "RssFile:")
            figures.files = mb;
    }
    return figures;
}

const QStringList phrases{
    QStringLiteral("整理第 %1 次会议的记录和待办事项"), QStringLiteral("给客户回电话确认第 %1 批订单"),
    QStringLiteral("复习英语单词第 %1 课"),            QStringLiteral("去超市买菜和水果 %1"),
    QStringLiteral("写周报并提交给部门经理 %1"),        QStringLiteral("预约牙医检查 %1 号"),
    QStringLiteral("Review pull request #%1"),           QStringLiteral("跑步五公里，第 %1 天"),
    QStringLiteral("阅读《百年孤独》第 %1 章"),          QStringLiteral("准备季度预算表格 %1"),
    QStringLiteral("缴纳水电燃气费用 %1"),              QStringLiteral("接孩子放学后去练钢琴 %1"),
};

OrvTaskList snapshot(QDate firstDay, int days)
{
    OrvTaskList list;
    list.profile.account = QStringLiteral("bench");
    for (int i = 0; i < kTasks; ++i) {
        OrvTask task{QStringLiteral("task-%1").arg(i), dayKey(firstDay.addDays(i % days)),
                     phrases[i % phrases.size()].arg(i), i % 4 == 0, 1, PlanScope::daily};
        task.calendarID = i % 3 ? QStringLiteral("cal-work") : QStringLiteral("cal-home");
        list.tasks.append(task);
    }
    list.calendars = QList<NativeCalendar>{{QStringLiteral("cal-work"), QStringLiteral("工作"), QStringLiteral("#0071E3"), 1},
                                           {QStringLiteral("cal-home"), QStringLiteral("家庭"), QStringLiteral("#34C759"), 1}};
    return list;
}

struct Scroll
{
    double jump = 0; // from where the calendar opened (this month) to the window's start
    double slowest = 0;
    double p99 = 0;
    int frames = 0;
    int over8 = 0;
};

struct Calendar
{
    Calendar()
        : model(std::make_unique<MemorySessionStore>(), OrvAPI(QUrl(QStringLiteral("http://127.0.0.1:1/public-beta/"))))
    {
        const QDate today = QDate::currentDate();
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-18);
        OrvModelTestAccess::apply(model, snapshot(first, int(first.daysTo(first.addMonths(37)))));
        context = state.context();
        view.reset(CalendarNavigation::makeView(context, nullptr));
        view->resize(1200, 820);
    }

    void open()
    {
        CalendarNavigation::of(context)->openDesktopCalendar();
        view->show();
        QApplication::processEvents();
        CalendarNavigation::of(context)->calendarAppeared();
        QApplication::processEvents();
        image = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        paint();
    }

    void close()
    {
        context.navigation->setShowCalendar(false);
        view->hide();
        QApplication::processEvents();
    }

    void paint()
    {
        QPainter painter(&image);
        view->viewport()->render(&painter);
    }

    // A jump from this month to the window's start (a screen of days never drawn, as a jump of
    // the month picker draws), then down to the end of the window and back up to its start, a
    // frame every 40 px.
    Scroll scrollWindow()
    {
        QScrollBar *bar = view->verticalScrollBar();
        auto frame = [&](int offset) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(offset);
            paint();
            return timer.nsecsElapsed() / 1e6;
        };
        Scroll scroll;
        scroll.jump = frame(0);
        QList<double> times;
        for (int offset = kScrollStep; offset <= bar->maximum(); offset += kScrollStep)
            times.append(frame(offset));
        for (int offset = bar->maximum(); offset >= 0; offset -= kScrollStep)
            times.append(frame(offset));
        std::sort(times.begin(), times.end());
        scroll.frames = int(times.size());
        scroll.slowest = times.isEmpty() ? 0 : times.last();
        scroll.p99 = times.isEmpty() ? 0 : times[int(times.size() * 0.99)];
        scroll.over8 = int(std::count_if(times.cbegin(), times.cend(), [](double ms) { return ms > 8; }));
        return scroll;
    }

    OrvModel model;
    MainScreenState state{&model};
    MainScreenContext context;
    std::unique_ptr<OrvMonthCalendarView> view;
    QImage image;
};

void calendarMemory(benchmark::State &state)
{
    for (auto _ : state) {
        Calendar calendar;
        const Resident start = resident();
        calendar.open();
        const Resident opened = resident();
        const Scroll first = calendar.scrollWindow();
        const Resident scrolled = resident();
        calendar.close();
        calendar.open();
        const Scroll second = calendar.scrollWindow();
        const Resident reopened = resident();
        // Four more passes: memory that grows with each opening and scroll would show here.
        double highest = 0;
        for (int pass = 3; pass <= 6; ++pass) {
            calendar.close();
            calendar.open();
            calendar.scrollWindow();
            highest = std::max(highest, resident().total);
        }

        state.counters["rss_before_open_mb"] = start.total;
        state.counters["rss_opened_mb"] = opened.total;
        state.counters["rss_scrolled_mb"] = scrolled.total;
        state.counters["rss_reopened_mb"] = reopened.total;
        state.counters["growth_scrolled_mb"] = scrolled.total - opened.total;
        state.counters["growth_reopened_mb"] = reopened.total - opened.total;
        state.counters["rss_passes_3_to_6_highest_mb"] = highest;
        state.counters["anon_growth_mb"] = reopened.anonymous - opened.anonymous;
        state.counters["file_growth_mb"] = reopened.files - opened.files;
        state.counters["jump_ms"] = first.jump;
        state.counters["jump_reopened_ms"] = second.jump;
        state.counters["frames"] = first.frames + second.frames;
        state.counters["slowest_ms"] = std::max(first.slowest, second.slowest);
        state.counters["p99_ms"] = std::max(first.p99, second.p99);
        state.counters["over_8ms"] = first.over8 + second.over8;
        const OrvMonthCalendarView::CacheUse held = calendar.view->cacheUse();
        state.counters["cached_lines"] = held.lines;
        state.counters["cached_kb"] = double(held.bytes) / 1024.0;
        state.counters["lines_per_frame"] = calendar.view->linesPerFrame();
        state.counters["day_cache_days"] = calendar.context.viewport->dayCacheSize();
        state.counters["lunar_cache_days"] = calendar.context.viewport->lunarCacheSize();
    }
}

} // namespace

BENCHMARK(calendarMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
