#include "model/cancellable_sleep.h"

#include <QObject>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace orv {
namespace {

// One pending sleep: its timer and the coroutine to resume, resumed exactly once, from the
// event loop (the timer firing, or a stop delivered as a queued call).
struct SleepState
{
    QTimer *timer = nullptr;
    std::coroutine_handle<> sleeper;
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;
    bool finished = false;

    static void finish(const std::shared_ptr<SleepState> &state)
    {
        if (state->finished)
            return;
        state->finished = true;
        // Waits for a stop callback running on another thread, so none touches the timer after this.
        state->onStop.reset();
        state->timer->stop();
        state->timer->deleteLater();
        state->sleeper.resume();
    }
};

class SleepAwaiter
{
public:
    SleepAwaiter(std::chrono::milliseconds duration, std::stop_token stop)
        : m_duration(duration), m_stop(std::move(stop)), m_state(std::make_shared<SleepState>())
    {
    }

    bool await_ready() const noexcept { return m_stop.stop_requested(); }

    void await_suspend(std::coroutine_handle<> sleeper)
    {
        m_state->sleeper = sleeper;
        m_state->timer = new QTimer;
        QTimer *timer = m_state->timer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [state = m_state] { SleepState::finish(state); });
        if (m_stop.stop_possible()) {
            // A stop may come from any thread, or from inside the requester's own call: the
            // sleeper is woken through the event loop, never from the callback itself.
            std::weak_ptr<SleepState> weak = m_state;
            m_state->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
                m_stop, std::function<void()>([timer, weak] {
                    QMetaObject::invokeMethod(
                        timer,
                        [weak] {
                            if (auto state = weak.lock())
                                SleepState::finish(state);
                        },
                        Qt::QueuedConnection);
                }));
        }
        timer->start(m_duration);
    }

    void await_resume() noexcept {}

private:
    std::chrono::milliseconds m_duration;
    std::stop_token m_stop;
    std::shared_ptr<SleepState> m_state;
};

} // namespace

QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return false;
    co_await SleepAwaiter(duration, stop);
    co_return !stop.stop_requested();
}

} // namespace orv
