#include "widget/desktop_widget_continuous_sleep.h"

#include "model/cancellable_sleep.h"

#include <QObject>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <coroutine>
#include <functional>
#include <memory>

namespace orv {
namespace {

// One pending sleep: its timer descriptor, its notifier and the coroutine to resume, resumed
// exactly once from the event loop (the timer expiring, or a stop delivered as a queued call).
struct BootSleepState
{
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    std::coroutine_handle<> sleeper;
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;
    bool finished = false;

    ~BootSleepState()
    {
        if (fd >= 0)
            ::close(fd);
    }

    static void finish(const std::shared_ptr<BootSleepState> &state)
    {
        if (state->finished)
            return;
        state->finished = true;
        state->onStop.reset();
        state->notifier->setEnabled(false);
        state->notifier->deleteLater();
        state->sleeper.resume();
    }
};

class BootSleepAwaiter
{
public:
    BootSleepAwaiter(std::shared_ptr<BootSleepState> state, std::stop_token stop)
        : m_state(std::move(state)), m_stop(std::move(stop))
    {
    }

    bool await_ready() const noexcept { return m_stop.stop_requested(); }

    void await_suspend(std::coroutine_handle<> sleeper)
    {
        m_state->sleeper = sleeper;
        m_state->notifier = new QSocketNotifier(m_state->fd, QSocketNotifier::Read);
        QSocketNotifier *notifier = m_state->notifier;
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [state = m_state] { BootSleepState::finish(state); });
        if (m_stop.stop_possible()) {
            std::weak_ptr<BootSleepState> weak = m_state;
            m_state->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
                m_stop, std::function<void()>([notifier, weak] {
                    QMetaObject::invokeMethod(
                        notifier,
                        [weak] {
                            if (auto state = weak.lock())
                                BootSleepState::finish(state);
                        },
                        Qt::QueuedConnection);
                }));
        }
    }

    void await_resume() noexcept {}

private:
    std::shared_ptr<BootSleepState> m_state;
    std::stop_token m_stop;
};

} // namespace

QCoro::Task<bool> continuousSleepFor(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return false;
    auto state = std::make_shared<BootSleepState>();
    state->fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec spec{};
    const auto count = std::max<std::chrono::milliseconds::rep>(duration.count(), 1);
    spec.it_value.tv_sec = time_t(count / 1000);
    spec.it_value.tv_nsec = long(count % 1000) * 1'000'000L;
    if (state->fd < 0 || ::timerfd_settime(state->fd, 0, &spec, nullptr) != 0) {
        const bool slept = co_await sleepFor(duration, stop);
        co_return slept;
    }
    co_await BootSleepAwaiter(state, stop);
    co_return !stop.stop_requested();
}

} // namespace orv
