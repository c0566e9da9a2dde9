#include "model/text_limits.h"

#include <QTextBoundaryFinder>

namespace TextLimits {

qsizetype characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

qsizetype scalarCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            ++index;
        ++count;
    }
    return count;
}

qsizetype length(const TextLimit &limit, const QString &text)
{
    const QString counted = limit.trim == Trim::whiteSpace ? text.trimmed() : text;
    return limit.unit == Unit::scalars ? scalarCount(counted) : characterCount(counted);
}

bool tooLong(const TextLimit &limit, const QString &text)
{
    if (!limit.maximum)
        return false;
    // Either count is at most the number of UTF-16 units; a summary typed key by key is mostly
    // decided here, without finding its boundaries.
    if (text.size() <= *limit.maximum)
        return false;
    return length(limit, text) > *limit.maximum;
}

bool tooShort(const TextLimit &limit, const QString &text)
{
    return limit.minimum > 0 && length(limit, text) < limit.minimum;
}

bool fits(const TextLimit &limit, const QString &text)
{
    return !tooShort(limit, text) && !tooLong(limit, text);
}

} // namespace TextLimits
