#pragma once

// The schedule header's popovers: the "更多" popover with its route into the settings panel or
// the account settings, and the month picker with the year it shows. The two headers (one over
// each face) share these; they act only in the face in front.

#include "main/state/state_group.h"
#include "settings/native_schedule_panel.h"

#include <optional>

class HeaderState final : public StateGroup
{
    Q_OBJECT
public:
    using StateGroup::StateGroup;

    // The "更多" popover is shown.
    bool desktopMoreOpen() const { return m_desktopMoreOpen; }
    void setDesktopMoreOpen(bool open) { set(m_desktopMoreOpen, open); }

    // The month picker popover is shown.
    bool desktopMonthOpen() const { return m_desktopMonthOpen; }
    void setDesktopMonthOpen(bool open) { set(m_desktopMonthOpen, open); }

    // Year shown in the month picker; 2026 at creation.
    int desktopPickerYear() const { return m_desktopPickerYear; }
    void setDesktopPickerYear(int year) { set(m_desktopPickerYear, year); }

    // Settings panel shown inside the "更多" popover.
    const std::optional<NativeSchedulePanel> &schedulePanel() const { return m_schedulePanel; }
    void setSchedulePanel(std::optional<NativeSchedulePanel> panel) { set(m_schedulePanel, panel); }

    // The "更多" popover shows the account settings.
    bool managingInformation() const { return m_managingInformation; }
    void setManagingInformation(bool managing) { set(m_managingInformation, managing); }

private:
    bool m_desktopMoreOpen = false;
    bool m_desktopMonthOpen = false;
    int m_desktopPickerYear = 2026;
    std::optional<NativeSchedulePanel> m_schedulePanel;
    bool m_managingInformation = false;
};
