// The schedule header on the real main screen frame (both faces) against the local service:
// titles and month arrows of both faces, the title's month picker (only the face in front
// presents it; choosing a month; years outside 1900 to 2100), Ctrl+F and Escape with the search
// field, Ctrl+S, the calendar's toolbar, and the "更多" popover's route reset on every closing.

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_notification_center.h"
#include "controls/native_pointer_feedback.h"
#include "main/header/home_sync.h"
#include "main/header/orv_month_picker.h"
#include "main/header/orv_schedule_header.h"
#include "main/header/orv_search_overlay.h"
#include "main/header/schedule_header_actions.h"
#include "main/main_screen_fixture.h"
#include "main/main_screen_view.h"
#include "main/state/main_screen_state.h"
#include "platform/scene_phase.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "shell/orv_root.h"
#include "support/keyboard.h"

#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

using orvtest::ServiceFixture;

// The main screen with the real headers over both faces and the search overlay.
struct Screen
{
    // The slot factories and the recording goToCalendarMonth are installed before the view is
    // constructed, so whatever the view builds through the slots uses them. Signing in comes first
    // because the state is created over the fixture's model.
    Screen()
    {
        fixture.signIn();
        state = std::make_unique<MainScreenState>(fixture.model.get());
        context = state->context();
        HomeSync::Options quick;
        // The holds and the retraction are cut to a few milliseconds so that the sync phase is
        // back to empty soon after a sync; ctrlSSyncsOnTheDayPlanOnly waits for exactly that.
        quick.successHold = 30ms;
        quick.failureHold = 30ms;
        quick.retractDuration = 10ms;
        new HomeSync(context, quick);
        actions = ScheduleHeaderActions::of(context);
        // Stands in for moving a real calendar: each call is noted as text instead, the booleans
        // as 1 or 0. A jump to September 2026 that is animated and does not focus the day becomes
        // "2026-09-01 1 0".
        actions->goToCalendarMonth = [this](QDate date, bool animated, bool focusDay) {
            jumps.append(QStringLiteral("%1 %2 %3").arg(date.toString(Qt::ISODate)).arg(animated).arg(focusDay));
        };
        MainScreenSlots &parts = state->screenSlots();
        parts.scheduleHeader = [](const MainScreenContext &c, bool calendar, QWidget *parent) {
            return new OrvScheduleHeader(c, calendar, parent);
        };
        // A bare page in place of the day plan: the home header, made through the scheduleHeader
        // slot above, over empty space. The zero margins let the header span the whole page, and
        // homeBarFitsNarrowWindows relies on its width being equal to the view's.
        parts.homeSchedule = [](const MainScreenContext &c, QWidget *parent) {
            auto *page = new QWidget(parent);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(c.screenSlots->makeScheduleHeader(c, false, page));
            column->addStretch();
            return page;
        };
        parts.searchOverlay = [](const MainScreenContext &c, QWidget *parent) { return new OrvSearchOverlay(c, parent); };
        view = std::make_unique<MainScreenView>(context);
        view->resize(1000, 700);
        view->show();
        // The tests send shortcuts to this window and check hasFocus() on the search field, and Qt
        // gives a widget keyboard focus only in an active window.
        orvtest::keyboard::bringToFront(view.get());
    }

    // The view goes before the state whose context it was built from. The wait then lets running
    // requests end while the fixture, its model and its service still exist, since members are
    // destroyed only after this body.
    ~Screen()
    {
        view.reset();
        state.reset();
        orvtest::waitUntil([this] { return !fixture.model->requestInFlight() && !fixture.model->busy(); });
    }

    // Finds a face's header by object name and gives null while that header does not exist.
    // Callers that may run before the calendar was opened have to check for it, as settle() and
    // choosingAMonth() do.
    OrvScheduleHeader *header(bool calendar) const
    {
        return view->findChild<OrvScheduleHeader *>(calendar ? QStringLiteral("calendarScheduleHeader")
                                                             : QStringLiteral("homeScheduleHeader"));
    }
    // Gives null when the face has no such child or the child is not a T, which
    // calendarFaceTitleAndToolbar uses to show that a part is absent. The header itself must
    // already exist.
    template <typename T = NativeInteractivePlainButtonStyle>
    T *part(bool calendar, const QString &name) const
    {
        return header(calendar)->findChild<T *>(name);
    }
    // Delivers the pending events first and then refreshes whichever headers exist, so the widgets
    // reflect state set just before without the test waiting for a scheduled refresh.
    void settle() const
    {
        QCoreApplication::processEvents();
        if (OrvScheduleHeader *home = header(false))
            home->refreshNow();
        if (OrvScheduleHeader *calendar = header(true))
            calendar->refreshNow();
    }
    // Settles first, so the text belongs to the current state and not to the one before the last
    // change.
    QString title(bool calendar) const
    {
        settle();
        return header(calendar)->titleButton()->text();
    }
    // Nine in the morning and not midnight, so a test can tell whether an action kept the time of
    // day or reset it, as the month arrows do.
    void selectDay(QDate day) const { context.navigation->setDay(day.startOfDay().addSecs(9 * 3600)); }
    // Goes through the home header's own button, so the home face must be in front. The calendar
    // header is looked up again on every retry because it may not exist until after the click.
    void openCalendar() const
    {
        part(false, QStringLiteral("calendarButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(header(true) && header(true)->isVisible(), orvtest::patienceMs);
    }

    // Members are destroyed in reverse order, so the fixture stands first to outlive the state and
    // the view that work on its model.
    ServiceFixture fixture;
    std::unique_ptr<MainScreenState> state;
    MainScreenContext context;
    ScheduleHeaderActions *actions = nullptr;
    std::unique_ptr<MainScreenView> view;
    // One entry for each goToCalendarMonth call, in call order; it stays empty when only the day
    // plan was moved.
    QStringList jumps;
};

} // namespace

class TestScheduleHeader : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so all the tests share one settings directory, which is
    // deleted at the end of the run.
    QTemporaryDir m_settings;

private Q_SLOTS:
    // Runs once before all the tests, so the settings are redirected before the first screen is
    // built.
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        orvtest::useTestSettings(m_settings);
    }

    // The app's own registration: the headers over the real day plan and calendar, "月历" opening
    // the calendar, the calendar's picker moving the calendar to the month, "首页" and the search.
    void appScreen()
    {
        // Unlike Screen, this replaces no slots and no actions, so the picker's choice below has
        // to reach the calendar itself and not a recorder.
        orvtest::RootShell shell(QSize(1000, 700));
        shell.showSignedIn();
        OrvRoot *root = shell.root.get();
        const MainScreenContext context = root->mainScreenContext();
        context.navigation->setDay(QDate(2026, 5, 20).startOfDay());

        auto *home = root->findChild<OrvScheduleHeader *>(QStringLiteral("homeScheduleHeader"));
        QVERIFY(home && home->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(home->titleButton()->text(), QStringLiteral("2026年5月"), orvtest::patienceMs);
        home->findChild<QAbstractButton *>(QStringLiteral("calendarButton"))->click();
        QVERIFY(context.navigation->showCalendar());
        OrvScheduleHeader *calendar = nullptr;
        // The lookup and its assignment sit inside the retried expression, because the calendar's
        // header may appear only some time after the click. Once the check passes, the pointer is
        // set for the steps below.
        QTRY_VERIFY_WITH_TIMEOUT((calendar = root->findChild<OrvScheduleHeader *>(QStringLiteral("calendarScheduleHeader")))
                    && calendar->isVisible(), orvtest::patienceMs);
        // The calendar has to report its first position before the picker is used, so that the
        // title checked below comes from the chosen month and not from the initial placing.
        QTRY_VERIFY_WITH_TIMEOUT(context.calendarNav->calendarPositioned(), orvtest::patienceMs);

        calendar->titleButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(calendar->monthPicker() && calendar->monthPicker()->isVisible(), orvtest::patienceMs);
        // One step takes the picker from 2026 to 2027, and cell 2 is February; cells are numbered
        // from 1.
        calendar->monthPicker()->findChild<QAbstractButton *>(QStringLiteral("nextYearButton"))->click();
        calendar->monthPicker()->monthCell(2)->click();
        QTRY_COMPARE_WITH_TIMEOUT(calendar->titleButton()->text(), QStringLiteral("2027年2月"), orvtest::patienceMs);
        // In the calendar the picker moves only what is shown: the selected day is still the one
        // set at the start, while the title already reads February 2027.
        QCOMPARE(context.navigation->selectedDate(), QDate(2026, 5, 20));

        calendar->findChild<QAbstractButton *>(QStringLiteral("homeButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(home->isVisible(), orvtest::patienceMs);
        home->searchField()->setText(QStringLiteral("周报"));
        QTRY_VERIFY_WITH_TIMEOUT(root->findChild<OrvSearchOverlay *>()->isVisible(), orvtest::patienceMs);
    }

    void arrowsStepWholeMonths_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<QString>("title");
        // The arrows go to the 1st of the neighbouring month and do not carry the day over. March
        // 31 therefore gives April 1, where keeping the day would have no April 31 to land on.
        QTest::newRow("next from the 31st") << QDate(2026, 3, 31) << "nextMonthButton" << QDate(2026, 4, 1) << "2026年4月";
        QTest::newRow("previous from the 31st") << QDate(2026, 3, 31) << "previousMonthButton" << QDate(2026, 2, 1) << "2026年2月";
        QTest::newRow("into the next year") << QDate(2026, 12, 5) << "nextMonthButton" << QDate(2027, 1, 1) << "2027年1月";
        // The limit of 1900 belongs to the picker's year buttons; the arrows step past it.
        QTest::newRow("before 1900") << QDate(1900, 1, 9) << "previousMonthButton" << QDate(1899, 12, 1) << "1899年12月";
    }

    void arrowsStepWholeMonths()
    {
        QFETCH(QDate, day);
        QFETCH(QString, arrow);
        QFETCH(QDate, selected);
        QFETCH(QString, title);
        Screen screen;
        screen.selectDay(day);
        // The month is written without a leading zero, so March 2026 reads 2026年3月.
        QCOMPARE(screen.title(false), QStringLiteral("%1年%2月").arg(day.year()).arg(day.month()));
        screen.part(false, arrow)->click();
        // Compares the full date and time: selectDay() set nine o'clock, so this also shows that
        // the arrow leaves the day at midnight.
        QCOMPARE(screen.context.navigation->day(), selected.startOfDay());
        QCOMPARE(screen.title(false), title);
        QCOMPARE(screen.header(false)->titleButton()->accessibleName(), QStringLiteral("选择年月，") + title);
    }

    void calendarFaceTitleAndToolbar()
    {
        Screen screen;
        screen.selectDay(QDate(2026, 5, 20));
        // A month different from the selected day's, so the title shows which of the two it
        // follows: the calendar's reads August 2027 from the window's centre, the home title May
        // 2026 from the selected day.
        screen.context.calendarNav->setCalendarWindowCenter(QDate(2027, 8, 15));
        screen.openCalendar();
        // The home header is hidden but still exists, which is why its font can be read further
        // down.
        QVERIFY(!screen.header(false)->isVisible());
        QCOMPARE(screen.title(true), QStringLiteral("2027年8月"));
        // The month arrows and the search field belong to the home face only, so both lookups have
        // to give null here.
        QVERIFY(!screen.part(true, QStringLiteral("previousMonthButton")));
        QVERIFY(!screen.header(true)->searchField());
        QFont font = screen.header(true)->titleButton()->font();
        QCOMPARE(font.pixelSize(), 24);
        QCOMPARE(screen.header(false)->titleButton()->font().pixelSize(), 21);

        auto *expand = screen.part(true, QStringLiteral("expandButton"));
        QCOMPARE(expand->text(), QStringLiteral("展开"));
        // The same button switches the calendar both ways; its text names what the next click does
        // and changes with the header's refresh, hence the settle().
        expand->click();
        screen.settle();
        QCOMPARE(expand->text(), QStringLiteral("收起"));

        screen.part(true, QStringLiteral("homeButton"))->click();
        QVERIFY(!screen.context.navigation->showCalendar());
        QTRY_VERIFY_WITH_TIMEOUT(screen.header(false)->isVisible(), orvtest::patienceMs);
        QCOMPARE(screen.title(false), QStringLiteral("2026年5月"));
    }

    void titleOpensAndClosesThePicker()
    {
        Screen screen;
        screen.selectDay(QDate(2026, 5, 20));
        HeaderState *header = screen.context.header;
        // A leftover year that must not survive: opening the picker sets its year from the month
        // shown, here 2026.
        header->setDesktopPickerYear(1999);
        screen.header(false)->titleButton()->click();
        QCOMPARE(header->desktopPickerYear(), 2026);
        QVERIFY(header->desktopMonthOpen());
        screen.settle();
        // The QPointer turns null when the picker is destroyed, which is how the end of this test
        // sees that closing deletes it and does not merely hide it.
        QPointer<OrvMonthPicker> picker = screen.header(false)->monthPicker();
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(picker->yearMenu()->currentText(), QStringLiteral("2026年"));
        QVERIFY(picker->monthCell(5)->isChecked());

        // The year buttons move only the picker's year; no month is highlighted in another year.
        picker->findChild<QAbstractButton *>(QStringLiteral("nextYearButton"))->click();
        QCOMPARE(header->desktopPickerYear(), 2027);
        QCOMPARE(picker->yearMenu()->currentText(), QStringLiteral("2027年"));
        // A cell is checked only when both year and month match the month shown. That is May 2026,
        // so with the picker on 2027 even cell 5 is unchecked.
        for (int month = 1; month <= 12; ++month)
            QVERIFY(!picker->monthCell(month)->isChecked());
        QCOMPARE(screen.context.navigation->selectedDate(), QDate(2026, 5, 20));

        // Clicking the title again closes it (and does not open it again) and resets the year.
        QTest::mouseClick(screen.header(false)->titleButton(), Qt::LeftButton);
        QVERIFY(!header->desktopMonthOpen());
        QCOMPARE(header->desktopPickerYear(), 2026);
        screen.settle();
        // The picker may be deleted some time after the state says closed, so this is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!picker, orvtest::patienceMs);
    }

    void choosingAMonth_data()
    {
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<QStringList>("jumps");
        // On the day plan another month selects its 1st, and nothing is asked of the calendar.
        QTest::newRow("home, another month") << false << 9 << QDate(2026, 9, 1) << QStringList{};
        // Choosing the month already shown keeps the 20th and does not fall back to the 1st.
        QTest::newRow("home, the month shown") << false << 5 << QDate(2026, 5, 20) << QStringList{};
        // From the calendar the selected day stays, and one animated jump to the month's 1st is
        // requested without focusing that day.
        QTest::newRow("calendar") << true << 9 << QDate(2026, 5, 20) << QStringList{"2026-09-01 1 0"};
    }

    void choosingAMonth()
    {
        QFETCH(bool, calendar);
        QFETCH(int, month);
        QFETCH(QDate, selected);
        QFETCH(QStringList, jumps);
        Screen screen;
        screen.selectDay(QDate(2026, 5, 20));
        // Puts the calendar in the same month as the selected day, so the picker opens on 2026
        // from either face and the rows can share their expectations.
        screen.context.calendarNav->setCalendarWindowCenter(QDate(2026, 5, 20));
        if (calendar)
            screen.openCalendar();
        screen.header(calendar)->titleButton()->click();
        screen.settle();
        // Only the face in front presents it.
        QVERIFY(!screen.header(!calendar) || !screen.header(!calendar)->monthPicker());
        QPointer<OrvMonthPicker> picker = screen.header(calendar)->monthPicker();
        QVERIFY(picker && picker->isVisible());
        picker->monthCell(month)->click();
        QCOMPARE(screen.context.navigation->selectedDate(), selected);
        QCOMPARE(screen.jumps, jumps);
        QVERIFY(!screen.context.header->desktopMonthOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!picker, orvtest::patienceMs);
    }

    void yearsOutsideThePickersRange()
    {
        Screen screen;
        // A day below the range is still shown as it is: the picker's year is 1899, the year menu
        // has no entry for it and stands at -1, and only going further back is disabled.
        screen.selectDay(QDate(1899, 7, 4));
        screen.header(false)->titleButton()->click();
        screen.settle();
        OrvMonthPicker *picker = screen.header(false)->monthPicker();
        QVERIFY(picker);
        QCOMPARE(screen.context.header->desktopPickerYear(), 1899);
        QCOMPARE(picker->yearMenu()->currentIndex(), -1);
        QVERIFY(picker->monthCell(7)->isChecked());
        QVERIFY(!picker->findChild<QAbstractButton *>(QStringLiteral("previousYearButton"))->isEnabled());
        // Months stay selectable in a year the menu does not list.
        picker->monthCell(3)->click();
        QCOMPARE(screen.context.navigation->selectedDate(), QDate(1899, 3, 1));

        screen.selectDay(QDate(2100, 6, 1));
        screen.header(false)->titleButton()->click();
        screen.settle();
        // Looked up again because choosing March closed the previous picker, so the old pointer
        // must not be used.
        picker = screen.header(false)->monthPicker();
        QCOMPARE(picker->yearMenu()->currentText(), QStringLiteral("2100年"));
        QVERIFY(!picker->findChild<QAbstractButton *>(QStringLiteral("nextYearButton"))->isEnabled());
        QVERIFY(picker->findChild<QAbstractButton *>(QStringLiteral("previousYearButton"))->isEnabled());
        // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the
        // signal is sent by hand. Entry 0 is the year 1900.
        picker->yearMenu()->setCurrentIndex(0);
        Q_EMIT picker->yearMenu()->activated(0);
        QCOMPARE(screen.context.header->desktopPickerYear(), 1900);
        QVERIFY(!picker->findChild<QAbstractButton *>(QStringLiteral("previousYearButton"))->isEnabled());
    }

    // These are static functions, so the limits are checked without a screen. Each button has its
    // own end: 1901 may still go back to 1900 and 2099 on to 2100.
    void pickerRules()
    {
        QVERIFY(!ScheduleHeaderActions::canGoToPreviousYear(1900));
        QVERIFY(ScheduleHeaderActions::canGoToPreviousYear(1901));
        QVERIFY(!ScheduleHeaderActions::canGoToNextYear(2100));
        QVERIFY(ScheduleHeaderActions::canGoToNextYear(2099));
        QVERIFY(!ScheduleHeaderActions::canGoToPreviousYear(1850));
        QCOMPARE(ScheduleHeaderActions::yearIndex(1899), -1);
        QCOMPARE(ScheduleHeaderActions::yearIndex(2101), -1);
        // The index counts from 1900: 2026 - 1900 = 126.
        QCOMPARE(ScheduleHeaderActions::yearIndex(2026), 126);
        // An invalid date gives this fixed title, not an empty one.
        QCOMPARE(ScheduleHeaderActions::title(QDate()), QStringLiteral("2026年1月"));
    }

    void searchFieldFocusAndEscape()
    {
        Screen screen;
        QLineEdit *field = screen.header(false)->searchField();
        SearchState *search = screen.context.search;

        // The key goes to the window and not to the field, so it is the shortcut that has to move
        // the focus.
        QTest::keyClick(screen.view.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(search->desktopSearchFocused());
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), orvtest::patienceMs);
        QVERIFY(search->desktopSearchFrame().isValid());

        // Spaces are kept in the state as typed but do not start a search; the first visible
        // character does.
        QTest::keyClicks(field, QStringLiteral("  "));
        QCOMPARE(search->desktopSearch(), QStringLiteral("  "));
        QVERIFY(!search->searching());
        QTest::keyClicks(field, QStringLiteral("report"));
        QVERIFY(search->searching());
        QTRY_VERIFY_WITH_TIMEOUT(screen.view->searchOverlay()->isVisible(), orvtest::patienceMs);

        // One Escape has to undo all of it: the text, the search and the focus flag. The field's
        // real focus and the overlay follow with later events and are therefore waited for.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(search->desktopSearch().isEmpty());
        QVERIFY(!search->searching());
        QVERIFY(!search->desktopSearchFocused());
        QTRY_VERIFY_WITH_TIMEOUT(!field->hasFocus(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.view->searchOverlay()->isVisible(), orvtest::patienceMs);

        // The app's Escape notification ends the search only while the field is focused.
        search->setDesktopSearch(QStringLiteral("周报"));
        Q_EMIT NativeNotificationCenter::defaultCenter()->didEscapeInput();
        QCOMPARE(search->desktopSearch(), QStringLiteral("周报"));
        search->setDesktopSearchFocused(true);
        Q_EMIT NativeNotificationCenter::defaultCenter()->didEscapeInput();
        QVERIFY(search->desktopSearch().isEmpty());
        // The text was cleared in the state by the notification, not by a key in the field, so the
        // field catches up on its refresh.
        screen.settle();
        QCOMPARE(field->text(), QString());

        // Ctrl+F does nothing while the calendar is in front.
        screen.openCalendar();
        QTest::keyClick(screen.view.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!search->desktopSearchFocused());
    }

    void ctrlSSyncsOnTheDayPlanOnly()
    {
        Screen screen;
        QTest::keyClick(screen.view.get(), Qt::Key_S, Qt::ControlModifier);
        // Checked without waiting, because the shortcut sets the phase at once, before any reply.
        QCOMPARE(screen.context.syncChip->homeSyncPhase(), HomeSyncPhase::syncing);
        QVERIFY(orvtest::waitForRequests(screen.fixture.service, "GET", QStringLiteral("v1/tasks")));
        QTRY_COMPARE_WITH_TIMEOUT(screen.context.syncChip->homeSyncPhase(), std::nullopt, orvtest::patienceMs);

        screen.openCalendar();
        QTest::keyClick(screen.view.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(screen.context.syncChip->homeSyncPhase(), std::nullopt);
        // Gives a request that should not be sent time to arrive; without the pause the count
        // below could pass too early. It stays at one after two presses.
        QTest::qWait(50);
        QCOMPARE(orvtest::countRequests(screen.fixture.service, "GET", QStringLiteral("v1/tasks")), 1);
    }

    void closingMoreResetsItsRoute()
    {
        Screen screen;
        HeaderState *header = screen.context.header;
        auto *more = screen.part(false, QStringLiteral("moreButton"));
        QCOMPARE(more->accessibleName(), QStringLiteral("更多"));
        more->click();
        QVERIFY(header->desktopMoreOpen());
        // Puts the popover on an inner page with both parts of its route set, so the closing click
        // has something to reset.
        header->setSchedulePanel(NativeSchedulePanel::anniversaries);
        header->setManagingInformation(true);
        more->click();
        QVERIFY(!header->desktopMoreOpen());
        QCOMPARE(header->schedulePanel(), std::nullopt);
        QVERIFY(!header->managingInformation());
    }

    // From the default window down to the app's minimum width the month arrows, the title, the
    // field and the toolbar never overlap or leave the bar, every control keeps its whole text, and
    // the search field keeps room for its placeholder "搜索事项": what gives way is the field's
    // extra width, then the bar's side insets and the gaps between its parts.
    void homeBarFitsNarrowWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("searchWidth");
        QTest::newRow("default window") << 1200 << 220;
        // A width of -1 skips the exact comparison, since the field shrinks here by an amount that
        // depends on the other parts; the order, overlap and placeholder checks still apply.
        QTest::newRow("minimum window") << 520 << -1;
    }

    void homeBarFitsNarrowWindows()
    {
        QFETCH(int, width);
        QFETCH(int, searchWidth);
        Screen screen;
        // Starts with a one-digit month, so the later change to December has to make room for a
        // longer title without another resize.
        screen.selectDay(QDate(2027, 1, 16));
        screen.settle();
        screen.view->resize(width, 700);
        OrvScheduleHeader *header = screen.header(false);
        QTRY_COMPARE_WITH_TIMEOUT(header->width(), width, orvtest::patienceMs);
        // Then the widest title, a two-digit month, in the same window.
        screen.selectDay(QDate(2026, 12, 16));
        QTRY_COMPARE_WITH_TIMEOUT(screen.title(false), QStringLiteral("2026年12月"), orvtest::patienceMs);
        QCoreApplication::processEvents();

        const QStringList order{QStringLiteral("previousMonthButton"), QStringLiteral("monthTitleButton"),
                                QStringLiteral("nextMonthButton"), QStringLiteral("scheduleSearchField"),
                                QStringLiteral("todayButton"), QStringLiteral("calendarButton"),
                                QStringLiteral("syncButton"), QStringLiteral("moreButton")};
        // right is the first free pixel after the previous part and left the first part's distance
        // from the bar's edge, with -1 meaning not yet known. Each part has to begin at or after
        // right, which rules out overlaps and also checks the order from left to right.
        int right = 0;
        int left = -1;
        for (const QString &name : order) {
            auto *part = header->findChild<QWidget *>(name);
            QVERIFY2(part && part->isVisible(), qPrintable(name));
            const QRect frame(part->mapTo(header, QPoint(0, 0)), part->size());
            QVERIFY2(frame.left() >= right, qPrintable(name));
            if (left < 0)
                left = frame.left();
            // QRect::right() is left + width - 1, the last pixel inside, so one is added to get
            // the first pixel after the part.
            right = frame.right() + 1;
            // Buttons without text have nothing that could be cut off and are skipped, as is the
            // search field, which is not a button.
            if (auto *button = qobject_cast<QAbstractButton *>(part); button && !button->text().isEmpty())
                QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= button->width(), qPrintable(name));
        }
        // The bar keeps equal insets at both ends.
        QVERIFY2(right <= header->width() - left, qPrintable(QStringLiteral("%1 to %2").arg(left).arg(right)));

        QLineEdit *field = header->searchField();
        QCOMPARE(field->height(), 32);
        if (searchWidth > 0)
            QCOMPARE(field->width(), searchWidth);
        // The placeholder fits between the field's border and padding (12 a side) and Qt's own
        // 2-pixel text margin.
        const int placeholder = field->fontMetrics().horizontalAdvance(field->placeholderText());
        // At the default width of 220 this leaves 220 - 24 - 4 = 192 pixels for the placeholder.
        QVERIFY2(field->width() - 2 * 12 - 2 * 2 >= placeholder,
                 qPrintable(QStringLiteral("%1 for %2").arg(field->width()).arg(placeholder)));
    }

    void homeTodaySelectsNow()
    {
        Screen screen;
        // A day far in the past, so the button has to change the selection for the test to pass.
        screen.selectDay(QDate(2020, 1, 1));
        screen.part(false, QStringLiteral("todayButton"))->click();
        QCOMPARE(screen.context.navigation->selectedDate(), QDate::currentDate());
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestScheduleHeader)
#include "tst_schedule_header.moc"
