#pragma once

// Small helpers shared by the endpoint files of LocalService: reading typed fields of a JSON
// request body and the texts of common error replies.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <cmath>
#include <optional>

namespace LocalServiceSupport {

inline const QString badRequestText = QStringLiteral("请求内容无法识别。");
inline const QString staleText = QStringLiteral("记录已在别处修改，请刷新后重试。");
inline const QString backupTooLargeText = QStringLiteral("备份超过 10 MB，无法导入。");
inline const QString requestTooLargeText = QStringLiteral("请求内容过大。");
inline const QString signedOutText = QStringLiteral("登录已过期，请重新登录。");

// The field when it is a JSON string.
inline std::optional<QString> string(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The field when it is a JSON number holding a whole value within 64 bits.
inline std::optional<qint64> integer(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return value.toInteger();
}

inline std::optional<bool> boolean(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// True when the key is present with a value other than the type (null counts as present).
inline bool hasOtherThan(const QJsonObject &body, const QString &key, QJsonValue::Type type)
{
    return body.contains(key) && body.value(key).type() != type;
}

inline bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

inline bool isHexColor(const QString &text)
{
    if (text.size() != 7 || text.at(0) != QLatin1Char('#'))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                         || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                         || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

// Unicode scalars of the text.
inline qsizetype scalarCount(const QString &text)
{
    return text.toUcs4().size();
}

// Characters as typed: the text's extended grapheme clusters by ICU's current rules.
qsizetype characterCount(const QString &text);

// The lengths the service stores, and how it counts them. A client must never check a text
// tighter than the service does, or the service refuses what the client lets through: a test holds
// these against the app's own table.
struct TextLimit
{
    enum class Unit { characters, scalars };
    enum class Trim { none, whiteSpace };

    Trim trim = Trim::none;
    Unit unit = Unit::characters;
    qsizetype minimum = 0;
    qsizetype maximum = 0;

    qsizetype length(const QString &text) const
    {
        const QString counted = trim == Trim::whiteSpace ? text.trimmed() : text;
        return unit == Unit::scalars ? scalarCount(counted) : characterCount(counted);
    }
    bool tooLong(const QString &text) const { return length(text) > maximum; }
    bool tooShort(const QString &text) const { return length(text) < minimum; }
};

namespace LengthLimits {
using Unit = TextLimit::Unit;
using Trim = TextLimit::Trim;
inline constexpr TextLimit taskTitle{.trim = Trim::whiteSpace, .unit = Unit::characters, .maximum = 300};
inline constexpr TextLimit summaryText{.trim = Trim::none, .unit = Unit::characters, .maximum = 5000};
inline constexpr TextLimit calendarName{.trim = Trim::none, .unit = Unit::characters, .maximum = 40};
inline constexpr TextLimit anniversaryName{.trim = Trim::none, .unit = Unit::characters, .maximum = 120};
// Display names are stored trimmed; login names must come without spaces at their ends.
inline constexpr TextLimit displayName{.trim = Trim::whiteSpace, .unit = Unit::scalars, .maximum = 40};
inline constexpr TextLimit accountName{.trim = Trim::none, .unit = Unit::scalars, .maximum = 40};
// New passwords: on registration, on a reset and in a login change.
inline constexpr TextLimit password{.trim = Trim::none, .unit = Unit::scalars, .minimum = 8, .maximum = 128};
} // namespace LengthLimits

inline bool isDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Eleven digits beginning with 1.
inline bool isMainlandMobile(const QString &phone)
{
    return phone.size() == 11 && phone.at(0) == QLatin1Char('1') && isDigits(phone);
}

inline bool isCodeForm(const QString &code)
{
    return code.size() == 6 && isDigits(code);
}

// Compares two secrets in time that depends only on their lengths.
inline bool sameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    if (x.size() != y.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        difference |= static_cast<unsigned char>(x[i] ^ y[i]);
    return difference == 0;
}

// The position of the record with the id in the list, or -1.
inline qsizetype indexOfId(const QList<QJsonObject> &records, const QString &id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

inline QSet<QString> idsOf(const QList<QJsonObject> &records)
{
    QSet<QString> ids;
    ids.reserve(records.size());
    for (const QJsonObject &record : records)
        ids.insert(record.value(QStringLiteral("id")).toString());
    return ids;
}

inline qint64 versionOf(const QJsonObject &record)
{
    return record.value(QStringLiteral("version")).toInteger();
}

// The record with its version raised by one.
inline void raiseVersion(QJsonObject &record)
{
    record.insert(QStringLiteral("version"), versionOf(record) + 1);
}

} // namespace LocalServiceSupport
