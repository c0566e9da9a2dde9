#pragma once

// Cancellation for waits on the main thread: a sleep that wakes early when its stop token is
// triggered and reports whether it ran to its end.

#include <QCoroTask>

#include <chrono>
#include <stop_token>

namespace orv {

// Sleeps for `duration` on a precise timer. Returns true when the full duration passed, false
// when `stop` was (or becomes) requested; a stop wakes the sleeper at once.
QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, std::stop_token stop = {});

} // namespace orv
