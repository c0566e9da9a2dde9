/*
 * Stacks text blocks and cards down a column and returns the height used, drawing them as well
 * when given a painter. The block helpers take a top-left corner and a width, and the caller adds
 * the returned height to find where the next block starts. layout() runs the header and three
 * cards this way; measure() calls it without a painter, and paint() measures first to size the
 * background. Both passes must agree on the heights, so nothing that affects size may depend on
 * the painter.
 */
#include "main/actions/native_capture_plan.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

const QColor NativeCapturePlan::paper = QColor::fromRgbF(0.945f, 0.945f, 0.937f);
const QColor NativeCapturePlan::ink = QColor::fromRgbF(0.14f, 0.14f, 0.14f);
const QColor NativeCapturePlan::muted = QColor::fromRgbF(0.39f, 0.39f, 0.37f);
const QColor NativeCapturePlan::rule = QColor::fromRgbF(0.89f, 0.89f, 0.87f);

namespace {

// Outer column
constexpr qreal outerSpacing = 10;
// Layout units, not pixels: the column inside the side margins is 430 - 2 * 12 = 406 wide.
constexpr qreal outerSide = 12;
constexpr qreal outerTop = 27;
constexpr qreal outerBottom = 18;
// Header
constexpr qreal headerSpacing = 6;
// Equal to cardSide, so header text and card content share a left edge at 12 + 16 = 28.
constexpr qreal headerSide = 16;
constexpr qreal headerBottom = 6;
// Cards
constexpr qreal cardSide = 16;
constexpr qreal cardVertical = 14;
constexpr qreal cardRadius = 12;
constexpr qreal dayCardSpacing = 11;
// Lists and rows
constexpr qreal listSpacing = 8;
constexpr qreal emptyVertical = 3;
constexpr qreal rowVertical = 3;
constexpr qreal rowSpacing = 6;
constexpr qreal markWidth = 12;
constexpr qreal markDiameter = 12;
constexpr qreal numberMinWidth = 16;
constexpr qreal titleLineSpacing = 4;
// Summary
constexpr qreal summarySpacing = 7;
constexpr qreal summaryTextMinHeight = 38;
constexpr qreal summarySide = 10;
constexpr qreal summaryVertical = 9;
constexpr qreal summaryRadius = 7;
constexpr qreal summaryLineSpacing = 4;

const QColor titleColor = QColor::fromRgbF(0.09f, 0.09f, 0.09f);
const QColor summaryColor = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
const QColor summaryFill = QColor::fromRgbF(0.95f, 0.95f, 0.94f);
const QColor markOutline = QColor::fromRgbF(0.61f, 0.61f, 0.58f);

// A tracking of 0 leaves the font's own letter spacing; other values add that many pixels after
// each letter, and a negative one tightens the text.
QFont pixelFont(int size, QFont::Weight weight = QFont::Normal, qreal tracking = 0)
{
    QFont font;
    font.setPixelSize(size);
    font.setWeight(weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// Text laid out at a width, wrapping where it must (words first, anywhere for a long unbroken
// run), never cut. Lines sit `lineSpacing` apart beyond their natural height.
class WrappedText
{
public:
    WrappedText(const QString &text, const QFont &font, qreal width, qreal lineSpacing = 0)
        : m_layout(lineBreaks(text), font)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        qreal y = 0;
        bool first = true;
        // createLine() returns an invalid line once the text is used up. The extra spacing goes
        // before each line but the first, so three lines of height 16 with a spacing of 4 give 16
        // * 3 + 4 * 2 = 56.
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(width);
            if (!first)
                y += lineSpacing;
            line.setPosition(QPointF(0, y));
            if (first)
                m_ascent = line.ascent();
            first = false;
            y += line.height();
            m_width = std::max(m_width, line.naturalTextWidth());
        }
        m_layout.endLayout();
        m_height = y;
    }

    qreal height() const { return m_height; }
    // Distance from the top to the first line's baseline.
    qreal ascent() const { return m_ascent; }
    qreal naturalWidth() const { return m_width; }

    void draw(QPainter *painter, QPointF topLeft, const QColor &color)
    {
        // The constructor has already done the measuring, so a pass without a painter has nothing
        // left to do here.
        if (!painter)
            return;
        painter->setPen(color);
        m_layout.draw(painter, topLeft);
    }

private:
    // A text layout breaks lines only at line separators.
    static QString lineBreaks(QString text)
    {
        // The CR LF pair goes first: replacing a lone CR before it would turn one line end into
        // two breaks.
        text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').replace(u'\n', QChar::LineSeparator);
        return text;
    }

    QTextLayout m_layout;
    qreal m_height = 0;
    qreal m_ascent = 0;
    qreal m_width = 0;
};

// Draws (when painting) a block whose height is only known after its content is laid out.
using Content = std::function<qreal(QPainter *painter, qreal x, qreal y, qreal width)>;

// Returns the text's height without a gap below; list() and summaryBlock() add their own, 8 and 7.
qreal heading(QPainter *painter, const QString &title, qreal x, qreal y, qreal width)
{
    WrappedText text(title, pixelFont(14, QFont::Bold), width);
    text.draw(painter, {x, y}, NativeCapturePlan::ink);
    return text.height();
}

void drawCompletion(QPainter &painter, QPointF center, bool done)
{
    const QRectF circle(center.x() - markDiameter / 2, center.y() - markDiameter / 2, markDiameter, markDiameter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (done) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(circle);
        // A checkmark about 7 wide, bold.
        QPainterPath check;
        check.moveTo(center + QPointF(-3.0, 0.1));
        check.lineTo(center + QPointF(-0.9, 2.2));
        check.lineTo(center + QPointF(3.1, -2.2));
        QPen pen(Qt::white, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    } else {
        // A 1-wide outline inside the circle.
        painter.setPen(QPen(markOutline, 1));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width: a radius of 5.5 under a 1-wide pen covers 5 to 6, so the
        // outer edge matches the filled circle's.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

// Mark, number and title side by side, on the first line's baseline.
qreal row(QPainter *painter, int index, const NativeCaptureRow &item, qreal x, qreal y, qreal width)
{
    // This character is never drawn. Its ascent and height stand for one line of 13-pixel text, on
    // which the completion circle is centred.
    WrappedText mark(u"项"_s, pixelFont(13), markWidth);
    WrappedText number(QString::number(index + 1) + u'.', pixelFont(10), width);
    const qreal numberWidth = std::max(numberMinWidth, number.naturalWidth());
    // With a number no wider than 16 the title starts at 12 + 6 + 16 + 6 = 40, leaving 334 of a
    // 374-wide row. A wider number moves the title right in its own row only.
    const qreal titleX = markWidth + rowSpacing + numberWidth + rowSpacing;
    WrappedText title(item.title, pixelFont(13), std::max<qreal>(1, width - titleX), titleLineSpacing);

    // The largest ascent sets the shared baseline and the others move down to it: with ascents of
    // 13, 10 and 13 the number starts 3 lower.
    const qreal baseline = std::max({mark.ascent(), number.ascent(), title.ascent()});
    const qreal markTop = baseline - mark.ascent();
    const qreal numberTop = baseline - number.ascent();
    const qreal titleTop = baseline - title.ascent();
    // The lowest bottom edge counts, so a title that wraps lengthens the row while the circle and
    // number stay at its first line.
    const qreal height =
        std::max({markTop + mark.height(), numberTop + number.height(), titleTop + title.height()});

    const qreal top = y + rowVertical;
    if (painter) {
        drawCompletion(*painter, {x + markWidth / 2, top + markTop + mark.height() / 2}, item.done);
        // A done item swaps the two colours: its number turns dark and its title fades.
        number.draw(painter, {x + markWidth + rowSpacing, top + numberTop},
                    item.done ? NativeCapturePlan::ink : NativeCapturePlan::muted);
        title.draw(painter, {x + titleX, top + titleTop},
                   item.done ? NativeCapturePlan::muted : NativeCapturePlan::ink);
    }
    return rowVertical + height + rowVertical;
}

qreal list(QPainter *painter, const QString &title, const QList<NativeCaptureRow> &rows, qreal x, qreal y,
           qreal width)
{
    qreal height = heading(painter, title, x, y, width) + listSpacing;
    if (rows.isEmpty()) {
        WrappedText empty(u"暂无事项"_s, pixelFont(11), width);
        empty.draw(painter, {x, y + height + emptyVertical}, NativeCapturePlan::muted);
        return height + emptyVertical + empty.height() + emptyVertical;
    }
    // Rows carry their own padding of 3 above and below, so neighbours are 6 apart with no spacing
    // added here.
    for (int i = 0; i < rows.size(); ++i)
        height += row(painter, i, rows.at(i), x, y + height, width);
    return height;
}

qreal separator(QPainter *painter, qreal x, qreal y, qreal width)
{
    if (painter)
        painter->fillRect(QRectF(x, y, width, 1), NativeCapturePlan::rule);
    return 1;
}

// Summary text in its rounded box; `boxHeight` receives the box's height.
qreal summaryBlock(QPainter *painter, const QString &summary, qreal x, qreal y, qreal width, qreal *boxHeight = nullptr)
{
    qreal height = heading(painter, u"今日总结"_s, x, y, width) + summarySpacing;
    WrappedText text(summary.isEmpty() ? u" "_s : summary, pixelFont(12), width - 2 * summarySide,
                     summaryLineSpacing);
    // Short text leaves the box at its minimum of 9 + 38 + 9 = 56; longer text stretches it.
    const qreal box = summaryVertical + std::max(summaryTextMinHeight, text.height()) + summaryVertical;
    if (painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(summaryFill);
        painter->drawRoundedRect(QRectF(x, y + height, width, box), summaryRadius, summaryRadius);
        painter->restore();
        text.draw(painter, {x + summarySide, y + height + summaryVertical}, summaryColor);
    }
    if (boxHeight)
        *boxHeight = box;
    return height + box;
}

// A white rounded card with a 1-wide border inside it, around padded content.
qreal card(QPainter *painter, qreal x, qreal y, qreal width, const Content &content)
{
    const qreal innerWidth = width - 2 * cardSide;
    // The card's fill has to go under its content, so the content is measured before anything is
    // drawn and then run a second time to paint. Position does not affect the height, hence the
    // zeros. Content that returned different heights in the two runs would not fit its card.
    const qreal height = cardVertical + content(nullptr, 0, 0, innerWidth) + cardVertical;
    if (painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(NativeCapturePlan::rule, 1));
        painter->setBrush(Qt::white);
        // The half-unit inset keeps the 1-wide stroke within the card's rectangle, and the radius
        // shrinks with it to 11.5.
        painter->drawRoundedRect(QRectF(x + 0.5, y + 0.5, width - 1, height - 1), cardRadius - 0.5,
                                 cardRadius - 0.5);
        painter->restore();
        content(painter, x + cardSide, y + cardVertical, innerWidth);
    }
    return height;
}

} // namespace

NativeCapturePlan::NativeCapturePlan(QString dateTitle, QList<NativeCaptureRow> monthly, QList<NativeCaptureRow> weekly,
                                     QList<NativeCaptureRow> today, QList<NativeCaptureRow> tomorrow, QString summary)
    : dateTitle(std::move(dateTitle))
    , monthly(std::move(monthly))
    , weekly(std::move(weekly))
    , today(std::move(today))
    , tomorrow(std::move(tomorrow))
    , summary(std::move(summary))
{
}

qreal NativeCapturePlan::measure() const
{
    return layout(nullptr);
}

qreal NativeCapturePlan::paint(QPainter &painter) const
{
    painter.fillRect(QRectF(0, 0, width, measure()), paper);
    return layout(&painter);
}

qreal NativeCapturePlan::summaryBoxHeight() const
{
    qreal box = 0;
    // Repeats the width that layout() and card() arrive at, 430 - 24 - 32 = 374. The wrapping, and
    // so the box height, matches the picture only while these agree.
    summaryBlock(nullptr, summary, 0, 0, width - 2 * outerSide - 2 * cardSide, &box);
    return box;
}

qreal NativeCapturePlan::layout(QPainter *painter) const
{
    const qreal x = outerSide;
    const qreal columnWidth = width - 2 * outerSide;
    qreal y = outerTop;

    // Header
    {
        const qreal headerX = x + headerSide;
        const qreal headerWidth = columnWidth - 2 * headerSide;
        WrappedText caption(u"计划清单"_s, pixelFont(10, QFont::DemiBold, 1.4), headerWidth);
        caption.draw(painter, {headerX, y}, muted);
        y += caption.height() + headerSpacing;
        WrappedText title(dateTitle, pixelFont(25, QFont::ExtraBold, -1), headerWidth);
        title.draw(painter, {headerX, y}, titleColor);
        y += title.height() + headerBottom;
    }

    // Together with headerBottom this leaves 16 between the title and the first card.
    y += outerSpacing;
    y += card(painter, x, y, columnWidth, [this](QPainter *p, qreal cx, qreal cy, qreal w) {
        return list(p, u"本月计划"_s, monthly, cx, cy, w);
    });
    y += outerSpacing;
    y += card(painter, x, y, columnWidth, [this](QPainter *p, qreal cx, qreal cy, qreal w) {
        return list(p, u"本周计划"_s, weekly, cx, cy, w);
    });
    y += outerSpacing;
    y += card(painter, x, y, columnWidth, [this](QPainter *p, qreal cx, qreal cy, qreal w) {
        // h is the offset from the top of the card's content. Each separator has 11 on both sides,
        // so neighbouring blocks are 11 + 1 + 11 = 23 apart.
        qreal h = list(p, u"今日安排"_s, today, cx, cy, w) + dayCardSpacing;
        h += separator(p, cx, cy + h, w) + dayCardSpacing;
        h += list(p, u"明日计划"_s, tomorrow, cx, cy + h, w) + dayCardSpacing;
        h += separator(p, cx, cy + h, w) + dayCardSpacing;
        h += summaryBlock(p, summary, cx, cy + h, w);
        return h;
    });
    return y + outerBottom;
}
