#pragma once

// The header's sync action: the phase of its status chip, the chip's retraction, and the running
// hold-and-retract of the chip. Also the guard against a second sync while one runs.

#include "main/state/main_screen_types.h"
#include "main/state/state_group.h"

#include <optional>
#include <stop_token>

class SyncChipState final : public StateGroup
{
    Q_OBJECT
public:
    using StateGroup::StateGroup;

    // State of the sync status chip; none when idle.
    const std::optional<HomeSyncPhase> &homeSyncPhase() const { return m_homeSyncPhase; }
    void setHomeSyncPhase(std::optional<HomeSyncPhase> phase) { set(m_homeSyncPhase, phase); }

    // The chip is being retracted.
    bool homeSyncRetracting() const { return m_homeSyncRetracting; }
    void setHomeSyncRetracting(bool retracting) { set(m_homeSyncRetracting, retracting); }

    // The running hold-and-retract of the chip (cancelling it is request_stop()).
    const std::optional<std::stop_source> &syncFeedbackTask() const { return m_syncFeedbackTask; }
    void setSyncFeedbackTask(std::optional<std::stop_source> task) { set(m_syncFeedbackTask, std::move(task)); }

private:
    std::optional<HomeSyncPhase> m_homeSyncPhase;
    bool m_homeSyncRetracting = false;
    std::optional<std::stop_source> m_syncFeedbackTask;
};
