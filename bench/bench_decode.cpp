// Decoding a large snapshot: the strict simdjson reader against a QJsonDocument parse-and-walk
// that builds the same records. As in the app, the records of the previous snapshot are held
// while the next one is decoded, and the reader keeps its buffers from one decode to the next
// (the decoder thread's); "FreshBuffers" reads into new buffers each time, as the first decode
// after a while without one does.
#include "model/orv_json.h"

#include "bench_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// The JSON text is put together once by hand, and each benchmark then decodes those same bytes
// into an OrvTaskList in its timed loop. A first decode before the loop gives the loop a previous
// result to hold, and the page-fault count is read after it, so that set-up does not show in the
// figures. The three loops are alike except for the decoding call; keep them so, or their times
// and fault counts no longer compare.
QByteArray snapshot(int taskCount)
{
    QByteArray json = "{\"profile\":{\"account\":\"bench\",\"displayName\":\"测试账号\"},\"tasks\":[";
    for (int i = 0; i < taskCount; ++i) {
        // The comma goes before each task but the first, so the array has no trailing comma, which
        // JSON forbids.
        if (i)
            json += ',';
        // The days repeat after 2,500 tasks, so 20,000 tasks put eight on each day.
        const QDate day = QDate(2020, 1, 1).addDays(i % 2500);
        // Fields cycle with different periods to mix their values. Task 10 gets the id
        // task-10-79190, day 2020-01-11, version 11 and scope month, and is neither done nor
        // hidden.
        json += "{\"id\":\"task-" + QByteArray::number(i) + "-" + QByteArray::number(i * 7919 % 100003)
                + "\",\"day\":\"" + day.toString(Qt::ISODate).toLatin1()
                + "\",\"title\":\"整理会议记录并发给团队 " + QByteArray::number(i)
                + " review notes\",\"done\":" + (i % 3 ? "false" : "true")
                + ",\"version\":" + QByteArray::number(1 + i % 17) + ",\"scope\":\""
                + (i % 5 == 0 ? "month" : i % 5 == 1 ? "week" : "daily") + "\",\"hidden\":"
                + (i % 4 ? "false" : "true") + ",\"calendarID\":\"cal-work-default\"";
        // The optional members appear on three separate tenths of the tasks; the other tasks leave
        // them out.
        if (i % 10 == 0)
            json += ",\"recurrence\":{\"unit\":\"weekly\",\"interval\":1}";
        if (i % 10 == 1)
            json += ",\"occurrence\":true,\"seriesActive\":true";
        // A null and a nested value that walkQJson() does not read, though the parser still has to
        // get through them.
        if (i % 10 == 2)
            json += ",\"legacyReminderID\":null,\"extra\":{\"ignored\":[1,2,3]}";
        json += '}';
    }
    json += "],\"summaries\":[],\"calendars\":[{\"id\":\"cal-work-default\",\"name\":\"工作\",\"color\":\"#0071E3\","
            "\"version\":1}],\"anniversaries\":[],\"anniversaryOccurrences\":[]}";
    return json;
}

const QByteArray &fixture()
{
    // Built on the first call and kept until exit, so the returned reference stays valid and
    // repeated runs do not build the text again.
    static const QByteArray json = snapshot(20000);
    return json;
}

// The same records read from a QJsonDocument, with the same type checks.
OrvTaskList walkQJson(const QByteArray &bytes)
{
    // A document that fails to parse yields an empty object here, and the result is then a list
    // without tasks.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    OrvTaskList list;
    list.profile.account = root.value(QLatin1String("profile")).toObject().value(QLatin1String("account")).toString();
    const QJsonArray tasks = root.value(QLatin1String("tasks")).toArray();
    list.tasks.reserve(tasks.size());
    for (const QJsonValue &value : tasks) {
        const QJsonObject o = value.toObject();
        OrvTask task;
        task.id = o.value(QLatin1String("id")).toString();
        task.day = o.value(QLatin1String("day")).toString();
        task.title = o.value(QLatin1String("title")).toString();
        task.done = o.value(QLatin1String("done")).toBool();
        task.version = o.value(QLatin1String("version")).toInteger();
        // A missing or unknown scope becomes daily.
        task.scope = PlanScope::fromRawValue(o.value(QLatin1String("scope")).toString()).value_or(PlanScope::daily);
        // The optional fields are assigned only when the JSON type matches, so an absent or null
        // member leaves the record's own default in place.
        const QJsonValue hidden = o.value(QLatin1String("hidden"));
        if (hidden.isBool())
            task.hidden = hidden.toBool();
        const QJsonValue calendar = o.value(QLatin1String("calendarID"));
        if (calendar.isString())
            task.calendarID = calendar.toString();
        const QJsonValue rule = o.value(QLatin1String("recurrence"));
        if (rule.isObject())
            task.recurrence = NativeRepeatRule{rule.toObject().value(QLatin1String("unit")).toString(),
                                               rule.toObject().value(QLatin1String("interval")).toInteger()};
        const QJsonValue occurrence = o.value(QLatin1String("occurrence"));
        if (occurrence.isBool())
            task.occurrence = occurrence.toBool();
        const QJsonValue active = o.value(QLatin1String("seriesActive"));
        if (active.isBool())
            task.seriesActive = active.toBool();
        list.tasks.append(std::move(task));
    }
    return list;
}

// Page faults of the process since the last call, per iteration.
void countFaults(benchmark::State &state, long before)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_minflt counts from the start of the process, so the earlier reading is subtracted. The
    // flag divides by the iterations: 5,000 new faults over 50 iterations show as 100.
    state.counters["faults"] = benchmark::Counter(double(usage.ru_minflt - before), benchmark::Counter::kAvgIterations);
}

long faultsNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void decodeStrictReader(benchmark::State &state)
{
    const QByteArray &json = fixture();
    orv::DecodeBuffers buffers;
    // This untimed decode also puts the buffers to use once, so the first timed iteration already
    // reuses them.
    OrvTaskList held = orv::decodeReply<OrvTaskList>(json, buffers);
    const long faults = faultsNow();
    for (auto _ : state) {
        OrvTaskList list = orv::decodeReply<OrvTaskList>(json, buffers);
        benchmark::DoNotOptimize(list);
        // The previous records are let go only after the new ones are complete, so two snapshots
        // exist at once. Freeing the old one is part of the measured time.
        held = std::move(list);
    }
    countFaults(state, faults);
    // Turns the time into a throughput in bytes of JSON per second.
    state.SetBytesProcessed(state.iterations() * json.size());
    state.counters["MB"] = double(json.size()) / 1e6;
}

void decodeStrictReaderFreshBuffers(benchmark::State &state)
{
    const QByteArray &json = fixture();
    // No buffers are passed, here or in the loop; this is the one difference from
    // decodeStrictReader().
    OrvTaskList held = orv::decodeReply<OrvTaskList>(json);
    const long faults = faultsNow();
    for (auto _ : state) {
        OrvTaskList list = orv::decodeReply<OrvTaskList>(json);
        benchmark::DoNotOptimize(list);
        held = std::move(list);
    }
    countFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * json.size());
}

void decodeQJsonDocument(benchmark::State &state)
{
    const QByteArray &json = fixture();
    OrvTaskList held = walkQJson(json);
    const long faults = faultsNow();
    for (auto _ : state) {
        OrvTaskList list = walkQJson(json);
        benchmark::DoNotOptimize(list);
        held = std::move(list);
    }
    countFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * json.size());
}

} // namespace

BENCHMARK(decodeStrictReader)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeStrictReaderFreshBuffers)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeQJsonDocument)->Unit(benchmark::kMillisecond);
int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
