/*
 * Holds the measures, colours and painting that task rows are built from. The colour functions
 * pick by fixed priority from the task, the preferences or the widget's palette, and the paint
 * functions restore the painter they are given. WrappedText keeps one title laid out for one
 * width, so measuring a height and then drawing at that width costs a single layout.
 */
#include "main/orv_task_row_style.h"

#include "app/orv_root.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace OrvTaskRowStyle {

namespace {

constexpr qreal secondaryOpacity = 0.55;
constexpr qreal dividerOpacity = 0.12;
constexpr int subheadlineSize = 11;
constexpr int captionSize = 10;
const QString fallbackAnniversaryColor = u"#a63630"_s;

QFont sized(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

// Widens once, at 100, instead of with each number, so titles line up between rows and a
// renumbering moves a title only when it crosses that step.
int numberColumnWidth(int number)
{
    return number < 100 ? 18 : 28;
}

QFont subheadlineFont()
{
    return sized(subheadlineSize, QFont::Normal);
}

QFont captionFont()
{
    return sized(captionSize, QFont::Normal);
}

QFont numberFont()
{
    return sized(captionSize, QFont::Bold);
}

QFont taskTextFont()
{
    return OrvRoot::taskTextFont();
}

// Finds the middle of a subheadline-sized line that shares its baseline with the first title line.
// With titleTop 5, title ascent 13, line ascent 10 and line height 13, the baseline is 18 and the
// centre 18 - 10 + 6.5 = 14.5. The metrics are measured once.
qreal firstLineCentre(qreal titleTop)
{
    static const QFontMetricsF title(taskTextFont());
    static const QFontMetricsF line(subheadlineFont());
    const qreal baseline = titleTop + title.ascent();
    return baseline - line.ascent() + line.height() / 2;
}

bool isAnniversary(const OrvTask &task)
{
    return task.isGeneratedAnniversary() || task.legacyReminderID.has_value();
}

// An occurrence counts as recurring even without a recurrence of its own; an unset occurrence flag
// counts as false.
bool isRecurring(const OrvTask &task)
{
    return task.recurrence.has_value() || task.occurrence.value_or(false);
}

// The anniversary test comes first, so an anniversary ignores its calendar's colour. Other tasks
// take the colour of the first calendar with a matching id, and the accent if they have no
// calendar or its id is not in the list.
QColor tint(const OrvTask &task, const QList<NativeCalendar> &calendars,
            const std::optional<NativeSchedulePreferences> &preferences, const QColor &accent)
{
    if (isAnniversary(task)) {
        if (preferences && preferences->anniversaryColor)
            return NativeCalendar::tint(*preferences->anniversaryColor);
        return NativeCalendar::tint(fallbackAnniversaryColor);
    }
    if (task.calendarID) {
        for (const NativeCalendar &calendar : calendars) {
            if (calendar.id == *task.calendarID)
                return calendar.tint();
        }
    }
    return accent;
}

QColor repeatNumberTint(const std::optional<NativeSchedulePreferences> &preferences, bool dark)
{
    if (preferences && preferences->repeatColor)
        return NativeCalendar::tint(*preferences->repeatColor);
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

// The palette resolves this in the widget's current colour group, so a disabled widget gets the
// disabled colour; the derived colours below follow it.
QColor primaryColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QColor secondaryColor(const QWidget *widget)
{
    QColor color = primaryColor(widget);
    color.setAlphaF(float(secondaryOpacity));
    return color;
}

QColor dividerColor(const QWidget *widget)
{
    QColor color = primaryColor(widget);
    color.setAlphaF(float(dividerOpacity));
    return color;
}

QString numberText(int number)
{
    return u"%1."_s.arg(number);
}

QString numberAccessibleText(int number, bool recurring)
{
    return recurring ? u"第 %1 项，循环事项"_s.arg(number) : u"第 %1 项"_s.arg(number);
}

// A given tint wins even for a recurring item, so a repeating anniversary keeps the anniversary
// colour.
QColor numberColor(const std::optional<QColor> &tint, bool recurring, const QColor &repeatTint,
                   const QColor &secondary)
{
    if (tint)
        return *tint;
    return recurring ? repeatTint : secondary;
}

void paintCompletionMark(QPainter *painter, const QRectF &frame, const QColor &color, bool done, bool dark)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF circle(frame.center() - QPointF(markSize / 2.0, markSize / 2.0), QSizeF(markSize, markSize));
    if (done) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawEllipse(circle);
    }
    // The ring lies inside the circle.
    painter->setBrush(Qt::NoBrush);
    // A pen of width 2 reaches 1 to each side of its path, so insetting by 1 puts the ring's outer
    // edge exactly on the circle, level with the filled disc.
    painter->setPen(QPen(color, 2));
    painter->drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (done) {
        QPainterPath check;
        const QPointF c = circle.center();
        // The tick is set in fixed offsets from the centre and does not scale with markSize.
        check.moveTo(c + QPointF(-3.6, 0.2));
        check.lineTo(c + QPointF(-1.0, 2.8));
        check.lineTo(c + QPointF(3.8, -2.6));
        painter->setPen(QPen(dark ? QColor(Qt::black) : QColor(Qt::white), 1.8, Qt::SolidLine, Qt::RoundCap,
                             Qt::RoundJoin));
        painter->drawPath(check);
    }
    painter->restore();
}

// Text is drawn from its baseline, so the centre is converted first: with centre 14.5, height 12
// and ascent 9, the baseline is 14.5 - 6 + 9 = 17.5.
void paintNumber(QPainter *painter, const QRectF &column, qreal lineCentre, const QString &text,
                 const QColor &color)
{
    static const QFont font = numberFont();
    static const QFontMetricsF metrics(font);
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    const qreal baseline = lineCentre - metrics.height() / 2 + metrics.ascent();
    painter->drawText(QPointF(column.left(), baseline), text);
    painter->restore();
}

// Drops the layout only on a real change, so setting the same title again keeps the cached lines.
void WrappedText::set(const QString &text, const QFont &font)
{
    if (text == m_text && font == m_font)
        return;
    m_text = text;
    m_font = font;
    m_layout.reset();
    m_width = -1;
}

// Returns the cached layout for the same width and rebuilds it for another. The reference is good
// until the next rebuild or change of text, so it should be used at once, not kept.
const QTextLayout &WrappedText::layout(int width) const
{
    width = qMax(1, width);
    if (m_layout && m_width == width)
        return *m_layout;
    m_layout = std::make_unique<QTextLayout>(m_text, m_font);
    QTextOption option;
    // Breaks at words where possible and inside a word that is wider than the line, so long
    // unbroken text does not run into the menu.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    qreal y = 0;
    // Each line needs its width before the next is created, since the width decides where the
    // following line starts. Positions are relative to the point later passed to draw.
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    m_width = width;
    // Rounded up so the last line is not cut: three lines of 15.2 make 45.6, reported as 46.
    m_height = int(std::ceil(y));
    return *m_layout;
}

// The layout call must come first, because the stored height belongs to the width laid out last.
int WrappedText::height(int width) const
{
    layout(width);
    return m_height;
}

} // namespace OrvTaskRowStyle
