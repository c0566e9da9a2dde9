#pragma once

// The header's sync action (OrvRoot::syncHome): a quiet full reload once the model is idle,
// reported only by the status chip. The chip's phase goes syncing, then success or failure, held
// 0.85 s after a success and 3 s after a failure, then retracts (0.22 s fade) and goes idle;
// until then another press does nothing. A sync that ends the session removes the chip at once.
//
// One per main screen, kept beside its sync chip state (of()); the header's button and Ctrl+S
// start it. The chip view animates the appearing (0.24 s) and the retracting from the phase and
// the retracting flag; with reduce motion it does not animate and the retract completes at once.

#include "main/state/main_screen_context.h"
#include "model/guarded_task.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <stop_token>

class HomeSync final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds successHold{850};
    static constexpr std::chrono::milliseconds failureHold{3000};
    static constexpr std::chrono::milliseconds appearDuration{240};
    static constexpr std::chrono::milliseconds retractDuration{220};

    struct Options
    {
        std::chrono::milliseconds successHold{HomeSync::successHold.count()};
        std::chrono::milliseconds failureHold{HomeSync::failureHold.count()};
        std::chrono::milliseconds retractDuration{HomeSync::retractDuration.count()};
        // The sleep of the hold and the fade (orv::sleepFor when unset): true when the whole time
        // passed, false when stopped. Tests end it when they like.
        std::function<QCoro::Task<bool>(std::chrono::milliseconds, std::stop_token)> sleep;
    };

    // Made as a child of the screen's sync chip state; of() then finds it.
    HomeSync(const MainScreenContext &context, Options options);
    ~HomeSync() override;

    // The screen's sync action, made with the standard intervals on first use.
    static HomeSync *of(const MainScreenContext &context);

    // Runs one sync (nothing while the calendar is in front or the chip is up).
    orv::GuardedTask<> syncHome();
    // Starts syncHome() without waiting for it (the button and Ctrl+S).
    void start();

    // Ends every wait of a running sync as cancelled (a cancelled wait for idleness fails the sync
    // without a request). Also done when the action goes away.
    void cancelWaits();

private:
    orv::GuardedTask<> holdAndRetract(bool succeeded, std::stop_token stop);

    const MainScreenContext m_context;
    const Options m_options;
    std::stop_source m_stop;
};
