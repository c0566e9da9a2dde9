// The month calendar on the signed-in main screen, through the real root view against the local
// service: a month jump loads the month picked, cells show the account's items, lunar captions and
// anniversary rows, and a click on a cell selects its day and brings back the day plan.

#include "main/calendar/calendar_navigation.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/main_screen_fixture.h"

#include <QAccessible>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

using orvtest::ServiceFixture;

// The calendarID key is left out when no calendar is given, so such an item carries no category at
// all instead of an empty one.
QJsonObject taskJson(const QString &id, const QString &day, const QString &title, bool done = false,
                     const QString &calendar = {})
{
    QJsonObject task{{"id", id}, {"day", day}, {"title", title}, {"done", done}, {"version", 1}, {"scope", "daily"}};
    if (!calendar.isEmpty())
        task.insert("calendarID", calendar);
    return task;
}

// The constructor fills the account before anyone signs in, so the first load already brings the
// items. Tests call signIn, then openMarch2024, and only then read context, navigation or the
// cells.
struct Shell : orvtest::RootShell
{
    Shell() : RootShell(QSize(900, 700))
    {
        LocalService::Account *alice = fixture.service.findAccount(ServiceFixture::account);
        // Seven items are one more than a collapsed cell shows in full: six would all appear,
        // seven shrink to five. Item 0 is done, which puts the ordering to the test.
        for (int i = 0; i < 7; ++i)
            alice->tasks.append(taskJson(QStringLiteral("m5-%1").arg(i), QStringLiteral("2024-03-05"),
                                         QStringLiteral("事项 %1").arg(i), i == 0, QStringLiteral("work")));
        alice->tasks.append(taskJson(QStringLiteral("m9"), QStringLiteral("2024-03-09"), QStringLiteral("体检")));
        // The id matches the calendarID of the 5 March items, which is how they come by the tint
        // #336699.
        alice->calendars.append(QJsonObject{{"id", "work"}, {"name", "工作"}, {"color", "#336699"}, {"version", 1}});
        alice->anniversaries.append(QJsonObject{{"id", "ann"}, {"version", 1}, {"name", "纪念日"}, {"calendar", "solar"},
                                                {"month", 3}, {"day", 8}, {"advances", QJsonArray{0}}, {"visible", true}});
    }

    void signIn()
    {
        showSignedIn();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.model->tasks().isEmpty(), orvtest::patienceMs);
    }

    // Opens the calendar and jumps to March 2024.
    void openMarch2024()
    {
        // Both members are filled here, so navigation stays null until this has run.
        context = root->mainScreenContext();
        navigation = CalendarNavigation::of(context);
        navigation->openDesktopCalendar();
        // The view may not exist yet, so the pointer is tested before its visibility.
        QTRY_VERIFY_WITH_TIMEOUT(calendar() && calendar()->isVisible(), orvtest::patienceMs);
        // The calendar takes its opening position first; the jump is asked for only after that.
        QTRY_VERIFY_WITH_TIMEOUT(context.calendarNav->calendarPositioned(), orvtest::patienceMs);
        navigation->goToCalendarMonth(QDate(2024, 3, 1), false, false);
        // With no jump active any more, callers can compare the header month and the cells
        // directly.
        QTRY_VERIFY_WITH_TIMEOUT(!context.viewport->activeJump, orvtest::patienceMs);
    }

    OrvMonthCalendarView *calendar() const
    {
        return root->findChild<OrvMonthCalendarView *>(QStringLiteral("monthCalendar"));
    }

    // Looks only through the cells on screen, so a day scrolled out of view gives nullopt.
    std::optional<OrvMonthCalendarView::Cell> cell(QDate date) const
    {
        for (const auto &cell : calendar()->visibleCells()) {
            if (cell.date == date)
                return cell;
        }
        return std::nullopt;
    }

    MainScreenContext context;
    CalendarNavigation *navigation = nullptr;
};

} // namespace

// Each test builds its own Shell, so clicks and jumps in one leave no state for the next; only the
// settings directory is shared.
class TestMonthCalendarScreen : public QObject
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

    void monthJumpLoadsTheMonth()
    {
        Shell shell;
        shell.signIn();
        shell.openMarch2024();
        QCOMPARE(shell.context.headerMonth(), QDate(2024, 3, 1));
        // The month may reach the list after the jump has ended, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(shell.months().contains(QStringLiteral("2024-03-01")), orvtest::patienceMs);
        // 1 March 2024 is a Friday in the week of 26 February, yet the neighbouring month must not
        // have been loaded with it.
        QVERIFY(!shell.months().contains(QStringLiteral("2024-02-01")));
    }

    void cellsShowTheMonth()
    {
        Shell shell;
        shell.signIn();
        shell.openMarch2024();
        OrvMonthCalendarView *calendar = shell.calendar();

        // Seven items on 5 March: five shown, the done one last and hidden behind "+2项".
        const auto items = calendar->displayItems(QDate(2024, 3, 5));
        QCOMPARE(items.size(), 5);
        QCOMPARE(items.first().title, QStringLiteral("事项 1"));
        QCOMPARE(items.first().tint, std::optional<QColor>(QColor("#336699")));
        // The accessible value counts the whole day, including the items the cell hides.
        QCOMPARE(calendar->accessibleValue(QDate(2024, 3, 5)), QStringLiteral("7 项"));
        // The anniversary row on 8 March, in the anniversary colour.
        const auto anniversary = calendar->displayItems(QDate(2024, 3, 8));
        QCOMPARE(anniversary.size(), 1);
        QCOMPARE(anniversary.first().title, QStringLiteral("纪念日"));
        // No anniversary colour is set up in Shell, so the row takes the default one.
        QCOMPARE(anniversary.first().tint, std::optional<QColor>(QColor("#a63630")));
        QCOMPARE(calendar->accessibleValue(QDate(2024, 3, 9)), QStringLiteral("1 项"));
        QCOMPARE(calendar->accessibleValue(QDate(2024, 3, 6)), QStringLiteral("0 项"));
        // Lunar captions: 5 March 2024 is 正月廿五, 10 March the first day of the second month.
        QCOMPARE(calendar->lunarCaption(QDate(2024, 3, 5)), QStringLiteral("廿五"));
        // The first day of a lunar month is captioned with the month's name, other days with their
        // own number.
        QCOMPARE(calendar->lunarCaption(QDate(2024, 3, 10)), QStringLiteral("二月"));

        // The accessible cell of 5 March carries its date and count.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(calendar->viewport());
        QVERIFY(list);
        // Without this flag the loop would pass even if no child carried the date.
        bool found = false;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *child = list->child(i);
            if (child->text(QAccessible::Name) == QStringLiteral("2024年3月5日 星期二")) {
                QCOMPARE(child->text(QAccessible::Value), QStringLiteral("7 项"));
                found = true;
            }
        }
        QVERIFY(found);
    }

    void clickSelectsTheDay()
    {
        Shell shell;
        shell.signIn();
        shell.openMarch2024();
        const auto cell = shell.cell(QDate(2024, 3, 9));
        QVERIFY(cell);
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the view around it.
        const QRectF rect = shell.calendar()->cellRect(cell->row, cell->column);
        QTest::mouseClick(shell.calendar()->viewport(), Qt::LeftButton, {}, rect.center().toPoint());
        QCOMPARE(shell.context.navigation->selectedDate(), QDate(2024, 3, 9));
        QVERIFY(!shell.context.navigation->showCalendar());
        QTRY_VERIFY_WITH_TIMEOUT(!shell.calendar()->isVisible(), orvtest::patienceMs);

        // Opening the calendar again keeps the layer and brings this week back.
        shell.navigation->openDesktopCalendar();
        QTRY_VERIFY_WITH_TIMEOUT(shell.calendar()->isVisible(), orvtest::patienceMs);
        // Returning to the current week is a jump too, and the cells are read once it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!shell.context.viewport->activeJump, orvtest::patienceMs);
        QVERIFY(shell.cell(QDate::currentDate()));
    }
};

QTEST_MAIN(TestMonthCalendarScreen)
#include "tst_month_calendar_screen.moc"
