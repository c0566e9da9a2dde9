/*
 * Supplies the fonts, colours, painting and text measuring that plan rows share. Free functions
 * derive colours from an item, the preferences and the widget's palette, then paint the mark and
 * number at positions the row passes in. WrappedText keeps one text with its measurements: set()
 * drops them on a change, height() answers from character widths where it can, and layout() builds
 * the real lines. Several results live in unsynchronised statics, so calls belong on the GUI
 * thread.
 */
#include "main/day_plan/orv_task_row_style.h"

#include "controls/native_contrast.h"
#include "controls/native_fitted_label.h"
#include "controls/schedule_metrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QWidget>

#include <climits>
#include <list>
#include <cmath>
#include <optional>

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
    // A default QFont takes the application's family; only size and weight are overridden here.
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

int numberColumnWidth(int number)
{
    // 99 still gets 18 and 100 gets 28; there is no wider step for 1000 and above.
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
    return ScheduleMetrics::taskTextFont();
}

qreal firstLineCentre(qreal titleTop)
{
    // Both metrics are taken on the first call and kept for the life of the process.
    static const QFontMetricsF title(taskTextFont());
    static const QFontMetricsF line(subheadlineFont());
    const qreal baseline = titleTop + title.ascent();
    // From the shared baseline, go up to the top of the small line, then down half its height.
    // With a title top of 6, a title ascent of 15, and a small line of ascent 11 and height 14,
    // the baseline is 21 and the centre 17.
    return baseline - line.ascent() + line.height() / 2;
}

bool isAnniversary(const OrvTask &task)
{
    return task.isGeneratedAnniversary() || task.legacyReminderID.has_value();
}

bool isRecurring(const OrvTask &task)
{
    return task.recurrence.has_value() || task.occurrence.value_or(false);
}

QColor tint(const OrvTask &task, const QList<NativeCalendar> &calendars,
            const std::optional<NativeSchedulePreferences> &preferences, const QColor &accent)
{
    // Tested before the category, so an anniversary that also has a calendar id keeps the
    // anniversary colour.
    if (isAnniversary(task)) {
        if (preferences && preferences->anniversaryColor)
            return NativeCalendar::tint(*preferences->anniversaryColor);
        return NativeCalendar::tint(fallbackAnniversaryColor);
    }
    // An id that matches no calendar in the list falls through to the accent, as does an item
    // without one.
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

QColor primaryColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QColor secondaryColor(const QWidget *widget)
{
    QColor color = primaryColor(widget);
    color.setAlphaF(float(secondaryOpacity));
    // Dimmed text still reads on the card, whatever the palette.
    static QColor lastPrimary, lastBase, lastAnswer;
    const QColor base = widget->palette().color(QPalette::Base);
    // One remembered answer is enough while rows share a palette. The dimmed colour, alpha
    // included, is what gets compared, so a change of text colour or of card background recomputes
    // it.
    if (color != lastPrimary || base != lastBase) {
        lastPrimary = color;
        lastBase = base;
        lastAnswer = NativeContrast::readable(color, base, NativeContrast::textRatio);
    }
    return lastAnswer;
}

QColor markColor(const QColor &tint, const QWidget *widget)
{
    // Rows paint often and share a few tints: the answers are kept.
    static QHash<std::pair<QRgb, QRgb>, QColor> answers;
    const QColor base = widget->palette().color(QPalette::Base);
    // The background is part of the key, so a palette change cannot return an answer adjusted for
    // the old card.
    const std::pair<QRgb, QRgb> key{tint.rgba(), base.rgba()};
    if (const auto found = answers.constFind(key); found != answers.cend())
        return *found;
    // The whole cache is dropped once it holds 65 entries, which bounds it however many tints and
    // backgrounds come by.
    if (answers.size() > 64)
        answers.clear();
    const QColor answer = NativeContrast::readable(tint, base, NativeContrast::markRatio);
    answers.insert(key, answer);
    return answer;
}

QColor dividerColor(const QWidget *widget)
{
    QColor color = primaryColor(widget);
    // Unlike secondary text, the divider keeps its plain alpha and gets no contrast adjustment.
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

QColor numberColor(const std::optional<QColor> &tint, bool recurring, const QColor &repeatTint,
                   const QColor &secondary)
{
    // An explicit tint wins even for a recurring item; the repeat colour applies only without one.
    if (tint)
        return *tint;
    return recurring ? repeatTint : secondary;
}

void paintCompletionMark(QPainter *painter, const QRectF &frame, const QColor &color, bool done, bool dark)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The circle has a fixed size and only its centre comes from the frame: a 22 by 34 frame at
    // the origin has its centre at (11, 17), so the circle spans 2.5 to 19.5 across and 8.5 to
    // 25.5 down.
    const QRectF circle(frame.center() - QPointF(markSize / 2.0, markSize / 2.0), QSizeF(markSize, markSize));
    if (done) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawEllipse(circle);
    }
    // The ring lies inside the circle.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(color, 2));
    // The 2-pixel pen straddles its path, so insetting by 1 puts the outer edge of the stroke on
    // the 17-pixel circle: a path radius of 7.5 plus 1 gives 8.5.
    painter->drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (done) {
        QPainterPath check;
        const QPointF c = circle.center();
        // The check's points are offsets from the centre, y growing downwards: a short stroke down
        // to the right, then a long one up.
        check.moveTo(c + QPointF(-3.6, 0.2));
        check.lineTo(c + QPointF(-1.0, 2.8));
        check.lineTo(c + QPointF(3.8, -2.6));
        const QColor ink = NativeContrast::inkOn(color, dark ? QColor(Qt::black) : QColor(Qt::white));
        painter->setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(check);
    }
    painter->restore();
}

void paintNumber(QPainter *painter, const QRectF &column, qreal lineCentre, const QString &text,
                 const QColor &color)
{
    static const QFont font = numberFont();
    static const QFontMetricsF metrics(font);
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    // Drawing at a point places the baseline there, so the centre is converted first: centre 17,
    // height 12 and ascent 10 give 21. Only the column's left edge is used; a wider number is not
    // clipped.
    const qreal baseline = lineCentre - metrics.height() / 2 + metrics.ascent();
    painter->drawText(QPointF(column.left(), baseline), text);
    painter->restore();
}

void WrappedText::set(const QString &text, const QFont &font)
{
    // The font is tested for presence first, so a first call with an empty text still stores its
    // font.
    if (m_font && text == m_text && font == *m_font)
        return;
    m_text = text;
    m_font = font;
    // The measures belong to the previous font and must be looked up again; the -1 values below
    // mark the other results as stale.
    m_measures = nullptr;
    m_layout.reset();
    m_layoutWidth = -1;
    m_advance = -1;
    m_heightWidth = -1;
}

const QTextLayout &WrappedText::layout(int width) const
{
    // Clamping to 1 also keeps a requested width from ever equalling the -1 that means "not laid
    // out".
    width = qMax(1, width);
    if (m_layout && m_layoutWidth == width)
        return *m_layout;
    // Replacing the layout ends the one returned earlier, so a caller must not hold that reference
    // across a call with another width, including a height() call that needs wrapping.
    m_layout = std::make_unique<QTextLayout>(m_text, font());
    m_layout->setCacheEnabled(true);
    m_layoutHeight = NativeFittedLabel::wrap(*m_layout, width);
    m_layoutWidth = width;
    return *m_layout;
}

namespace {

// Characters whose advance does not depend on their neighbours in the fonts of the rows: Latin,
// general punctuation, CJK, kana, hangul and full-width forms.
bool isSimple(char16_t c)
{
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x250) || (c >= 0x2000 && c < 0x2070)
        || (c >= 0x3000 && c < 0x3100) || (c >= 0x3400 && c < 0x4dc0) || (c >= 0x4e00 && c < 0xa000)
        || (c >= 0xac00 && c < 0xd7a4) || (c >= 0xff00 && c < 0xfff0);
}

} // namespace

// Per-character advances and the line height of the rows' fonts, measured once. Striking out
// does not change them, so both title fonts share one entry.
struct FontMeasures
{
    QFont font;
    qreal lineHeight = 0;
    QHash<char16_t, qreal> advances;
};

namespace {

FontMeasures &measuresOf(const QFont &font)
{
    // Entries stay where they are: texts keep pointers to theirs.
    static std::list<FontMeasures> known;
    for (FontMeasures &measures : known) {
        const QFont &held = measures.font;
        if (held.pixelSize() == font.pixelSize() && held.weight() == font.weight()
            && held.italic() == font.italic() && held.families() == font.families()
            && held.stretch() == font.stretch())
            return measures;
    }
    FontMeasures &added = known.emplace_back();
    added.font = font;
    added.lineHeight = QFontMetricsF(font).height();
    return added;
}

// An upper bound of the text's width on one line from per-character advances; negative when the
// text holds characters that need shaping (the caller then measures exactly).
qreal simpleAdvance(const QString &text, FontMeasures &measures)
{
    qreal sum = 0;
    // Metrics are built only when a character is missing from the table, so a text of known
    // characters costs lookups alone.
    std::optional<QFontMetricsF> metrics;
    for (QChar character : text) {
        const char16_t c = character.unicode();
        if (!isSimple(c))
            return -1;
        auto found = measures.advances.constFind(c);
        if (found == measures.advances.cend()) {
            if (!metrics)
                metrics.emplace(measures.font);
            found = measures.advances.insert(c, metrics->horizontalAdvance(character));
        }
        sum += *found;
    }
    // Room for rounding and for kerning that never widens a line by much.
    return sum * 1.02 + 1;
}

} // namespace

const QFont &WrappedText::font() const
{
    static const QFont unset;
    return m_font ? *m_font : unset;
}

int WrappedText::height(int width) const
{
    width = qMax(1, width);
    if (m_heightWidth == width)
        return m_height;
    if (!m_measures)
        m_measures = &measuresOf(font());
    FontMeasures &measures = *m_measures;
    // The single-line width does not depend on the row's width, so a resize reuses it.
    if (m_advance < 0) {
        const qreal estimate = simpleAdvance(m_text, measures);
        if (m_text.contains(u'\n'))
            m_advance = qreal(INT_MAX); // a line break always wraps
        else
            m_advance = estimate >= 0 ? estimate : QFontMetricsF(font()).horizontalAdvance(m_text);
    }
    if (m_advance <= width) {
        // The height is rounded up to whole pixels: a line of 14.2 takes 15. An empty text also
        // lands here, with an advance of 1.
        m_height = int(std::ceil(measures.lineHeight));
    } else {
        layout(width);
        m_height = m_layoutHeight;
    }
    m_heightWidth = width;
    return m_height;
}

} // namespace OrvTaskRowStyle
