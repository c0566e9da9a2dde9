#include "model/orv_json.h"

#include <simdjson.h>

#include <cmath>
#include <string>

namespace orv {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

[[noreturn]] void fail(const char *key, const char *why)
{
    throw DecodeError(std::string(key) + ": " + why);
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// One field reader per JSON type. `present` is false for a missing key or a null.
struct Field
{
    element value;
    bool present = false;
};

Field field(const object &record, const char *key)
{
    element value;
    if (record.at_key(key).get(value) != simdjson::SUCCESS || value.is_null())
        return {};
    return {value, true};
}

QString readString(const element &value, const char *key)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        fail(key, "not a string");
    return toQString(text);
}

qint64 readInt(const element &value, const char *key)
{
    switch (value.type()) {
    case element_type::INT64:
        return value.get_int64().value_unsafe();
    case element_type::DOUBLE: {
        // A whole number written with a fraction or an exponent (1.0, 1e2) still counts.
        const double number = value.get_double().value_unsafe();
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (std::isfinite(number) && std::trunc(number) == number && number >= -limit && number < limit)
            return qint64(number);
        fail(key, "not a whole number in range");
    }
    default:
        fail(key, "not an integer");
    }
}

bool readBool(const element &value, const char *key)
{
    bool flag = false;
    if (value.get_bool().get(flag) != simdjson::SUCCESS)
        fail(key, "not a boolean");
    return flag;
}

object readObject(const element &value, const char *key)
{
    object record;
    if (value.get_object().get(record) != simdjson::SUCCESS)
        fail(key, "not an object");
    return record;
}

template <typename T, typename Read>
T required(const object &record, const char *key, Read read)
{
    const Field f = field(record, key);
    if (!f.present)
        fail(key, "missing");
    return read(f.value, key);
}

template <typename T, typename Read>
std::optional<T> optional(const object &record, const char *key, Read read)
{
    const Field f = field(record, key);
    if (!f.present)
        return std::nullopt;
    return read(f.value, key);
}

template <typename T, typename ReadElement>
QList<T> readList(const element &value, const char *key, ReadElement readElement)
{
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        fail(key, "not an array");
    QList<T> list;
    list.reserve(qsizetype(array.size()));
    for (element item : array)
        list.append(readElement(item, key));
    return list;
}

constexpr auto asString = [](const element &v, const char *k) { return readString(v, k); };
constexpr auto asInt = [](const element &v, const char *k) { return readInt(v, k); };
constexpr auto asBool = [](const element &v, const char *k) { return readBool(v, k); };

OrvProfile readProfile(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return OrvProfile{
        required<QString>(o, "account", asString),
        optional<QString>(o, "displayName", asString),
        optional<QString>(o, "customDisplayName", asString),
        optional<QString>(o, "maskedPhone", asString),
    };
}

NativeRepeatRule readRepeatRule(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeRepeatRule{required<QString>(o, "unit", asString), required<qint64>(o, "interval", asInt)};
}

PlanScope readScope(const element &value, const char *key)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        fail(key, "not a string");
    if (text == "month")
        return PlanScope::month;
    if (text == "week")
        return PlanScope::week;
    if (text == "daily")
        return PlanScope::daily;
    fail(key, "unknown plan scope");
}

// Tasks are most of every snapshot: read their fields in one pass over the object.
OrvTask readTask(const element &value, const char *key)
{
    const object o = readObject(value, key);
    enum : unsigned { id = 1, day = 2, title = 4, done = 8, version = 16, scope = 32, all = 63 };
    unsigned seen = 0;
    OrvTask task;
    for (const auto field : o) {
        const std::string_view name = field.key;
        const element &v = field.value;
        if (v.is_null())
            continue; // absent; a required field is reported missing below
        if (name == "id") {
            task.id = readString(v, "id");
            seen |= id;
        } else if (name == "day") {
            task.day = readString(v, "day");
            seen |= day;
        } else if (name == "title") {
            task.title = readString(v, "title");
            seen |= title;
        } else if (name == "done") {
            task.done = readBool(v, "done");
            seen |= done;
        } else if (name == "version") {
            task.version = readInt(v, "version");
            seen |= version;
        } else if (name == "scope") {
            task.scope = readScope(v, "scope");
            seen |= scope;
        } else if (name == "hidden") {
            task.hidden = readBool(v, "hidden");
        } else if (name == "calendarID") {
            task.calendarID = readString(v, "calendarID");
        } else if (name == "recurrence") {
            task.recurrence = readRepeatRule(v, "recurrence");
        } else if (name == "occurrence") {
            task.occurrence = readBool(v, "occurrence");
        } else if (name == "seriesActive") {
            task.seriesActive = readBool(v, "seriesActive");
        } else if (name == "legacyReminderID") {
            task.legacyReminderID = readString(v, "legacyReminderID");
        }
    }
    if (seen != all)
        fail(key, "a required task field is missing");
    return task;
}

NativeSummary readSummary(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeSummary{required<QString>(o, "id", asString), required<QString>(o, "text", asString),
                         required<qint64>(o, "version", asInt)};
}

NativeCalendar readCalendar(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeCalendar{required<QString>(o, "id", asString), required<QString>(o, "name", asString),
                          required<QString>(o, "color", asString), required<qint64>(o, "version", asInt)};
}

NativeAnniversary readAnniversary(const element &value, const char *key)
{
    const object o = readObject(value, key);
    NativeAnniversary a;
    a.id = required<QString>(o, "id", asString);
    a.version = required<qint64>(o, "version", asInt);
    a.name = required<QString>(o, "name", asString);
    a.calendar = required<QString>(o, "calendar", asString);
    a.year = optional<qint64>(o, "year", asInt);
    a.month = required<qint64>(o, "month", asInt);
    a.day = required<qint64>(o, "day", asInt);
    a.advances = required<QList<qint64>>(o, "advances", [](const element &v, const char *k) {
        return readList<qint64>(v, k, asInt);
    });
    a.visible = required<bool>(o, "visible", asBool);
    a.startDate = optional<QString>(o, "startDate", asString);
    a.legacyID = optional<QString>(o, "legacyID", asString);
    return a;
}

NativeAnniversaryOccurrence readOccurrence(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeAnniversaryOccurrence{
        required<QString>(o, "id", asString),
        required<qint64>(o, "version", asInt),
        optional<bool>(o, "done", asBool),
        optional<bool>(o, "deleted", asBool),
        optional<bool>(o, "hidden", asBool),
        optional<QString>(o, "calendarID", asString),
    };
}

NativeSchedulePreferences readPreferences(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeSchedulePreferences{
        required<qint64>(o, "version", asInt),
        optional<QString>(o, "defaultCalendarID", asString),
        optional<QString>(o, "repeatColor", asString),
        optional<QString>(o, "anniversaryColor", asString),
    };
}

template <typename T, auto ReadElement>
constexpr auto listOf = [](const element &v, const char *k) { return readList<T>(v, k, ReadElement); };

OrvTaskList readTaskList(const element &value, const char *key)
{
    const object o = readObject(value, key);
    OrvTaskList list;
    list.tasks = required<QList<OrvTask>>(o, "tasks", listOf<OrvTask, readTask>);
    list.profile = required<OrvProfile>(o, "profile", readProfile);
    list.summaries = optional<QList<NativeSummary>>(o, "summaries", listOf<NativeSummary, readSummary>);
    list.calendars = optional<QList<NativeCalendar>>(o, "calendars", listOf<NativeCalendar, readCalendar>);
    list.anniversaries =
        optional<QList<NativeAnniversary>>(o, "anniversaries", listOf<NativeAnniversary, readAnniversary>);
    list.anniversaryOccurrences = optional<QList<NativeAnniversaryOccurrence>>(
        o, "anniversaryOccurrences", listOf<NativeAnniversaryOccurrence, readOccurrence>);
    list.preferences = optional<NativeSchedulePreferences>(o, "preferences", readPreferences);
    return list;
}

OrvPhoneProof readPhoneProof(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return OrvPhoneProof{required<QString>(o, "proof", asString), required<qint64>(o, "expiresIn", asInt)};
}

// Parses the body with a parser kept per thread, so its buffers are reused between replies.
element parseDocument(QByteArrayView body)
{
    thread_local simdjson::dom::parser parser;
    element root;
    const auto error = parser.parse(body.data(), size_t(body.size())).get(root);
    if (error != simdjson::SUCCESS)
        throw DecodeError(std::string("body: ") + simdjson::error_message(error));
    return root;
}

template <typename T, typename Read>
T decodeWith(QByteArrayView body, Read read)
{
    return read(parseDocument(body), "body");
}

} // namespace

template <>
OrvOK decodeReply<OrvOK>(QByteArrayView body)
{
    return decodeWith<OrvOK>(body, [](const element &v, const char *k) {
        return OrvOK{required<bool>(readObject(v, k), "ok", asBool)};
    });
}

template <>
OrvFailure decodeReply<OrvFailure>(QByteArrayView body)
{
    return decodeWith<OrvFailure>(body, [](const element &v, const char *k) {
        return OrvFailure{required<QString>(readObject(v, k), "error", asString)};
    });
}

template <>
OrvSession decodeReply<OrvSession>(QByteArrayView body)
{
    return decodeWith<OrvSession>(body, [](const element &v, const char *k) {
        const object o = readObject(v, k);
        return OrvSession{required<QString>(o, "token", asString), required<OrvProfile>(o, "profile", readProfile)};
    });
}

template <>
OrvProfile decodeReply<OrvProfile>(QByteArrayView body)
{
    return decodeWith<OrvProfile>(body, readProfile);
}

template <>
OrvTaskReply decodeReply<OrvTaskReply>(QByteArrayView body)
{
    return decodeWith<OrvTaskReply>(body, [](const element &v, const char *k) {
        return OrvTaskReply{required<OrvTask>(readObject(v, k), "task", readTask)};
    });
}

template <>
OrvTaskList decodeReply<OrvTaskList>(QByteArrayView body)
{
    return decodeWith<OrvTaskList>(body, readTaskList);
}

template <>
NativeImportReceipt decodeReply<NativeImportReceipt>(QByteArrayView body)
{
    return decodeWith<NativeImportReceipt>(body, [](const element &v, const char *k) {
        const object o = readObject(v, k);
        return NativeImportReceipt{
            required<qint64>(o, "tasks", asInt),         required<qint64>(o, "summaries", asInt),
            required<qint64>(o, "calendars", asInt),     required<qint64>(o, "anniversaries", asInt),
            required<qint64>(o, "skipped", asInt),
        };
    });
}

template <>
OrvPhoneProof decodeReply<OrvPhoneProof>(QByteArrayView body)
{
    return decodeWith<OrvPhoneProof>(body, readPhoneProof);
}

template <>
std::optional<OrvPhoneProof> decodeReply<std::optional<OrvPhoneProof>>(QByteArrayView body)
{
    return decodeWith<std::optional<OrvPhoneProof>>(
        body, [](const element &v, const char *k) -> std::optional<OrvPhoneProof> {
            if (v.is_null())
                return std::nullopt;
            return readPhoneProof(v, k);
        });
}

} // namespace orv
