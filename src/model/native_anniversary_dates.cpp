/*
 * Turns anniversary records into the entries due on one day, and merges those entries with the
 * day's scheduled tasks into rows. entries() looks forward from the day by each advance and asks
 * AnniversaryOccurrenceDate whether the event falls there. dailyScheduleRows() then drops the
 * entries that are already represented, deleted or excluded, and lays the stored state over the
 * rest. The entry id ties the two together: it is both the row's id and the key of its occurrence
 * record.
 */
#include "model/native_anniversary_dates.h"

#include "model/day_keys.h"

#include <QStringBuilder>
#include <QtNumeric>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// Optional "+" and decimal digits, nothing else, within the range of qint64.
std::optional<qint64> readDecimal(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const qint64 digit = c.unicode() - u'0';
        // Stops at the first overflow, so a wrapped value is never carried into the next digit.
        if (qMulOverflow(value, qint64(10), &value) || qAddOverflow(value, digit, &value))
            return std::nullopt;
    }
    return value;
}

// Three days before a fifth anniversary the name stands between "提前 3 天 · " and " · 5 周年"; a zero
// count, or no elapsed years, leaves its part out.
QString entryTitle(const NativeAnniversary &anniversary, qint64 daysBefore,
                   std::optional<qint64> elapsed)
{
    QString title;
    if (daysBefore >= 1)
        title = u"提前 " % QString::number(daysBefore) % u" 天 · ";
    title += anniversary.name;
    if (elapsed && *elapsed >= 1)
        title += u" · " % QString::number(*elapsed) % u" 周年";
    return title;
}

} // namespace

namespace NativeAnniversaryDates {

QString key(QDate day)
{
    return dayKey(day);
}

QString key(const QDateTime &moment, const QTimeZone &zone)
{
    return dayKey(moment, zone);
}

QList<NativeAnniversaryEntry> entries(const QList<NativeAnniversary> &anniversaries, QDate on,
                                      bool includeEvent)
{
    QList<NativeAnniversaryEntry> result;
    if (!on.isValid() || anniversaries.isEmpty())
        return result;
    const QString onKey = dayKey(on);

    for (const NativeAnniversary &anniversary : anniversaries) {
        // Compares text, which follows date order for zero-padded keys. The day itself is tested,
        // not the event: with a start of 2024-05-10, a reminder due on 2024-05-07 is left out.
        if (anniversary.startDate && onKey < *anniversary.startDate)
            continue;

        QVarLengthArray<qint64, 8> offsets;
        if (includeEvent)
            offsets.append(0);
        for (qint64 advance : anniversary.advances) {
            if (advance >= 0 && advance <= kLargestAdvance)
                offsets.append(advance);
        }
        // unique() removes only neighbouring duplicates, so the sort must come first. Advances 7,
        // 0, 7 plus the event day become 0, 7, which keeps the ids built below distinct within one
        // anniversary.
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());

        const bool isLunar = anniversary.isLunar();
        for (qint64 daysBefore : offsets) {
            const QDate target = on.addDays(daysBefore);
            if (!AnniversaryOccurrenceDate::matches(target, anniversary.year, anniversary.month,
                                                    anniversary.day, isLunar))
                continue;
            // Counted up to the event, not the day shown, so a reminder in December for a January
            // event already carries the January count.
            const std::optional<qint64> elapsed =
                AnniversaryOccurrenceDate::elapsedYears(anniversary.year, target, isLunar);
            // The reminder for an event on 2024-05-04, shown three days ahead, ends in
            // "-2024-05-01-a3": the day shown, then the advance.
            const QString suffix = u'-' % onKey % u"-a" % QString::number(daysBefore);

            NativeAnniversaryEntry entry;
            entry.id = anniversary.id % suffix;
            if (anniversary.legacyID)
                entry.legacyID = u"special-" % *anniversary.legacyID % suffix;
            entry.title = entryTitle(anniversary, daysBefore, elapsed);
            entry.visible = anniversary.visible;
            // Looks in the record's own advances, not in offsets: an event day added by
            // includeEvent reminds only if 0 is listed there.
            entry.remind = anniversary.advances.contains(daysBefore);
            result.append(std::move(entry));
        }
    }
    return result;
}

QList<NativeAnniversaryEntry> entries(const QList<NativeAnniversary> &anniversaries,
                                      const QDateTime &on, const QTimeZone &zone,
                                      bool includeEvent)
{
    return entries(anniversaries, civilDay(on, zone), includeEvent);
}

std::optional<QDate> startDate(const NativeAnniversary &anniversary)
{
    if (!anniversary.startDate)
        return std::nullopt;
    qint64 parts[3] = {};
    int count = 0;
    // Parts that are empty or not decimal are passed over instead of failing the whole text:
    // "2024-x-05-01" still gives 2024-05-01, while a fourth number gives none.
    for (QStringView part : QStringView(*anniversary.startDate).split(u'-', Qt::SkipEmptyParts)) {
        const std::optional<qint64> value = readDecimal(part);
        if (!value)
            continue;
        if (count == 3)
            return std::nullopt;
        parts[count++] = *value;
    }
    // The upper bounds come before the narrowing to int, which could otherwise turn a huge number
    // into a plausible one. Dates such as 31 April are left to isValid().
    if (count != 3 || parts[0] > 1'000'000 || parts[1] > 12 || parts[2] > 31)
        return std::nullopt;
    const QDate date{int(parts[0]), int(parts[1]), int(parts[2])};
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<AnniversaryOccurrenceDate::Next> next(const NativeAnniversary &anniversary,
                                                    QDate from)
{
    return AnniversaryOccurrenceDate::next(anniversary.year, anniversary.month, anniversary.day,
                                           anniversary.isLunar(), startDate(anniversary), from);
}

} // namespace NativeAnniversaryDates

QList<OrvTask> dailyScheduleRows(QDate on, const QList<OrvTask> &scheduled,
                                 const QList<NativeAnniversary> &anniversaries,
                                 const QHash<QString, NativeAnniversaryOccurrence> &occurrences,
                                 const QSet<QString> &excluding)
{
    const QList<NativeAnniversaryEntry> entries = NativeAnniversaryDates::entries(anniversaries, on);

    QList<OrvTask> rows;
    rows.reserve(scheduled.size() + entries.size());
    for (const OrvTask &task : scheduled) {
        if (!excluding.contains(task.id))
            rows.append(task);
    }
    // An invalid day also ends here, with the scheduled tasks alone, because entries() returns
    // nothing for it.
    if (entries.isEmpty())
        return rows;

    // Searches the full scheduled list, not rows, so an excluded task still keeps its generated
    // twin from appearing.
    const auto remindedByTask = [&scheduled](const QString &legacyID) {
        return std::any_of(scheduled.cbegin(), scheduled.cend(), [&](const OrvTask &task) {
            return task.legacyReminderID == legacyID;
        });
    };

    const QString onKey = dayKey(on);
    for (const NativeAnniversaryEntry &entry : entries) {
        if (entry.legacyID && remindedByTask(*entry.legacyID))
            continue;
        if (excluding.contains(entry.id))
            continue;
        // The id holds day and advance, so marking one reminder done or deleted leaves the event
        // day and other reminders untouched.
        const auto stored = occurrences.constFind(entry.id);
        const NativeAnniversaryOccurrence *occurrence =
            stored == occurrences.cend() ? nullptr : &stored.value();
        if (occurrence && occurrence->deleted.value_or(false))
            continue;

        OrvTask row;
        row.id = entry.id;
        row.day = onKey;
        row.title = entry.title;
        row.scope = PlanScope::daily;
        row.occurrence = false;
        row.legacyReminderID = entry.legacyID;
        row.hidden = !entry.visible;
        if (occurrence) {
            row.done = occurrence->done.value_or(false);
            row.version = occurrence->version;
            // Overrides the anniversary's visibility only when a value is stored: a stored false
            // shows the row of an invisible anniversary, an unset one leaves it hidden.
            if (occurrence->hidden)
                row.hidden = *occurrence->hidden;
            row.calendarID = occurrence->calendarID;
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<OrvTask> dailyScheduleRows(const QDateTime &on, const QTimeZone &zone,
                                 const QList<OrvTask> &scheduled,
                                 const QList<NativeAnniversary> &anniversaries,
                                 const QHash<QString, NativeAnniversaryOccurrence> &occurrences,
                                 const QSet<QString> &excluding)
{
    return dailyScheduleRows(civilDay(on, zone), scheduled, anniversaries, occurrences, excluding);
}

QString NativeAnniversary::dateLabel() const
{
    // Lunar 3 May of 2020 reads "农历2020年5月3日"; without a year it is "农历5月3日".
    QString label = isLunar() ? QStringLiteral("农历") : QStringLiteral("公历");
    if (year)
        label += QString::number(*year) % u'年';
    label += QString::number(month) % u'月' % QString::number(day) % u'日';
    return label;
}
