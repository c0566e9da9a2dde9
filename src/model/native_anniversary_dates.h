#pragma once

// Anniversary records applied to days: the entries (event day and reminder days) that fall on a
// day, the next occurrence of a record, and the rows of one day of the plan.
//
// Days are civil (Gregorian) days; callers holding a moment use the overloads with a time zone
// or turn it into a day with civilDay().

#include "model/anniversary_occurrence_date.h"
#include "model/orv_records.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace NativeAnniversaryDates {

// Reminder advances outside 0 to this many days never produce an entry: a negative one would
// land after the event, and a larger one comes only from a damaged record.
constexpr qint64 kLargestAdvance = 36'600;

// The day key of the day, "%04d-%02d-%02d".
QString key(QDate day);
QString key(const QDateTime &moment, const QTimeZone &zone);

// The entries due on the day, anniversary by anniversary in list order and each anniversary's
// by ascending days before the event: one for each distinct advance N (and for N = 0, the event
// day itself, when includeEvent) whose day N days later is an occurrence. An anniversary whose
// start date sorts after the day's key contributes nothing.
QList<NativeAnniversaryEntry> entries(const QList<NativeAnniversary> &anniversaries, QDate on,
                                      bool includeEvent = true);
QList<NativeAnniversaryEntry> entries(const QList<NativeAnniversary> &anniversaries,
                                      const QDateTime &on, const QTimeZone &zone,
                                      bool includeEvent = true);

// The start date of a record: its startDate text split at "-", when exactly three parts read as
// decimal integers and form a valid date; none otherwise.
std::optional<QDate> startDate(const NativeAnniversary &anniversary);

// The next occurrence of the record on or after today (and its start date).
std::optional<AnniversaryOccurrenceDate::Next> next(const NativeAnniversary &anniversary,
                                                    QDate from);

} // namespace NativeAnniversaryDates

// The rows of one day: the scheduled tasks whose id is not excluded, in their order, followed by
// one generated row per anniversary entry of the day (event day included). An entry is left out
// when a scheduled task (excluded or not) carries its legacy reminder id, when its occurrence
// record is deleted, or when its id is excluded. A generated row takes done, hidden, category
// and version from the occurrence record under its id; without one it is not done, hidden when
// the anniversary is not visible, without a category and at version 0.
QList<OrvTask> dailyScheduleRows(QDate on, const QList<OrvTask> &scheduled,
                                 const QList<NativeAnniversary> &anniversaries,
                                 const QHash<QString, NativeAnniversaryOccurrence> &occurrences,
                                 const QSet<QString> &excluding = {});
QList<OrvTask> dailyScheduleRows(const QDateTime &on, const QTimeZone &zone,
                                 const QList<OrvTask> &scheduled,
                                 const QList<NativeAnniversary> &anniversaries,
                                 const QHash<QString, NativeAnniversaryOccurrence> &occurrences,
                                 const QSet<QString> &excluding = {});
