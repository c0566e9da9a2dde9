/*
 * Pairs anniversaries with their next occurrence, sorts the pairs and words them for display.
 * ordered() has upcoming() work out every date before sorting, so comesBefore() only compares
 * stored values. The text functions read nothing but the entry they are given.
 */
#include "settings/native_upcoming_anniversaries.h"

#include "model/native_anniversary_dates.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace NativeUpcomingAnniversaries {

namespace {

const QCollator &nameCollator()
{
    // Built on the first call and shared afterwards, since a sort compares many names. Numeric
    // mode puts "2" before "10".
    static const QCollator collator = [] {
        QCollator made(QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China));
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

} // namespace

QList<UpcomingAnniversary> upcoming(const QList<NativeAnniversary> &anniversaries, QDate today)
{
    QList<UpcomingAnniversary> list;
    list.reserve(anniversaries.size());
    for (const NativeAnniversary &anniversary : anniversaries)
        list.append({anniversary, NativeAnniversaryDates::next(anniversary, today)});
    return list;
}

QList<UpcomingAnniversary> ordered(const QList<NativeAnniversary> &anniversaries, QDate today)
{
    QList<UpcomingAnniversary> list = upcoming(anniversaries, today);
    // Entries that tie on date, name and id keep their list order.
    std::stable_sort(list.begin(), list.end(), comesBefore);
    return list;
}

// The first difference decides, and equal entries give false both ways, as std::stable_sort
// requires.
bool comesBefore(const UpcomingAnniversary &x, const UpcomingAnniversary &y)
{
    // No next date counts as the distant future.
    if (x.next.has_value() != y.next.has_value())
        return x.next.has_value();
    if (x.next && x.next->date != y.next->date)
        return x.next->date < y.next->date;
    // Case is ignored, so "Anna" and "anna" compare equal and the id decides.
    const int names = nameCollator().compare(x.item.name, y.item.name);
    if (names != 0)
        return names < 0;
    return x.item.id < y.item.id;
}

QString title(const UpcomingAnniversary &entry)
{
    // Tests whether the years are present, not their value, so 0 is shown too.
    if (entry.next && entry.next->elapsedYears)
        return entry.item.name + u"（"_s + QString::number(*entry.next->elapsedYears) + u"）"_s;
    return entry.item.name;
}

QString nextDateText(const UpcomingAnniversary &entry)
{
    if (!entry.next)
        return u"日期：暂无"_s;
    const QDate date = entry.next->date;
    // An invalid date reads "0年0月0日".
    const auto part = [&](int value) { return QString::number(date.isValid() ? value : 0); };
    return u"日期："_s + part(date.year()) + u"年"_s + part(date.month()) + u"月"_s + part(date.day()) + u"日"_s;
}

std::optional<QString> daysLeftText(const UpcomingAnniversary &entry)
{
    if (!entry.next)
        return std::nullopt;
    if (entry.next->daysRemaining == 0)
        return u"今天"_s;
    return u"还有"_s + QString::number(entry.next->daysRemaining) + u"天"_s;
}

} // namespace NativeUpcomingAnniversaries
