// The month calendar view: what a cell shows (shown items, overflow, tints, accessibility), the
// dates of a week row, and a click on a cell.

#include "main/calendar/desktop_expansion_clock.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/main_screen_view.h"
#include "main/schedule/calendar_week_id.h"
#include "model/day_keys.h"
#include "month_calendar_test_days.h"
#include "support/test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

using FakeDays = FakeCalendarDays;

OrvTask task(const QString &id, QDate day, bool done = false, std::optional<QString> calendar = std::nullopt)
{
    OrvTask task;
    task.id = id;
    task.day = dayKey(day);
    task.title = QStringLiteral("事项 ") + id;
    task.done = done;
    task.calendarID = std::move(calendar);
    return task;
}

using WeekID = CalendarWeekID;

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QColor>)

class TestMonthCalendarView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shownItems_data();
    void shownItems();
    void tints_data();
    void tints();
    void weekDays();
    void clickSelectsDay();
    void accessibility();
    void accessibleDaysFollowTheScreen();
    void expansionGrowsBusyRows();
    void narrowCellsElideTheMonth();
    void drawnLinesFollowTheScreen();
    void weekdayHeaderFollowsTheColumns_data();
    void weekdayHeaderFollowsTheColumns();
    void keysMoveTheFocusedDay_data();
    void keysMoveTheFocusedDay();
    void keyboardFocusStartsOnScreen();
};

void TestMonthCalendarView::shownItems_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<int>("shown");

    QTest::newRow("none") << 0 << false << 0;
    QTest::newRow("six") << 6 << false << 6;
    QTest::newRow("seven collapsed") << 7 << false << 5;
    QTest::newRow("seven expanded") << 7 << true << 7;
    QTest::newRow("nine collapsed") << 9 << false << 5;
}

void TestMonthCalendarView::shownItems()
{
    QFETCH(int, count);
    QFETCH(bool, expanded);
    QFETCH(int, shown);
    QCOMPARE(OrvMonthCalendarView::shownCount(count, expanded), shown);
}

void TestMonthCalendarView::tints_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<QString>>("calendar");
    QTest::addColumn<std::optional<QString>>("legacyReminder");
    QTest::addColumn<std::optional<QString>>("anniversaryColor");
    QTest::addColumn<std::optional<QColor>>("tint");

    const auto none = std::optional<QString>();
    QTest::newRow("anniversary row without preferences")
        << QStringLiteral("ann1-2024-01-29-a0") << none << none << none << std::optional<QColor>(QColor("#a63630"));
    QTest::newRow("anniversary row with a colour")
        << QStringLiteral("ann1-2024-01-29-a3") << none << none << std::optional<QString>(QStringLiteral("#112233"))
        << std::optional<QColor>(QColor("#112233"));
    QTest::newRow("legacy reminder") << QStringLiteral("t1") << std::optional<QString>(QStringLiteral("work"))
                                     << std::optional<QString>(QStringLiteral("r1")) << none
                                     << std::optional<QColor>(QColor("#a63630"));
    QTest::newRow("category") << QStringLiteral("t2") << std::optional<QString>(QStringLiteral("home")) << none << none
                              << std::optional<QColor>(QColor("#00aa00"));
    QTest::newRow("unknown category") << QStringLiteral("t3") << std::optional<QString>(QStringLiteral("gone"))
                                      << none << none << std::optional<QColor>();
    QTest::newRow("no category") << QStringLiteral("t4") << none << none << none << std::optional<QColor>();
}

void TestMonthCalendarView::tints()
{
    QFETCH(QString, id);
    QFETCH(std::optional<QString>, calendar);
    QFETCH(std::optional<QString>, legacyReminder);
    QFETCH(std::optional<QString>, anniversaryColor);
    QFETCH(std::optional<QColor>, tint);

    OrvTask item = task(id, QDate(2024, 1, 29), false, calendar);
    item.legacyReminderID = legacyReminder;
    const QList<NativeCalendar> calendars{{QStringLiteral("work"), QStringLiteral("工作"), QStringLiteral("#0000ff"), 1},
                                          {QStringLiteral("home"), QStringLiteral("家"), QStringLiteral("#00aa00"), 1}};
    std::optional<NativeSchedulePreferences> preferences;
    if (anniversaryColor)
        preferences = NativeSchedulePreferences{1, std::nullopt, std::nullopt, anniversaryColor};
    QCOMPARE(OrvMonthCalendarView::itemTint(item, calendars, preferences), tint);
}

void TestMonthCalendarView::weekDays()
{
    // The week of Monday 29 January 2024 belongs to January (row 4) and runs into February.
    const QList<QDate> days = OrvMonthCalendarView::weekDays({QDate(2024, 1, 1), 4});
    QCOMPARE(days.size(), 7);
    QCOMPARE(days.first(), QDate(2024, 1, 29));
    QCOMPARE(days[3], QDate(2024, 2, 1));
    QCOMPARE(days.last(), QDate(2024, 2, 4));
    QCOMPARE(OrvMonthCalendarView::weekDays({QDate(2024, 2, 1), 1}).first(), QDate(2024, 2, 5));
}

struct ViewFixture
{
    ViewFixture()
    {
        view = std::make_unique<OrvMonthCalendarView>(fixture.model.get(), &days, &clock);
        view->setRows({{QDate(2024, 1, 1), 3}, {QDate(2024, 1, 1), 4}, {QDate(2024, 2, 1), 1},
                       {QDate(2024, 2, 1), 2}});
        view->resize(700, 600);
        view->setListVisible(true);
        view->show();
    }

    orvtest::ServiceFixture fixture;
    FakeDays days;
    DesktopExpansionClock clock;
    std::unique_ptr<OrvMonthCalendarView> view;
};

void TestMonthCalendarView::clickSelectsDay()
{
    ViewFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get(), orvtest::patienceMs));
    QSignalSpy selected(f.view.get(), &OrvMonthCalendarView::daySelected);

    // Thursday of the second row: 1 February, a day of the neighbouring month in January's row.
    const QRectF cell = f.view->cellRect(1, 3);
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, cell.center().toPoint());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toDate(), QDate(2024, 2, 1));

    // A press on one cell released on another selects nothing.
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.view->cellRect(0, 0).center().toPoint());
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.view->cellRect(0, 1).center().toPoint());
    QCOMPARE(selected.size(), 1);

    // The divider above a row is not a cell.
    QVERIFY(!f.view->cellAt(QPointF(10, f.view->cellRect(1, 0).top() - 0.5)));
}

void TestMonthCalendarView::accessibility()
{
    ViewFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get(), orvtest::patienceMs));
    f.days.fill(QDate(2024, 1, 29), 9);
    f.view->setSelectedDay(QDate(2024, 1, 29));

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(f.view->viewport());
    QVERIFY(list);
    QCOMPARE(list->childCount(), int(f.view->visibleCells().size()));
    QVERIFY(list->childCount() >= 14);
    // Row 1 starts with Monday 29 January.
    const int index = 7;
    QAccessibleInterface *cell = list->child(index);
    QVERIFY(cell);
    QCOMPARE(cell->role(), QAccessible::Button);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("2024年1月29日 星期一"));
    QCOMPARE(cell->text(QAccessible::Value), QStringLiteral("9 项"));
    // 腊月十九, then every item's whole title.
    QCOMPARE(cell->text(QAccessible::Description),
             QStringLiteral("9 项，十九：事项 0；事项 1；事项 2；事项 3；事项 4；事项 5；事项 6；事项 7；事项 8"));
    QVERIFY(cell->state().selected);
    QCOMPARE(list->indexOfChild(cell), index);
    QAccessibleInterface *next = list->child(index + 1);
    QCOMPARE(next->text(QAccessible::Value), QStringLiteral("0 项"));
    QCOMPARE(next->text(QAccessible::Description), QStringLiteral("0 项，二十"));
    QVERIFY(!next->state().selected);

    // Pressing a cell selects its day, as a click does.
    QSignalSpy selected(f.view.get(), &OrvMonthCalendarView::daySelected);
    QAccessibleActionInterface *action = next->actionInterface();
    QVERIFY(action);
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toDate(), QDate(2024, 1, 30));
}

// Read while the list moves through three years, the list keeps an element only for the days
// shown (and the day with the keyboard): those of days that left the screen are gone from
// assistive technology's reach.
void TestMonthCalendarView::accessibleDaysFollowTheScreen()
{
    ViewFixture f;
    // Three years of weeks.
    const QList<CalendarWeekID> window = CalendarWeeks::windowRows(QDate(2024, 6, 1));
    const QList<CalendarWeekID> rows = window.mid(window.size() / 2 - 78, 156);
    f.view->setRows(rows);
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get(), orvtest::patienceMs));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(f.view->viewport());
    QVERIFY(list);

    QHash<QDate, QAccessible::Id> handedOut;
    const auto readShown = [&] {
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *cell = list->child(i);
            QVERIFY(cell);
            handedOut.insert(f.view->visibleCells().at(i).date, QAccessible::uniqueId(cell));
        }
    };
    const qreal end = f.view->geometry().contentHeight() - f.view->visibleHeight();
    for (qreal offset = 0; offset < end; offset += f.view->visibleHeight() / 2) {
        f.view->setScrollOffset(offset);
        readShown();
    }
    QVERIFY(handedOut.size() > 300);

    // The days shown, and the day with the keyboard (the list took it with the window).
    QSet<QDate> shown;
    for (const auto &cell : f.view->visibleCells())
        shown.insert(cell.date);
    if (f.view->focusedDay().isValid())
        shown.insert(f.view->focusedDay());
    for (auto it = handedOut.cbegin(); it != handedOut.cend(); ++it) {
        // A day off screen is no longer reachable (its id may serve another element by now); a
        // day shown still is.
        QAccessibleInterface *now = QAccessible::accessibleInterface(it.value());
        const bool reachable = now && now->text(QAccessible::Name) == OrvMonthCalendarView::accessibleLabel(it.key());
        QVERIFY2(reachable == shown.contains(it.key()), qPrintable(it.key().toString(Qt::ISODate)));
    }
}

void TestMonthCalendarView::expansionGrowsBusyRows()
{
    ViewFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get(), orvtest::patienceMs));
    f.days.fill(QDate(2024, 2, 1), 10);
    f.days.fill(QDate(2024, 2, 6), 7);

    QCOMPARE(f.view->weekFrame({QDate(2024, 1, 1), 4})->height(), 230.0);
    f.clock.setProgress(1);
    QCOMPARE(f.view->weekFrame({QDate(2024, 1, 1), 3})->height(), 230.0);
    QCOMPARE(f.view->weekFrame({QDate(2024, 1, 1), 4})->height(), 329.0);
    QCOMPARE(f.view->weekFrame({QDate(2024, 2, 1), 1})->height(), 254.0);
    QCOMPARE(f.view->geometry().contentHeight(), 4 * 231.0 + 99 + 24);

    // New rows elsewhere change the growth once the source says so.
    f.days.fill(QDate(2024, 2, 12), 8);
    f.view->scheduleRefresh();
    QTRY_COMPARE_WITH_TIMEOUT(f.view->weekFrame({QDate(2024, 2, 1), 2})->height(), 279.0, orvtest::patienceMs);
}

void TestMonthCalendarView::narrowCellsElideTheMonth()
{
    ViewFixture f;
    // The smallest window: cells about 72 pixels wide, too narrow for "2月1日" in bold 24 px.
    f.view->resize(520, 600);
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get(), orvtest::patienceMs));
    const QImage image = f.view->viewport()->grab().toImage();
    const QColor background = MainScreenView::screenBackground();

    // 1 February is Thursday of row 1; the start of Friday's cell, left of its own number, stays
    // background on the line of the day numbers.
    const QRectF thursday = f.view->cellRect(1, 3);
    const QRectF friday = f.view->cellRect(1, 4);
    QVERIFY(thursday.width() < 80);
    int inked = 0;
    for (int x = qCeil(friday.left()); x < qCeil(friday.left()) + 6; ++x) {
        for (int y = int(friday.top()) + 10; y < int(friday.top()) + 40; ++y)
            inked += image.pixel(x, y) != background.rgb() ? 1 : 0;
    }
    QCOMPARE(inked, 0);
    // Thursday's cell itself does show something on that line.
    int own = 0;
    for (int x = int(thursday.left()) + 12; x < int(thursday.left()) + 40; ++x)
        own += image.pixel(x, int(thursday.top()) + 25) != background.rgb() ? 1 : 0;
    QVERIFY(own > 0);
}

// Scrolling through a year of busy days keeps no more drawn lines than two of the fullest
// frames hold, however many different lines went by; chips and icons stay one per tint.
void TestMonthCalendarView::drawnLinesFollowTheScreen()
{
    ViewFixture f;
    QList<WeekID> rows;
    const QDate first(2024, 1, 1);
    for (int week = 0; week < 52; ++week) {
        const QDate monday = first.addDays(7 * week);
        rows.append(CalendarWeeks::weekOf(monday));
        for (int day = 0; day < 7; ++day)
            f.days.fill(monday.addDays(day), 5);
    }
    // Titles differ from day to day, so every cell draws lines of its own.
    for (auto it = f.days.rows.begin(); it != f.days.rows.end(); ++it) {
        for (OrvTask &task : *it)
            task.title += u" · "_s + dayKey(it.key());
    }
    f.view->setRows(rows);
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get(), orvtest::patienceMs));
    QImage image(f.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = f.view->verticalScrollBar();
    QVERIFY(bar->maximum() > 10 * f.view->visibleHeight());
    int largest = 0;
    for (int offset = 0; offset <= bar->maximum(); offset += 40) {
        bar->setValue(offset);
        QPainter painter(&image);
        f.view->viewport()->render(&painter);
        largest = std::max(largest, f.view->cacheUse().lines);
    }
    const int perFrame = f.view->linesPerFrame();
    // Each cell draws its number, its lunar caption and five items.
    QVERIFY2(perFrame >= 7 * 7, qPrintable(QString::number(perFrame)));
    QVERIFY2(largest <= 2 * perFrame, qPrintable(u"%1 lines kept, %2 per frame"_s.arg(largest).arg(perFrame)));
    const OrvMonthCalendarView::CacheUse use = f.view->cacheUse();
    QCOMPARE(use.chips, 1); // one untinted chip width
    QCOMPARE(use.icons, 1);
    QVERIFY(use.bytes > 0);

    // Another size starts counting anew.
    f.view->resize(600, 600);
    QCOMPARE(f.view->cacheUse().lines, 0);
    QCOMPARE(f.view->linesPerFrame(), 0);
}

QTEST_MAIN(TestMonthCalendarView)
#include "tst_month_calendar_view.moc"

void TestMonthCalendarView::weekdayHeaderFollowsTheColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("smallest window") << 520;
    QTest::newRow("default window") << 1200;
    QTest::newRow("uneven") << 1003;
}

// Each weekday label stands centred over its column of cells, beside the list's scroll bar.
void TestMonthCalendarView::weekdayHeaderFollowsTheColumns()
{
    QFETCH(int, width);
    ViewFixture f;
    f.view->resize(width, 600);
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get(), orvtest::patienceMs));
    QVERIFY(f.view->verticalScrollBar()->isVisible());
    const QList<QLabel *> labels = f.view->weekdayHeader()->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 7);
    const QStringList names{u"周一"_s, u"周二"_s, u"周三"_s, u"周四"_s, u"周五"_s, u"周六"_s, u"周日"_s};
    for (int i = 0; i < 7; ++i) {
        QLabel *label = labels[i];
        QCOMPARE(label->text(), names[i]);
        const qreal x = f.view->viewport()->mapFromGlobal(label->mapToGlobal(QRectF(label->rect()).center())).x();
        const qreal column = f.view->cellRect(0, i).center().x();
        QVERIFY2(std::abs(x - column) <= 1, qPrintable(u"%1: %2 over %3"_s.arg(names[i]).arg(x).arg(column)));
    }
}

void TestMonthCalendarView::keysMoveTheFocusedDay_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("focused");
    QTest::addColumn<bool>("outside");

    // From Tuesday 30 January 2024, in rows running from 22 January to 18 February.
    QTest::newRow("right") << int(Qt::Key_Right) << QDate(2024, 1, 31) << false;
    QTest::newRow("left") << int(Qt::Key_Left) << QDate(2024, 1, 29) << false;
    QTest::newRow("down, scrolling") << int(Qt::Key_Down) << QDate(2024, 2, 6) << false;
    QTest::newRow("up") << int(Qt::Key_Up) << QDate(2024, 1, 23) << false;
    QTest::newRow("page down past the rows") << int(Qt::Key_PageDown) << QDate(2024, 2, 29) << true;
    QTest::newRow("page up past the rows") << int(Qt::Key_PageUp) << QDate(2023, 12, 30) << true;
}

// One Tab stop: the arrows move the focused day by a day or a week and the pages by a month,
// scrolling its row into view; a day beyond the rows is handed on; Return selects it.
void TestMonthCalendarView::keysMoveTheFocusedDay()
{
    QFETCH(int, key);
    QFETCH(QDate, focused);
    QFETCH(bool, outside);
    ViewFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get(), orvtest::patienceMs));
    QCOMPARE(f.view->focusPolicy(), Qt::TabFocus);
    f.view->setFocus(Qt::TabFocusReason);
    f.view->setFocusedDay(QDate(2024, 1, 30));
    QCOMPARE(f.view->focusedDay(), QDate(2024, 1, 30));
    QSignalSpy away(f.view.get(), &OrvMonthCalendarView::dayFocusedOutsideWindow);
    QSignalSpy selected(f.view.get(), &OrvMonthCalendarView::daySelected);

    QTest::keyClick(f.view.get(), Qt::Key(key));
    QCOMPARE(f.view->focusedDay(), focused);
    QCOMPARE(away.size(), outside ? 1 : 0);
    if (!outside) {
        const int row = f.view->rowIndex(CalendarWeeks::weekOf(focused));
        const QRectF cell = f.view->cellRect(row, focused.dayOfWeek() - 1);
        QVERIFY(cell.top() >= 0 && cell.bottom() <= f.view->visibleHeight());
        // Assistive technology finds the keyboard on that day.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(f.view->viewport());
        QAccessibleInterface *current = list->focusChild();
        QVERIFY(current);
        QCOMPARE(current->text(QAccessible::Name), OrvMonthCalendarView::accessibleLabel(focused));
        QVERIFY(current->state().focused);
    }
    QTest::keyClick(f.view.get(), Qt::Key_Return);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toDate(), focused);
}

// Entering the list puts the keyboard on a day in view: the day it was on, else the selected
// day, else today, else the first day of the first whole row.
void TestMonthCalendarView::keyboardFocusStartsOnScreen()
{
    ViewFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get(), orvtest::patienceMs));
    f.view->clearFocus();
    f.view->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.view->focusedDay(), QDate(2024, 1, 22));

    f.view->clearFocus();
    f.view->setSelectedDay(QDate(2024, 2, 14));
    f.view->scrollToWeek({QDate(2024, 2, 1), 2}, 0); // 22 January out of view
    f.view->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.view->focusedDay(), QDate(2024, 2, 14));

    f.view->clearFocus();
    f.view->setSelectedDay(QDate(2024, 2, 13));
    f.view->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.view->focusedDay(), QDate(2024, 2, 14));
}
