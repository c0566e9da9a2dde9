#pragma once

// Small value types of the main schedule screen's view state.

#include "main/schedule/calendar_week_id.h"
#include "model/orv_records.h"

#include <QString>
#include <QUuid>

// The plan card whose inline add field is open: its scope and period key.
struct InlineTarget
{
    PlanScope scope;
    QString day;

    bool operator==(const InlineTarget &) const = default;

    // The focus key of its field: the scope's raw value, ":" and the period key ("week:2026-03-09").
    QString focusKey() const { return scope.rawValue() + u':' + day; }
};

// A new item waiting for its upload, or failed.
struct InlineSave
{
    QUuid id;
    InlineTarget target;
    QString text;
    bool failed = false;

    bool operator==(const InlineSave &) const = default;
};

// An unsaved daily summary and the version of the stored summary it was begun from.
struct SummaryDraft
{
    QString text;
    qint64 version = 0;

    bool operator==(const SummaryDraft &) const = default;
};

// The phases of the header's sync status chip (no phase: idle).
enum class HomeSyncPhase { syncing, success, failure };

// A pending scroll of the month calendar.
struct CalendarJump
{
    QUuid id;
    CalendarWeekID target;
    bool focusDay = false;
    bool animated = false;

    bool operator==(const CalendarJump &) const = default;
};

// The focus key of an in-place title editor: "edit:" and the item's id.
inline QString titleEditorFocusKey(const QString &taskID)
{
    return QStringLiteral("edit:") + taskID;
}
