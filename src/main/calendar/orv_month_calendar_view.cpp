// The month calendar view: content, geometry, scrolling and input. Painting is in
// orv_month_calendar_view_paint.cpp, the keyboard in orv_month_calendar_view_keys.cpp.

#include "main/calendar/orv_month_calendar_view.h"

#include "controls/native_accessible_tree.h"
#include "controls/native_account_style.h"
#include "controls/native_text_tool_tip.h"
#include "main/calendar/desktop_expansion_clock.h"
#include "main/calendar/month_calendar_accessibility.h"
#include "main/calendar/month_calendar_days.h"
#include "model/orv_model.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Lays a list of week rows out in a scroll area, turns points into days and back, and reports
// clicks and scrolling to the outside. Model signals lead through a coalesced refresh to
// syncGeometry, and clock progress leads there directly. It brings the row growths, the progress
// and then the scroll range up to date, in that order, because each depends on the one before. The
// scroll bar's value is the sole record of the position, and the geometry methods subtract it to
// get from list to viewport coordinates. m_geometry must hold as many rows as m_rows before a cell
// is looked up, which setRows sees to.
constexpr int scrollStep = 40;

QDate mondayOf(const OrvMonthCalendarView::WeekID &week)
{
    return CalendarWeeks::monday(week);
}

} // namespace

OrvMonthCalendarView::OrvMonthCalendarView(OrvModel *model, std::unique_ptr<MonthCalendarDays> days,
                                           DesktopExpansionClock *clock, QWidget *parent)
    : OrvMonthCalendarView(model, days.get(), clock, parent)
{
    // The delegated constructor has already stored the raw pointer in m_days. Moving the
    // unique_ptr leaves the object where it is, so m_days stays valid and m_ownedDays only decides
    // its lifetime.
    m_ownedDays = std::move(days);
}

// Reads the clock and connects to the model and the clock at once, so neither may be null.
OrvMonthCalendarView::OrvMonthCalendarView(OrvModel *model, MonthCalendarDays *days,
                                           DesktopExpansionClock *clock, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(model), m_days(days), m_clock(clock)
{
    setObjectName(QStringLiteral("monthCalendar"));
    setFrameShape(QFrame::NoFrame);
    // The seven columns always divide the viewport's width, so there is nothing to scroll
    // sideways. A vertical bar that came and went would change that width and shift every column.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setObjectName(QStringLiteral("monthCalendarDays"));
    // Without tracking, move events arrive only while a button is held, and the hovered cell would
    // not follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // One Tab stop for the whole list; clicks select a day without taking the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("月历"));
    installMonthCalendarAccessibility();
    // The list of days, as assistive technology names it (once the list's reading is installed:
    // naming announces a change, which makes the interface).
    viewport()->setAccessibleName(QStringLiteral("月历"));
    // The view holds the keyboard for its focused day, which says it has it: neither the view nor
    // the list claims it too (the list takes no focus of the view's own to lend).
    viewport()->setFocusProxy(nullptr);
    NativeAccessibleTree::markFocusHeldByPart(this, [this] {
        if (!m_focusedDay.isValid() || !isListVisible())
            return false;
        // Once the focused day is scrolled out of sight the answer turns false, although
        // m_focusedDay keeps its value.
        const QList<Cell> cells = visibleCells();
        return std::any_of(cells.cbegin(), cells.cend(), [this](const Cell &cell) { return cell.date == m_focusedDay; });
    });
    buildHeader();

    m_geometry = MonthCalendarGeometry(MonthCalendarGeometry::collapsedHeight(compactCalendarLimit), {});
    m_geometry.setProgress(m_clock->progress());

    // Each step of the clock changes row heights and therefore the scroll range too, so a repaint
    // alone would not do. The connection is kept for the destructor to cut.
    m_clockFollow = connect(m_clock, &DesktopExpansionClock::progressChanged, this, [this] {
        syncGeometry();
        viewport()->update();
    });
    // Each signal only schedules, so a burst of them in one turn of the event loop costs a single
    // refreshNow.
    for (auto signal : {&OrvModel::tasksChanged, &OrvModel::anniversariesChanged,
                        &OrvModel::anniversaryOccurrencesChanged, &OrvModel::calendarsChanged,
                        &OrvModel::preferencesChanged})
        connect(m_model, signal, this, &OrvMonthCalendarView::scheduleRefresh);
    // A running animation sets the bar's value at every step and would pull the slider out of the
    // user's hand.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this,
            &OrvMonthCalendarView::interruptScrollAnimation);
}

OrvMonthCalendarView::~OrvMonthCalendarView()
{
    // Whoever follows this view's `destroyed` may finish an expansion and move the clock after
    // this view's members are gone; the clock must not reach them then.
    disconnect(m_clockFollow);
}

// Only a stretch and the divider go into the layout, which pins the divider to the bottom edge;
// the labels are positioned by hand. The viewport's top margin reserves the strip that the header
// covers.
void OrvMonthCalendarView::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("monthCalendarWeekdays"));
    auto *column = new QVBoxLayout(m_header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The labels stand over the cells' columns (placeLabels), which the scroll bar narrows.
    column->addStretch(1);
    const QFont font = NativeAccountStyle::sizedFont(this->font(), 10, QFont::DemiBold);
    const QStringList names{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                            QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    for (const QString &name : names) {
        auto *label = NativeAccountStyle::plainLabel(QStringLiteral("周") + name, font, m_header);
        label->setAlignment(Qt::AlignCenter);
        m_headerLabels.append(label);
    }
    m_headerDivider = new QWidget(m_header);
    m_headerDivider->setFixedHeight(1);
    m_headerDivider->setAutoFillBackground(true);
    column->addWidget(m_headerDivider);
    setViewportMargins(0, weekdayHeaderHeight, 0, 0);
    applyHeaderColors();
}

void OrvMonthCalendarView::applyHeaderColors()
{
    // Indexes 5 and 6 are Saturday and Sunday, which take the secondary colour.
    for (int i = 0; i < m_headerLabels.size(); ++i)
        NativeAccountStyle::setTextColor(m_headerLabels[i], i > 4 ? NativeAccountStyle::secondary(this)
                                                                  : NativeAccountStyle::primary(this, 0.85));
    QPalette palette = m_headerDivider->palette();
    palette.setColor(QPalette::Window, NativeAccountStyle::primary(this, 0.12));
    m_headerDivider->setPalette(palette);
}

// Neighbouring labels share a rounded edge, so no gap or overlap builds up. With cells 703 wide a
// share is about 100.43: the first label spans 0 to 100, the second 100 to 201, and the last ends
// at 703. The height left for a label is 36 - 2 * 11 - 1 = 13, the 1 being the divider.
void OrvMonthCalendarView::placeLabels()
{
    // Each label takes its column's share of the cells' width, as cellRect divides it.
    const QRect days = viewport()->geometry().translated(-m_header->pos());
    const qreal share = days.width() / 7.0;
    for (int i = 0; i < m_headerLabels.size(); ++i) {
        const int left = days.left() + qRound(i * share);
        const int right = days.left() + qRound((i + 1) * share);
        m_headerLabels[i]->setGeometry(left, weekdayPadding, right - left,
                                       weekdayHeaderHeight - 2 * weekdayPadding - 1);
    }
}

// MARK: Content

void OrvMonthCalendarView::setRows(QList<WeekID> rows)
{
    if (rows == m_rows)
        return;
    // Everything derived from the old rows goes with them: the first Monday that rowIndex counts
    // from, the growth of each row, and the hovered and pressed cells, whose row numbers would now
    // point at other weeks. A press begun before the change therefore selects nothing on release.
    m_rows = std::move(rows);
    m_firstMonday = m_rows.isEmpty() ? QDate() : mondayOf(m_rows.first());
    m_growthsValid = false;
    m_hovered.reset();
    m_pressed.reset();
    syncGeometry();
    viewport()->update();
}

// Computes the row from the distance in days instead of searching, which works because the rows
// are contiguous Mondays. With a first Monday of 2024-01-01, the week of 2024-01-15 is 14 days on
// and gives row 2. The final comparison returns -1 if that row does not hold exactly this week.
int OrvMonthCalendarView::rowIndex(const WeekID &week) const
{
    if (!m_firstMonday.isValid())
        return -1;
    const QDate monday = mondayOf(week);
    if (!monday.isValid())
        return -1;
    const qint64 days = m_firstMonday.daysTo(monday);
    if (days < 0 || days % 7 != 0 || days / 7 >= m_rows.size())
        return -1;
    const int row = int(days / 7);
    return m_rows[row] == week ? row : -1;
}

// The list has seven entries even when the week has no valid Monday, so callers may index it by
// column but must check each date.
QList<QDate> OrvMonthCalendarView::weekDays(const WeekID &week)
{
    QList<QDate> days;
    const QDate monday = mondayOf(week);
    for (int i = 0; i < 7; ++i)
        days.append(monday.isValid() ? monday.addDays(i) : QDate());
    return days;
}

void OrvMonthCalendarView::setToday(QDate day)
{
    if (day == m_today)
        return;
    m_today = day;
    viewport()->update();
}

void OrvMonthCalendarView::setSelectedDay(QDate day)
{
    if (day == m_selectedDay)
        return;
    m_selectedDay = day;
    viewport()->update();
}

// Only a repaint is needed: row heights follow the clock's progress, not this flag.
void OrvMonthCalendarView::setShowsExpandedItems(bool shows)
{
    if (shows == m_showsExpandedItems)
        return;
    m_showsExpandedItems = shows;
    viewport()->update();
}

void OrvMonthCalendarView::scheduleRefresh()
{
    m_refresh.schedule();
}

void OrvMonthCalendarView::refreshNow()
{
    m_refresh.clear();
    // Growths survive a change that leaves the content stamp alone. The repaint below happens
    // regardless, since tints are read from the model's calendars and preferences.
    m_growthsValid = m_growthsValid && m_growthStamp == m_days->contentStamp();
    syncGeometry();
    viewport()->update();
}

// A collapsed cell with too many items gives up one line for the "+N项" note. With a limit of 6,
// six items are all shown, while seven show 5 and leave 2 for the note.
int OrvMonthCalendarView::shownCount(int count, bool expanded)
{
    if (expanded || count <= compactCalendarLimit)
        return count;
    return compactCalendarLimit - 1;
}

std::optional<QColor> OrvMonthCalendarView::itemTint(const OrvTask &task, const QList<NativeCalendar> &calendars,
                                                     const std::optional<NativeSchedulePreferences> &preferences)
{
    // This test comes before the calendar lookup, so an anniversary or legacy reminder ignores its
    // calendarID even when it has one.
    if (task.isGeneratedAnniversary() || task.legacyReminderID) {
        if (preferences && preferences->anniversaryColor)
            return NativeCalendar::tint(*preferences->anniversaryColor);
        return NativeCalendar::tint(u"#a63630");
    }
    if (!task.calendarID)
        return std::nullopt;
    for (const NativeCalendar &calendar : calendars) {
        if (calendar.id == *task.calendarID)
            return calendar.tint();
    }
    return std::nullopt;
}

// Takes the items from the front of the prioritized list, so that order decides which ones a
// collapsed cell leaves out.
QList<OrvMonthCalendarView::DisplayItem> OrvMonthCalendarView::displayItems(QDate day)
{
    const QList<OrvTask> items = m_days->prioritized(day);
    const int shown = shownCount(int(items.size()), m_showsExpandedItems);
    QList<DisplayItem> display;
    display.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        const OrvTask &task = items[i];
        display.append({task.id, task.title, task.done, itemTint(task, m_model->calendars(), m_model->preferences())});
    }
    return display;
}

QString OrvMonthCalendarView::lunarCaption(QDate day)
{
    return m_days->lunarCaption(day);
}

QString OrvMonthCalendarView::accessibleLabel(QDate day)
{
    // The locale is fixed so that the weekday is Chinese whatever the system's language:
    // 2024-01-01 reads "2024年1月1日 星期一".
    return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China)
        .toString(day, QStringLiteral("yyyy年M月d日 dddd"));
}

QString OrvMonthCalendarView::accessibleValue(QDate day)
{
    return QStringLiteral("%1 项").arg(m_days->prioritized(day).size());
}

// Reads the full list, not the shortened one of displayItems, so items behind "+N项" are named too.
// A day without items gives an empty string.
QString OrvMonthCalendarView::accessibleItems(QDate day)
{
    QStringList titles;
    for (const OrvTask &task : m_days->prioritized(day))
        titles.append(task.title);
    return titles.join(QStringLiteral("；"));
}

// MARK: Geometry

void OrvMonthCalendarView::ensureGrowths()
{
    // This runs at every step of an expansion, and the stamp spares it the counting while the
    // content is unchanged. Without it, 160 rows would mean 1120 day counts per step.
    const QString stamp = m_days->contentStamp();
    if (m_growthsValid && stamp == m_growthStamp)
        return;
    QList<qreal> growths;
    growths.reserve(m_rows.size());
    for (const WeekID &week : std::as_const(m_rows)) {
        // The seven cells of a row share one height, so the busiest day alone sets the row's
        // growth.
        int maxItems = 0;
        for (const QDate &day : weekDays(week)) {
            if (day.isValid())
                maxItems = std::max(maxItems, m_days->itemCount(day));
        }
        growths.append(MonthCalendarGeometry::growth(maxItems, compactCalendarLimit));
    }
    m_geometry.setGrowths(std::move(growths));
    m_growthStamp = stamp;
    m_growthsValid = true;
}

void OrvMonthCalendarView::syncGeometry()
{
    // At zero progress the geometry still needs one entry per row for its positions, so zeros
    // stand in when the number of rows has changed. Only setRows changes that number, and it also
    // clears m_growthsValid, so the real growths replace the zeros as soon as progress rises.
    const qreal progress = m_clock->progress();
    // Growth only counts while the rows are not collapsed; a collapsed window needs no counts.
    if (progress > 0)
        ensureGrowths();
    else if (m_geometry.rowCount() != m_rows.size())
        m_geometry.setGrowths(QList<qreal>(m_rows.size(), 0));
    m_geometry.setProgress(progress);
    updateScrollBars();
}

void OrvMonthCalendarView::updateScrollBars()
{
    const int visible = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(std::max(visible, 1));
    bar->setSingleStep(scrollStep);
    // Rounding up keeps the last fraction of a pixel reachable: content of 1000.4 in a visible
    // height of 600 gives a maximum of 401. Content shorter than the viewport gives 0. A shrinking
    // range also pulls the bar's value back inside it, which scrolls the list and emits
    // boundsChanged.
    bar->setRange(0, std::max(0, int(std::ceil(m_geometry.contentHeight())) - visible));
}

qreal OrvMonthCalendarView::visibleHeight() const
{
    return viewport()->height();
}

std::optional<QRectF> OrvMonthCalendarView::weekFrame(const WeekID &week) const
{
    const int row = rowIndex(week);
    if (row < 0)
        return std::nullopt;
    // A row begins with its divider and the cells lie below it. The frame is not clipped: its top
    // is negative for a week that starts above the visible part.
    const qreal top = m_geometry.rowTop(row) + MonthCalendarGeometry::dividerHeight - scrollOffset();
    return QRectF(0, top, viewport()->width(), m_geometry.cellsHeight(row));
}

QRectF OrvMonthCalendarView::cellRect(int row, int column) const
{
    const qreal width = viewport()->width() / 7.0;
    const qreal top = m_geometry.rowTop(row) + MonthCalendarGeometry::dividerHeight - scrollOffset();
    return QRectF(column * width, top, width, m_geometry.cellsHeight(row));
}

QList<OrvMonthCalendarView::Cell> OrvMonthCalendarView::visibleCells() const
{
    QList<Cell> cells;
    if (m_rows.isEmpty())
        return cells;
    const qreal offset = scrollOffset();
    const int first = m_geometry.rowAt(offset);
    // Looks up the last visible pixel, not the one after it: at offset 0 with a height of 600 it
    // asks for 599, so a row starting at 600 is left out. The lower bound of 0 covers a viewport
    // without height.
    const int last = m_geometry.rowAt(offset + std::max<qreal>(visibleHeight() - 1, 0));
    for (int row = first; row <= last; ++row) {
        const QList<QDate> days = weekDays(m_rows[row]);
        for (int column = 0; column < 7; ++column) {
            if (days[column].isValid())
                cells.append({days[column], row, column});
        }
    }
    return cells;
}

std::optional<OrvMonthCalendarView::Cell> OrvMonthCalendarView::cellAt(QPointF point) const
{
    // The test against the width also turns every point away when the viewport has no width, so
    // the division below never meets zero.
    if (m_rows.isEmpty() || point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0)
        return std::nullopt;
    const qreal y = point.y() + scrollOffset();
    const int row = m_geometry.rowAt(y);
    if (y >= m_geometry.contentHeight() || y < m_geometry.rowTop(row) + MonthCalendarGeometry::dividerHeight)
        return std::nullopt;
    // In a viewport 700 wide, x = 250 gives 2.5 and so column 2, Wednesday. The clamp keeps a
    // rounding error at the right edge from reaching column 7.
    const int column = std::clamp(int(point.x() * 7 / viewport()->width()), 0, 6);
    const QDate date = weekDays(m_rows[row])[column];
    if (!date.isValid())
        return std::nullopt;
    return Cell{date, row, column};
}

qreal OrvMonthCalendarView::scrollOffset() const
{
    return verticalScrollBar()->value();
}

void OrvMonthCalendarView::setScrollOffset(qreal offset)
{
    // The bar holds whole pixels and limits the value to its range, so scrollOffset may read back
    // slightly different from what was set, or the nearest end of the list.
    verticalScrollBar()->setValue(qRound(offset));
}

void OrvMonthCalendarView::scrollToWeek(const WeekID &week, qreal anchor)
{
    const int row = rowIndex(week);
    if (row < 0)
        return;
    // An anchor of 0 aligns the tops, 0.5 the centres and 1 the bottoms. For a row at 1000 of
    // height 100 in a visible height of 600, an anchor of 0.5 gives 1000 + 50 - 300 = 750.
    setScrollOffset(m_geometry.rowTop(row) + anchor * m_geometry.rowHeight(row) - anchor * visibleHeight());
}

void OrvMonthCalendarView::animateScrollBy(qreal delta, std::function<void()> completion)
{
    // Must come before the new completion is stored, because stopping clears m_scrollCompletion.
    stopScrollAnimation();
    QScrollBar *bar = verticalScrollBar();
    const qreal from = scrollOffset();
    // Clamping the target first lets the curve slow down at the end of the list; otherwise the
    // list would hit the end while the animation was still running.
    const qreal to = std::clamp<qreal>(from + delta, bar->minimum(), bar->maximum());
    m_scrollCompletion = std::move(completion);
    m_scrollAnimation = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Starts fast and slows down towards the target. The last point has to be (1, 1) for the
    // spline to be a complete easing curve.
    curve.addCubicBezierSegment(QPointF(0.22, 0.72), QPointF(0.28, 1.0), QPointF(1, 1));
    m_scrollAnimation->setEasingCurve(curve);
    m_scrollAnimation->setDuration(jumpScrollMs);
    m_scrollAnimation->setStartValue(from);
    m_scrollAnimation->setEndValue(to);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setScrollOffset(value.toReal()); });
    QVariantAnimation *animation = m_scrollAnimation;
    // The captured pointer tells this animation from a newer one, whose completion it must not
    // take. Members are cleared before the completion runs, so the callback sees no animation and
    // may start another. Deletion is deferred because the animation is still emitting its signal.
    connect(animation, &QVariantAnimation::finished, this, [this, animation] {
        if (animation != m_scrollAnimation)
            return;
        m_scrollAnimation = nullptr;
        animation->deleteLater();
        auto completion = std::exchange(m_scrollCompletion, {});
        if (completion)
            completion();
    });
    animation->start();
}

void OrvMonthCalendarView::stopScrollAnimation()
{
    if (!m_scrollAnimation)
        return;
    // The member is emptied before stop(), so a finished signal raised by stopping no longer
    // matches it and cannot run the completion. The list stays at the offset it had reached.
    QVariantAnimation *animation = std::exchange(m_scrollAnimation, nullptr);
    animation->stop();
    animation->deleteLater();
    m_scrollCompletion = {};
}

bool OrvMonthCalendarView::isAnimatingScroll() const
{
    return m_scrollAnimation != nullptr;
}

void OrvMonthCalendarView::interruptScrollAnimation()
{
    if (!m_scrollAnimation)
        return;
    // The completion is taken out first because stopScrollAnimation discards it, and called last
    // so that it may start a new animation.
    auto completion = std::exchange(m_scrollCompletion, {});
    stopScrollAnimation();
    if (completion)
        completion();
}

// MARK: Events

void OrvMonthCalendarView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QRect area = contentsRect();
    // The header moves before placeLabels, which subtracts its position. Cached lines and chips
    // were drawn for the old cell width and are dropped; icons do not depend on it and stay.
    // boundsChanged comes last, when the scroll range already fits the new height.
    m_header->setGeometry(area.left(), area.top(), area.width(), weekdayHeaderHeight);
    placeLabels();
    clearLines();
    m_chips.clear();
    updateScrollBars();
    Q_EMIT boundsChanged();
}

void OrvMonthCalendarView::scrollContentsBy(int, int)
{
    // Another cell now lies under a pointer that has not moved, so the hover is dropped until the
    // next mouse move.
    setHovered(std::nullopt);
    viewport()->update();
    Q_EMIT boundsChanged();
}

void OrvMonthCalendarView::wheelEvent(QWheelEvent *event)
{
    // Done before the base class moves the bar, or the next animation step would overwrite the
    // wheel's movement.
    interruptScrollAnimation();
    QAbstractScrollArea::wheelEvent(event);
}

void OrvMonthCalendarView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_appeared)
        return;
    // Set before the signal, so that a show event caused by a receiver does not emit it again.
    m_appeared = true;
    Q_EMIT appeared();
}

void OrvMonthCalendarView::setListVisible(bool visible)
{
    if (visible == m_listVisible)
        return;
    // The flag has to change before visibleFocusDay is asked, which hands back the current, still
    // invalid, focused day while the list is not visible.
    m_listVisible = visible;
    // The focus came before the list was positioned: it now has a day to show.
    if (visible && hasFocus() && !m_focusedDay.isValid()) {
        m_focusedDay = visibleFocusDay();
        announceMonthCalendarFocus(this);
    }
    viewport()->update();
}

void OrvMonthCalendarView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The drawing caches hold pixels in the old colours, and the header's colours were computed
    // from the old palette, so both are renewed.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        applyHeaderColors();
        clearLines();
        m_icons.clear();
        m_chips.clear();
        viewport()->update();
    }
    if (event->type() == QEvent::FontChange) {
        updateFonts();
        viewport()->update();
    }
}

bool OrvMonthCalendarView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        setHovered(cellAt(mouse->position()));
        return true;
    }
    // Leaves the switch instead of returning, so the base class still handles the event.
    case QEvent::Leave:
        setHovered(std::nullopt);
        break;
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = itemToolTipAt(help->pos());
        NativeTextToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = cellAt(mouse->position());
            viewport()->update();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        // A click counts when press and release fall on the same date; dates are compared because
        // a row may move under the pointer in between. A double click selects once: its second
        // press arrives as another event type, leaving m_pressed empty for the second release.
        const std::optional<Cell> pressed = std::exchange(m_pressed, std::nullopt);
        viewport()->update();
        const std::optional<Cell> released = cellAt(mouse->position());
        if (pressed && released && pressed->date == released->date)
            Q_EMIT daySelected(released->date);
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Comparing dates spares a repaint for each mouse move within one cell. The cell itself is stored
// either way, so its row stays current.
void OrvMonthCalendarView::setHovered(std::optional<Cell> cell)
{
    const QDate before = m_hovered ? m_hovered->date : QDate();
    const QDate after = cell ? cell->date : QDate();
    m_hovered = cell;
    if (before != after)
        viewport()->update();
}

