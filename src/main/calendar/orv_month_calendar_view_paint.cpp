// Painting of the month calendar: the visible week rows and their day cells. Every line box has a
// fixed height (30 for the day number, 14 for the lunar caption, 21 per item with 4 between) so
// that a cell's height follows its item count exactly, whatever the font's own line height.

#include "main/calendar/orv_month_calendar_view.h"

#include "controls/native_account_style.h"
#include "controls/native_contrast.h"
#include "controls/native_pointer_feedback.h"
#include "controls/struck_text.h"
#include "main/calendar/month_calendar_days.h"
#include "main/main_screen_view.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QtMath>
#include <QScrollBar>
#include <QSet>
#include <QTextLayout>

#include <algorithm>

namespace {

// These heights fix where each line of a cell lies: 10 + 30 + 3 + 14 + 8 = 65 above the items,
// then 4 + 21 = 25 for each item, so a day with three items needs 140. itemTextRect, the content
// height in paintCell and the running y there repeat the same sum and have to change together.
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
// The fewest drawn lines a generation holds before the first frame has been counted.
constexpr int minimumLineGeneration = 64;
// Chip backgrounds and icons kept at most: one per tint (and width or completion) on screen,
// with room to spare; a screen never shows this many categories.
constexpr int chipCacheLimit = 32;
constexpr int iconCacheLimit = 64;

QColor withAlpha(QColor color, qreal factor)
{
    color.setAlphaF(color.alphaF() * factor);
    return color;
}

// Item titles show on one line.
QString oneLine(QString text)
{
    // Replacement is character for character, so a CR LF pair becomes two spaces. The tooltip test
    // measures this same string, which keeps it in line with what paintCell draws.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

// The result refers to an entry of m_lines and holds only until that hash changes again, so a
// caller has to use it before asking for another line, as drawLine does.
const QPixmap &OrvMonthCalendarView::lineImage(const QString &text, int fontKey, QSize size, const QColor &color)
{
    // The text comes last, so a bar inside a title cannot be mistaken for a separator. The font
    // enters by its number alone, which is why updateFonts has to drop the cached lines.
    QString key = QString::number(fontKey) + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x')
                  + QString::number(size.height()) + QLatin1Char('|') + QString::number(color.rgba(), 16)
                  + QLatin1Char('|') + text;
    const auto found = m_lines.constFind(key);
    if (found != m_lines.constEnd())
        return *found;
    // Two generations, each as large as the fullest frame: a full cache becomes the older one,
    // whose lines move back when drawn again, so that a scroll never redraws every visible line
    // in one frame, and what is kept never exceeds two screens' worth of lines.
    if (m_lines.size() >= std::max(m_linesPerFrame, minimumLineGeneration))
        m_olderLines = std::exchange(m_lines, {});
    // This lookup has to follow the swap above, so that the iterator belongs to the generation
    // that is kept. Moving a line back copies a QPixmap handle that shares its pixels, so nothing
    // is drawn again.
    const auto older = m_olderLines.constFind(key);
    if (older != m_olderLines.constEnd())
        return *m_lines.insert(std::move(key), *older);
    const QFont &font = m_fonts[fontKey];
    const qreal ratio = devicePixelRatioF();
    // The pixmap is allocated in device pixels and drawn in logical ones: a 100 by 30 line at
    // ratio 2 takes 200 by 60 pixels.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // One line, centred vertically as QPainter::drawText centres it.
    QTextLayout layout(QFontMetrics(font).elidedText(text, Qt::ElideRight, size.width()), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(size.width());
    layout.endLayout();
    // Half of the spare height goes above the text: in a box of 30, a line with ascent plus
    // descent of 22 starts at 4. A line taller than its box gets a negative start and loses equal
    // parts at top and bottom.
    const QPointF at(0, (size.height() - (line.ascent() + line.descent())) / 2);
    // The last argument is true for struckItemFont alone. As the font number is part of the key,
    // struck and plain images of one title stay apart.
    StruckText::draw(&painter, layout, at, color, fontKey == struckItemFont);
    return *m_lines.insert(std::move(key), pixmap);
}

void OrvMonthCalendarView::drawLine(QPainter &painter, const QRectF &box, const QString &text, int fontKey,
                                    const QColor &color)
{
    // Glyphs of Chinese text come through font fallback, which is slow to draw line by line:
    // every line is drawn once into a pixmap and blitted afterwards.
    const QSize size(std::max(0, int(box.width())), qCeil(box.height()));
    // The width is cut to whole pixels and the height rounded up, so a box of 100.6 by 14 gives an
    // image of 100 by 14. A box less than one pixel wide ends here, before a null pixmap would be
    // painted on and before the line is counted.
    if (size.isEmpty() || text.isEmpty())
        return;
    // Lines found in the cache count too, because this number sets the size of a generation and
    // must tell how many lines a frame shows, not how many it had to render.
    ++m_linesThisFrame;
    painter.drawPixmap(QPoint(qRound(box.left()), qRound(box.top())), lineImage(text, fontKey, size, color));
}

const QPixmap &OrvMonthCalendarView::chip(const QColor &tint, int width)
{
    // Colour and width each fill one half of the key, so two different pairs cannot collide. The
    // width has to be at least 1 for a pixmap to exist; paintCell sees to that.
    const quint64 key = (quint64(tint.rgba()) << 32) | quint32(width);
    const auto found = m_chips.constFind(key);
    if (found != m_chips.constEnd())
        return *found;
    // The whole cache goes at once when full, before the insertion, so it holds 32 entries at
    // most. References returned earlier end here.
    if (m_chips.size() >= chipCacheLimit)
        m_chips.clear();
    const qreal ratio = devicePixelRatioF();
    const QSize size(width, qCeil(itemHeight));
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width, itemHeight), 7, 7);
    painter.fillPath(path, withAlpha(tint, 0.1));
    return *m_chips.insert(key, pixmap);
}

const QPixmap &OrvMonthCalendarView::icon(const QColor &tint, bool done)
{
    // The 32 colour bits move up by one to leave the lowest bit for the done flag, which needs 33
    // bits and hence the 64-bit key.
    const quint64 key = (quint64(tint.rgba()) << 1) | quint64(done);
    const auto found = m_icons.constFind(key);
    if (found != m_icons.constEnd())
        return *found;
    if (m_icons.size() >= iconCacheLimit)
        m_icons.clear();
    const qreal ratio = devicePixelRatioF();
    const QSize size(qCeil(iconSize), qCeil(iconSize));
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, iconSize, iconSize);
    if (done) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(circle);
    } else {
        painter.setPen(QPen(tint, 1.2));
        painter.setBrush(Qt::NoBrush);
        // The inset is half of the 1.2 pen, so the outer edge of the open ring lies where the edge
        // of the filled circle does.
        painter.drawEllipse(circle.adjusted(0.6, 0.6, -0.6, -0.6));
    }
    return *m_icons.insert(key, pixmap);
}

// Runs on first use, when paintEvent or itemToolTipAt finds m_fonts empty. The font constants
// index this list, so its order has to follow their values.
void OrvMonthCalendarView::updateFonts()
{
    const QFont base = font();
    m_fonts = {NativeAccountStyle::sizedFont(base, 24, QFont::Bold), NativeAccountStyle::sizedFont(base, 16, QFont::Bold),
               NativeAccountStyle::sizedFont(base, 12, QFont::DemiBold), NativeAccountStyle::sizedFont(base, 11),
               NativeAccountStyle::sizedFont(base, 12, QFont::Medium), NativeAccountStyle::sizedFont(base, 12, QFont::Medium)};
    clearLines();
}

// Both generations have to go: a line left in the older one would come back through lineImage with
// its former look.
void OrvMonthCalendarView::clearLines()
{
    m_lines.clear();
    m_olderLines.clear();
    // Lines of another size or look may come in other numbers.
    m_linesPerFrame = 0;
}

// Counts distinct images, not entries. A line that moved back into the newer generation is in both
// hashes but shares one pixmap, and its equal cacheKey lets it add to the bytes once.
OrvMonthCalendarView::CacheUse OrvMonthCalendarView::cacheUse() const
{
    CacheUse use;
    QSet<qint64> counted;
    auto add = [&](const QPixmap &pixmap) {
        if (!counted.contains(pixmap.cacheKey())) {
            counted.insert(pixmap.cacheKey());
            // The sizes are in device pixels. The first factor is widened so the product is formed
            // in 64 bits: 200 by 60 at depth 32 gives 48000 bytes.
            use.bytes += qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
        }
    };
    for (const QHash<QString, QPixmap> *lines : {&m_lines, &m_olderLines}) {
        for (const QPixmap &pixmap : *lines)
            add(pixmap);
    }
    // Taken before chips and icons join the same set, or they would be counted as lines.
    use.lines = int(counted.size());
    for (const QPixmap &pixmap : m_chips)
        add(pixmap);
    for (const QPixmap &pixmap : m_icons)
        add(pixmap);
    use.chips = int(m_chips.size());
    use.icons = int(m_icons.size());
    return use;
}

void OrvMonthCalendarView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // The background is filled before the early return, so a view that is empty or still hidden
    // shows a plain area and not stale pixels.
    painter.fillRect(event->rect(), MainScreenView::screenBackground());
    if (m_rows.isEmpty() || !m_listVisible)
        return;
    if (m_fonts.isEmpty())
        updateFonts();
    const QRectF exposed = event->rect();
    const qreal offset = scrollOffset();
    const int first = m_geometry.rowAt(offset + exposed.top());
    const int last = m_geometry.rowAt(offset + exposed.bottom());
    m_linesThisFrame = 0;
    for (int row = first; row <= last; ++row)
        paintRow(painter, row, exposed);
    // A partial repaint counts few lines, so the largest count is kept. If the first full frame
    // shows 200 lines, it still runs with generations of 64; later frames use 200.
    m_linesPerFrame = std::max(m_linesPerFrame, m_linesThisFrame);
    if (hasFocus())
        paintFocusedDay(painter);
}

void OrvMonthCalendarView::paintFocusedDay(QPainter &painter)
{
    const int row = rowIndex(CalendarWeeks::weekOf(m_focusedDay));
    if (row < 0)
        return;
    // Both lookups can fail: the week of the focused day may lie outside the loaded rows, or the
    // row may not list that day. No ring is drawn then.
    const int column = int(weekDays(m_rows[row]).indexOf(m_focusedDay));
    if (column < 0)
        return;
    // The ring goes round the cell's button just inside the cell, clear of its neighbours.
    const qreal inset = std::ceil(NativePointerFeedback::focusRingWidth) + 1;
    const QRectF cell = cellRect(row, column);
    painter.save();
    painter.setClipRect(QRectF(0, cell.top(), viewport()->width(), cell.height()));
    NativePointerFeedback::paintFocusRing(
        painter, cell.adjusted(inset, inset, -inset, -inset), NativePointerFeedback::defaultRadius,
        NativePointerFeedback::focusRingColorOn(palette(), MainScreenView::screenBackground()));
    painter.restore();
}

void OrvMonthCalendarView::paintRow(QPainter &painter, int row, const QRectF &exposed)
{
    const qreal width = viewport()->width();
    const qreal top = m_geometry.rowTop(row) - scrollOffset();
    // The divider is filled before the clip is set, since the clip starts at the top of the cells
    // and could cut it off.
    painter.fillRect(QRectF(0, top, width, MonthCalendarGeometry::dividerHeight),
                     NativeAccountStyle::primary(this, 0.12));
    const QList<QDate> days = weekDays(m_rows[row]);
    const QRectF cells = cellRect(row, 0);
    painter.save();
    // The row clips its cells: collapsed rows cut off what does not fit. Titles are elided to
    // their cell, so one pixel-aligned clip per row is enough.
    painter.setClipRect(QRect(0, qCeil(cells.top()), int(width), qFloor(cells.bottom()) - qCeil(cells.top())),
                        Qt::IntersectClip);
    // The seven entries of weekDays match the columns by index; columns 5 and 6 are passed on as
    // weekend, which dims their day number.
    for (int column = 0; column < 7; ++column) {
        const QRectF rect = cellRect(row, column);
        if (!rect.intersects(exposed) || !days[column].isValid())
            continue;
        paintCell(painter, rect, days[column], column > 4);
    }
    painter.restore();
}

QColor OrvMonthCalendarView::todayOutline()
{
    // Opaque: translucent, it would show over the black circle it is drawn on, darker than it
    // shows over the background it must stand out from.
    const QColor background = MainScreenView::screenBackground();
    const QColor white = NativeContrast::over(QColor::fromRgbF(1, 1, 1, 0.35), background);
    return NativeContrast::readable(white, background, NativeContrast::textRatio);
}

QRectF OrvMonthCalendarView::todayCircle(const QRectF &cell)
{
    // The corner is rounded but the size is not, so the circle stays 30 wide at any scroll offset:
    // a cell at 100.4 puts it at 112.
    return QRectF(qRound(cell.left() + labelSidePadding + dayLeadingPadding), qRound(cell.top() + labelTopPadding),
                  dayNumberHeight, dayNumberHeight);
}

// paintCell and itemToolTipAt both take the title's place from here, so the pointer test matches
// the drawing. In a cell 120 wide at the origin, the text starts at 5 + 3 + 10 + 2 = 20 and is 92
// wide; item 0 starts at 69 and item 1 at 94. A narrow cell gives width 0, not a negative one.
QRectF OrvMonthCalendarView::itemTextRect(const QRectF &cell, int index)
{
    const qreal left = cell.left() + labelSidePadding;
    const qreal contentWidth = std::max<qreal>(cell.width() - 2 * labelSidePadding, 0);
    const qreal top = cell.top() + labelTopPadding + dayNumberHeight + dayBlockSpacing + lunarHeight
                      + dayBottomPadding + index * (lineSpacing + itemHeight) + lineSpacing;
    const qreal textLeft = left + itemPadding + iconSize + iconSpacing;
    return QRectF(textLeft, top, std::max<qreal>(left + contentWidth - itemPadding - textLeft, 0), itemHeight);
}

// Finds the item from the height of the point alone, so icon and side padding count as part of the
// line. Points on the day number, the lunar caption or the overflow count match no item and give
// an empty string.
QString OrvMonthCalendarView::itemToolTipAt(QPointF point)
{
    const std::optional<Cell> cell = cellAt(point);
    if (!cell)
        return QString();
    if (m_fonts.isEmpty())
        updateFonts();
    const QRectF rect = cellRect(cell->row, cell->column);
    const QList<OrvTask> items = m_days->prioritized(cell->date);
    const int shown = shownCount(int(items.size()), m_showsExpandedItems);
    for (int i = 0; i < shown; ++i) {
        const QRectF text = itemTextRect(rect, i);
        // An item cut off by the lower edge of a collapsed row gets no tip, and neither do those
        // after it.
        if (text.bottom() > rect.bottom())
            break;
        // The gap of 4 above a line belongs to that line, so there is no dead strip between two
        // items: item 1 answers from 90 up to, but not including, 115.
        if (point.y() < text.top() - lineSpacing || point.y() >= text.bottom())
            continue;
        const OrvTask &task = items.at(i);
        const QFont &font = m_fonts[task.done ? struckItemFont : itemFont];
        // Only a title cut at its end needs its whole text shown.
        if (QFontMetricsF(font).horizontalAdvance(oneLine(task.title)) <= text.width())
            return QString();
        return task.title;
    }
    return QString();
}

void OrvMonthCalendarView::paintCell(QPainter &painter, const QRectF &rect, QDate date, bool weekend)
{
    const bool isToday = date == m_today;
    const bool selected = date == m_selectedDay;
    const QList<OrvTask> items = m_days->prioritized(date);
    const int count = int(items.size());
    const int shown = shownCount(count, m_showsExpandedItems);
    const int hidden = count - shown;

    const QColor primary = NativeAccountStyle::primary(this, 0.85);
    const QColor secondary = NativeAccountStyle::secondary(this);

    // With three items shown and two hidden this is 65 + 75 + 25 = 165; the last 25 hold the
    // overflow line.
    const qreal contentHeight = labelTopPadding + dayNumberHeight + dayBlockSpacing + lunarHeight + dayBottomPadding
                                + shown * (lineSpacing + itemHeight) + (hidden > 0 ? lineSpacing + itemHeight : 0);
    // The label follows the cell's own content and not the row height, so it can reach below a
    // collapsed row, where the clip set in paintRow cuts it.
    const QRectF label(rect.left(), rect.top(), rect.width(),
                       std::max<qreal>(contentHeight, MonthCalendarGeometry::minimumRowHeight));

    // Pointer feedback of the cell button, and the selection border.
    const bool hovered = m_hovered && m_hovered->date == date;
    const bool pressed = m_pressed && m_pressed->date == date;
    if (hovered || pressed || (selected && !isToday)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovered || pressed) {
            const qreal opacity = pressed ? NativePointerFeedback::pressedOpacity : NativePointerFeedback::hoverOpacity;
            QPainterPath path;
            path.addRoundedRect(label.adjusted(1, 1, -1, -1), NativePointerFeedback::defaultRadius,
                                NativePointerFeedback::defaultRadius);
            painter.fillPath(path, NativePointerFeedback::highlightColor(opacity));
        }
        if (selected && !isToday) {
            painter.setPen(QPen(withAlpha(secondary, 0.5), 1));
            painter.setBrush(Qt::NoBrush);
            // Moving the outline in by half a pixel puts the one-pixel pen fully inside the label.
            painter.drawRoundedRect(label.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        painter.restore();
    }

    const qreal left = rect.left() + labelSidePadding;
    const qreal contentWidth = std::max<qreal>(rect.width() - 2 * labelSidePadding, 0);
    qreal y = rect.top() + labelTopPadding;
    const qreal dayLeft = left + dayLeadingPadding;
    const qreal dayWidth = std::max<qreal>(contentWidth - dayLeadingPadding, 0);

    // Day number.
    if (isToday) {
        const QRectF circle = todayCircle(rect);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(circle);
        if (NativeAppearance::isDark()) {
            // The outline is inset by half its pen width, so it does not make the circle larger.
            const qreal inset = todayOutlineWidth / 2;
            painter.setPen(QPen(todayOutline(), todayOutlineWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        }
        painter.restore();
        painter.setFont(m_fonts[todayFont]);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, QString::number(date.day()));
        // The circle has room for the day number alone, so on the first of a month the month goes
        // beside it, 30 + 5 to the right of the day's left edge: "1" in the circle and "3月" next
        // to it, where another cell would show "3月1日".
        if (date.day() == 1) {
            const qreal monthLeft = dayLeft + dayNumberHeight + 5;
            drawLine(painter, QRectF(monthLeft, y, std::max<qreal>(dayWidth - dayNumberHeight - 5, 0), dayNumberHeight),
                     QStringLiteral("%1月").arg(date.month()), monthFont, secondary);
        }
    } else {
        // A long "M月1日" in a narrow cell is elided rather than drawn over the next cell.
        const QString text = date.day() == 1 ? QStringLiteral("%1月1日").arg(date.month()) : QString::number(date.day());
        drawLine(painter, QRectF(dayLeft, y, dayWidth, dayNumberHeight), text, numberFont, weekend ? secondary : primary);
    }
    y += dayNumberHeight + dayBlockSpacing;

    // Lunar caption.
    const QString lunar = lunarCaption(date);
    if (!lunar.isEmpty())
        drawLine(painter, QRectF(dayLeft, y, dayWidth, lunarHeight), lunar, lunarFont, secondary);
    // y moves on even when there is no caption, so the items of all cells in a row begin at the
    // same height.
    y += lunarHeight + dayBottomPadding;

    // Item lines.
    const QList<NativeCalendar> &calendars = m_model->calendars();
    const auto &preferences = m_model->preferences();
    // A cell narrower than its padding would give width 0 and so a null pixmap in chip, which
    // cannot be painted on.
    const int chipWidth = std::max(1, int(contentWidth));
    for (int i = 0; i < shown; ++i) {
        y += lineSpacing;
        // Lines that start below the row are skipped to save work; one that starts inside it is
        // drawn and cut by the row's clip. y has to equal the top that itemTextRect gives for i,
        // or titles drift off their chips.
        if (y > rect.bottom())
            break;
        const OrvTask &task = items[i];
        const QColor accent = itemTint(task, calendars, preferences).value_or(secondary);
        painter.drawPixmap(QPoint(qRound(left), qRound(y)), chip(accent, chipWidth));
        const qreal iconTop = y + (itemHeight - iconSize) / 2;
        painter.drawPixmap(QPoint(qRound(left + itemPadding), qRound(iconTop)), icon(accent, task.done));
        drawLine(painter, itemTextRect(rect, i), oneLine(task.title), task.done ? struckItemFont : itemFont,
                 task.done ? secondary : primary);
        y += itemHeight;
    }

    // Overflow count.
    if (hidden > 0) {
        // If the loop above stopped early, y is already below the row and the clip hides this
        // line.
        y += lineSpacing;
        drawLine(painter, QRectF(left, y, contentWidth, itemHeight), QStringLiteral("+%1项").arg(hidden), lunarFont,
                 secondary);
    }
}
