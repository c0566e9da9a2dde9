#include "manual_sleeps.h"

#include "model/cancellable_sleep.h"

#include <QList>

#include <utility>

namespace orvtest {

struct ManualSleeps::State
{
    // One stop source per pending sleep: stopping it wakes that sleep.
    QList<std::shared_ptr<std::stop_source>> pending;
    std::chrono::milliseconds lastDuration{0};
    // The clock went with its test: what still sleeps ends as stopped.
    bool gone = false;
};

ManualSleeps::ManualSleeps() : m_state(std::make_shared<State>()) {}

ManualSleeps::~ManualSleeps()
{
    m_state->gone = true;
    for (const std::shared_ptr<std::stop_source> &wake : std::exchange(m_state->pending, {}))
        wake->request_stop();
}

ManualSleeps::Sleep ManualSleeps::sleep() const
{
    return [state = m_state](std::chrono::milliseconds duration, std::stop_token stop) {
        return sleepUntilElapsed(state, duration, std::move(stop));
    };
}

int ManualSleeps::pending() const
{
    return int(m_state->pending.size());
}

std::chrono::milliseconds ManualSleeps::lastDuration() const
{
    return m_state->lastDuration;
}

void ManualSleeps::elapse()
{
    for (const std::shared_ptr<std::stop_source> &wake : std::exchange(m_state->pending, {}))
        wake->request_stop();
}

QCoro::Task<bool> ManualSleeps::sleepUntilElapsed(std::shared_ptr<State> state, std::chrono::milliseconds duration,
                                                  std::stop_token stop)
{
    auto wake = std::make_shared<std::stop_source>();
    state->pending.append(wake);
    state->lastDuration = duration;
    {
        // The caller's stop wakes the sleep too; a day is longer than any test.
        std::stop_callback onStop(stop, [wake] { wake->request_stop(); });
        co_await orv::sleepFor(std::chrono::hours(24), wake->get_token());
    }
    state->pending.removeOne(wake);
    co_return !stop.stop_requested() && !state->gone;
}

} // namespace orvtest
