// The whole app read by an assistive tool while its screens come and go: the tool reads every
// announcement at once and walks the whole tree on every turn of the event loop, while the user
// opens the month calendar and moves through it, deletes an item of the day plan and signs out
// with "退出账号" (the main screen with its painted rows and the calendar goes, and the desktop
// widget with it), round after round. Nothing the tool reads may be gone (the sanitizer build
// catches a read of anything that went).

#include "main/calendar/orv_month_calendar_view.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/header/orv_more_menu.h"
#include "main/main_screen_fixture.h"
#include "main/state/header_state.h"
#include "support/assistive_client.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The app in its main window with the desktop widget, shown; signIn() seeds items for today.
struct App : orvtest::MainWindowShell
{
    App()
    {
        shell.scene.setPhase(ScenePhase::Phase::active);
        window.show();
    }

    LocalService::Account &alice() { return *shell.fixture.service.findAccount(orvtest::ServiceFixture::account); }

    // Seeds today's items and signs alice in through her saved session.
    bool signIn()
    {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        alice().tasks.clear();
        for (int i = 0; i < 6; ++i)
            alice().tasks.append(orvtest::taskJson(u"d%1"_s.arg(i), today, u"daily"_s, u"今天的事 %1"_s.arg(i)));
        alice().anniversaries = {orvtest::anniversaryJson(u"a1"_s, u"生日"_s, QDate::currentDate().month(),
                                                          QDate::currentDate().day())};
        shell.fixture.store->token = shell.fixture.service.issueToken(orvtest::ServiceFixture::account);
        orvtest::await(shell.fixture.model->restoreSavedSession());
        return orvtest::waitUntil([this] {
            return root->screen() == OrvRoot::Screen::schedule && shell.delegate.desktopWidget()->window()
                && shell.delegate.desktopWidget()->window()->isVisible();
        });
    }

    template <typename T = QWidget>
    T *find(const QString &name = {}) const
    {
        return window.findChild<T *>(name);
    }
};

} // namespace

class TestAssistiveClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhileScreensComeAndGo()
    {
        App app;
        orvtest::accessible::Client client;
        // The tool walks the tree on every turn of the event loop.
        QTimer walker;
        int walks = 0;
        connect(&walker, &QTimer::timeout, &walker, [&] {
            client.walk();
            ++walks;
        });
        walker.start(0);
        // At least one more walk from now on.
        const auto walked = [&] {
            const int from = walks;
            return orvtest::waitUntil([&] { return walks > from + 1; });
        };

        for (int round = 0; round < 3; ++round) {
            QVERIFY(app.signIn());
            QVERIFY(walked());
            MainScreenContext context = app.root->mainScreenContext();

            // The month calendar: shown, read with the keyboard on a day, moved far.
            auto *open = app.find<QAbstractButton>(u"calendarButton"_s);
            QVERIFY(open);
            open->click();
            QTRY_VERIFY_WITH_TIMEOUT(app.find<OrvMonthCalendarView>() && app.find<OrvMonthCalendarView>()->isVisible(),
                                     orvtest::patienceMs);
            auto *calendar = app.find<OrvMonthCalendarView>();
            QTRY_VERIFY_WITH_TIMEOUT(calendar->isListVisible(), orvtest::patienceMs);
            calendar->setFocus(Qt::TabFocusReason);
            QVERIFY(walked());
            for (int step = 0; step < 6; ++step) {
                calendar->setScrollOffset(calendar->scrollOffset() + calendar->visibleHeight() * 3);
                calendar->setFocusedDay(calendar->visibleCells().constFirst().date);
                QVERIFY(walked());
            }

            // Back on the day plan: an item deleted, its painted row going.
            context.navigation->setShowCalendar(false);
            QVERIFY(walked());
            const QList<OrvTask> tasks = app.shell.fixture.model->tasks();
            QVERIFY(!tasks.isEmpty());
            QVERIFY(orvtest::await(app.shell.fixture.model->deleteTask(tasks.constFirst())));
            QVERIFY(walked());

            // "退出账号" from "更多": the main screen, its rows and the widget go while the tool reads.
            context.header->setDesktopMoreOpen(true);
            QTRY_VERIFY_WITH_TIMEOUT(app.find<OrvMorePopover>() && app.find<OrvMorePopover>()->isVisible(),
                                     orvtest::patienceMs);
            auto *signOut = app.find<OrvMorePopover>()->menuItem(u"退出账号"_s);
            QVERIFY(signOut);
            signOut->click();
            QTRY_COMPARE_WITH_TIMEOUT(app.root->screen(), OrvRoot::Screen::signIn, orvtest::patienceMs);
            QTRY_VERIFY_WITH_TIMEOUT(!app.shell.delegate.desktopWidget()->window(), orvtest::patienceMs);
            QVERIFY(walked());
        }
        QVERIFY(client.announcements() > 0);
    }
};

QTEST_MAIN(TestAssistiveClient)
#include "tst_assistive_client.moc"
