/*
 * Turns a one-shot timer descriptor into an awaitable sleep, ended by the notifier's activation or
 * by a stop.
 */
#include "widget/desktop_widget_continuous_sleep.h"

#include "model/cancellable_sleep.h"

#include <QObject>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

namespace orv {

QCoro::Task<bool> continuousSleepFor(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return false;
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec spec{};
    // A zero time would disarm the timer and the wait would never fire, so zero and negative
    // durations become 1 ms. 1500 ms splits into 1 s and 500,000,000 ns.
    const auto count = std::max<std::chrono::milliseconds::rep>(duration.count(), 1);
    spec.it_value.tv_sec = time_t(count / 1000);
    spec.it_value.tv_nsec = long(count % 1000) * 1'000'000L;
    // No notifier owns the descriptor yet, so this path closes it itself.
    if (fd < 0 || ::timerfd_settime(fd, 0, &spec, nullptr) != 0) {
        if (fd >= 0)
            ::close(fd);
        const bool slept = co_await sleepFor(duration, stop);
        co_return slept;
    }
    // The descriptor goes with its notifier, which the wait deletes once it ends.
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
    const bool fired = co_await sleepUntilFired(notifier, &QSocketNotifier::activated, std::move(stop));
    co_return fired;
}

} // namespace orv
