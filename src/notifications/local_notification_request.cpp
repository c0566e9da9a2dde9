/*
 * Converts pending requests to and from JSON, and their date and time components to real moments.
 * at() splits a moment into components in a zone; moment() goes the other way through
 * localMoment(), which settles times that a clock change skips or repeats. fromJson() checks types
 * but not calendar ranges, so a stored month 13 loads and shows up only as an invalid moment().
 */
#include "notifications/local_notification_request.h"

#include <QJsonValue>

namespace {

// Takes a number only when truncating it changes nothing: 9 gives 9, while 9.5 becomes 9, differs
// and gives none.
std::optional<int> intField(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != static_cast<int>(number))
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

QDateTime localMoment(QDate date, QTime time, const QTimeZone &zone)
{
    if (!date.isValid() || !time.isValid() || !zone.isValid())
        return {};
    // The wall-clock reading as if it were UTC; the offsets around it decide which moment it is.
    const QDateTime wall(date, time, Qt::UTC);
    // Two days on either side leave room for the offset, since the reading is only treated as UTC
    // while the transition times are true UTC.
    const auto transitions = zone.transitions(wall.addDays(-2), wall.addDays(2));
    for (const QTimeZone::OffsetData &transition : transitions) {
        // One millisecond earlier the old offset still holds.
        const QDateTime before = transition.atUtc.addMSecs(-1);
        const qint64 offsetBefore = zone.offsetFromUtc(before);
        const qint64 offsetAfter = transition.offsetFromUtc;
        // Wall-clock readings at the transition, on the old and on the new offset.
        const QDateTime oldWall = transition.atUtc.addSecs(offsetBefore).toUTC();
        const QDateTime newWall = transition.atUtc.addSecs(offsetAfter).toUTC();
        // With offsets of 3600 then 7200 seconds and a change at 01:00 UTC, oldWall is 02:00 and
        // newWall 03:00. A reading of 02:30 lies in that gap and gives 01:00 UTC, shown as 03:00.
        if (offsetAfter > offsetBefore && wall >= oldWall && wall < newWall)
            return transition.atUtc.toTimeZone(zone); // skipped: the first time after the gap
        // The reverse change at 01:00 UTC gives oldWall 03:00 and newWall 02:00. A reading of
        // 02:30 occurs twice; taking off the old 7200 seconds gives 00:30 UTC, the earlier one.
        if (offsetAfter < offsetBefore && wall >= newWall && wall < oldWall)
            return wall.addSecs(-offsetBefore).toTimeZone(zone); // repeated: the first time
    }
    return QDateTime(date, time, zone);
}

LocalNotificationTrigger LocalNotificationTrigger::at(const QDateTime &moment, const QTimeZone &zone)
{
    // Seconds are dropped, so 09:00:45 becomes 09:00.
    const QDateTime local = moment.toTimeZone(zone);
    return {local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
            local.time().minute()};
}

QDateTime LocalNotificationTrigger::moment(const QTimeZone &zone) const
{
    if (!QTime::isValid(hour, minute, 0))
        return {};
    return localMoment(date(), QTime(hour, minute), zone);
}

QJsonObject LocalNotificationRequest::toJson() const
{
    QJsonObject object{
        {QStringLiteral("identifier"), identifier},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("sound"), sound},
        {QStringLiteral("trigger"),
         QJsonObject{{QStringLiteral("year"), trigger.year},
                     {QStringLiteral("month"), trigger.month},
                     {QStringLiteral("day"), trigger.day},
                     {QStringLiteral("hour"), trigger.hour},
                     {QStringLiteral("minute"), trigger.minute}}},
    };
    // An empty account is left out and reads back as empty. The phone is written even when empty,
    // because fromJson() must tell an empty one from none.
    if (!account.isEmpty())
        object.insert(QStringLiteral("account"), account);
    if (accountPhone)
        object.insert(QStringLiteral("accountPhone"), *accountPhone);
    return object;
}

std::optional<LocalNotificationRequest> LocalNotificationRequest::fromJson(const QJsonObject &object)
{
    const QJsonValue identifier = object.value(QLatin1String("identifier"));
    const QJsonValue title = object.value(QLatin1String("title"));
    const QJsonValue body = object.value(QLatin1String("body"));
    const QJsonValue sound = object.value(QLatin1String("sound"));
    const QJsonValue trigger = object.value(QLatin1String("trigger"));
    const QJsonValue account = object.value(QLatin1String("account"));
    const QJsonValue accountPhone = object.value(QLatin1String("accountPhone"));
    // One bad field refuses the whole request. The two account fields may be absent, but a null or
    // a number in them is still refused.
    if (!identifier.isString() || identifier.toString().isEmpty() || !title.isString()
        || !body.isString() || !sound.isBool() || !trigger.isObject()
        || !(account.isUndefined() || account.isString())
        || !(accountPhone.isUndefined() || accountPhone.isString()))
        return std::nullopt;
    const QJsonObject parts = trigger.toObject();
    const auto year = intField(parts, QLatin1String("year"));
    const auto month = intField(parts, QLatin1String("month"));
    const auto day = intField(parts, QLatin1String("day"));
    const auto hour = intField(parts, QLatin1String("hour"));
    const auto minute = intField(parts, QLatin1String("minute"));
    if (!year || !month || !day || !hour || !minute)
        return std::nullopt;
    LocalNotificationRequest request;
    request.identifier = identifier.toString();
    request.account = account.toString();
    if (accountPhone.isString())
        request.accountPhone = accountPhone.toString();
    request.title = title.toString();
    request.body = body.toString();
    request.sound = sound.toBool();
    request.trigger = {*year, *month, *day, *hour, *minute};
    return request;
}
