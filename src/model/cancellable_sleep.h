#pragma once

// Cancellation for waits on the main thread: a sleep that wakes early when its stop token is
// triggered and reports whether it ran to its end, and the waiting it is made of, for sleeps on
// other clocks.

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <stop_token>

namespace orv {

// Sleeps for `duration` on a precise timer. Returns true when the full duration passed, false
// when `stop` was (or becomes) requested; a stop wakes the sleeper at once.
QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, std::stop_token stop = {});

// Waits until `clock`, an object that signals once its time has come, emits `fired`, or until
// `stop`: true when it fired, false when stopped. The wait owns the clock and deletes it once it
// ends. The sleeper is resumed exactly once, always from the event loop: a stop (which may come
// from any thread, or from inside the requester's own call) is delivered as a queued call.
template <typename Clock, typename Signal>
QCoro::Task<bool> sleepUntilFired(Clock *clock, Signal fired, std::stop_token stop = {});

namespace sleep_detail {

// What the wait does with its clock: connect the signal to the wake-up, and silence it once the
// wait ends (stopped, or disabled, so that it neither fires again nor keeps waking the event loop
// before it is deleted).
struct ClockHooks
{
    std::function<void(std::function<void()> wake)> connectWake;
    std::function<void()> silence;
};
QCoro::Task<bool> sleepUntilFired(QObject *clock, ClockHooks hooks, std::stop_token stop);

} // namespace sleep_detail

template <typename Clock, typename Signal>
QCoro::Task<bool> sleepUntilFired(Clock *clock, Signal fired, std::stop_token stop)
{
    sleep_detail::ClockHooks hooks;
    hooks.connectWake = [clock, fired](std::function<void()> wake) {
        QObject::connect(clock, fired, clock, [wake = std::move(wake)] { wake(); });
    };
    hooks.silence = [clock] {
        if constexpr (requires { clock->stop(); })
            clock->stop();
        else if constexpr (requires { clock->setEnabled(false); })
            clock->setEnabled(false);
        else
            clock->blockSignals(true);
    };
    return sleep_detail::sleepUntilFired(clock, std::move(hooks), std::move(stop));
}

} // namespace orv
