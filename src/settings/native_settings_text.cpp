/*
 * Tests for blank text and parses integers by collecting checked digits into bytes for
 * std::from_chars.
 */
#include "settings/native_settings_text.h"

#include <charconv>

namespace NativeSettingsText {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

std::optional<qint64> strictInteger(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype start = 0;
    bool negative = false;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')) {
        negative = text.at(0) == QLatin1Char('-');
        start = 1;
    }
    // A lone "+" or "-" has no digits.
    if (start == text.size())
        return std::nullopt;
    QByteArray digits;
    digits.reserve(text.size() - start + 1);
    // std::from_chars takes a leading minus but no plus, so "+7" is passed on as "7".
    if (negative)
        digits.append('-');
    for (qsizetype index = start; index < text.size(); ++index) {
        const char16_t unit = text.at(index).unicode();
        // Compared by code unit because QChar::isDigit() would also admit digits of other scripts.
        if (unit < u'0' || unit > u'9')
            return std::nullopt;
        digits.append(char(unit));
    }
    qint64 value = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    // Overflow is reported here: 9223372036854775808 fails, while the same digits with a minus
    // still fit.
    if (error != std::errc() || end != digits.constData() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace NativeSettingsText
