#pragma once

// The value records the schedule service sends, the errors of a service exchange, and the
// plan-period enumeration. Records are read from JSON by the strict reader in orv_json.h.

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

// The plan an item belongs to; its raw value is also its identity.
class PlanScope
{
public:
    enum Value { month, week, daily };

    constexpr PlanScope(Value value = daily) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // "本月计划", "本周计划", "今日安排".
    QString title() const;

    static constexpr std::array<Value, 3> allCases() { return {month, week, daily}; }
    // No value for any text other than the three raw values.
    static std::optional<PlanScope> fromRawValue(QStringView raw);

    constexpr bool operator==(const PlanScope &) const = default;

private:
    Value m_value;
};

struct OrvProfile
{
    QString account;
    std::optional<QString> displayName;
    std::optional<QString> customDisplayName;
    std::optional<QString> maskedPhone;

    bool operator==(const OrvProfile &) const = default;
};

// Who an account is, as far as the client can tell from its profile: the login name and the
// masked phone number. A login name alone is no person: the service lets a new account take the
// name of a deleted one.
struct OrvAccountIdentity
{
    QString account;
    std::optional<QString> maskedPhone;

    static OrvAccountIdentity of(const OrvProfile &profile) { return {profile.account, profile.maskedPhone}; }
    bool operator==(const OrvAccountIdentity &) const = default;
};

struct OrvSession
{
    QString token;
    OrvProfile profile;
};

struct OrvPhoneProof
{
    QString proof;
    qint64 expiresIn = 0;
};

struct OrvOK
{
    bool ok = false;
};

struct OrvFailure
{
    QString error;
};

struct NativeRepeatRule
{
    QString unit;
    qint64 interval = 1;

    bool operator==(const NativeRepeatRule &) const = default;

    // The (unit, label) pairs the task settings menu offers for an item of the scope.
    static QList<QPair<QString, QString>> options(PlanScope scope);
};

struct OrvTask
{
    QString id;
    QString day;
    QString title;
    bool done = false;
    qint64 version = 0;
    PlanScope scope = PlanScope::daily;
    std::optional<bool> hidden;
    std::optional<QString> calendarID;
    std::optional<NativeRepeatRule> recurrence;
    std::optional<bool> occurrence;
    std::optional<bool> seriesActive;
    std::optional<QString> legacyReminderID;

    // Every field equal; absent equals only absent. Cheap fields are compared first, since whole
    // snapshots of tasks are compared on every reload.
    bool operator==(const OrvTask &other) const;

    // True for the rows generated from anniversaries: the id contains "-" + day + "-a".
    bool isGeneratedAnniversary() const;
};

struct OrvTaskReply
{
    OrvTask task;
};

struct NativeSummary
{
    QString id;
    QString text;
    qint64 version = 0;

    bool operator==(const NativeSummary &) const = default;
};

struct NativeSchedulePreferences
{
    qint64 version = 0;
    std::optional<QString> defaultCalendarID;
    std::optional<QString> repeatColor;
    std::optional<QString> anniversaryColor;

    bool operator==(const NativeSchedulePreferences &) const = default;
};

struct NativeCalendar
{
    QString id;
    QString name;
    QString color;
    qint64 version = 0;

    bool operator==(const NativeCalendar &) const = default;

    QColor tint() const { return tint(color); }
    // "#RRGGBB" to a colour; the blue 0x0071E3 when the text cannot be read.
    static QColor tint(QStringView from);
};

struct NativeAnniversary
{
    QString id;
    qint64 version = 0;
    QString name;
    QString calendar;
    std::optional<qint64> year;
    qint64 month = 1;
    qint64 day = 1;
    QList<qint64> advances;
    bool visible = true;
    std::optional<QString> startDate;
    std::optional<QString> legacyID;

    bool operator==(const NativeAnniversary &) const = default;

    bool isLunar() const { return calendar == QLatin1String("lunar"); }
    // The date caption of the anniversary (defined with the anniversary dates).
    QString dateLabel() const;
};

struct NativeAnniversaryOccurrence
{
    QString id;
    qint64 version = 0;
    std::optional<bool> done;
    std::optional<bool> deleted;
    std::optional<bool> hidden;
    std::optional<QString> calendarID;

    bool operator==(const NativeAnniversaryOccurrence &) const = default;
};

struct NativeImportReceipt
{
    qint64 tasks = 0;
    qint64 summaries = 0;
    qint64 calendars = 0;
    qint64 anniversaries = 0;
    qint64 skipped = 0;
};

// One anniversary hit on a given day; computed, never read from JSON.
struct NativeAnniversaryEntry
{
    QString id;
    std::optional<QString> legacyID;
    QString title;
    bool visible = true;
    bool remind = false;
};

struct ScheduledTaskPositions;

// The full snapshot: the reply to the task list, a month range and every record change.
struct OrvTaskList
{
    QList<OrvTask> tasks;
    // The tasks grouped by scope and day, made where the snapshot was decoded (off the UI thread),
    // for the model's index; none for a list put together otherwise.
    std::shared_ptr<const ScheduledTaskPositions> positions;
    OrvProfile profile;
    std::optional<QList<NativeSummary>> summaries;
    std::optional<QList<NativeCalendar>> calendars;
    std::optional<QList<NativeAnniversary>> anniversaries;
    std::optional<QList<NativeAnniversaryOccurrence>> anniversaryOccurrences;
    std::optional<NativeSchedulePreferences> preferences;
};

// A failed service exchange: the HTTP status (0 when no HTTP reply arrived) and the text
// shown to the user.
struct OrvError : std::exception
{
    OrvError(qint64 status, QString detail) : status(status), detail(std::move(detail)) {}

    qint64 status = 0;
    QString detail;

    QString errorDescription() const { return detail; }
    const char *what() const noexcept override { return "OrvError"; }
};

// A reply body that breaks the reading rules; the whole reply fails.
struct DecodeError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// No usable reply: refused or dropped connection, time-out, TLS failure.
struct TransportError : std::runtime_error
{
    TransportError(int code, const QString &text)
        : std::runtime_error(text.toStdString()), code(code) {}
    int code = 0;
};

// A request body larger than the service reads (OrvAPI::maxRequestBytes): it is never sent, since
// the service would refuse it whole however often it came.
struct RequestTooLargeError : std::runtime_error
{
    RequestTooLargeError() : std::runtime_error("request body over the service's limit") {}
    // What the user is told; every caller keeps the text it tried to send.
    static QString userText() { return QStringLiteral("内容过大，服务无法接收。输入内容已保留。"); }
};
