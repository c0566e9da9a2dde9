#pragma once

// The start-up trace. With ORV_TRACE_STARTUP=1 in its environment the app writes to stderr when
// each step of its start first happened, in milliseconds since its process started:
//
//     orv-startup: 231.6 ms first request sent
//
// and one line for each snapshot it decoded or found unchanged. The process's start is known to
// 10 ms (the clock ticks of /proc). Without the variable a mark costs one test. The two clocks
// it reads serve the start-up benchmark too.

#include <optional>

#include <sys/types.h>

namespace StartupTrace {

bool enabled();

// Writes the step the first time it is marked; later marks of the same step write nothing.
// Any thread; `step` is a literal.
void step(const char *step);

// Whether the step has been marked.
bool reached(const char *step);

// Writes the event every time, numbered ("snapshot decoded #2"). Any thread; `event` is a literal.
void event(const char *event);

// Now on the boot clock (which counts suspended time too), in ms: the clock /proc gives process
// starts on.
double bootClockMs();

// When the process `pid` started, on the boot clock, in ms; none when /proc does not tell.
std::optional<double> processStartMs(pid_t pid);

} // namespace StartupTrace
