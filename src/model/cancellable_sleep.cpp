#include "model/cancellable_sleep.h"

#include <QTimer>

#include <coroutine>
#include <memory>

namespace orv {
namespace {

// One pending wait: its clock and the coroutine to resume, resumed exactly once, from the event
// loop (the clock firing, or a stop delivered as a queued call).
struct WaitState
{
    QObject *clock = nullptr;
    std::function<void()> silence;
    std::coroutine_handle<> sleeper;
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;
    bool finished = false;

    static void finish(const std::shared_ptr<WaitState> &state)
    {
        if (state->finished)
            return;
        state->finished = true;
        // Waits for a stop callback running on another thread, so none touches the clock after this.
        state->onStop.reset();
        state->silence();
        state->clock->deleteLater();
        state->sleeper.resume();
    }
};

class WaitAwaiter
{
public:
    WaitAwaiter(QObject *clock, sleep_detail::ClockHooks hooks, std::stop_token stop)
        : m_connectWake(std::move(hooks.connectWake)), m_stop(std::move(stop)), m_state(std::make_shared<WaitState>())
    {
        m_state->clock = clock;
        m_state->silence = std::move(hooks.silence);
    }

    // Always suspends, so that the clock goes however the wait ends; a stop that came first wakes
    // it on the next turn.
    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> sleeper)
    {
        m_state->sleeper = sleeper;
        QObject *clock = m_state->clock;
        m_connectWake([state = m_state] { WaitState::finish(state); });
        if (m_stop.stop_possible()) {
            std::weak_ptr<WaitState> weak = m_state;
            m_state->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
                m_stop, std::function<void()>([clock, weak] {
                    QMetaObject::invokeMethod(
                        clock,
                        [weak] {
                            if (auto state = weak.lock())
                                WaitState::finish(state);
                        },
                        Qt::QueuedConnection);
                }));
        }
    }

    void await_resume() noexcept {}

private:
    std::function<void(std::function<void()>)> m_connectWake;
    std::stop_token m_stop;
    std::shared_ptr<WaitState> m_state;
};

} // namespace

namespace sleep_detail {

QCoro::Task<bool> sleepUntilFired(QObject *clock, ClockHooks hooks, std::stop_token stop)
{
    if (stop.stop_requested()) {
        delete clock;
        co_return false;
    }
    co_await WaitAwaiter(clock, std::move(hooks), stop);
    co_return !stop.stop_requested();
}

} // namespace sleep_detail

QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return false;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->start(duration);
    const bool fired = co_await sleepUntilFired(timer, &QTimer::timeout, std::move(stop));
    co_return fired;
}

} // namespace orv
