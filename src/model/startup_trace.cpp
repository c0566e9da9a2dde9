/*
 * Writes timed marks to stderr while ORV_TRACE_STARTUP is 1, and reads the boot clock and process
 * start times they are measured with. One Trace, made on first use, holds the switch, the time
 * origin and a table of counts guarded by a mutex. step() and event() share that table, so a name
 * used as an event also counts as reached, and a later step of that name writes nothing.
 */
#include "model/startup_trace.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

#include <unistd.h>

namespace {

using StartupTrace::bootClockMs;

struct Trace
{
    // When /proc gives no start time, the origin is the moment of first use, and times count from
    // there.
    Trace()
        : on(qEnvironmentVariableIntValue("ORV_TRACE_STARTUP") == 1)
        , origin(on ? StartupTrace::processStartMs(getpid()).value_or(bootClockMs()) : 0)
    {
    }

    // Called with the mutex held, so lines from several threads appear in the order of their
    // times. A number of 0 leaves out the "#" part.
    void write(const char *text, int number)
    {
        const double ms = bootClockMs() - origin;
        if (number > 0)
            std::fprintf(stderr, "orv-startup: %.1f ms %s #%d\n", ms, text, number);
        else
            std::fprintf(stderr, "orv-startup: %.1f ms %s\n", ms, text);
    }

    // Must stay declared before `origin`, whose initialiser reads it: members are initialised in
    // declaration order.
    const bool on;
    const double origin;
    QMutex mutex;
    QHash<QByteArray, int> counts;
};

Trace &trace()
{
    static Trace instance;
    return instance;
}

} // namespace

namespace StartupTrace {

bool enabled()
{
    return trace().on;
}

void step(const char *step)
{
    Trace &t = trace();
    if (!t.on)
        return;
    QMutexLocker lock(&t.mutex);
    if (t.counts.contains(step))
        return;
    t.counts.insert(step, 1);
    t.write(step, 0);
}

bool reached(const char *step)
{
    Trace &t = trace();
    if (!t.on)
        return false;
    QMutexLocker lock(&t.mutex);
    return t.counts.contains(step);
}

void event(const char *event)
{
    Trace &t = trace();
    if (!t.on)
        return;
    QMutexLocker lock(&t.mutex);
    // A missing count starts at 0, so the first event is written as #1.
    t.write(event, ++t.counts[event]);
}

double bootClockMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Field 22 of /proc/<pid>/stat, in clock ticks. The command name before it (field 2) may hold
// blanks and brackets, so fields are counted from the last ')'.
std::optional<double> processStartMs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // After ')' come field 3 (state) onwards: the start time is the 20th of them.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const qulonglong ticks = fields.at(19).toULongLong(&ok);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (!ok || perSecond <= 0)
        return std::nullopt;
    // At 100 ticks per second, 12345 ticks give 123450 ms.
    return double(ticks) * 1e3 / double(perSecond);
}

} // namespace StartupTrace
