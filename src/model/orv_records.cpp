/*
 * Maps plan scopes to their raw texts, titles and repeat choices, compares task records, and
 * parses calendar colours. Reading a scope back tries the same texts that writing produces, so the
 * two directions cannot drift apart. Nothing here keeps state between calls, and unreadable input
 * gives an empty optional or a default colour, not an error.
 */
#include "model/orv_records.h"

#include <cstring>

QString PlanScope::rawValue() const
{
    switch (m_value) {
    case month:
        return QStringLiteral("month");
    case week:
        return QStringLiteral("week");
    case daily:
        break;
    }
    return QStringLiteral("daily");
}

QString PlanScope::title() const
{
    switch (m_value) {
    case month:
        return QStringLiteral("本月计划");
    case week:
        return QStringLiteral("本周计划");
    case daily:
        break;
    }
    return QStringLiteral("今日安排");
}

std::optional<PlanScope> PlanScope::fromRawValue(QStringView raw)
{
    // The match is exact and case-sensitive: "week" gives week, while "Week" or an empty text
    // gives no value.
    for (Value value : allCases()) {
        if (raw == PlanScope(value).rawValue())
            return PlanScope(value);
    }
    return std::nullopt;
}

QList<QPair<QString, QString>> NativeRepeatRule::options(PlanScope scope)
{
    const QPair<QString, QString> none{QStringLiteral("none"), QStringLiteral("不循环")};
    switch (scope.value()) {
    case PlanScope::month:
        return {none, {QStringLiteral("monthly"), QStringLiteral("月")}};
    case PlanScope::week:
        return {none, {QStringLiteral("weekly"), QStringLiteral("周")}};
    case PlanScope::daily:
        break;
    }
    return {none,
            {QStringLiteral("daily"), QStringLiteral("天")},
            {QStringLiteral("weekly"), QStringLiteral("周")},
            {QStringLiteral("monthly"), QStringLiteral("月")},
            {QStringLiteral("quarterly"), QStringLiteral("季度")},
            {QStringLiteral("yearly"), QStringLiteral("年")}};
}

namespace {

// Code-unit equality without the ordering work of QString::operator==.
bool sameText(const QString &a, const QString &b)
{
    // The size check must come first, since memcmp reads a.size() code units from both texts.
    // Copies that still share one buffer are equal by pointer, without reading the text.
    return a.size() == b.size()
        && (a.constData() == b.constData() || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Once has_value() agrees, an empty a means both are empty, so neither is dereferenced without
    // a value.
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

} // namespace

bool OrvTask::operator==(const OrvTask &other) const
{
    // The list is written by hand, so a field added to OrvTask must be added here too, or changes
    // to it go unnoticed.
    return version == other.version && done == other.done && scope == other.scope && hidden == other.hidden
        && occurrence == other.occurrence && seriesActive == other.seriesActive && sameText(id, other.id)
        && sameText(day, other.day) && sameText(title, other.title) && sameText(calendarID, other.calendarID)
        && recurrence == other.recurrence && sameText(legacyReminderID, other.legacyReminderID);
}

bool OrvTask::isGeneratedAnniversary() const
{
    // The id holds "-<day>-a"; searched for in place, since the rows of every plan card and
    // calendar cell ask this of each item.
    const QStringView text(id);
    // Starting at 1 guarantees a character before the match. With day "2025-01-02" and id
    // "x-2025-01-02-a7", the match is at 2, '-' stands at 1 and "-a7" follows. A match without
    // both neighbours moves the search on by one.
    for (qsizetype at = text.indexOf(day, 1); at > 0; at = text.indexOf(day, at + 1)) {
        if (text.at(at - 1) == QLatin1Char('-') && text.sliced(at + day.size()).startsWith(QLatin1String("-a")))
            return true;
    }
    return false;
}

QColor NativeCalendar::tint(QStringView from)
{
    constexpr quint32 fallback = 0x0071E3;
    quint32 value = fallback;
    // Drop the first character (one code point), whatever it is.
    qsizetype start = 0;
    // A surrogate pair counts as one character, so both its halves are dropped.
    if (!from.isEmpty())
        start = (from.size() > 1 && from.at(0).isHighSurrogate() && from.at(1).isLowSurrogate()) ? 2 : 1;
    const QStringView digits = from.mid(start);
    if (!digits.isEmpty()) {
        quint64 parsed = 0;
        bool ok = true;
        for (QChar c : digits) {
            const char16_t u = c.unicode();
            int digit = -1;
            if (u >= u'0' && u <= u'9')
                digit = u - u'0';
            else if (u >= u'a' && u <= u'f')
                digit = u - u'a' + 10;
            else if (u >= u'A' && u <= u'F')
                digit = u - u'A' + 10;
            if (digit < 0) {
                ok = false;
                break;
            }
            parsed = parsed * 16 + quint64(digit);
            // Checked after each digit, so the 64-bit value cannot overflow however long the text
            // is. Leading zeros do not count against the limit.
            if (parsed > 0xFFFFFFFFull) {
                ok = false;
                break;
            }
        }
        // One bad digit discards the whole number: "#12G" gives the fallback, not 0x12.
        if (ok)
            value = quint32(parsed);
    }
    // Each channel is masked to 8 bits, so texts longer than six digits stay in range.
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}
