#include "controls/struck_text.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include <memory>

using namespace Qt::StringLiterals;

class TestStruckText : public QObject
{
    Q_OBJECT

private slots:
    void sameAsQtsLineInOneScript_data();
    void sameAsQtsLineInOneScript();
    void oneStraightLineThroughMixedScripts();
};

namespace {

constexpr int wrapWidth = 230;

std::unique_ptr<QTextLayout> laidOut(const QString &text, const QFont &font)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(wrapWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

QImage blank()
{
    QImage image(300, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Rows of `image` with dark ink across at least `width` pixels in one run.
QList<int> longRuns(const QImage &image, int width)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = qGray(image.pixel(x, y)) < 200 ? run + 1 : 0;
            if (run >= width) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

} // namespace

// Text in one script gets Qt's own strike-out pixels: at a third of the ascent above the
// baseline, across every wrapped line, whatever the size, the fraction of the position and the
// pen's opacity.
void TestStruckText::sameAsQtsLineInOneScript_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<qreal>("top");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    const QString chinese = u"整理会议记录并发给团队整理会议记录并发给团队"_s;
    const QString latin = u"Send the meeting notes to the whole team by Friday"_s;
    QTest::newRow("Chinese 15, wrapped") << 15 << 5.0 << chinese << QColor(Qt::black);
    QTest::newRow("Chinese 13, half pixel") << 13 << 5.5 << chinese << QColor(0, 0, 0, 140);
    QTest::newRow("Latin 15, wrapped") << 15 << 5.3 << latin << QColor(Qt::black);
    QTest::newRow("Latin 11") << 11 << 5.8 << latin << QColor(0, 0, 0, 140);
    QTest::newRow("Chinese 20") << 20 << 5.0 << chinese << QColor(Qt::black);
}

void TestStruckText::sameAsQtsLineInOneScript()
{
    QFETCH(int, pixelSize);
    QFETCH(qreal, top);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFont plain;
    plain.setPixelSize(pixelSize);
    QFont struck = plain;
    struck.setStrikeOut(true);
    const QPointF at(10.3, top);

    QImage expected = blank();
    {
        QPainter painter(&expected);
        painter.setPen(color);
        laidOut(text, struck)->draw(&painter, at);
    }
    QImage drawn = blank();
    {
        QPainter painter(&drawn);
        StruckText::draw(&painter, *laidOut(text, plain), at, color, true);
    }
    if (QByteArray(QTest::currentDataTag()).contains("wrapped"))
        QVERIFY(laidOut(text, plain)->lineCount() > 1);
    QCOMPARE(drawn, expected);
}

// Where Qt steps its line between a Chinese and a Latin run, the line stays at one height.
void TestStruckText::oneStraightLineThroughMixedScripts()
{
    QFont plain;
    plain.setPixelSize(15);
    const QString text = u"整理会议记录 notes 并发给团队"_s;
    const auto layout = laidOut(text, plain);
    QCOMPARE(layout->lineCount(), 1);
    const int width = int(layout->lineAt(0).naturalTextWidth());

    QImage drawn = blank();
    {
        QPainter painter(&drawn);
        StruckText::draw(&painter, *layout, QPointF(10, 5), Qt::black, true);
    }
    const QList<int> rows = longRuns(drawn, width - 2);
    QCOMPARE(rows.size(), 1);
    // At the Chinese runs' height, as Qt draws it through Chinese text.
    const QTextLine line = layout->lineAt(0);
    QCOMPARE(rows.first(), int(std::floor(5 + line.ascent() - line.ascent() / 3)));
}

QTEST_MAIN(TestStruckText)
#include "tst_struck_text.moc"
