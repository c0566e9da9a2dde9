#pragma once

// The plan picture: whether one is being saved (guards "截图" against running twice).

#include "main/state/state_group.h"

class PlanPictureState final : public StateGroup
{
    Q_OBJECT
public:
    using StateGroup::StateGroup;

    // A plan picture is being saved.
    bool savingCapture() const { return m_savingCapture; }
    void setSavingCapture(bool saving) { set(m_savingCapture, saving); }

private:
    bool m_savingCapture = false;
};
