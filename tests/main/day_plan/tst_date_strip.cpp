// The date strip: its tiles, badges and selection for a month, and the strip on the daily card
// (tile clicks, centring, wheel scrolling) against the local service.

#include "main/calendar/calendar_navigation.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/day_plan/date_strip_days.h"
#include "main/day_plan/day_plan_editing.h"
#include "main/day_plan/orv_home_schedule.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/schedule/calendar_week_id.h"
#include "main/state/calendar_nav_state.h"
#include "main/day_plan/orv_date_strip.h"
#include "main/day_plan/orv_date_tile.h"
#include "main/day_plan/orv_task_row_style.h"
#include "main/state/main_screen_state.h"
#include "main/state/screen_navigation.h"
#include "platform/native_appearance.h"
#include "test_support.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// Builds a day of which the first `remaining` items are open and the rest done: rows(3, 1) gives
// t0 open, t1 and t2 done. A `remaining` of 0 makes every item done, and a `total` of 0 gives
// fromRows an empty list.
CachedCalendarDay rows(int total, int remaining)
{
    QList<OrvTask> items;
    for (int i = 0; i < total; ++i) {
        OrvTask task;
        task.id = u"t%1"_s.arg(i);
        task.done = i >= remaining;
        items.append(task);
    }
    return CachedCalendarDay::fromRows(items);
}

// A stored task as the local service keeps it. The scope "daily" is what sets it apart from the
// month item in the strip test, which must not reach a badge; the title just repeats the id.
QJsonObject daily(const QString &id, const QString &day, bool done)
{
    return {{"id", id}, {"day", day}, {"title", id}, {"done", done}, {"version", 1}, {"scope", "daily"}};
}

// Whether the calendar draws `day` as today: its number in a black filled circle.
bool drawnAsToday(OrvMonthCalendarView &calendar, QDate day)
{
    // Qt numbers the weekdays from Monday as 1 to Sunday as 7, so one less is the column in a row
    // that starts on Monday. 1 April 2026, a Wednesday, is 3 and stands in column 2.
    const int row = calendar.rowIndex(CalendarWeeks::weekOf(day));
    const QRectF cell = calendar.cellRect(row, day.dayOfWeek() - 1);
    // grab() renders the viewport on the spot, so the answer reflects the view's present state and
    // does not wait for a pending repaint.
    const QImage image = calendar.viewport()->grab().toImage();
    // The circle's box: 30 pixels square, 12 in from the cell's left and 10 down from its top.
    int black = 0;
    for (int y = int(cell.top()) + 10; y < int(cell.top()) + 40; ++y) {
        for (int x = int(cell.left()) + 12; x < int(cell.left()) + 42; ++x)
            black += qGray(image.pixel(x, y)) < 10 ? 1 : 0;
    }
    // The box holds 900 pixels, and a disc filling it would cover about 707. More than 300 nearly
    // black ones therefore mean a filled circle, with room for the number drawn on it and for soft
    // edges, while a number on its own has to stay at or below 300.
    return black > 300;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. Tests that need a signed-in state build their own fixture, so none depends on what an
// earlier one left behind.
class TestDateStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monthTiles_data();
    void monthTiles();
    void badges_data();
    void badges();
    void stripOnTheService();
    void wheelScrollsTheStrip();
    void selectedTileStaysCentred_data();
    void selectedTileStaysCentred();
    void ordinaryDayRing();
    void hoverHighlightsTheFrame();
    void todayFollowsTheDayChange_data();
    void todayFollowsTheDayChange();
};

void TestDateStrip::monthTiles_data()
{
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstWeekday");

    QTest::newRow("leap February") << QDate(2028, 2, 14) << QDate(2028, 2, 14) << 29 << u"周二"_s;
    // Today lies outside the month shown here, so no tile may be marked as today. The 31-day row
    // has today and the selection on two different tiles, and the other two rows have both on one.
    QTest::newRow("February") << QDate(2026, 2, 1) << QDate(2026, 3, 1) << 28 << u"周日"_s;
    QTest::newRow("31 days") << QDate(2026, 3, 31) << QDate(2026, 3, 5) << 31 << u"周日"_s;
    QTest::newRow("30 days") << QDate(2026, 4, 15) << QDate(2026, 4, 15) << 30 << u"周三"_s;
}

void TestDateStrip::monthTiles()
{
    QFETCH(QDate, selected);
    QFETCH(QDate, today);
    QFETCH(int, count);
    QFETCH(QString, firstWeekday);

    QList<QDate> asked;
    // The lookup notes each day it is asked for, so that the number of lookups can be held against
    // the number of tiles. It returns items for the 3rd alone, which makes a total put on the
    // wrong tile show up in the loop below.
    const QList<DateStripDay> days = DateStripDays::month(selected, today, [&](QDate day) {
        asked.append(day);
        return day.day() == 3 ? rows(3, 1) : CachedCalendarDay();
    });
    QCOMPARE(days.size(), count);
    QCOMPARE(asked.size(), count);
    QCOMPARE(days.first().date, QDate(selected.year(), selected.month(), 1));
    QCOMPARE(days.first().weekdayName(), firstWeekday);
    for (const DateStripDay &day : days) {
        QCOMPARE(day.selected, day.date == selected);
        QCOMPARE(day.today, day.date == today);
        QCOMPARE(day.total, day.date.day() == 3 ? 3 : 0);
    }
}

void TestDateStrip::badges_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("red");
    QTest::addColumn<QString>("value");

    // The number is the count of open items as long as there are some, and otherwise the total: 3
    // items with 1 open give a red 1, 3 items with none open a grey 3.
    QTest::newRow("one open") << 3 << 1 << true << 1 << 17 << 9 << true << u"1 项未完成"_s;
    QTest::newRow("all done") << 3 << 0 << true << 3 << 17 << 9 << false << u"3 项，全部完成"_s;
    // Without items there is no badge, yet the number, diameter and font size are still compared,
    // because the helpers compute them from plain counts whether or not a badge is drawn.
    QTest::newRow("none") << 0 << 0 << false << 0 << 17 << 9 << false << u"无事项"_s;
    // Two digits get a smaller font in the same 17-pixel circle. Three digits, in the next row,
    // keep that smaller font and get a wider circle of 19.
    QTest::newRow("12 open") << 12 << 12 << true << 12 << 17 << 8 << true << u"12 项未完成"_s;
    QTest::newRow("120 open") << 130 << 120 << true << 120 << 19 << 8 << true << u"120 项未完成"_s;
}

void TestDateStrip::badges()
{
    QFETCH(int, total);
    QFETCH(int, remaining);
    QFETCH(bool, badge);
    QFETCH(int, number);
    QFETCH(int, diameter);
    QFETCH(int, fontSize);
    QFETCH(bool, red);
    QFETCH(QString, value);

    DateStripDay day{QDate(2026, 4, 1), false, false, total, remaining};
    QCOMPARE(day.hasBadge(), badge);
    QCOMPARE(day.accessibleValue(), value);
    QCOMPARE(DateStripDays::badgeNumber(total, remaining), number);
    QCOMPARE(DateStripDays::badgeDiameter(number), diameter);
    QCOMPARE(DateStripDays::badgeFontSize(number), fontSize);
    // rgb() leaves the opacity out, so this compares the red, green and blue parts only.
    QCOMPARE(DateStripDays::badgeFill(remaining).rgb(),
             red ? QColor(224, 51, 43).rgb() : QColor(97, 102, 110).rgb());

    OrvDateTile tile;
    tile.setDay(day);
    QCOMPARE(!tile.badgeRect().isEmpty(), badge);
    QCOMPARE(QAccessible::queryAccessibleInterface(&tile)->text(QAccessible::Description), value);
    // Without a badge its rectangle is empty, and the checks of place and colour below would have
    // nothing to measure.
    if (!badge)
        return;
    QCOMPARE(tile.badgeRect().width(), diameter);
    // The badge sits 2 right of and 4 above the frame's top trailing corner, inside the tile.
    QCOMPARE(tile.badgeRect().right(), OrvDateTile::frameRect().right() + 2);
    QCOMPARE(tile.badgeRect().y(), OrvDateTile::frameRect().top() - 4);
    QVERIFY(tile.rect().contains(tile.badgeRect()));
    // Drawn there in its fill colour.
    tile.resize(tile.sizeHint());
    const QImage image = tile.grab().toImage();
    // A point near the badge's bottom edge, below the digits, where only the fill shows. For a
    // diameter of 17 the centre is row 8, and 17 / 2 - 2 adds 6, which gives row 14 of 0 to 16; on
    // the middle column this is still inside the circle.
    const QPoint fillPoint = tile.badgeRect().center() + QPoint(0, tile.badgeRect().height() / 2 - 2);
    QCOMPARE(image.pixelColor(fillPoint).rgb(), DateStripDays::badgeFill(remaining).rgb());
}

void TestDateStrip::stripOnTheService()
{
    orvtest::ServiceFixture fixture(orvtest::quickTiming());
    // The tasks are in place before sign-in because the test asks for no reload later. The 5th has
    // one open and one done item, the 6th a single done one, and the 1st only a month item, so the
    // three days cover the three accessible descriptions.
    fixture.service.findAccount(fixture.account)->tasks = {
        daily(u"a"_s, u"2026-04-05"_s, false), daily(u"b"_s, u"2026-04-05"_s, true),
        daily(u"c"_s, u"2026-04-06"_s, true),
        QJsonObject{{"id", "m"}, {"day", "2026-04-01"}, {"title", "月"}, {"done", false}, {"version", 1}, {"scope", "month"}}};
    fixture.signIn();
    MainScreenState state(fixture.model.get());
    state.navigation()->setDay(QDateTime(QDate(2026, 4, 5), QTime(10, 0)));
    OrvDateStrip strip(state.context());
    // The strip is narrower than a month of tiles, which gives the scroll bar a range. Without
    // one, every position would be the same and centring could not be seen.
    strip.resize(300, strip.sizeHint().height());
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip, orvtest::patienceMs));
    // Once laid out, the selected tile stands centred.
    QTRY_COMPARE_WITH_TIMEOUT(strip.horizontalScrollBar()->value(), strip.centredPosition(QDate(2026, 4, 5)),
                              orvtest::patienceMs);

    QCOMPARE(strip.tiles().size(), 30);
    QCOMPARE(strip.tileFor(QDate(2026, 4, 5))->day().remaining, 1);
    auto accessible = [&](int day) { return QAccessible::queryAccessibleInterface(strip.tileFor(QDate(2026, 4, day))); };
    QCOMPARE(accessible(5)->text(QAccessible::Description), u"1 项未完成"_s);
    QCOMPARE(accessible(6)->text(QAccessible::Description), u"1 项，全部完成"_s);
    // Month items are not counted.
    QCOMPARE(accessible(1)->text(QAccessible::Description), u"无事项"_s);
    QVERIFY(accessible(5)->state().selected);
    QVERIFY(!accessible(6)->state().selected);
    QVERIFY(strip.tileFor(QDate(2026, 4, 5))->isChecked());
    // Assistive technology presses a tile as a click does; the day it selects reads as selected.
    QVERIFY(accessible(6)->actionInterface());
    QVERIFY(accessible(6)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    accessible(6)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(state.navigation()->selectedDate(), QDate(2026, 4, 6));
    // The selection has changed in the navigation; the strip is brought up to date before its
    // tiles are read. The slide this may start has to end before positions are compared.
    strip.refreshNow();
    QTRY_VERIFY_WITH_TIMEOUT(!strip.isSliding(), orvtest::patienceMs);
    QVERIFY(accessible(6)->state().selected);
    QVERIFY(!accessible(5)->state().selected);
    // A press on the selected day keeps it selected and its tile checked.
    accessible(6)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    strip.refreshNow();
    QVERIFY(strip.tileFor(QDate(2026, 4, 6))->isChecked());
    // Back to the 5th and at rest, so that the click below starts from a known position and has
    // fifteen days to slide.
    state.navigation()->setDay(QDateTime(QDate(2026, 4, 5), QTime(10, 0)));
    strip.refreshNow();
    QTRY_VERIFY_WITH_TIMEOUT(!strip.isSliding(), orvtest::patienceMs);
    QCOMPARE(strip.horizontalScrollBar()->value(), strip.centredPosition(QDate(2026, 4, 5)));

    // A tile click selects its day; within the month the strip slides there.
    OrvDateTile *twentieth = strip.tileFor(QDate(2026, 4, 20));
    // The click position is in the tile's own coordinates. It aims at the frame, since the tile is
    // larger than its frame to make room for the badge.
    QTest::mouseClick(twentieth, Qt::LeftButton, {}, OrvDateTile::frameRect().center());
    QCOMPARE(state.navigation()->selectedDate(), QDate(2026, 4, 20));
    // A tile selects its day from midnight; the 10:00 set before is not carried over.
    QCOMPARE(state.navigation()->day().time(), QTime(0, 0));
    strip.refreshNow();
    // Checked directly after the refresh, before the event loop runs again, because the slide
    // could be over by the time of a later check. The pointer to the 20th's tile stays usable, as
    // the month has not changed.
    QVERIFY(strip.isSliding());
    QVERIFY(twentieth->isChecked());
    QVERIFY(!strip.tileFor(QDate(2026, 4, 5))->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!strip.isSliding(), orvtest::patienceMs);
    QCOMPARE(strip.horizontalScrollBar()->value(), strip.centredPosition(QDate(2026, 4, 20)));

    // Another month replaces the tiles and jumps without sliding.
    state.navigation()->setDay(QDateTime(QDate(2026, 5, 30), QTime(0, 0)));
    strip.refreshNow();
    QCOMPARE(strip.tiles().size(), 31);
    QVERIFY(!strip.isSliding());
    // Compared without waiting: the jump has to be complete when refreshNow returns.
    QCOMPARE(strip.horizontalScrollBar()->value(), strip.centredPosition(QDate(2026, 5, 30)));
    // Only one tile follows 30 May, too little to fill the right half of the strip, so the centred
    // position is limited to the end of the scroll range.
    QCOMPARE(strip.horizontalScrollBar()->value(), strip.horizontalScrollBar()->maximum());
}

void TestDateStrip::wheelScrollsTheStrip()
{
    orvtest::ServiceFixture fixture(orvtest::quickTiming());
    fixture.signIn();
    MainScreenState state(fixture.model.get());
    // The middle of the month leaves room to scroll in both directions, which the comparisons with
    // the starting value need.
    state.navigation()->setDay(QDateTime(QDate(2026, 4, 15), QTime(10, 0)));
    OrvDateStrip strip(state.context());
    strip.resize(300, strip.sizeHint().height());
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip, orvtest::patienceMs));
    QTRY_COMPARE_WITH_TIMEOUT(strip.horizontalScrollBar()->value(), strip.centredPosition(QDate(2026, 4, 15)),
                              orvtest::patienceMs);
    QScrollBar *bar = strip.horizontalScrollBar();
    const int start = bar->value();
    const QPointF centre(150, 20);

    auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        // The pixel delta is empty and there is no scroll phase, as with a plain mouse wheel, so
        // the strip has only the angle to go by; 120 is one notch. The event is delivered
        // synchronously, and the scroll bar can be read right after.
        QWheelEvent event(centre, strip.mapToGlobal(centre), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip.viewport(), &event);
        return event.isAccepted();
    };
    // An ordinary vertical turn is left unaccepted, so that a surrounding scroll area can still
    // use it. A horizontal turn, or a vertical one with Shift held, is taken by the strip.
    QVERIFY(!wheel(QPoint(0, -120), Qt::NoModifier));
    QCOMPARE(bar->value(), start);
    QVERIFY(wheel(QPoint(-120, 0), Qt::NoModifier));
    QVERIFY(bar->value() > start);
    const int afterHorizontal = bar->value();
    QVERIFY(wheel(QPoint(0, 120), Qt::ShiftModifier));
    QVERIFY(bar->value() < afterHorizontal);
}

void TestDateStrip::selectedTileStaysCentred_data()
{
    QTest::addColumn<QList<QDate>>("visits");

    // Header arrows then "今日": the tiles of another month come and go.
    QTest::newRow("next month and back") << QList<QDate>{QDate(2026, 5, 1), QDate(2026, 4, 15)};
    QTest::newRow("previous month") << QList<QDate>{QDate(2026, 3, 17)};
    QTest::newRow("within the month") << QList<QDate>{QDate(2026, 4, 18)};
    QTest::newRow("first shown") << QList<QDate>{};
}

// The selected tile stands in the middle of the strip when the strip is first shown and after
// every change of day, also across months.
void TestDateStrip::selectedTileStaysCentred()
{
    QFETCH(QList<QDate>, visits);
    orvtest::ServiceFixture fixture(orvtest::quickTiming());
    fixture.signIn();
    MainScreenState state(fixture.model.get());
    state.navigation()->setDay(QDateTime(QDate(2026, 4, 15), QTime(10, 0)));
    // The strip is made inside a window that is shown later, as the daily card makes it.
    QWidget window;
    auto *strip = new OrvDateStrip(state.context(), &window);
    strip->setGeometry(0, 0, 320, strip->sizeHint().height());
    window.resize(320, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, orvtest::patienceMs));

    // The distance in pixels between the selected frame's middle and the viewport's: in a viewport
    // 320 wide, a frame centred at 172 is 12 off. A tile not there yet or a running slide gives
    // 1000, far above the tolerance, so that the retries go on.
    auto offCentre = [&] {
        const QDate selected = state.navigation()->selectedDate();
        OrvDateTile *tile = strip->tileFor(selected);
        if (!tile || strip->isSliding())
            return 1000;
        const int centre = tile->mapTo(strip->viewport(), OrvDateTile::frameRect().center()).x();
        return std::abs(centre - strip->viewport()->width() / 2);
    };
    // The tolerance is one tile with its gap. A strip left at its start or at the previous
    // selection is farther off than that for the days visited here.
    const int tile = OrvDateTile::frameSize.width() + OrvDateStrip::tileSpacing;
    QTRY_VERIFY2_WITH_TIMEOUT(offCentre() <= tile, qPrintable(QString::number(offCentre())), orvtest::patienceMs);
    for (const QDate &day : visits) {
        state.navigation()->setDay(day.startOfDay());
        // refreshNow is not called here, so the strip has to follow by itself through the event
        // loop. Until it has, the tiles of the former month may still be there and the lookup
        // finds none for the new day, hence the null check first.
        QTRY_VERIFY_WITH_TIMEOUT(strip->tileFor(day) && strip->tileFor(day)->isChecked(), orvtest::patienceMs);
        if (day.day() == 1)
            continue; // the 1st can only stand at the strip's start
        QTRY_VERIFY2_WITH_TIMEOUT(offCentre() <= tile, qPrintable(day.toString(Qt::ISODate) + u' ' + QString::number(offCentre())),
                                  orvtest::patienceMs);
    }
}

// An ordinary day's ring is the secondary colour at 23 % of its own opacity, not at 23 % outright.
void TestDateStrip::ordinaryDayRing()
{
    OrvDateTile tile;
    tile.setDay(DateStripDay{QDate(2026, 4, 8), false, false, 0, 0});
    tile.resize(tile.sizeHint());
    const QImage image = tile.grab().toImage();
    const QColor background = tile.palette().color(QPalette::Window);
    const QColor text = tile.palette().color(QPalette::WindowText);
    // The middle of the frame's leading edge, where the 1-pixel ring is one column.
    const QColor ring = image.pixelColor(0, OrvDateTile::frameRect().center().y());
    // Works the ring's effective opacity back out of the blended pixel: its distance from the
    // background as a share of the text colour's distance. With a background of 1.0, text of 0.0
    // and a ring pixel of 0.9 this is 0.1. The red channel is enough for greys.
    const qreal shown = std::abs(ring.redF() - background.redF()) / std::abs(text.redF() - background.redF());
    const qreal expected = OrvTaskRowStyle::secondaryColor(&tile).alphaF() * 0.23;
    // The tolerance absorbs colour rounding yet keeps the two readings apart: a secondary colour
    // of opacity 0.5 would give 0.115, well away from 0.23.
    QVERIFY2(std::abs(shown - expected) < 0.03, qPrintable(QString::number(shown)));
}

// The tile draws its hover highlight itself, over the frame and under the day's number.
void TestDateStrip::hoverHighlightsTheFrame()
{
    // With reduced motion the highlight appears without a fade, which the comparison straight
    // after the enter event relies on. A failed check returns from the test early, so a scope
    // guard drops the override and later tests do not inherit it.
    NativeAppearance::setReduceMotionForTesting(true);
    auto restore = qScopeGuard([] { NativeAppearance::setReduceMotionForTesting(std::nullopt); });
    OrvDateTile tile;
    tile.setDay(DateStripDay{QDate(2026, 4, 8), false, false, 0, 0});
    tile.resize(tile.sizeHint());
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile, orvtest::patienceMs));
    // The real pointer may happen to rest where the window opens. A leave event first makes sure
    // that the "before" colour is taken without a highlight.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tile, &leave);
    QTRY_COMPARE_WITH_TIMEOUT(tile.pointerFeedback()->opacity(), 0.0, orvtest::patienceMs);
    // Inside the frame, clear of the text.
    const QPoint inside = OrvDateTile::frameRect().topLeft() + QPoint(OrvDateTile::frameSize.width() / 2, 4);
    const QColor before = tile.grab().toImage().pixelColor(inside);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&tile, &enter);
    QCOMPARE(tile.pointerFeedback()->opacity(), 0.085);
    const QColor hovered = tile.grab().toImage().pixelColor(inside);
    QVERIFY2(hovered.lightness() < before.lightness(), qPrintable(hovered.name() + u' ' + before.name()));
}

void TestDateStrip::todayFollowsTheDayChange_data()
{
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<QDate>("selectedAfter");

    // A day plan on today goes on showing today; one on another day stays there.
    QTest::newRow("today selected") << QDate(2026, 3, 31) << QDate(2026, 4, 1);
    QTest::newRow("another day selected") << QDate(2026, 3, 20) << QDate(2026, 3, 20);
}

// At midnight the strip's ring, the month calendar's filled circle and (with today selected) the
// selection and the daily card's date move to the new day, on a clock the test moves.
void TestDateStrip::todayFollowsTheDayChange()
{
    QFETCH(QDate, selected);
    QFETCH(QDate, selectedAfter);
    orvtest::ServiceFixture fixture(orvtest::quickTiming());
    fixture.signIn();
    // One second before midnight. The state reads this variable through a reference on each call,
    // so it is declared before the state and outlives it.
    QDateTime clock(QDate(2026, 3, 31), QTime(23, 59, 59));
    MainScreenState::Options options;
    options.now = [&clock] { return clock; };
    // The state finds the new day by looking at the clock at intervals; a short one lets it notice
    // the change well within the test's patience.
    options.dayCheckInterval = std::chrono::milliseconds(10);
    MainScreenState state(fixture.model.get(), options);
    QCOMPARE(state.navigation()->today(), QDate(2026, 3, 31));
    state.navigation()->setDay(QDateTime(selected, QTime(0, 0)));
    state.calendarNav()->setCalendarWindowCenter(QDate(2026, 4, 1));
    DayPlanEditing::of(state.context());
    OrvHomeSchedule home(state.context());
    home.resize(1100, 900);
    home.show();
    // Made without a parent, so the pointer here owns the view. Being declared last, it is
    // destroyed before the home page and the state whose context it was given.
    std::unique_ptr<OrvMonthCalendarView> calendar(CalendarNavigation::makeView(state.context(), nullptr));
    calendar->resize(900, 700);
    calendar->setListVisible(true);
    calendar->show();
    QVERIFY(QTest::qWaitForWindowExposed(calendar.get(), orvtest::patienceMs));
    // The week from 30 March to 5 April holds both days of the change in one row, so a single
    // scroll position shows the old and the new circle.
    calendar->scrollToWeek(CalendarWeeks::weekOf(QDate(2026, 4, 1)), 0.5);
    auto *strip = home.findChild<OrvDateStrip *>();
    QVERIFY(strip);
    strip->refreshNow();
    QVERIFY(strip->tileFor(selected)->day().selected);
    QCOMPARE(strip->tileFor(QDate(2026, 3, 31))->day().today, true);
    QVERIFY(drawnAsToday(*calendar, QDate(2026, 3, 31)));
    QVERIFY(!drawnAsToday(*calendar, QDate(2026, 4, 1)));

    clock = QDateTime(QDate(2026, 4, 1), QTime(0, 0, 1));
    // Moving the clock announces nothing, so the test waits for the state's own check. The
    // selection is then compared without a further wait: it has to move in the same step as today.
    QTRY_COMPARE_WITH_TIMEOUT(state.navigation()->today(), QDate(2026, 4, 1), orvtest::patienceMs);
    QCOMPARE(state.navigation()->selectedDate(), selectedAfter);
    strip->refreshNow();
    QVERIFY(strip->tileFor(selectedAfter)->day().selected);
    // The strip shows the selected day's month only. With today selected it has gone on to April
    // and the tile of 31 March is gone; with 20 March selected it stays in March and has none for
    // 1 April. Each row therefore runs one of these two checks.
    if (OrvDateTile *old = strip->tileFor(QDate(2026, 3, 31)))
        QVERIFY(!old->day().today);
    if (OrvDateTile *now = strip->tileFor(QDate(2026, 4, 1)))
        QVERIFY(now->day().today);
    // The card has to update by itself, hence the wait. The expected text is the selected day's
    // date, such as 2026年4月1日 in the first row and 2026年3月20日 in the second.
    QTRY_COMPARE_WITH_TIMEOUT(home.card(PlanScope::daily)->dayCaption(),
                              QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China)
                                  .toString(selectedAfter, u"yyyy年M月d日"_s),
                              orvtest::patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(drawnAsToday(*calendar, QDate(2026, 4, 1)), orvtest::patienceMs);
    QVERIFY(!drawnAsToday(*calendar, QDate(2026, 3, 31)));
}

// Supplies main() with the application object the widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDateStrip)
#include "tst_date_strip.moc"
