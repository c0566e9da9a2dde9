// The app's count of what users type and its table of text limits: the count at its edges (emoji
// sequences, flags, combining marks, CJK), trimming, and every limit of the table at its bounds,
// made of every kind of character.

#include "model/text_limits.h"
#include "text_edges.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTextLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsAtTheEdges_data();
    void countsAtTheEdges();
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
