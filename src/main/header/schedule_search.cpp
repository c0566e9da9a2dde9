#include "main/header/schedule_search.h"

#include <QTime>

#include <algorithm>
#include <array>
#include <limits>

namespace ScheduleSearch {

namespace {

// Characters whose folded form is themselves: CJK ideographs, CJK and general punctuation and
// the fullwidth forms other than letters, the bulk of this app's titles, skip the normalisation.
// (None of them has a canonical decomposition or a case.)
bool foldsToItself(char16_t c)
{
    return (c >= 0x2010 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF)
        || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF && !(c >= 0xFF21 && c <= 0xFF3A));
}

QString foldSlowly(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const char32_t code = decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size()
                                  ? QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1))
                                  : decomposed.at(i).unicode();
        const qsizetype width = code > 0xFFFF ? 2 : 1;
        if (QChar::category(code) != QChar::Mark_NonSpacing)
            bare.append(decomposed.constData() + i, width);
        i += width - 1;
    }
    return bare.toCaseFolded();
}

// Folded forms of the Latin letters with accents (up to Latin Extended-B), worked out once by
// the slow path; 0 where a character folds to more or less than one character.
constexpr char16_t latinEnd = 0x250;
const std::array<char16_t, latinEnd> &latinFolds()
{
    static const std::array<char16_t, latinEnd> table = [] {
        std::array<char16_t, latinEnd> folds{};
        for (char16_t c = 0x80; c < latinEnd; ++c) {
            const QString folded = foldSlowly(QStringView(&c, 1));
            folds[c] = folded.size() == 1 ? folded.at(0).unicode() : 0;
        }
        return folds;
    }();
    return table;
}

bool isDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

namespace {

// Folds into `out`, reusing its storage (one search folds thousands of titles).
void foldInto(QStringView text, QString &out)
{
    out.resize(text.size());
    QChar *folded = out.data();
    const std::array<char16_t, latinEnd> &latin = latinFolds();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A combining mark may follow: the slow path decomposes and drops it with its base.
        const bool markFollows = i + 1 < text.size() && text[i + 1].unicode() >= 0x300 && text[i + 1].unicode() < 0x370;
        if (c >= 0x80 && c < latinEnd && latin[c] != 0 && !markFollows) {
            folded[i] = QChar(latin[c]);
        } else if (c < 0x80) {
            folded[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        } else if (c >= 0xFF21 && c <= 0xFF3A) { // fullwidth capitals
            folded[i] = QChar(char16_t(c + 32));
        } else if (foldsToItself(c)) {
            folded[i] = QChar(c);
        } else {
            out = foldSlowly(text);
            return;
        }
    }
}

} // namespace

QString fold(QStringView text)
{
    QString folded;
    foldInto(text, folded);
    return folded;
}

Query::Query(QStringView text) : m_folded(fold(text.trimmed())) {}

bool Query::matches(QStringView text) const
{
    // Searches run on the main thread only; the buffer keeps its capacity between titles.
    static QString buffer;
    foldInto(text, buffer);
    return buffer.contains(m_folded);
}

Matches search(const QList<OrvTask> &tasks, const QList<NativeSummary> &summaries, QStringView query)
{
    Matches found;
    const Query q(query);
    if (q.isEmpty())
        return found;
    for (qsizetype i = 0; i < tasks.size() && found.tasks.size() < taskLimit; ++i) {
        if (q.matches(tasks.at(i).title))
            found.tasks.append(i);
    }
    for (qsizetype i = 0; i < summaries.size() && found.summaries.size() < summaryLimit; ++i) {
        if (q.matches(summaries.at(i).text))
            found.summaries.append(i);
    }
    return found;
}

QString kindCaption(std::optional<PlanScope> scope)
{
    if (!scope)
        return QStringLiteral("总结");
    switch (scope->value()) {
    case PlanScope::month:
        return QStringLiteral("月计划");
    case PlanScope::week:
        return QStringLiteral("周计划");
    case PlanScope::daily:
        break;
    }
    return QStringLiteral("日程");
}

std::optional<std::array<qint64, 3>> keyNumbers(QStringView key)
{
    std::array<qint64, 3> numbers{};
    int count = 0;
    for (QStringView piece : key.split(u'-', Qt::SkipEmptyParts)) {
        const QStringView digits = piece.startsWith(u'+') ? piece.mid(1) : piece;
        if (!isDigits(digits))
            continue;
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        if (!ok)
            continue;
        if (count == 3)
            return std::nullopt;
        numbers[count++] = value;
    }
    if (count != 3)
        return std::nullopt;
    return numbers;
}

namespace {

std::optional<QDate> dateOf(const std::array<qint64, 3> &n)
{
    for (qint64 value : n) {
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    const QDate date{int(n[0]), int(n[1]), int(n[2])};
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

QString periodLabel(const QString &key, std::optional<PlanScope> scope)
{
    const auto n = keyNumbers(key);
    if (!n)
        return key;
    const auto [y, m, d] = *n;
    if (!scope || scope->value() == PlanScope::daily)
        return QStringLiteral("%1年%2月%3日").arg(y).arg(m).arg(d);
    if (scope->value() == PlanScope::month)
        return QStringLiteral("%1年%2月").arg(y).arg(m);
    // A week: its first day and the day six days later. Civil dates carry no time zone, which is
    // the same as reckoning in GMT.
    const auto start = dateOf(*n);
    if (!start)
        return key;
    const QDate end = start->addDays(6);
    if (!end.isValid())
        return key;
    const QString endPart = end.year() == y ? QStringLiteral("%1/%2").arg(end.month()).arg(end.day())
                                            : QStringLiteral("%1/%2/%3").arg(end.year()).arg(end.month()).arg(end.day());
    return QStringLiteral("%1/%2/%3\u2013").arg(y).arg(m).arg(d) + endPart;
}

std::optional<QDate> resultDay(QStringView key)
{
    const auto n = keyNumbers(key);
    if (!n)
        return std::nullopt;
    return dateOf(*n);
}

Placement placement(qreal contentWidth)
{
    const qreal inset = std::max((contentWidth - headerMaxWidth) * 0.5 + headerInset, qreal(headerInset));
    Placement place;
    place.width = std::min(contentWidth - inset, qreal(maxWidth));
    place.leading = std::min(std::max(contentWidth - maxWidth, qreal(0)), inset + fieldOffset);
    return place;
}

int listHeight(qsizetype n)
{
    return resultHeight * int(std::min<qsizetype>(n, visibleRows));
}

RowColumns rowColumns(qreal panelWidth)
{
    const qreal x = std::max(panelWidth - 24, qreal(0));
    RowColumns columns;
    columns.caption = std::min(x * 0.48, qreal(142));
    columns.title = std::max(x - columns.caption - 8, qreal(0));
    return columns;
}

} // namespace ScheduleSearch
