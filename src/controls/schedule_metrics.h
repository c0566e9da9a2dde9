#pragma once

#include <QFont>

// The fonts and layout sizes that the schedule's screens share (the day plan, its header and the
// month calendar): the day plan's width and side insets, the month heading's size, the items of a
// collapsed calendar cell, and the fonts of the plan titles and the item text. OrvRoot repeats
// them under its own name.
struct ScheduleMetrics
{
    // The widest the day plan's content grows, between its side insets.
    static constexpr int scheduleMaxWidth = 1246;
    static constexpr int scheduleSideInset = 24;
    // The pixel size of the month in the header over the day plan.
    static constexpr int monthHeaderSize = 21;
    // Items a collapsed cell of the month calendar shows at most.
    static constexpr int compactCalendarLimit = 6;

    // The application's font at a pixel size and weight.
    static QFont systemFont(int pixelSize, QFont::Weight weight);
    static QFont planTitleFont();
    static QFont taskTextFont();
};
