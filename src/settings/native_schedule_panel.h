#pragma once

// The settings panel the schedule header's "更多" popover shows.

#include <QString>

#include <optional>

enum class NativeSchedulePanel { calendars, anniversaries };

// "calendars" or "anniversaries"; also the panel's identity.
inline QString rawValue(NativeSchedulePanel panel)
{
    return panel == NativeSchedulePanel::calendars ? QStringLiteral("calendars") : QStringLiteral("anniversaries");
}

inline std::optional<NativeSchedulePanel> nativeSchedulePanel(const QString &raw)
{
    if (raw == QLatin1String("calendars"))
        return NativeSchedulePanel::calendars;
    if (raw == QLatin1String("anniversaries"))
        return NativeSchedulePanel::anniversaries;
    return std::nullopt;
}
