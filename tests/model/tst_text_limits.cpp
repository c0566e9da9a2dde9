// The app's count of what users type and its table of text limits: the count at its edges (emoji
// sequences, flags, combining marks, CJK), trimming, and every limit of the table at its bounds,
// made of every kind of character.

#include "model/text_limits.h"
#include "text_edges.h"

#include <QTest>

#include <unicode/uchar.h>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestTextLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsAtTheEdges_data();
    void countsAtTheEdges();
    void standAloneCharactersNeverJoin();
    void trimming_data();
    void trimming();
    void bounds_data();
    void bounds();
};

void TestTextLimits::countsAtTheEdges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("characters");
    QTest::addColumn<qsizetype>("scalars");
    for (const orvtest::TextEdge &edge : orvtest::textEdges())
        QTest::newRow(edge.name) << edge.text << edge.characters << edge.scalars;

    // Texts whose every code unit is a character of its own, counted without the iterator...
    QTest::newRow("CJK with its punctuation") << u"“你好”，世界！（测试）《书名》、…—"_s << qsizetype(19) << qsizetype(19);
    QTest::newRow("kana and full-width forms") << u"かなカナｶﾅＡ１"_s << qsizetype(8) << qsizetype(8);
    QTest::newRow("ASCII with controls") << u"Tab\there\nand a LF\n"_s << qsizetype(18) << qsizetype(18);
    QTest::newRow("lone CR") << u"a\rb"_s << qsizetype(3) << qsizetype(3);
    QTest::newRow("Latin-1, soft hyphen, zero-width space") << u"café\u00ad·\u200b×"_s << qsizetype(8) << qsizetype(8);
    QTest::newRow("emoji of the basic plane") << u"☺❤©"_s << qsizetype(3) << qsizetype(3);
    // ...and code units of the basic plane that join their neighbour, each after a plain one.
    QTest::newRow("kana and combining voiced mark") << u"か\u3099カ"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("half-width voiced mark") << u"ｶ\uff9eｶ"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("ideographic tone mark") << u"汉\u302a字"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("variation selector on CJK") << u"葛\ufe00字"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("ideographic variation selector") << u"葛\U000E0100字"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("ZWJ between CJK") << u"中\u200d文"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("ZWJ between emoji of the basic plane") << u"\u2764\u200d\u2764"_s << qsizetype(1) << qsizetype(3);
    QTest::newRow("ZWNJ") << u"a\u200cb"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("CR LF in CJK") << u"第一行\r\n第二行"_s << qsizetype(7) << qsizetype(8);
    QTest::newRow("Hangul syllables") << u"한국어"_s << qsizetype(3) << qsizetype(3);
    QTest::newRow("Hangul syllable and trailing jamo") << u"\uac00\u11a8나"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("spacing mark") << u"\u0915\u093e字"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("prepend") << u"\u0600\u0661字"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("enclosing keycap") << u"a\u20e3"_s << qsizetype(1) << qsizetype(2);
    QTest::newRow("emoji modifier after a plain emoji") << u"☝🏽字"_s << qsizetype(2) << qsizetype(3);
    QTest::newRow("regional indicators after CJK") << u"中🇨🇳"_s << qsizetype(2) << qsizetype(3);
}

// Every code unit the count takes as a character of its own (by the grapheme cluster break
// property: Other, Control or LF, outside the surrogates) is one by ICU's rules beside each of its
// neighbours in code point order, forward and backward: followed by a combining mark, the text
// goes through the iterator and counts one more.
void TestTextLimits::standAloneCharactersNeverJoin()
{
    QString units;
    for (char32_t unit = 0; unit <= 0xffff; ++unit) {
        const auto kind = u_getIntPropertyValue(UChar32(unit), UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (!QChar::isSurrogate(unit) && (kind == U_GCB_OTHER || kind == U_GCB_CONTROL || kind == U_GCB_LF))
            units.append(QChar(unit));
    }
    QVERIFY2(units.size() > 40000, qPrintable(QString::number(units.size())));
    QString backward = units;
    std::reverse(backward.begin(), backward.end());
    for (const QString &text : {units, backward}) {
        QCOMPARE(TextLimits::characterCount(text), text.size());
        QCOMPARE(TextLimits::characterCount(text + u"e\u0301"_s), text.size() + 1);
    }
}

void TestTextLimits::countsAtTheEdges()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, characters);
    QFETCH(qsizetype, scalars);
    QCOMPARE(TextLimits::characterCount(text), characters);
    QCOMPARE(TextLimits::scalarCount(text), scalars);
}

void TestTextLimits::trimming_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("trimmed");
    QTest::addColumn<qsizetype>("asTyped");
    QTest::newRow("spaces, tabs and newlines") << u" \t\n标题\r\n "_s << qsizetype(2) << qsizetype(7);
    QTest::newRow("ideographic and no-break spaces") << u"\u3000标题\u00a0"_s << qsizetype(2) << qsizetype(4);
    QTest::newRow("inner white space stays") << u" 写 周报 "_s << qsizetype(4) << qsizetype(6);
    QTest::newRow("only white space") << u" \u3000\n"_s << qsizetype(0) << qsizetype(3);
    // A zero-width space is a format character, not white space.
    QTest::newRow("zero-width space") << u"\u200b标题"_s << qsizetype(3) << qsizetype(3);
    QTest::newRow("emoji between spaces") << u"  👨\u200d👩\u200d👧 "_s << qsizetype(1) << qsizetype(4);
}

void TestTextLimits::trimming()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, trimmed);
    QFETCH(qsizetype, asTyped);
    QCOMPARE(TextLimits::length(TextLimits::taskTitle, text), trimmed);
    QCOMPARE(TextLimits::length(TextLimits::anniversaryName, text), asTyped);
}

void TestTextLimits::bounds_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tooLong");
    QTest::addColumn<bool>("tooShort");

    using TextLimits::Unit;
    auto row = [](const TextLimits::NamedLimit &named, const QString &what) {
        return &QTest::newRow((QByteArray(named.name) + ": " + what.toUtf8()).constData());
    };
    for (int index = 0; index < int(TextLimits::all.size()); ++index) {
        const TextLimits::NamedLimit &named = TextLimits::all.at(index);
        const TextLimits::TextLimit &limit = named.limit;
        const bool trims = limit.trim == TextLimits::Trim::whiteSpace;
        for (const orvtest::CharacterRun &one : orvtest::characterRuns()) {
            if (limit.unit == Unit::scalars && !one.oneScalar)
                continue;
            const QString name = QString::fromUtf8(one.name);
            if (const std::optional<qsizetype> maximum = limit.maximum) {
                *row(named, u"%1 × %2"_s.arg(*maximum).arg(name)) << index << one.repeatedTo(*maximum) << false
                                                                   << false;
                *row(named, u"%1 × %2"_s.arg(*maximum + 1).arg(name))
                    << index << one.repeatedTo(*maximum + 1) << true << false;
                // Trimmed limits leave out the white space at the ends; the others count it.
                *row(named, u"%1 × %2 between white space"_s.arg(*maximum).arg(name))
                    << index << u" \u3000\n"_s + one.repeatedTo(*maximum) + u"\r\n"_s << !trims << false;
            } else {
                *row(named, u"10000 × %1"_s.arg(name)) << index << one.repeatedTo(10000) << false << false;
            }
            if (limit.minimum > 0) {
                *row(named, u"%1 × %2"_s.arg(limit.minimum).arg(name))
                    << index << one.repeatedTo(limit.minimum) << false << false;
                *row(named, u"%1 × %2"_s.arg(limit.minimum - 1).arg(name))
                    << index << one.repeatedTo(limit.minimum - 1) << false << true;
            }
        }
        // Characters of several scalars tell the two units apart.
        const QString family = u"👨\u200d👩\u200d👧\u200d👦"_s;
        if (limit.maximum) {
            *row(named, u"%1 families of seven scalars"_s.arg(*limit.maximum))
                << index << family.repeated(*limit.maximum) << (limit.unit == Unit::scalars) << false;
        }
        if (limit.minimum > 1) {
            *row(named, u"%1 × e + U+0301, two scalars each"_s.arg(limit.minimum / 2))
                << index << u"e\u0301"_s.repeated(limit.minimum / 2) << false << (limit.unit == Unit::characters);
        }
    }
}

void TestTextLimits::bounds()
{
    QFETCH(int, limit);
    QFETCH(QString, text);
    QFETCH(bool, tooLong);
    QFETCH(bool, tooShort);
    const TextLimits::TextLimit &checked = TextLimits::all.at(limit).limit;
    QCOMPARE(TextLimits::tooLong(checked, text), tooLong);
    QCOMPARE(TextLimits::tooShort(checked, text), tooShort);
    QCOMPARE(TextLimits::fits(checked, text), !tooLong && !tooShort);
}

QTEST_GUILESS_MAIN(TestTextLimits)
#include "tst_text_limits.moc"
