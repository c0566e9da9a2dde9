#include "model/text_limits.h"

#include <QTextBoundaryFinder>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucpmap.h>

#include <algorithm>
#include <bitset>
#include <limits>
#include <memory>

namespace TextLimits {

namespace {

struct BreakIteratorClose
{
    void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
};

// One character break iterator per thread, given each text in turn (opening one loads its rules).
UBreakIterator *characterBreaks()
{
    thread_local const std::unique_ptr<UBreakIterator, BreakIteratorClose> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator *opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            ubrk_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<UBreakIterator, BreakIteratorClose>(opened);
    }();
    return iterator.get();
}

// Qt's finder, for a text ICU cannot take (longer than its 32-bit lengths, or no rules data):
// right but for a flag after an emoji sequence joined by ZWJ.
qsizetype qtCharacterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The code units of the basic plane that are a character of their own whatever stands beside
// them, by ICU's own data: those whose grapheme cluster break property is Other, Control or LF.
// Each of the rules that keeps two code points together needs one of the other kinds on one side:
// CR before LF, Hangul jamo and syllables, Extend (combining marks, variation selectors, emoji
// modifiers, viramas), ZWJ, SpacingMark, Prepend, regional indicators. An emoji joins the next
// one only through a ZWJ. Surrogates are left out: what lies beyond the plane goes to the iterator.
// Empty when ICU's data cannot be read.
const std::bitset<0x10000> &standAloneUnits()
{
    static const std::bitset<0x10000> units = [] {
        std::bitset<0x10000> found;
        UErrorCode status = U_ZERO_ERROR;
        const UCPMap *breaks = u_getIntPropertyMap(UCHAR_GRAPHEME_CLUSTER_BREAK, &status);
        if (U_FAILURE(status) || !breaks)
            return found;
        uint32_t value = 0;
        for (UChar32 start = 0; start <= 0xffff;) {
            const UChar32 end = ucpmap_getRange(breaks, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value);
            if (end < 0)
                break;
            if (value == U_GCB_OTHER || value == U_GCB_CONTROL || value == U_GCB_LF) {
                for (UChar32 unit = start; unit <= std::min<UChar32>(end, 0xffff); ++unit) {
                    if (!QChar::isSurrogate(char32_t(unit)))
                        found.set(size_t(unit));
                }
            }
            start = end + 1;
        }
        return found;
    }();
    return units;
}

// True when every code unit of the text is a character of its own: its count is its length.
bool onlyStandAloneUnits(const QString &text)
{
    const std::bitset<0x10000> &units = standAloneUnits();
    return std::all_of(text.cbegin(), text.cend(), [&units](QChar unit) { return units.test(unit.unicode()); });
}

} // namespace

qsizetype characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Plain Chinese, Japanese kana and ASCII, as most texts are, need no iterator.
    if (onlyStandAloneUnits(text))
        return text.size();
    UBreakIterator *breaks = characterBreaks();
    if (!breaks || text.size() > std::numeric_limits<int32_t>::max())
        return qtCharacterCount(text);
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(breaks, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return qtCharacterCount(text);
    qsizetype count = 0;
    ubrk_first(breaks);
    while (ubrk_next(breaks) != UBRK_DONE)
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
