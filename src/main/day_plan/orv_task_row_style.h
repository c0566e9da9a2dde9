#pragma once

// The look shared by the rows of the plan cards (item rows, queued rows and the inline field row):
// fonts, the column widths, the first-line placement of the small controls, the colours of an
// item (category tint, anniversary colour, repeat-number colour) and the painted parts (the
// completion mark and the number). Lengths are device-independent pixels.
//
// Rows are painted rather than assembled from child widgets: a month plan may hold thousands of
// items, and a widget per column would make every refresh slow.

#include "model/orv_records.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

class QPainter;
class QWidget;

namespace OrvTaskRowStyle {

constexpr int spacing = 6;
constexpr int verticalPadding = 6;
constexpr int minimumHeight = 39;
constexpr int markColumnWidth = 22;
constexpr QSizeF markFrame{22, 34};
constexpr int markSize = 17;
constexpr int menuColumnWidth = 34;
// Where a frameless line edit draws its text inside its own rectangle (Qt's line edit keeps these
// margins, and aligned at the top the text line starts there): an editor placed out by them shows
// its text where the painted text lay.
constexpr QPoint lineEditTextInset{2, 1};
// The number column: 18 below 100, else 28.
int numberColumnWidth(int number);

// The row's default font (subheadline), the number's (caption, bold) and the title's.
QFont subheadlineFont();
QFont captionFont();
QFont numberFont();
QFont taskTextFont();

// The line a first-line control sits on: the first subheadline line aligned on the baseline of
// a title drawn at `titleTop` in the task font. Controls are centred on it vertically.
qreal firstLineCentre(qreal titleTop);

// Generated anniversary rows and items carrying a legacy reminder id.
bool isAnniversary(const OrvTask &task);
// A repeating item: it has a rule or is an occurrence of one.
bool isRecurring(const OrvTask &task);

// The colour of an item's mark: the anniversary colour for anniversaries ("#a63630" without
// preferences), else its category's colour, else `accent`.
QColor tint(const OrvTask &task, const QList<NativeCalendar> &calendars,
            const std::optional<NativeSchedulePreferences> &preferences, const QColor &accent);
// The colour of repeating items' numbers: the preferences' repeat colour, else white in the
// dark scheme and black in the light one.
QColor repeatNumberTint(const std::optional<NativeSchedulePreferences> &preferences, bool dark);

QColor secondaryColor(const QWidget *widget);
QColor primaryColor(const QWidget *widget);
QColor dividerColor(const QWidget *widget);

// "12."
QString numberText(int number);
// "第 12 项" or "第 12 项，循环事项".
QString numberAccessibleText(int number, bool recurring);
// The number's colour: the given tint, else the repeat colour when recurring, else secondary.
QColor numberColor(const std::optional<QColor> &tint, bool recurring, const QColor &repeatTint,
                   const QColor &secondary);

// An item's tint as its mark shows it on the card of `widget`: lightened or darkened until it
// stands out at 3:1 (a category's blue on a dark card), its hue kept.
QColor markColor(const QColor &tint, const QWidget *widget);

// The 17-pixel mark centred in `frame`: a ring of `color`, filled with a contrasting check when
// done.
void paintCompletionMark(QPainter *painter, const QRectF &frame, const QColor &color, bool done, bool dark);
// The number, leading-aligned in its column and centred on the first line.
void paintNumber(QPainter *painter, const QRectF &column, qreal lineCentre, const QString &text,
                 const QColor &color);

// A text wrapped at word boundaries (or anywhere inside a word too long for a line), laid out
// once per width and kept until the text or the font changes. A text that fits on one line is
// measured without a layout; the layout is made when the text is first drawn.
struct FontMeasures;

class WrappedText
{
public:
    void set(const QString &text, const QFont &font);
    const QString &text() const { return m_text; }
    const QTextLayout &layout(int width) const;
    int height(int width) const;

private:
    const QFont &font() const;

    QString m_text;
    // None until set: a default QFont copies the application's font, and a card makes thousands.
    std::optional<QFont> m_font;
    mutable FontMeasures *m_measures = nullptr; // of m_font, found at the first measuring
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable int m_layoutHeight = 0;
    mutable qreal m_advance = -1; // single-line width; negative until measured
    mutable int m_heightWidth = -1;
    mutable int m_height = 0;
};

} // namespace OrvTaskRowStyle
