#pragma once

// The anniversary list of the settings panel: every anniversary with its next occurrence from a
// reference day, ordered by that date (anniversaries without one last), then by name as people
// sort file names (digit runs by value), then by id; and the texts of one row.

#include "model/anniversary_occurrence_date.h"
#include "model/orv_records.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace NativeUpcomingAnniversaries {

struct UpcomingAnniversary
{
    NativeAnniversary item;
    std::optional<AnniversaryOccurrenceDate::Next> next;
};

// One entry per anniversary, in list order, from the reference day `today`.
QList<UpcomingAnniversary> upcoming(const QList<NativeAnniversary> &anniversaries, QDate today);
// The same, ordered (a stable sort).
QList<UpcomingAnniversary> ordered(const QList<NativeAnniversary> &anniversaries, QDate today);

// Whether x comes before y.
bool comesBefore(const UpcomingAnniversary &x, const UpcomingAnniversary &y);

// The name, followed by the years elapsed in full-width parentheses when known (0 included).
QString title(const UpcomingAnniversary &entry);
// "日期：2026年3月8日", or "日期：暂无" without a next date.
QString nextDateText(const UpcomingAnniversary &entry);
// "今天", "还有12天", or none without a next date.
std::optional<QString> daysLeftText(const UpcomingAnniversary &entry);

} // namespace NativeUpcomingAnniversaries
