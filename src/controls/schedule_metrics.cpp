/*
 * Each font starts from a default-constructed QFont, so its family and other traits follow the
 * application's font at call time.
 */
#include "controls/schedule_metrics.h"

QFont ScheduleMetrics::systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont ScheduleMetrics::planTitleFont()
{
    return systemFont(15, QFont::Bold);
}

QFont ScheduleMetrics::taskTextFont()
{
    return systemFont(14, QFont::Normal);
}
