#pragma once

// A sleep on the clock that keeps counting while the computer is suspended (CLOCK_BOOTTIME), so
// that a wake-up that fell due during a suspend comes right after resuming. Qt's timers run on
// the monotonic clock, which stops during a suspend.

#include <QCoroTask>

#include <chrono>
#include <stop_token>

namespace orv {

// Sleeps for `duration` of boot time. True when the whole time passed, false when `stop` was (or
// becomes) requested; a stop wakes the sleeper at once. Falls back to the monotonic clock when no
// boot-time timer can be made.
QCoro::Task<bool> continuousSleepFor(std::chrono::milliseconds duration, std::stop_token stop = {});

} // namespace orv
