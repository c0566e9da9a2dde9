#pragma once

// Day keys and plan periods. A day key is "%04d-%02d-%02d" of a civil (Gregorian) date: the
// service stores it in tasks and summaries, and with four-digit years keys sort as text in date
// order. A month is named by the key of its 1st, a week by the key of its Monday.
//
// Moments (QDateTime) become civil days in a time zone: the overloads without a zone use the
// system's, the others the zone given. Everything else works on civil days (QDate).

#include "model/orv_records.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The civil day of a moment; invalid for an invalid moment.
QDate civilDay(const QDateTime &moment);
QDate civilDay(const QDateTime &moment, const QTimeZone &zone);

// "%04d-%02d-%02d"; an invalid date keys as "0001-01-01" (missing components count as 1).
QString dayKey(QDate day);
QString dayKey(const QDateTime &moment);
QString dayKey(const QDateTime &moment, const QTimeZone &zone);

// The 1st of the day's month.
QDate monthStart(QDate day);
// Midnight that begins the 1st of the moment's month; the moment itself when it is invalid.
QDateTime monthStart(const QDateTime &moment);
QDateTime monthStart(const QDateTime &moment, const QTimeZone &zone);

// The Monday of the day's week (weeks begin on Monday).
QDate weekStart(QDate day);

// The first day of the plan period of the scope that contains the day: month, the 1st; week,
// the Monday; daily, the day itself.
QDate periodStart(PlanScope scope, QDate day);
// The key of that period; an invalid day keys itself.
QString periodKey(PlanScope scope, QDate day);
QString periodKey(PlanScope scope, const QDateTime &day);
QString periodKey(PlanScope scope, const QDateTime &day, const QTimeZone &zone);

// The day's caption in the Chinese lunar calendar: the month name on the first day of a month
// ("正月", "闰四月", "腊月"), otherwise the day name ("初二" to "三十"); "" for a day outside
// the lunar table.
QString lunarCaption(QDate day);
QString lunarCaption(const QDateTime &moment);
QString lunarCaption(const QDateTime &moment, const QTimeZone &zone);
