#pragma once

// Texts at the edges of counting what users type, shared by the tests of the app's count and of
// the local service's: each with its user-perceived characters and its Unicode scalars. And the
// characters that bound texts are made of, the heaviest ones included.

#include <QList>
#include <QString>

namespace orvtest {

struct TextEdge
{
    const char *name;
    QString text;
    qsizetype characters;
    qsizetype scalars;
};

inline QList<TextEdge> textEdges()
{
    using namespace Qt::StringLiterals;
    return {
        {"empty", QString(), 0, 0},
        {"ASCII", u"abc"_s, 3, 3},
        {"CJK", u"纪念日"_s, 3, 3},
        {"CJK beyond the basic plane", u"𠀀𠀁"_s, 2, 2},
        {"combining acute", u"e\u0301"_s, 1, 2},
        {"two combining marks", u"a\u0301\u0323"_s, 1, 3},
        {"precomposed and decomposed", u"\u00e9e\u0301"_s, 2, 3},
        {"Hangul jamo", u"\u1100\u1161\u11a8"_s, 1, 3},
        {"skin tone", u"👍🏽"_s, 1, 2},
        {"family joined by ZWJ", u"👨\u200d👩\u200d👧\u200d👦"_s, 1, 7},
        {"ZWJ with skin tone", u"👩🏽\u200d💻"_s, 1, 4},
        {"couple of two skin tones", u"🧑🏻\u200d🤝\u200d🧑🏿"_s, 1, 7},
        {"flag", u"🇨🇳"_s, 1, 2},
        {"two flags", u"🇨🇳🇯🇵"_s, 2, 4},
        {"odd regional indicator", u"🇨🇳🇯"_s, 2, 3},
        {"keycap", u"1\ufe0f\u20e3"_s, 1, 3},
        {"emoji presentation", u"\u2764\ufe0f"_s, 1, 2},
        {"CR LF", u"\r\n"_s, 1, 2},
        {"two LF", u"\n\n"_s, 2, 2},
        {"white space", u" \u3000\t"_s, 3, 3},
        {"mixed", u"a👍🏽汉e\u0301🇨🇳"_s, 5, 8},
        // A flag after an emoji sequence joined by ZWJ starts a character of its own: the pair of
        // regional indicators is not split by what came before it.
        {"ZWJ sequence before a flag", u"👩🏽\u200d💻🇨🇳"_s, 2, 6},
        {"family before a flag", u"👨\u200d👩\u200d👧🇨🇳"_s, 2, 7},
        {"ZWJ sequence before two flags", u"❤\ufe0f\u200d🔥🇨🇳🇯🇵"_s, 3, 8},
        {"flags around a ZWJ sequence", u"🇨🇳👩🏽\u200d💻🇯🇵"_s, 3, 8},
        {"ZWJ sequence with a variation selector before a flag", u"🏳\ufe0f\u200d🌈🇯🇵"_s, 2, 6},
        {"lone surrogate", QString(QChar(0xd83d)), 1, 1},
    };
}

// A run of user-perceived characters; repeated, it makes texts of a given length.
struct CharacterRun
{
    const char *name;
    QString text;
    qsizetype characters; // in `text`
    bool oneScalar;       // each of its characters is a single Unicode scalar

    // A text of exactly `count` characters: copies of the run, then as many "a" as are left over.
    QString repeatedTo(qsizetype count) const
    {
        return text.repeated(count / characters) + QString(count % characters, QLatin1Char('a'));
    }
};

inline QList<CharacterRun> characterRuns()
{
    using namespace Qt::StringLiterals;
    return {
        {"a", u"a"_s, 1, true},
        {"字", u"字"_s, 1, true},
        {"😀", u"😀"_s, 1, true},
        {"👍🏽", u"👍🏽"_s, 1, false},
        {"family", u"👨\u200d👩\u200d👧\u200d👦"_s, 1, false},
        {"🇨🇳", u"🇨🇳"_s, 1, false},
        {"e + U+0301", u"e\u0301"_s, 1, false},
        {"ZWJ sequence and flag", u"👩🏽\u200d💻🇨🇳"_s, 2, false},
    };
}

} // namespace orvtest
