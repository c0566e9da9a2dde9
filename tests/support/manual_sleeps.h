#pragma once

// Sleeps on a clock the test moves: each sleep handed out by sleep() ends when the test calls
// elapse() (true: the time passed) or when its stop token is triggered (false), however long it
// asked for. For code that takes a sleep function, so that a test decides when a pause is over
// instead of racing a timer on a loaded machine.

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace orvtest {

class ManualSleeps
{
public:
    using Sleep = std::function<QCoro::Task<bool>(std::chrono::milliseconds, std::stop_token)>;

    ManualSleeps();
    // Wakes what still sleeps as stopped, so that no sleep outlives the test.
    ~ManualSleeps();
    ManualSleeps(const ManualSleeps &) = delete;
    ManualSleeps &operator=(const ManualSleeps &) = delete;

    Sleep sleep() const;
    // Sleeps begun and not yet ended by elapse() or their stop.
    int pending() const;
    // What the latest sleep asked for.
    std::chrono::milliseconds lastDuration() const;
    // Ends every pending sleep as though its time had passed; each resumes from the event loop.
    void elapse();

private:
    struct State;
    static QCoro::Task<bool> sleepUntilElapsed(std::shared_ptr<State> state, std::chrono::milliseconds duration,
                                               std::stop_token stop);

    std::shared_ptr<State> m_state;
};

} // namespace orvtest
