// Painting of the month calendar: the visible week rows and their day cells. Every line box has a
// fixed height (30 for the day number, 14 for the lunar caption, 21 per item with 4 between) so
// that a cell's height follows its item count exactly, whatever the font's own line height.

#include "main/orv_month_calendar_view.h"

#include "app/native_account_style.h"
#include "app/native_pointer_feedback.h"
#include "main/month_calendar_days.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// The fixed parts of a cell add up to 10 + 30 + 3 + 14 + 8 = 65, and each item line adds 4 + 21 =
// 25. The heights in paintCell rest on these values, so a change here also changes how much of a
// cell fits into its row.
constexpr qreal labelTopPadding = 10;
constexpr qreal labelSidePadding = 5;
constexpr qreal dayLeadingPadding = 7;
constexpr qreal dayNumberHeight = 30;
constexpr qreal dayBlockSpacing = 3;
constexpr qreal lunarHeight = 14;
constexpr qreal dayBottomPadding = 8;
constexpr qreal lineSpacing = 4;
constexpr qreal itemHeight = 21;
constexpr qreal itemPadding = 3;
constexpr qreal iconSize = 10;
constexpr qreal iconSpacing = 2;
constexpr int elideCacheLimit = 4096;

QColor screenBackground()
{
    const qreal white = NativeAppearance::isDark() ? 0.075 : 0.96;
    return QColor::fromRgbF(white, white, white);
}

QColor withAlpha(QColor color, qreal factor)
{
    color.setAlphaF(color.alphaF() * factor);
    return color;
}

// Item titles show on one line.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

// Shortens text to the width and remembers the result, since measuring text for every cell on each
// repaint is costly. The key holds the width, pixel size and weight, so the same text in another
// column width gets its own entry. The free text comes last, so a bar inside it cannot be mistaken
// for a separator.
QString OrvMonthCalendarView::elided(const QString &text, const QFont &font, int width)
{
    QString key = QString::number(width) + QLatin1Char('|') + QString::number(font.pixelSize())
                  + QLatin1Char('|') + QString::number(font.weight()) + QLatin1Char('|') + text;
    const auto found = m_elided.constFind(key);
    if (found != m_elided.constEnd())
        return *found;
    // The whole cache is emptied at the limit instead of dropping single entries, which bounds its
    // size when resizing creates many widths. The next paints fill it again.
    if (m_elided.size() >= elideCacheLimit)
        m_elided.clear();
    const QString result = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    m_elided.insert(std::move(key), result);
    return result;
}

void OrvMonthCalendarView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), screenBackground());
    if (m_rows.isEmpty() || !m_listVisible)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = event->rect();
    const qreal offset = scrollOffset();
    // The exposed area is in viewport coordinates and the rows are in content coordinates, so the
    // scroll offset is added. With an offset of 300 and an exposed top of 50, painting starts at
    // the row that covers 350.
    const int first = m_geometry.rowAt(offset + exposed.top());
    const int last = m_geometry.rowAt(offset + exposed.bottom());
    for (int row = first; row <= last; ++row)
        paintRow(painter, row, exposed);
}

void OrvMonthCalendarView::paintRow(QPainter &painter, int row, const QRectF &exposed)
{
    const qreal width = viewport()->width();
    // The reverse step of paintEvent: subtracting the scroll offset turns the row's content
    // position into a viewport position, negative for a row that starts above the visible area.
    const qreal top = m_geometry.rowTop(row) - scrollOffset();
    painter.fillRect(QRectF(0, top, width, MonthCalendarGeometry::dividerHeight),
                     NativeAccountStyle::primary(this, 0.12));
    const QList<QDate> days = weekDays(m_rows[row]);
    for (int column = 0; column < 7; ++column) {
        const QRectF rect = cellRect(row, column);
        // Days without a valid date leave their cell empty, and cells outside the exposed area are
        // skipped to save work.
        if (!rect.intersects(exposed) || !days[column].isValid())
            continue;
        painter.save();
        // The row clips its cells: collapsed rows cut off what does not fit.
        painter.setClipRect(rect, Qt::IntersectClip);
        // Columns count from 0, so the last two, 5 and 6, are painted as the weekend.
        paintCell(painter, rect, days[column], column > 4);
        painter.restore();
    }
}

void OrvMonthCalendarView::paintCell(QPainter &painter, const QRectF &rect, QDate date, bool weekend)
{
    // Read at each paint, so after midnight the mark for today moves with the next repaint and not
    // before.
    const QDate today = QDate::currentDate();
    const bool isToday = date == today;
    const bool selected = date == m_selectedDay;
    const QList<OrvTask> items = m_days->prioritized(date);
    const int count = int(items.size());
    const int shown = shownCount(count, m_showsExpandedItems);
    const int hidden = count - shown;

    const QColor primary = NativeAccountStyle::primary(this, 0.85);
    const QColor secondary = NativeAccountStyle::secondary(this);

    // With 5 items of which 3 are shown, the height is 65 + 3 * 25 + 25 = 165, the last 25 being
    // the line that counts the other 2. This has to add up the same steps by which y advances
    // below.
    qreal contentHeight = labelTopPadding + dayNumberHeight + dayBlockSpacing + lunarHeight + dayBottomPadding
                          + shown * (lineSpacing + itemHeight) + (hidden > 0 ? lineSpacing + itemHeight : 0);
    // The label follows the content, not the row, so in a collapsed row it can be taller than the
    // cell and the clip set in paintRow cuts off its lower edge.
    const QRectF label(rect.left(), rect.top(), rect.width(),
                       std::max<qreal>(contentHeight, MonthCalendarGeometry::minimumRowHeight));

    // Pointer feedback of the cell button.
    const bool hovered = m_hovered && m_hovered->date == date;
    const bool pressed = m_pressed && m_pressed->date == date;
    if (hovered || pressed) {
        // A pressed cell is usually hovered too, and the pressed opacity wins.
        const qreal opacity = pressed ? NativePointerFeedback::pressedOpacity : NativePointerFeedback::hoverOpacity;
        QPainterPath path;
        path.addRoundedRect(label.adjusted(1, 1, -1, -1), NativePointerFeedback::defaultRadius,
                            NativePointerFeedback::defaultRadius);
        painter.fillPath(path, NativePointerFeedback::highlightColor(opacity));
    }
    // Today has its filled circle as a mark and gets no selection outline. The inset of 0.5
    // centres the stroke of width 1 inside the label's edge, so the clip does not cut half of it
    // away.
    if (selected && !isToday) {
        painter.setPen(QPen(withAlpha(secondary, 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(label.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

    const qreal left = rect.left() + labelSidePadding;
    // A cell narrower than its padding would give a negative width, so it is held at 0.
    const qreal contentWidth = std::max<qreal>(rect.width() - 2 * labelSidePadding, 0);
    qreal y = rect.top() + labelTopPadding;
    const qreal dayLeft = left + dayLeadingPadding;
    const int dayWidth = std::max(0, int(contentWidth - dayLeadingPadding));

    // Day number.
    if (isToday) {
        const QRectF circle(dayLeft, y, dayNumberHeight, dayNumberHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(circle);
        // The black circle hardly stands out from the dark background, so a faint white ring marks
        // its edge.
        if (NativeAppearance::isDark()) {
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.35), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        painter.setFont(NativeAccountStyle::sizedFont(font(), 16, QFont::Bold));
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, QString::number(date.day()));
        // The circle has room for the number only, so on the first of a month the month name goes
        // beside it. In a cell 120 wide, dayWidth is 120 - 10 - 7 = 103, which leaves 103 - 30 - 5
        // = 68 for the name.
        if (date.day() == 1) {
            const QFont monthFont = NativeAccountStyle::sizedFont(font(), 12, QFont::DemiBold);
            const int width = std::max(0, dayWidth - int(dayNumberHeight) - 5);
            painter.setFont(monthFont);
            painter.setPen(secondary);
            painter.drawText(QRectF(dayLeft + dayNumberHeight + 5, y, width, dayNumberHeight),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             elided(QStringLiteral("%1月").arg(date.month()), monthFont, width));
        }
    } else {
        const QFont numberFont = NativeAccountStyle::sizedFont(font(), 24, QFont::Bold);
        const QString text = date.day() == 1 ? QStringLiteral("%1月1日").arg(date.month()) : QString::number(date.day());
        painter.setFont(numberFont);
        painter.setPen(weekend ? secondary : primary);
        // A long "M月1日" in a narrow cell is elided rather than drawn over the next cell.
        painter.drawText(QRectF(dayLeft, y, dayWidth, dayNumberHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         elided(text, numberFont, dayWidth));
    }
    y += dayNumberHeight + dayBlockSpacing;

    // Lunar caption.
    const QString lunar = m_days->lunarCaption(date);
    if (!lunar.isEmpty()) {
        const QFont lunarFont = NativeAccountStyle::sizedFont(font(), 11);
        painter.setFont(lunarFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(dayLeft, y, dayWidth, lunarHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         elided(lunar, lunarFont, dayWidth));
    }
    // The lunar line takes its space even when the caption is empty, so item lines start at the
    // same height in every cell of a row.
    y += lunarHeight + dayBottomPadding;

    // Item lines.
    const QFont itemFont = NativeAccountStyle::sizedFont(font(), 12, QFont::Medium);
    // Differs from itemFont only in the strikeout, which does not change the width of the text.
    QFont struckFont = itemFont;
    struckFont.setStrikeOut(true);
    const QList<NativeCalendar> &calendars = m_model->calendars();
    const auto &preferences = m_model->preferences();
    for (int i = 0; i < shown; ++i) {
        y += lineSpacing;
        // Lines that would start below the row are fully clipped, so the loop stops instead of
        // painting them unseen.
        if (y > rect.bottom())
            break;
        const OrvTask &task = items[i];
        const std::optional<QColor> tint = itemTint(task, calendars, preferences);
        // A task without a tint takes the secondary colour for both its background and its circle.
        const QColor accent = tint.value_or(secondary);
        const QRectF line(left, y, contentWidth, itemHeight);
        QPainterPath background;
        background.addRoundedRect(line, 7, 7);
        painter.fillPath(background, withAlpha(accent, 0.1));

        // The icon is centred on the line: 10 high in a line of 21 leaves 5.5 above and below.
        const QRectF icon(line.left() + itemPadding, line.center().y() - iconSize / 2, iconSize, iconSize);
        if (task.done) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(icon);
        } else {
            painter.setPen(QPen(accent, 1.2));
            painter.setBrush(Qt::NoBrush);
            // The inset is half the pen width of 1.2, so the outer edge of the ring matches the
            // size of the filled circle of a done task.
            painter.drawEllipse(icon.adjusted(0.6, 0.6, -0.6, -0.6));
        }
        const qreal textLeft = icon.right() + iconSpacing;
        // With a content width of 110, the text starts at 3 + 10 + 2 = 15 and ends at 107, which
        // leaves 92.
        const int textWidth = std::max(0, int(line.right() - itemPadding - textLeft));
        const QFont &font = task.done ? struckFont : itemFont;
        painter.setFont(font);
        painter.setPen(task.done ? secondary : primary);
        // The title is always measured with itemFont, so an open and a done task with the same
        // title share one cached result.
        painter.drawText(QRectF(textLeft, y, textWidth, itemHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         elided(oneLine(task.title), itemFont, textWidth));
        y += itemHeight;
    }

    // Overflow count.
    if (hidden > 0) {
        // Takes the same spacing and height as an item line, as counted in contentHeight. In a
        // collapsed row it can lie below the cell, where the clip hides it.
        y += lineSpacing;
        const QFont overflowFont = NativeAccountStyle::sizedFont(font(), 11);
        painter.setFont(overflowFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(left, y, contentWidth, itemHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("+%1项").arg(hidden));
    }
}
