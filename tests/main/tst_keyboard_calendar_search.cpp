// The month calendar, the date strip and the header search used with the keyboard alone, on the
// whole app against the local service: a day chosen in the calendar by keys lands on the day plan,
// the strip is one Tab stop whose Left and Right change the day, and search results are walked and
// opened from the search field.

#include "controls/native_interactive_plain_button_style.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/day_plan/orv_date_strip.h"
#include "main/day_plan/orv_date_tile.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_task_row.h"
#include "main/header/native_schedule_search.h"
#include "main/header/orv_schedule_header.h"
#include "main/header/orv_search_overlay.h"
#include "main/main_screen_fixture.h"
#include "support/keyboard.h"
#include "main/state/calendar_nav_state.h"
#include "main/state/screen_navigation.h"
#include "main/state/search_state.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// The app signed in and in front, with alice's items seeded before the sign-in.
struct App
{
    explicit App(const std::function<void(LocalService::Account &)> &seed = {}) : shell(QSize(1000, 760))
    {
        if (seed)
            seed(*shell.fixture.service.findAccount(orvtest::ServiceFixture::account));
        shell.showSignedIn();
        orvtest::keyboard::bringToFront(shell.root.get());
        context = shell.root->mainScreenContext();
    }

    template <typename T>
    T *find(const QString &name = {}) const
    {
        return shell.root->findChild<T *>(name);
    }
    OrvScheduleHeader *header(bool calendar) const
    {
        return find<OrvScheduleHeader>(calendar ? u"calendarScheduleHeader"_s : u"homeScheduleHeader"_s);
    }
    // Sends a key to whatever has the keyboard focus.
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, key, modifiers);
    }
    // Puts the keyboard on `widget` as Tab from the stop before it does.
    static void tabInto(QWidget *widget)
    {
        QWidget *before = widget->previousInFocusChain();
        while (before != widget
               && !((before->focusPolicy() & Qt::TabFocus) && before->isVisible() && before->isEnabled()))
            before = before->previousInFocusChain();
        before->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
    }

    orvtest::RootShell shell;
    MainScreenContext context;
};

// Items and a summary that "book" finds.
void seedBooks(LocalService::Account &alice)
{
    alice.tasks.append(orvtest::taskJson(u"m"_s, u"2026-05-01"_s, u"month"_s, u"books to read"_s));
    alice.tasks.append(orvtest::taskJson(u"d"_s, u"2026-05-06"_s, u"daily"_s, u"book club"_s));
    alice.summaries.append(QJsonObject{{"id", "2026-05-04"}, {"text", "read two books"}, {"version", 1}});
}

// A pixel at the middle of the cell's leading edge, where the calendar draws the focus ring.
QColor ringPixel(OrvMonthCalendarView *view, QDate day)
{
    for (const OrvMonthCalendarView::Cell &cell : view->visibleCells()) {
        if (cell.date != day)
            continue;
        const QRectF rect = view->cellRect(cell.row, cell.column);
        const QImage image = view->viewport()->grab().toImage();
        return image.pixelColor(int(rect.left() + 2), int(rect.center().y()));
    }
    return {};
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

class TestKeyboardCalendarSearch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        orvtest::useTestSettings(m_settings);
    }

    // "月历" pressed from the keyboard puts the keyboard on today; arrows and pages move the
    // focused day (drawn with the focus ring), and Return selects it and returns to the day plan,
    // where the strip takes the keyboard on that day.
    void calendarDayChosenByKeys()
    {
        App app;
        const QDate today = QDate::currentDate();
        auto *open = app.header(false)->findChild<NativeInteractivePlainButtonStyle *>(u"calendarButton"_s);
        open->setFocus(Qt::TabFocusReason);
        App::key(Qt::Key_Space);
        QVERIFY(app.context.navigation->showCalendar());
        auto *calendar = app.find<OrvMonthCalendarView>();
        QVERIFY(calendar);
        QTRY_VERIFY_WITH_TIMEOUT(app.context.calendarNav->calendarPositioned(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(calendar->hasFocus(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(calendar->focusedDay(), today, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(near(ringPixel(calendar, today), calendar->palette().color(QPalette::Highlight)),
                                 orvtest::patienceMs);

        QDate expected = today;
        const QList<std::pair<Qt::Key, std::function<QDate(QDate)>>> steps{
            {Qt::Key_Right, [](QDate d) { return d.addDays(1); }},   {Qt::Key_Down, [](QDate d) { return d.addDays(7); }},
            {Qt::Key_PageDown, [](QDate d) { return d.addMonths(1); }}, {Qt::Key_Up, [](QDate d) { return d.addDays(-7); }},
            {Qt::Key_Left, [](QDate d) { return d.addDays(-1); }},   {Qt::Key_PageDown, [](QDate d) { return d.addMonths(1); }},
            {Qt::Key_PageUp, [](QDate d) { return d.addMonths(-1); }}};
        for (const auto &[key, move] : steps) {
            expected = move(expected);
            App::key(key);
            QCOMPARE(calendar->focusedDay(), expected);
            // The focused day is scrolled into view, whole.
            bool shown = false;
            for (const OrvMonthCalendarView::Cell &cell : calendar->visibleCells()) {
                const QRectF rect = calendar->cellRect(cell.row, cell.column);
                if (cell.date == expected)
                    shown = rect.top() >= 0 && rect.bottom() <= calendar->visibleHeight();
            }
            QVERIFY2(shown, qPrintable(expected.toString(Qt::ISODate)));
        }
        QVERIFY(near(ringPixel(calendar, expected), calendar->palette().color(QPalette::Highlight)));

        App::key(Qt::Key_Return);
        QVERIFY(!app.context.navigation->showCalendar());
        QCOMPARE(app.context.navigation->selectedDate(), expected);
        QCOMPARE(app.context.navigation->day().time(), QTime(0, 0));
        auto *strip = app.find<OrvDateStrip>();
        QTRY_VERIFY_WITH_TIMEOUT(strip->isVisible(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(strip->hasFocus(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(strip->tileFor(expected) && strip->tileFor(expected)->isFocusRingShown(),
                                 orvtest::patienceMs);
    }

    // Past the calendar's 37 months the window moves with the keyboard.
    void calendarKeysCrossTheWindow()
    {
        App app;
        app.header(false)->findChild<QAbstractButton *>(u"calendarButton"_s)->setFocus(Qt::TabFocusReason);
        App::key(Qt::Key_Space);
        auto *calendar = app.find<OrvMonthCalendarView>();
        QTRY_VERIFY_WITH_TIMEOUT(app.context.calendarNav->calendarPositioned(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(calendar->hasFocus(), orvtest::patienceMs);
        const QDate start = calendar->focusedDay();
        for (int i = 0; i < 20; ++i)
            App::key(Qt::Key_PageDown);
        QCOMPARE(calendar->focusedDay(), start.addMonths(20));
        // The window moved once the keyboard left it, and shows the day.
        QTRY_VERIFY_WITH_TIMEOUT(calendar->rowIndex(CalendarWeeks::weekOf(start.addMonths(20))) >= 0,
                                 orvtest::patienceMs);
        QVERIFY(app.context.calendarNav->calendarWindowCenter() > start.addMonths(1));
        QTRY_VERIFY_WITH_TIMEOUT(near(ringPixel(calendar, start.addMonths(20)), calendar->palette().color(QPalette::Highlight)),
                                 orvtest::patienceMs);
        App::key(Qt::Key_Return);
        QCOMPARE(app.context.navigation->selectedDate(), start.addMonths(20));
    }

    // The strip is one Tab stop: entering it keeps the selected day in view, Left and Right move
    // the day (across months too), and the next Tab leaves it.
    void stripIsOneTabStop()
    {
        App app;
        app.context.navigation->setDay(QDate(2026, 5, 20).startOfDay());
        auto *strip = app.find<OrvDateStrip>();
        QTRY_VERIFY_WITH_TIMEOUT(strip->tileFor(QDate(2026, 5, 20)), orvtest::patienceMs);
        for (OrvDateTile *tile : strip->tiles())
            QCOMPARE(tile->focusPolicy(), Qt::NoFocus);
        // The wheel took the strip to the month's start.
        QWheelEvent wheel(QPointF(10, 20), strip->mapToGlobal(QPointF(10, 20)), QPoint(), QPoint(3000, 0),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &wheel);
        QCOMPARE(strip->horizontalScrollBar()->value(), 0);

        App::tabInto(strip);
        QVERIFY(strip->hasFocus());
        QCOMPARE(strip->horizontalScrollBar()->value(), strip->centredPosition(QDate(2026, 5, 20)));
        QVERIFY(strip->tileFor(QDate(2026, 5, 20))->isFocusRingShown());

        App::key(Qt::Key_Left);
        QCOMPARE(app.context.navigation->selectedDate(), QDate(2026, 5, 19));
        App::key(Qt::Key_Right);
        App::key(Qt::Key_Right);
        QCOMPARE(app.context.navigation->selectedDate(), QDate(2026, 5, 21));
        QTRY_VERIFY_WITH_TIMEOUT(strip->tileFor(QDate(2026, 5, 21))->isFocusRingShown(), orvtest::patienceMs);
        QVERIFY(!strip->tileFor(QDate(2026, 5, 20))->isFocusRingShown());

        app.context.navigation->setDay(QDate(2026, 5, 31).startOfDay());
        App::key(Qt::Key_Right);
        QCOMPARE(app.context.navigation->selectedDate(), QDate(2026, 6, 1));
        QTRY_VERIFY_WITH_TIMEOUT(strip->tileFor(QDate(2026, 6, 1)) && strip->tileFor(QDate(2026, 6, 1))->isFocusRingShown(),
                                 orvtest::patienceMs);
        QVERIFY(strip->hasFocus());

        App::key(Qt::Key_Tab);
        QVERIFY(!strip->hasFocus());
        QVERIFY(!qobject_cast<OrvDateTile *>(QApplication::focusWidget()));
        QVERIFY(!strip->tileFor(QDate(2026, 6, 1))->isFocusRingShown());
    }

    // Down in the search field walks the results (the field keeps the focus and its text), Up
    // walks back, Return opens the result reached, and Escape ends the search.
    void searchResultOpenedByKeys()
    {
        App app(seedBooks);
        app.context.navigation->setDay(QDate(2026, 1, 10).startOfDay());
        QLineEdit *field = app.header(false)->searchField();
        QTest::keyClick(app.shell.root.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), orvtest::patienceMs);
        QTest::keyClicks(field, u"book"_s);
        auto *overlay = app.find<OrvSearchOverlay>();
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible(), orvtest::patienceMs);
        NativeScheduleSearch *panel = overlay->panel();
        QTRY_COMPARE_WITH_TIMEOUT(panel->resultCount(), 3, orvtest::patienceMs);
        QCOMPARE(panel->currentRow(), -1);

        App::key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(panel->currentRow(), 0, orvtest::patienceMs);
        App::key(Qt::Key_Down);
        App::key(Qt::Key_Down);
        App::key(Qt::Key_Down); // past the last row it stays there
        QTRY_COMPARE_WITH_TIMEOUT(panel->currentRow(), 2, orvtest::patienceMs);
        QCOMPARE(app.context.search->desktopResultCursor(), 2);
        App::key(Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(panel->currentRow(), 1, orvtest::patienceMs);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), u"book"_s);
        QCOMPARE(panel->resultTitle(1), u"book club"_s);
        QVERIFY(panel->list()->selectionModel()->isRowSelected(1));
        // Assistive technology hears each result's title, and its kind and period as the eye
        // reads them in its caption.
        QAccessibleInterface *results = QAccessible::queryAccessibleInterface(panel->list());
        QStringList heard;
        for (int i = 0; i < results->childCount(); ++i) {
            if (results->child(i)->role() == QAccessible::ListItem)
                heard.append(results->child(i)->text(QAccessible::Name) + u" / "_s
                             + results->child(i)->text(QAccessible::Description));
        }
        QCOMPARE(heard, (QStringList{u"books to read / 月计划，2026年5月"_s, u"book club / 日程，2026年5月6日"_s,
                                     u"read two books / 总结，2026年5月4日"_s}));

        // Typing takes the keyboard back to the field.
        QTest::keyClicks(field, u"s"_s);
        QTRY_COMPARE_WITH_TIMEOUT(panel->resultCount(), 2, orvtest::patienceMs);
        QCOMPARE(panel->currentRow(), -1);
        App::key(Qt::Key_Return); // on no result: nothing opens
        QVERIFY(app.context.search->searching());
        App::key(Qt::Key_Down);
        App::key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(panel->currentRow(), 1, orvtest::patienceMs);
        App::key(Qt::Key_Return);
        QCOMPARE(app.context.navigation->selectedDate(), QDate(2026, 5, 4));
        QVERIFY(!app.context.search->searching());
        QVERIFY(app.context.search->desktopSearch().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(field->text().isEmpty(), orvtest::patienceMs);

        // Escape after walking the results ends the search.
        QTest::keyClick(app.shell.root.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), orvtest::patienceMs);
        QTest::keyClicks(field, u"club"_s);
        QTRY_COMPARE_WITH_TIMEOUT(panel->resultCount(), 1, orvtest::patienceMs);
        App::key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(panel->currentRow(), 0, orvtest::patienceMs);
        App::key(Qt::Key_Escape);
        QVERIFY(!app.context.search->searching());
        QTRY_VERIFY_WITH_TIMEOUT(field->text().isEmpty(), orvtest::patienceMs);
        QCOMPARE(app.context.search->desktopResultCursor(), -1);
    }

    // A result opened with Return takes the keyboard to what it opened: the item's row, as its
    // card's current row with the ring, or the day's summary.
    void openedResultTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("id");
        QTest::newRow("a day's item") << u"club"_s << u"daily"_s << u"d"_s;
        QTest::newRow("a month's item") << u"to read"_s << u"month"_s << u"m"_s;
        QTest::newRow("a summary") << u"two books"_s << QString() << QString();
    }
    void openedResultTakesTheKeyboard()
    {
        QFETCH(QString, query);
        QFETCH(QString, card);
        QFETCH(QString, id);
        App app(seedBooks);
        app.context.navigation->setDay(QDate(2026, 1, 10).startOfDay());
        QLineEdit *field = app.header(false)->searchField();
        QTest::keyClick(app.shell.root.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), orvtest::patienceMs);
        QTest::keyClicks(field, query);
        auto *overlay = app.find<OrvSearchOverlay>();
        QTRY_COMPARE_WITH_TIMEOUT(overlay->panel()->resultCount(), 1, orvtest::patienceMs);
        App::key(Qt::Key_Down);
        App::key(Qt::Key_Return);
        QVERIFY(!app.context.search->searching());
        if (id.isEmpty()) {
            QCOMPARE(app.context.navigation->selectedDate(), QDate(2026, 5, 4));
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), app.find<QWidget>(u"summaryField"_s),
                                      orvtest::patienceMs);
            return;
        }
        auto *plan = app.find<OrvPlanCard>(u"planCard_"_s + card);
        QTRY_VERIFY_WITH_TIMEOUT(plan->rowFor(id) && plan->rowFor(id)->hasFocus(), orvtest::patienceMs);
        QCOMPARE(plan->currentRow(), static_cast<OrvPlanRow *>(plan->rowFor(id)));
        QVERIFY(plan->rowFor(id)->showsFocusRing());
    }
};

QTEST_MAIN(TestKeyboardCalendarSearch)
#include "tst_keyboard_calendar_search.moc"
