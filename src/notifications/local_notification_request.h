#pragma once

// One pending local notification: what it says and the calendar moment it is due. The trigger
// keeps the date and time components rather than an instant, so that it is read in the time zone
// that is current when it falls due, as a desktop calendar reminder would be.

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>

struct LocalNotificationTrigger
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;

    bool operator==(const LocalNotificationTrigger &) const = default;

    // The trigger of a moment, read in the zone.
    static LocalNotificationTrigger at(const QDateTime &moment, const QTimeZone &zone);

    QDate date() const { return QDate(year, month, day); }
    // The moment the trigger names in the zone (see localMoment); invalid when its date or time
    // is not a real one.
    QDateTime moment(const QTimeZone &zone) const;
};

struct LocalNotificationRequest
{
    QString identifier;
    // The account that scheduled the request: its login name (empty when none did, or the
    // request was stored before requests named their account) and the masked phone number its
    // profile named then (empty when it named none). The phone tells a new account under the
    // same login name apart; it is none for a request stored before requests recorded it.
    QString account;
    std::optional<QString> accountPhone;
    QString title;
    QString body;
    // Whether the desktop's default notification sound is asked for.
    bool sound = true;
    LocalNotificationTrigger trigger;

    bool operator==(const LocalNotificationRequest &) const = default;

    QJsonObject toJson() const;
    // None when a field is missing or has the wrong type.
    static std::optional<LocalNotificationRequest> fromJson(const QJsonObject &object);
};

// The moment of a wall-clock time on a day in the zone. A time that a clock change skips gives
// the first moment after the gap; a time that occurs twice gives its first occurrence.
QDateTime localMoment(QDate date, QTime time, const QTimeZone &zone);
