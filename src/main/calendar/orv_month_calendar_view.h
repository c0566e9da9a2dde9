#pragma once

// The month calendar face of the main screen: the weekday header ("周一" to "周日") over one
// continuous list of Monday-first week rows covering the calendar's 37-month window. The list is
// one custom-painted scroll area: each cell shows its day number (today in a filled circle, the
// 1st with its month), the lunar caption and the day's items as tinted one-line chips, with
// "+N项" when a collapsed cell holds more than it shows. Row positions come from
// MonthCalendarGeometry, so the expansion clock's progress moves every row without a relayout.
//
// The view only shows and reports: a click on a cell emits daySelected, every scroll or resize
// emits boundsChanged. Moving the list (jumps, the expansion pivot) is CalendarNavigation's job,
// through the geometry members below.
//
// Keyboard: the list is one Tab stop. It keeps a focused day, drawn with the focus ring while the
// list has the focus (on entry a visible day: the selected one, today, or the first of the first
// whole row). The arrow keys move it by a day or a week and Page Up and Page Down by a month,
// scrolling just enough to show its row; Return, Enter or Space selects it as a click does. A day
// beyond the window's months is announced with dayFocusedOutsideWindow, for the navigation to
// recentre the window.

#include "controls/coalesced_refresh.h"
#include "controls/schedule_metrics.h"
#include "main/calendar/month_calendar_geometry.h"
#include "main/schedule/calendar_week_id.h"
#include "model/orv_records.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QList>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class DesktopExpansionClock;
class MonthCalendarDays;
class OrvModel;
class QLabel;
class QVariantAnimation;

class OrvMonthCalendarView final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using WeekID = CalendarWeekID;

    // Items a collapsed cell shows at most (OrvRoot::compactCalendarLimit).
    static constexpr int compactCalendarLimit = ScheduleMetrics::compactCalendarLimit;

    // Height of the weekday header: 11 above and below its labels, and the divider under it.
    static constexpr int weekdayHeaderHeight = 36;
    static constexpr int weekdayPadding = 11;
    // The short animated scroll of a jump.
    static constexpr int jumpScrollMs = 250;

    // A day of a cell and where it lies.
    struct Cell
    {
        QDate date;
        int row = -1;
        int column = -1;
    };

    // One item line of a cell (OrvRoot::CalendarDisplayItem).
    struct DisplayItem
    {
        QString id;
        QString title;
        bool done = false;
        std::optional<QColor> tint;
    };

    // The model (calendars, preferences, change signals), the day source and the expansion clock
    // must outlive the view.
    OrvMonthCalendarView(OrvModel *model, MonthCalendarDays *days, DesktopExpansionClock *clock,
                         QWidget *parent = nullptr);
    // The same with a day source the view owns.
    OrvMonthCalendarView(OrvModel *model, std::unique_ptr<MonthCalendarDays> days, DesktopExpansionClock *clock,
                         QWidget *parent = nullptr);
    ~OrvMonthCalendarView() override;

    // MARK: Content

    // The week rows, in date order (contiguous Mondays).
    void setRows(QList<WeekID> rows);
    const QList<WeekID> &rows() const { return m_rows; }
    // The row of a week; -1 when the window does not hold it.
    int rowIndex(const WeekID &week) const;
    // The seven days of a week, Monday first; an invalid date where none can be formed.
    static QList<QDate> weekDays(const WeekID &week);

    void setSelectedDay(QDate day);
    QDate selectedDay() const { return m_selectedDay; }
    // The day drawn as today (the screen's today; the system's day at creation).
    void setToday(QDate day);
    QDate today() const { return m_today; }
    // Whether cells list all their items (expanded) or at most six.
    void setShowsExpandedItems(bool shows);
    bool showsExpandedItems() const { return m_showsExpandedItems; }

    // Re-reads the days once in this turn of the event loop (data changed elsewhere).
    void scheduleRefresh();

    // How many of `count` items a cell shows.
    static int shownCount(int count, bool expanded);
    // The tint of an item line: anniversary rows take the anniversary colour ("#a63630" without
    // one), others the colour of their category; none without a matching category.
    static std::optional<QColor> itemTint(const OrvTask &task, const QList<NativeCalendar> &calendars,
                                          const std::optional<NativeSchedulePreferences> &preferences);
    QList<DisplayItem> displayItems(QDate day);
    // The lunar caption a cell shows.
    QString lunarCaption(QDate day);
    // Accessibility of a cell: the date in Chinese with its weekday, and "N 项" counting every item.
    static QString accessibleLabel(QDate day);
    // The outline of today's black circle in the dark appearance, where the circle alone hardly
    // shows on the screen's background: an opaque light grey, two pixels wide inside the circle's
    // edge. Antialiasing blends the pixels along both of a ring's edges with what lies beside
    // them, so its colour stands out well beyond 3:1 (at 4.5:1): most of the pixels it paints
    // reach 3:1, not only those at its four compass points.
    static QColor todayOutline();
    static constexpr qreal todayOutlineWidth = 2;
    // Where today's circle lies in a cell's rectangle (viewport coordinates): on whole pixels,
    // so that its outline's edges fall the same way all round.
    static QRectF todayCircle(const QRectF &cell);
    QString accessibleValue(QDate day);
    // The whole titles of a day's items, which its lines may cut, for assistive technology.
    QString accessibleItems(QDate day);

    // MARK: Geometry (visible-area coordinates: origin at the top left of the list's visible part)

    const MonthCalendarGeometry &geometry() const { return m_geometry; }
    // The visible height of the list.
    qreal visibleHeight() const;
    // The frame of a week's cells; none when the window does not hold the week.
    std::optional<QRectF> weekFrame(const WeekID &week) const;
    // Cells currently visible (fully or partly), row by row.
    QList<Cell> visibleCells() const;
    // The cell rectangle in viewport coordinates.
    QRectF cellRect(int row, int column) const;
    // The cell under a viewport point; none on a divider or outside the rows.
    std::optional<Cell> cellAt(QPointF point) const;
    // The tooltip at a viewport point: the whole title of the item line there when the line cuts
    // it; empty elsewhere.
    QString itemToolTipAt(QPointF point);

    qreal scrollOffset() const;
    // Scrolls to an offset, clamped to the list.
    void setScrollOffset(qreal offset);
    // Puts the point at `anchor` of the week's row on the line at `anchor` of the visible height.
    void scrollToWeek(const WeekID &week, qreal anchor);
    // Scrolls by `delta` over jumpScrollMs with the jump curve, then calls `completion`. Scroll
    // input during the animation stops it and calls `completion` at once; a newer animation or
    // stopScrollAnimation() drops it without calling it.
    void animateScrollBy(qreal delta, std::function<void()> completion);
    void stopScrollAnimation();
    bool isAnimatingScroll() const;

    QWidget *weekdayHeader() const { return m_header; }

    // What the drawing caches hold: drawn lines, chip backgrounds and item icons, and the bytes of
    // their pixels. Drawn lines are kept for at most two frames' worth of the most lines one
    // frame drew since the size, palette or fonts last changed, so that they follow what the
    // screen shows rather than how far the list was scrolled.
    struct CacheUse
    {
        int lines = 0;
        int chips = 0;
        int icons = 0;
        qint64 bytes = 0;
    };
    CacheUse cacheUse() const;
    int linesPerFrame() const { return m_linesPerFrame; }

    // The rows stay unpainted until the list has been scrolled to its first week.
    void setListVisible(bool visible);
    bool isListVisible() const { return m_listVisible; }

    // MARK: Keyboard

    // The day the keyboard is on (invalid before the list first had the focus).
    QDate focusedDay() const { return m_focusedDay; }
    // Moves the keyboard to `day`, scrolling its row into view.
    void setFocusedDay(QDate day);

Q_SIGNALS:
    void daySelected(QDate day);
    // The keyboard moved to a day whose week lies outside the rows.
    void dayFocusedOutsideWindow(QDate day);
    // The visible part of the list moved or changed its size.
    void boundsChanged();
    // The view was shown for the first time (once per view).
    void appeared();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Where the title of a cell's item line `index` is drawn.
    static QRectF itemTextRect(const QRectF &cell, int index);
    void buildHeader();
    void applyHeaderColors();
    void placeLabels();
    void syncGeometry();
    void ensureGrowths();
    void updateScrollBars();
    void refreshNow();
    void interruptScrollAnimation();
    void setHovered(std::optional<Cell> cell);
    // A day on screen for the keyboard to start from.
    QDate visibleFocusDay() const;
    void ensureDayVisible(QDate day);
    void paintFocusedDay(QPainter &painter);

    void paintRow(QPainter &painter, int row, const QRectF &exposed);
    void paintCell(QPainter &painter, const QRectF &rect, QDate date, bool weekend);

    // Painting caches: fonts by kind, one-line texts drawn once (elided to their width), the chip
    // backgrounds and icons per tint. Lines in struckItemFont (the item font) get a line through.
    enum FontKind { numberFont, todayFont, monthFont, lunarFont, itemFont, struckItemFont };
    void updateFonts();
    const QPixmap &lineImage(const QString &text, int fontKey, QSize size, const QColor &color);
    // Draws text on one line, elided to the box's width and centred in its height.
    void drawLine(QPainter &painter, const QRectF &box, const QString &text, int fontKey, const QColor &color);
    const QPixmap &chip(const QColor &tint, int width);
    const QPixmap &icon(const QColor &tint, bool done);

    OrvModel *const m_model;
    MonthCalendarDays *const m_days;
    DesktopExpansionClock *const m_clock;
    QMetaObject::Connection m_clockFollow;
    std::unique_ptr<MonthCalendarDays> m_ownedDays;

    QList<WeekID> m_rows;
    QDate m_firstMonday;
    MonthCalendarGeometry m_geometry;
    bool m_growthsValid = false;
    QString m_growthStamp;
    QDate m_selectedDay;
    QDate m_today = QDate::currentDate();
    bool m_showsExpandedItems = false;
    CoalescedRefresh m_refresh{this, [this] { refreshNow(); }};
    bool m_listVisible = false;
    bool m_appeared = false;

    std::optional<Cell> m_hovered;
    std::optional<Cell> m_pressed;
    QDate m_focusedDay;

    QVariantAnimation *m_scrollAnimation = nullptr;
    std::function<void()> m_scrollCompletion;

    QWidget *m_header = nullptr;
    QList<QLabel *> m_headerLabels;
    QWidget *m_headerDivider = nullptr;

    void clearLines();

    QList<QFont> m_fonts;
    QHash<QString, QPixmap> m_lines;
    QHash<QString, QPixmap> m_olderLines;
    int m_linesThisFrame = 0;
    int m_linesPerFrame = 0;
    QHash<quint64, QPixmap> m_chips;
    QHash<quint64, QPixmap> m_icons;
};
