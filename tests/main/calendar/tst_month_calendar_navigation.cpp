// Moving the month calendar: opening it, jumps to a month or a day (in place, animated, instant,
// recentring the window), a scroll during an animated jump, the expansion around its pivot, and
// the visible week that names the header month.

#include "main/calendar/calendar_navigation.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/state/main_screen_state.h"
#include "month_calendar_test_days.h"
#include "platform/native_appearance.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

using WeekID = CalendarWeekID;

// A day far from today, so that the first jump to it always recentres the window there.
const QDate kReference(2040, 6, 15);

struct Calendar
{
    Calendar()
    {
        context = state.context();
        navigation = CalendarNavigation::of(context);
        view = std::make_unique<OrvMonthCalendarView>(fixture.model.get(), &days,
                                                      context.calendarNav->desktopExpansionClock());
        view->resize(760, 520);
        navigation->setView(view.get());
    }

    CalendarNavState *calendar() const { return context.calendarNav; }
    CalendarViewport *viewport() const { return context.viewport; }
    bool jumping() const { return viewport()->activeJump.has_value(); }

    // Opens the calendar for the first time and waits until it is positioned.
    void open()
    {
        navigation->openDesktopCalendar();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), orvtest::patienceMs));
        QTRY_VERIFY_WITH_TIMEOUT(calendar()->calendarPositioned(), orvtest::patienceMs);
    }

    // Runs a jump to its end.
    void jump(QDate date, bool animated, bool focusDay)
    {
        navigation->goToCalendarMonth(date, animated, focusDay);
        QTRY_VERIFY_WITH_TIMEOUT(!jumping(), orvtest::patienceMs);
    }

    qreal height() const { return view->visibleHeight(); }
    QRectF frame(const WeekID &week) const { return view->weekFrame(week).value(); }
    // How far a week is from its place for a day jump (38 % line).
    qreal dayOffset(const WeekID &week) const
    {
        const QRectF f = frame(week);
        return f.top() - CalendarNavigation::focusAnchor * (height() - f.height());
    }
    // Scrolls so that the week is `d` away from its day-jump place.
    void placeWeek(const WeekID &week, qreal d)
    {
        view->setScrollOffset(view->scrollOffset() + dayOffset(week) - d);
        QVERIFY(qAbs(dayOffset(week) - d) <= 1);
    }

    orvtest::ServiceFixture fixture;
    MainScreenState state{fixture.model.get()};
    MainScreenContext context;
    FakeCalendarDays days;
    CalendarNavigation *navigation = nullptr;
    std::unique_ptr<OrvMonthCalendarView> view;
};

WeekID weekOf(QDate date)
{
    return CalendarWeeks::weekOf(date);
}

// How a jump moves the list.
enum class Path { none, animated, instant };

} // namespace

Q_DECLARE_METATYPE(Path)

class TestMonthCalendarNavigation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { NativeAppearance::setReduceMotionForTesting(std::nullopt); }
    void firstOpening();
    void reopening_data();
    void reopening();
    void monthJump_data();
    void monthJump();
    void recentring_data();
    void recentring();
    void todayJump();
    void jumpPath_data();
    void jumpPath();
    void scrollDuringAnimatedJump();
    void newerJumpDropsOlder();
    void expansionKeepsPivot();
    void expansionReversal();
    void expansionDuringJump_data();
    void expansionDuringJump();
    void reduceMotion();
    void visibleWeekFollowsScroll();
};

void TestMonthCalendarNavigation::firstOpening()
{
    Calendar c;
    c.context.search->setDesktopSearch(QStringLiteral("会议"));
    c.context.header->setDesktopMonthOpen(true);
    c.open();

    const QDate today = QDate::currentDate();
    QVERIFY(c.context.navigation->showCalendar());
    QVERIFY(c.calendar()->desktopCalendarLoaded());
    QCOMPARE(c.calendar()->calendarWindowCenter(), QDate(today.year(), today.month(), 1));
    QCOMPARE(c.calendar()->visibleCalendarRow(), weekOf(today));
    QVERIFY(!c.calendar()->calendarJump());
    QVERIFY(c.context.search->desktopSearch().isEmpty());
    QVERIFY(!c.context.search->searching());
    QVERIFY(!c.context.header->desktopMonthOpen());
    QVERIFY(c.view->isListVisible());
    QVERIFY(qAbs(c.dayOffset(weekOf(today))) <= 1);
}

void TestMonthCalendarNavigation::reopening_data()
{
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<bool>("jumps");
    QTest::newRow("10 off stays") << 10.0 << false;
    QTest::newRow("25 off jumps") << 25.0 << true;
}

void TestMonthCalendarNavigation::reopening()
{
    QFETCH(qreal, offset);
    QFETCH(bool, jumps);
    Calendar c;
    c.open();
    c.context.navigation->setShowCalendar(false);
    const WeekID week = weekOf(QDate::currentDate());
    c.placeWeek(week, offset);

    c.navigation->openDesktopCalendar();
    QCOMPARE(c.jumping(), jumps);
    QTRY_VERIFY_WITH_TIMEOUT(!c.jumping(), orvtest::patienceMs);
    QVERIFY(qAbs(c.dayOffset(week) - (jumps ? 0 : offset)) <= 1);
}

void TestMonthCalendarNavigation::monthJump_data()
{
    QTest::addColumn<QDate>("month");
    QTest::newRow("Monday 2040-10") << QDate(2040, 10, 1);
    QTest::newRow("Tuesday 2040-05") << QDate(2040, 5, 1);
    QTest::newRow("Wednesday 2040-08") << QDate(2040, 8, 1);
    QTest::newRow("Thursday 2040-03") << QDate(2040, 3, 1);
    QTest::newRow("Friday 2040-06") << QDate(2040, 6, 1);
    QTest::newRow("Saturday 2040-09") << QDate(2040, 9, 1);
    QTest::newRow("Sunday 2040-07") << QDate(2040, 7, 1);
    QTest::newRow("recentred Saturday 2038-05") << QDate(2038, 5, 1);
    QTest::newRow("recentred Sunday 2041-12") << QDate(2041, 12, 1);
}

void TestMonthCalendarNavigation::monthJump()
{
    QFETCH(QDate, month);
    Calendar c;
    c.open();
    c.jump(kReference, false, true);
    QCOMPARE(c.calendar()->calendarWindowCenter(), QDate(2040, 6, 1));

    c.navigation->goToCalendarMonth(month.addDays(9), true, false);
    QTRY_VERIFY_WITH_TIMEOUT(!c.jumping(), orvtest::patienceMs);
    // The week of the 1st heads the list; the header names the month picked, whichever weekday
    // it begins on, and later coalesced updates leave it there.
    QVERIFY(qAbs(c.frame(weekOf(month)).top() - 1) <= 1);
    QCOMPARE(c.state.headerMonth(), month);
    // An update put off meanwhile ran, and one that put off another.
    orvtest::letTimersFire(CalendarNavigation::headerUpdateDelay);
    orvtest::letTimersFire(CalendarNavigation::headerUpdateDelay);
    QCOMPARE(c.state.headerMonth(), month);
}

void TestMonthCalendarNavigation::recentring_data()
{
    QTest::addColumn<int>("months");
    QTest::addColumn<bool>("recentres");
    QTest::newRow("17 later") << 17 << false;
    QTest::newRow("18 later") << 18 << true;
    QTest::newRow("17 earlier") << -17 << false;
    QTest::newRow("18 earlier") << -18 << true;
}

void TestMonthCalendarNavigation::recentring()
{
    QFETCH(int, months);
    QFETCH(bool, recentres);
    Calendar c;
    c.open();
    c.jump(kReference, false, true);

    const QDate target = QDate(2040, 6, 10).addMonths(months);
    c.navigation->goToCalendarMonth(target, true, true);
    const QDate center = recentres ? QDate(target.year(), target.month(), 1) : QDate(2040, 6, 1);
    QCOMPARE(c.calendar()->calendarWindowCenter(), center);
    QCOMPARE(c.view->rows(), c.viewport()->monthRows(center));
    if (recentres)
        QCOMPARE(c.calendar()->visibleCalendarRow(), weekOf(target));
    QTRY_VERIFY_WITH_TIMEOUT(!c.jumping(), orvtest::patienceMs);
    QVERIFY(qAbs(c.dayOffset(weekOf(target))) <= 1);
    QCOMPARE(c.calendar()->visibleCalendarRow(), weekOf(target));
}

void TestMonthCalendarNavigation::todayJump()
{
    Calendar c;
    c.open();
    c.jump(kReference, false, true);
    c.context.navigation->setDay(QDate(2040, 6, 15).startOfDay());

    c.navigation->jumpToDesktopToday();
    const QDate today = QDate::currentDate();
    QCOMPARE(c.context.navigation->selectedDate(), today);
    QCOMPARE(c.view->selectedDay(), today);
    QTRY_VERIFY_WITH_TIMEOUT(!c.jumping(), orvtest::patienceMs);
    QVERIFY(qAbs(c.dayOffset(weekOf(today))) <= 1);
    QCOMPARE(c.calendar()->visibleCalendarRow(), weekOf(today));
}

void TestMonthCalendarNavigation::jumpPath_data()
{
    QTest::addColumn<qreal>("distance"); // in visible heights
    QTest::addColumn<bool>("animated");
    QTest::addColumn<Path>("path");

    QTest::newRow("in place: no scroll") << 0.0 << true << Path::none;
    QTest::newRow("0.3 heights: animated") << 0.3 << true << Path::animated;
    QTest::newRow("-0.3 heights: animated") << -0.3 << true << Path::animated;
    QTest::newRow("1.2 heights: instant") << 1.2 << true << Path::instant;
    QTest::newRow("0.3 heights, not animated: instant") << 0.3 << false << Path::instant;
}

// How many frames an animation gets depends on how busy the machine is; whether each step of the
// scroll came from the animation does not.
void TestMonthCalendarNavigation::jumpPath()
{
    QFETCH(qreal, distance);
    QFETCH(bool, animated);
    QFETCH(Path, path);
    QList<bool> steps; // one per scroll step: whether an animation made it
    Calendar c;
    c.open();
    c.jump(kReference, false, true);
    const QDate target(2040, 6, 20);
    c.placeWeek(weekOf(target), distance * c.height());

    QObject::connect(c.view->verticalScrollBar(), &QScrollBar::valueChanged, c.view.get(),
                     [&steps, &c] { steps.append(c.view->isAnimatingScroll()); });
    QElapsedTimer timer;
    timer.start();
    c.navigation->goToCalendarMonth(target, animated, true);
    QTRY_VERIFY_WITH_TIMEOUT(!c.jumping(), orvtest::patienceMs);
    switch (path) {
    case Path::none:
        QCOMPARE(steps.size(), 0);
        break;
    case Path::animated:
        QVERIFY(!steps.isEmpty());
        QVERIFY(!steps.contains(false));
        QVERIFY(timer.elapsed() >= OrvMonthCalendarView::jumpScrollMs - 20);
        break;
    case Path::instant:
        QCOMPARE(steps, QList<bool>{false});
        break;
    }
    QVERIFY(qAbs(c.dayOffset(weekOf(target))) <= 1);
}

void TestMonthCalendarNavigation::scrollDuringAnimatedJump()
{
    Calendar c;
    c.open();
    c.jump(kReference, false, true);
    const QDate target(2040, 6, 20);
    c.placeWeek(weekOf(target), 0.5 * c.height());

    c.navigation->goToCalendarMonth(target, true, true);
    // The animation lasts a quarter of a second: a loaded machine may run it out before the test
    // sees it, and then there is nothing left to interrupt.
    QTRY_VERIFY_WITH_TIMEOUT(c.view->isAnimatingScroll() || !c.jumping(), orvtest::patienceMs);
    if (c.view->isAnimatingScroll()) {
        QWheelEvent wheel(QPointF(100, 100), c.view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(c.view->viewport(), &wheel);
        QVERIFY(!c.view->isAnimatingScroll());
    }
    // The finish runs in the next turn: the jump ends and the expansion works again.
    QTRY_VERIFY_WITH_TIMEOUT(!c.jumping(), orvtest::patienceMs);
    QCOMPARE(c.calendar()->visibleCalendarRow(), weekOf(target));
    c.navigation->toggleCalendarExpansion();
    QVERIFY(c.calendar()->calendarExpanded());
}

void TestMonthCalendarNavigation::newerJumpDropsOlder()
{
    Calendar c;
    c.open();
    c.jump(kReference, false, true);
    const QDate first(2040, 6, 20);
    c.placeWeek(weekOf(first), 0.5 * c.height());
    c.navigation->goToCalendarMonth(first, true, true);
    // As above: on a loaded machine the first jump may have ended already.
    QTRY_VERIFY_WITH_TIMEOUT(c.view->isAnimatingScroll() || !c.jumping(), orvtest::patienceMs);

    const QDate second(2040, 8, 1);
    c.navigation->goToCalendarMonth(second, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(!c.jumping(), orvtest::patienceMs);
    // The first jump's scroll, had it gone on, would have moved the list by now.
    orvtest::letTimersFire(std::chrono::milliseconds(OrvMonthCalendarView::jumpScrollMs));
    QVERIFY(qAbs(c.frame(weekOf(second)).top() - 1) <= 1);
    QCOMPARE(c.state.headerMonth(), second);
}

void TestMonthCalendarNavigation::expansionKeepsPivot()
{
    Calendar c;
    c.open();
    c.jump(kReference, false, true);
    // Busy days above, at and below the middle of the list.
    for (int i = -30; i <= 30; i += 3)
        c.days.fill(kReference.addDays(i), 9 + (i & 3));
    c.view->scheduleRefresh();
    QVERIFY(orvtest::letQueuedCallsRun());

    QElapsedTimer timer;
    timer.start();
    c.navigation->toggleCalendarExpansion();
    QVERIFY(c.calendar()->calendarExpanded());
    QVERIFY(c.calendar()->desktopShowsExpandedItems());
    const auto pivot = c.viewport()->desktopPivot;
    QVERIFY(pivot);

    qreal worst = 0;
    qint64 reachedFull = -1;
    // Sampled after each frame of the expansion, queued behind the frame that moved the clock.
    const QMetaObject::Connection sampling = QObject::connect(
        c.calendar()->desktopExpansionClock(), &DesktopExpansionClock::progressChanged, c.view.get(),
        [&] {
            if (c.viewport()->desktopPivot) {
                const QRectF f = c.frame(pivot->week);
                worst = std::max(worst, qAbs(f.top() + pivot->fraction * f.height() - 0.5 * c.height()));
            }
            if (reachedFull < 0 && c.calendar()->desktopExpansionClock()->progress() == 1)
                reachedFull = timer.elapsed();
        },
        Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(!c.navigation->isExpansionRunning(), 20000);
    QVERIFY(orvtest::letQueuedCallsRun()); // the last frame's sample
    QObject::disconnect(sampling);
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    QVERIFY(reachedFull >= CalendarNavigation::expansionDuration.count() - 20);
    QCOMPARE(c.calendar()->desktopExpansionClock()->progress(), 1.0);
    QVERIFY(c.frame(weekOf(kReference)).height() > 230);
    QVERIFY(!c.viewport()->desktopPivot);
}

void TestMonthCalendarNavigation::expansionReversal()
{
    Calendar c;
    c.open();
    c.navigation->toggleCalendarExpansion();
    QTRY_VERIFY_WITH_TIMEOUT(c.calendar()->desktopExpansionClock()->progress() >= 0.5, orvtest::patienceMs);
    const qreal from = c.calendar()->desktopExpansionClock()->progress();
    QElapsedTimer timer;
    timer.start();
    c.navigation->toggleCalendarExpansion();
    QVERIFY(!c.calendar()->calendarExpanded());
    // Collapsing keeps every item listed until the rows are down.
    QVERIFY(c.calendar()->desktopShowsExpandedItems());
    QTRY_COMPARE_WITH_TIMEOUT(c.calendar()->desktopExpansionClock()->progress(), 0.0, orvtest::patienceMs);
    QVERIFY(timer.elapsed() >= qint64(CalendarNavigation::expansionDuration.count() * from) - 20);
    QTRY_VERIFY_WITH_TIMEOUT(!c.navigation->isExpansionRunning(), orvtest::patienceMs);
    QVERIFY(!c.calendar()->desktopShowsExpandedItems());
}

void TestMonthCalendarNavigation::expansionDuringJump_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("expanded");
    QTest::newRow("once: expands after the jump") << 1 << true;
    QTest::newRow("twice: unchanged") << 2 << false;
}

void TestMonthCalendarNavigation::expansionDuringJump()
{
    QFETCH(int, presses);
    QFETCH(bool, expanded);
    Calendar c;
    c.open();
    c.navigation->goToCalendarMonth(kReference, false, true);
    for (int i = 0; i < presses; ++i)
        c.navigation->toggleCalendarExpansion();
    QVERIFY(!c.calendar()->calendarExpanded());
    QTRY_VERIFY_WITH_TIMEOUT(!c.jumping(), orvtest::patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!c.navigation->isExpansionRunning(), orvtest::patienceMs);
    QCOMPARE(c.calendar()->calendarExpanded(), expanded);
    QCOMPARE(c.calendar()->desktopExpansionClock()->progress(), expanded ? 1.0 : 0.0);
}

void TestMonthCalendarNavigation::reduceMotion()
{
    NativeAppearance::setReduceMotionForTesting(true);
    Calendar c;
    c.open();
    c.jump(kReference, false, true);
    const QDate target(2040, 6, 20);
    c.placeWeek(weekOf(target), 0.3 * c.height());
    QSignalSpy steps(c.view->verticalScrollBar(), &QScrollBar::valueChanged);
    c.jump(target, true, true);
    QCOMPARE(steps.size(), 1);

    c.navigation->toggleCalendarExpansion();
    QCOMPARE(c.calendar()->desktopExpansionClock()->progress(), 1.0);
    QVERIFY(c.navigation->isExpansionRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!c.navigation->isExpansionRunning(), orvtest::patienceMs);
    NativeAppearance::setReduceMotionForTesting(std::nullopt);
}

void TestMonthCalendarNavigation::visibleWeekFollowsScroll()
{
    Calendar c;
    c.open();
    c.jump(QDate(2040, 3, 26), false, true);
    QCOMPARE(c.state.headerMonth(), QDate(2040, 3, 1));
    int changes = 0;
    QObject::connect(c.calendar(), &StateGroup::changed, c.view.get(),
                     [&changes, &c, row = c.calendar()->visibleCalendarRow()]() mutable {
                         if (c.calendar()->visibleCalendarRow() != row) {
                             row = c.calendar()->visibleCalendarRow();
                             ++changes;
                         }
                     });

    // The week of Monday 26 March 2040 has its Thursday (29 March) in March; the next week's
    // Thursday is 5 April. Scrolling in small steps within March changes nothing.
    const WeekID april = weekOf(QDate(2040, 4, 2));
    for (int i = 0; i < 5; ++i)
        c.view->setScrollOffset(c.view->scrollOffset() + 10);
    QVERIFY(c.viewport()->headerUpdate.has_value());
    QTRY_VERIFY_WITH_TIMEOUT(!c.viewport()->headerUpdate.has_value(), orvtest::patienceMs); // it ran
    QCOMPARE(changes, 0);

    // Bringing April's first week to the 38 % line moves the header to April, once.
    c.placeWeek(april, 0);
    QTRY_COMPARE_WITH_TIMEOUT(c.state.headerMonth(), QDate(2040, 4, 1), orvtest::patienceMs);
    QCOMPARE(changes, 1);
    QCOMPARE(c.calendar()->visibleCalendarRow(), april);
}

QTEST_MAIN(TestMonthCalendarNavigation)
#include "tst_month_calendar_navigation.moc"
