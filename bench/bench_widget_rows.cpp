// The desktop widget's rows at a large account: the model holds 100,000 tasks (those of
// bench_startup, about 460 of this month, 110 of this week and 60 of each day), and the widget
// column (350 by 1000, offscreen) shows its board. The figure is the longest time the UI thread
// goes without returning to its event loop: what a user feels as the app not answering; and, as
// that wall time grows with whatever else the machine runs, the thread's CPU time in the same
// turn (the turn's own cost, alike on a busy machine and an idle one). As in
// the app, where the widget comes after the main window's first paint, a window of Chinese text
// has been painted first (the fonts are loaded).
//
//     build/bench/bench_widget_rows [--tasks N] [--repeat N] [--window MS]
//
// Three moments, each repeated (5 times by default):
// - shown: the widget is made and shown over a model that holds the tasks already (as when the
//   first snapshot arrives, or the widget is switched on);
// - one task changed: a new snapshot in which one of today's items has another title;
// - scrolled through: the board is scrolled from top to bottom, a page a turn;
// - changed once scrolled: another new snapshot, now that every row has been made.
// For each it prints the median and the worst of the longest block, the median time of the
// moment's own call (for "one task changed", the model taking in the snapshot, before the
// widget's turn), when the last block of more than 5 ms ended (ms after the moment began), and
// how many row widgets stand at the end.

#include "bench_seed.h"
#include "model/allocator_tuning.h"
#include "model/orv_json.h"
#include "model/orv_model.h"
#include "model/saved_session_store.h"
#include "widget/desktop_widget_board_view.h"
#include "widget/desktop_widget_row.h"
#include "widget/native_desktop_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class OrvModelTestAccess
{
public:
    static void apply(OrvModel &model, const OrvTaskList &snapshot) { model.apply(snapshot); }
};

namespace {

struct Options
{
    int tasks = 100000;
    int repeat = 5;
    int windowMs = 1500;
};

OrvTaskList snapshot(int tasks, int changed = -1)
{
    const QDate today = QDate::currentDate();
    QJsonArray list;
    for (int i = 0; i < tasks; ++i) {
        QJsonObject task = benchseed::task(i, today);
        if (i == changed)
            task.insert("title", QStringLiteral("改过的标题 %1").arg(QDateTime::currentMSecsSinceEpoch()));
        list.append(task);
    }
    const QJsonObject body{{"tasks", list},
                           {"profile", QJsonObject{{"account", "bench"}, {"displayName", "测试用户"}}},
                           {"calendars", benchseed::calendars()}};
    return orv::decodeReply<OrvTaskList>(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// The first of today's daily items.
int todaysItem(int tasks)
{
    const QString key = QDate::currentDate().toString(Qt::ISODate);
    for (int i = 0; i < tasks; ++i) {
        const QJsonObject task = benchseed::task(i, QDate::currentDate());
        if (task.value("scope").toString() == QLatin1String("daily") && task.value("day").toString() == key)
            return i;
    }
    return -1;
}

struct Turns
{
    double longestMs = 0;
    double longestCpuMs = 0; // the thread's CPU time in a turn
    double momentMs = 0;    // the moment's own call, within the first turn
    double busyUntilMs = 0; // when the last turn of more than 5 ms ended
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs the event loop for `windowMs`, starting `moment` in its first turn (and `each` in every
// turn after it, until it answers false), and times every turn.
Turns measure(const std::function<void()> &moment, int windowMs, const std::function<bool()> &each = {})
{
    Turns turns;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(0);
    bool started = false;
    bool stepping = bool(each);
    qint64 last = 0;
    double lastCpu = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (!started) {
            started = true;
            clock.restart();
            last = 0;
            lastCpu = threadCpuMs();
            moment();
            turns.momentMs = double(clock.nsecsElapsed()) / 1e6;
            return;
        }
        const double gap = double(now - last) / 1e6;
        turns.longestMs = std::max(turns.longestMs, gap);
        const double cpu = threadCpuMs();
        turns.longestCpuMs = std::max(turns.longestCpuMs, cpu - lastCpu);
        lastCpu = cpu;
        if (gap > 5)
            turns.busyUntilMs = double(now) / 1e6;
        last = now;
        if (stepping)
            stepping = each();
        if (now / 1000000 > windowMs && !stepping)
            loop.quit();
    });
    clock.start();
    tick.start();
    loop.exec();
    return turns;
}

int rowWidgets(const QWidget *widget)
{
    return int(widget->findChildren<DesktopWidgetRow *>().size());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    orv::tuneAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options options;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const int value = arguments.at(i + 1).toInt();
        if (arguments.at(i) == QLatin1String("--tasks"))
            options.tasks = value;
        else if (arguments.at(i) == QLatin1String("--repeat"))
            options.repeat = value;
        else if (arguments.at(i) == QLatin1String("--window"))
            options.windowMs = value;
    }

    {
        // The main window's first paint: fonts found and loaded, the style set up.
        QWidget window;
        auto *text = new QLabel(QStringLiteral("岚序手账 今日安排 整理第 1 次会议的记录和待办事项"), &window);
        auto *field = new QLineEdit(QStringLiteral("输入事项"), &window);
        field->move(0, 40);
        text->adjustSize();
        window.resize(400, 100);
        window.show();
        window.grab();
    }

    OrvModel model(std::make_unique<MemorySessionStore>(),
                   OrvAPI(QUrl(QStringLiteral("http://127.0.0.1:1/public-beta/"))));
    OrvModelTestAccess::apply(model, snapshot(options.tasks));
    const int changing = todaysItem(options.tasks);
    DesktopWidgetBoard::Options boardOptions;
    boardOptions.startLoop = false;

    std::map<std::string, std::vector<Turns>> results;
    std::map<std::string, std::vector<double>> rows;
    for (int round = 0; round < options.repeat; ++round) {
        std::unique_ptr<NativeDesktopWidget> widget;
        Turns shown = measure(
            [&] {
                widget = std::make_unique<NativeDesktopWidget>(&model, nullptr, [] {}, boardOptions);
                widget->resize(350, 1000);
                widget->show();
            },
            options.windowMs);
        results["shown"].push_back(shown);
        rows["shown"].push_back(rowWidgets(widget.get()));

        const OrvTaskList next = snapshot(options.tasks, changing);
        results["one task changed"].push_back(
            measure([&] { OrvModelTestAccess::apply(model, next); }, options.windowMs));
        rows["one task changed"].push_back(rowWidgets(widget.get()));

        QScrollBar *bar = widget->findChild<QScrollArea *>(QStringLiteral("boardScroll"))->verticalScrollBar();
        results["scrolled through"].push_back(measure([&] { bar->setValue(0); }, options.windowMs, [&] {
            if (bar->value() >= bar->maximum())
                return false;
            bar->setValue(bar->value() + bar->pageStep());
            return true;
        }));
        rows["scrolled through"].push_back(rowWidgets(widget.get()));

        const OrvTaskList again = snapshot(options.tasks, changing);
        results["changed once scrolled"].push_back(
            measure([&] { OrvModelTestAccess::apply(model, again); }, options.windowMs));
        rows["changed once scrolled"].push_back(rowWidgets(widget.get()));
        widget.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::printf("%d tasks; the widget 350 x 1000; %d rounds\n", options.tasks, options.repeat);
    for (const char *moment : {"shown", "one task changed", "scrolled through", "changed once scrolled"}) {
        std::vector<double> longest, cpu, own, busy;
        for (const Turns &turns : results[moment]) {
            longest.push_back(turns.longestMs);
            cpu.push_back(turns.longestCpuMs);
            own.push_back(turns.momentMs);
            busy.push_back(turns.busyUntilMs);
        }
        std::printf("  %-21s longest block median %6.1f ms, worst %6.1f ms (CPU median %6.1f, worst %6.1f); the "
                    "moment's call %6.1f ms; busy until %6.1f ms; row widgets %4.0f\n",
                    moment, median(longest), *std::max_element(longest.begin(), longest.end()), median(cpu),
                    *std::max_element(cpu.begin(), cpu.end()), median(own), median(busy), median(rows[moment]));
    }
    return 0;
}
