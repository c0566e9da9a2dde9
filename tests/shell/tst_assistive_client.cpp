// The whole app read by an assistive tool while its screens come and go: the tool reads every
// announcement at once and walks the whole tree on every turn of the event loop, while the user
// opens the month calendar and moves through it, deletes an item of the day plan and signs out
// with "退出账号" (the main screen with its painted rows and the calendar goes, and the desktop
// widget with it), round after round. Nothing the tool reads may be gone (the sanitizer build
// catches a read of anything that went).
//
// A screen reader on the session's accessibility bus (Qt's AT-SPI bridge, xcb platform): two
// walkers on threads of their own read the whole tree over and over while every page of
// 信息管理 opens and closes by Escape and by its way back, round after round; and the messages
// the app announces reach the bus as an alert that shows.

#include "main/calendar/orv_month_calendar_view.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/header/orv_more_menu.h"
#include "main/main_screen_fixture.h"
#include "main/state/header_state.h"
#include "support/assistive_client.h"

#include "app_window.h"
#include "support/keyboard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>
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

    // 信息管理's pages: its own (with the display name), 更换手机号 and 删除账号, each left by
    // Escape (the first one ends the editing of a field, the next closes "更多") and each page
    // also by its way back, while the screen reader's two walkers read the whole tree.
    void screenReaderReadsWhileAccountPagesComeAndGo()
    {
        orvtest::AppWindow app;
        QVERIFY(app.start());
        orvtest::accessible::BusReader reader;
        QVERIFY(reader.findApp());
        reader.startWalking(2);
        const auto walked = [&] { return reader.readOn(60); };
        const auto popover = [&] { return app.find<OrvMorePopover>(u"morePopover"_s); };
        const auto open = [&](const QString &opener) {
            app.context.header->setDesktopMoreOpen(true);
            if (!orvtest::waitUntil([&] { return popover() && popover()->isVisible(); }))
                return false;
            QAbstractButton *item = popover()->menuItem(u"信息管理"_s);
            if (!item)
                return false;
            item->click();
            if (!orvtest::waitUntil([&] { return app.find(u"accountRoot"_s) && app.find(u"accountRoot"_s)->isVisible(); }))
                return false;
            if (opener.isEmpty())
                return true;
            auto *button = app.find<QAbstractButton>(opener);
            if (!button)
                return false;
            button->click();
            return orvtest::waitUntil([&] { return !app.find(u"accountRoot"_s)->isVisible(); });
        };
        const auto escape = [&] {
            // The keys go where the keyboard is: in "更多", once the window system gave it the keyboard.
            popover()->activateWindow();
            if (!orvtest::waitUntil([&] { return popover()->isActiveWindow(); }))
                return false;
            for (int press = 0; press < 3 && app.context.header->desktopMoreOpen(); ++press)
                orvtest::keyboard::press(Qt::Key_Escape);
            return orvtest::waitUntil([&] { return !popover()->isVisible(); });
        };
        for (int round = 0; round < 3; ++round) {
            for (const QString &page : {QString(), u"changePhoneButton"_s, u"openAccountDeletionButton"_s}) {
                QVERIFY2(open(page), qPrintable(page));
                QVERIFY(walked());
                QVERIFY(escape());
                QVERIFY(walked());
                if (page.isEmpty())
                    continue;
                QVERIFY2(open(page), qPrintable(page));
                QVERIFY(walked());
                const QString back = page == u"changePhoneButton"_s ? u"phoneChangeBackButton"_s : u"deletionBackButton"_s;
                auto *button = app.find<QAbstractButton>(back);
                QVERIFY(button);
                button->click();
                QTRY_VERIFY_WITH_TIMEOUT(app.find(u"accountRoot"_s)->isVisible(), orvtest::patienceMs);
                QVERIFY(walked());
                QVERIFY(escape());
                QVERIFY(walked());
            }
        }
        QVERIFY2(reader.failures().isEmpty(), qPrintable(reader.failures().join(u'\n')));
    }

    // What the app announces reaches the screen reader on the bus: an alert (or notification)
    // that turns showing, reading as the message.
    void announcementsReachTheBus_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        QTest::newRow("banner") << true << u"暂时无法连接，请稍后重试。"_s;
        QTest::newRow("sign-in: no connection") << false << u"暂时无法连接，请稍后重试。"_s;
        QTest::newRow("sign-in: credentials") << false << u"账号或密码不正确。"_s;
        QTest::newRow("sign-in: password reset") << false << u"密码已重设，请用原账号和新密码登录。其他设备需要重新登录。"_s;
    }
    void announcementsReachTheBus()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        orvtest::AppWindow app;
        QVERIFY(app.start(signedIn));
        orvtest::accessible::BusReader reader;
        QVERIFY(reader.findApp());
        app.model().setMessage(message);
        const auto announced = [&] {
            const QStringList heard = reader.announcements();
            return heard.contains(u"alert: "_s + message) || heard.contains(u"notification: "_s + message);
        };
        QVERIFY2(orvtest::waitUntil(announced), qPrintable(reader.announcements().join(u", "_s)));
        QVERIFY2(reader.failures().isEmpty(), qPrintable(reader.failures().join(u'\n')));
    }
};

QTEST_MAIN(TestAssistiveClient)
#include "tst_assistive_client.moc"
