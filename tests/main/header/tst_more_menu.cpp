// The "更多" popover against the local service: its rows and the frames of its three states, the
// routes into the settings panel and the account settings and back to the menu on reopening, the
// desktop widget switch, "截图" and "导入旧版备份…" closing the popover before their work, sign-out
// (success, refused while busy, service unreachable), and the ways it closes (a click elsewhere
// in the main window or in another window of the app, Escape, the main window hiding, the session
// ending while it is open). Losing the application's activation: tst_x11_more_menu.

#include "account/native_account_settings.h"
#include "controls/native_text_focus_filter.h"
#include "main/actions/plan_picture.h"
#include "main/header/orv_more_menu.h"
#include "main/header/orv_schedule_header.h"
#include "main_screen_fixture.h"
#include "platform/scene_phase.h"
#include "settings/native_schedule_panel_sheet.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "shell/orv_root.h"
#include "widget/native_desktop_widget_controller.h"

#include <QDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace orvtest;

namespace {

struct More : MainScreenFixture
{
    More()
    {
        signIn();
        context.desktopWidget = &desktopWidget;
        anchor = new QPushButton(u"更多"_s, window.get());
        anchor->setGeometry(700, 10, 60, 30);
        other = new QPushButton(u"别处"_s, window.get());
        other->setGeometry(20, 300, 80, 30);
        popover = new OrvMorePopover(context, anchor);
    }

    void open()
    {
        context.header->setDesktopMoreOpen(true);
        QVERIFY(popover->isVisible());
    }

    void choose(const QString &title)
    {
        QAbstractButton *item = popover->menuItem(title);
        QVERIFY2(item, qPrintable(title));
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        QCoreApplication::processEvents(); // the routes are queued
    }

    NativeDesktopWidgetController desktopWidget;
    QPushButton *anchor = nullptr;
    QPushButton *other = nullptr;
    OrvMorePopover *popover = nullptr;
};

} // namespace

class TestMoreMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QCoreApplication::setOrganizationName(u"VelnorMoreMenuTest"_s);
    }

    // The app's own registration: the home header's "更多" opens the popover under it and closes it.
    void appScreenMoreButton()
    {
        orvtest::RootShell shell(QSize(1000, 700));
        shell.showSignedIn();
        OrvRoot *root = shell.root.get();
        auto *home = root->findChild<OrvScheduleHeader *>(u"homeScheduleHeader"_s);
        QVERIFY(home);
        auto *more = home->findChild<QAbstractButton *>(u"moreButton"_s);
        QTest::mouseClick(more, Qt::LeftButton);
        auto *popover = more->findChild<OrvMorePopover *>();
        QVERIFY(popover);
        QTRY_VERIFY_WITH_TIMEOUT(popover->isVisible(), orvtest::patienceMs);
        QCOMPARE(popover->content()->objectName(), u"moreMenu"_s);
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(!root->mainScreenContext().header->desktopMoreOpen());
        QVERIFY(!popover->isVisible());
    }

    void menuRowsAndRoutes()
    {
        More f;
        QVERIFY(!f.popover->isVisible());
        f.open();
        QCOMPARE(f.popover->width(), OrvMorePopover::menuWidth);
        for (const QString &title : {u"截图"_s, u"纪念日"_s, u"日程设置"_s, u"信息管理"_s, u"导入旧版备份…"_s, u"退出账号"_s})
            QVERIFY2(f.popover->menuItem(title), qPrintable(title));
        QVERIFY(f.popover->findChild<OrvMoreSwitch *>(u"desktopWidgetSwitch"_s));
        // Hangs under its button.
        QVERIFY(f.popover->geometry().top() >= f.anchor->mapToGlobal(QPoint(0, f.anchor->height())).y());

        f.choose(u"纪念日"_s);
        QCOMPARE(f.context.header->schedulePanel(), std::optional(NativeSchedulePanel::anniversaries));
        auto *panel = qobject_cast<NativeSchedulePanelSheet *>(f.popover->content());
        QVERIFY(panel);
        QCOMPARE(panel->panel(), NativeSchedulePanel::anniversaries);
        QVERIFY(f.popover->isVisible());
        QCOMPARE(f.popover->size(), QSize(492, 456));

        // Closing brings the next opening back to the menu.
        f.context.header->setDesktopMoreOpen(false);
        QVERIFY(!f.popover->isVisible());
        QVERIFY(!f.context.header->schedulePanel());
        f.open();
        QCOMPARE(f.popover->width(), OrvMorePopover::menuWidth);

        f.choose(u"日程设置"_s);
        QCOMPARE(qobject_cast<NativeSchedulePanelSheet *>(f.popover->content())->panel(), NativeSchedulePanel::calendars);
        f.context.header->setDesktopMoreOpen(false);
        f.open();
        f.choose(u"信息管理"_s);
        QVERIFY(qobject_cast<NativeAccountSettings *>(f.popover->content()));
        QCOMPARE(f.popover->size(), QSize(492, 548));
        // The account settings' own close closes the popover.
        Q_EMIT qobject_cast<NativeAccountSettings *>(f.popover->content())->dismissRequested();
        QVERIFY(!f.context.header->desktopMoreOpen());
        QVERIFY(!f.context.header->managingInformation());
    }

    void switchTurnsTheDesktopWidget()
    {
        More f;
        f.desktopWidget.setEnabled(true);
        f.open();
        auto *toggle = f.popover->findChild<OrvMoreSwitch *>(u"desktopWidgetSwitch"_s);
        QVERIFY(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!f.desktopWidget.isEnabled());
        QCOMPARE(QSettings().value(NativeDesktopWidgetController::enabledKey).toBool(), false);
        QVERIFY(f.popover->isVisible());
        f.desktopWidget.setEnabled(true);
        QVERIFY(toggle->isChecked());
    }

    void captureClosesThePopoverFirst()
    {
        More f;
        std::optional<bool> openWhenSaving;
        new PlanPicture(f.context, nullptr, [&](NativeCapturePlan) -> QCoro::Task<std::optional<QString>> {
            openWhenSaving = f.context.header->desktopMoreOpen();
            co_return std::nullopt;
        });
        f.context.planPicture->setSavingCapture(true);
        f.open();
        QVERIFY(!f.popover->menuItem(u"截图"_s)->isEnabled());
        f.context.planPicture->setSavingCapture(false);
        QVERIFY(f.popover->menuItem(u"截图"_s)->isEnabled());
        f.choose(u"截图"_s);
        QVERIFY(waitUntil([&] { return openWhenSaving.has_value(); }));
        QCOMPARE(*openWhenSaving, false);
        QVERIFY(!f.popover->isVisible());
    }

    void importItemOpensThePicker()
    {
        More f;
        f.open();
        f.choose(u"导入旧版备份…"_s);
        QVERIFY(!f.context.header->desktopMoreOpen());
        QVERIFY(f.context.backupImport->pickingLegacyBackup());
    }

    void signOut_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("signed out") << u"success"_s;
        QTest::newRow("service unreachable") << u"unreachable"_s;
        QTest::newRow("another operation runs") << u"busy"_s;
    }
    void signOut()
    {
        QFETCH(QString, outcome);
        More f;
        f.context.summary->setSummaryDrafts({{u"2026-03-09"_s, SummaryDraft{u"草稿"_s, 0}}});
        f.context.navigation->setShowCalendar(true);
        if (outcome == u"unreachable"_s)
            f.service().scriptNext("POST", u"v1/logout"_s, droppedReply());
        std::optional<QCoro::Task<bool>> holding;
        if (outcome == u"busy"_s) {
            f.service().scriptNext("GET", u"v1/tasks"_s, heldReply());
            holding.emplace(f.model().refresh());
            QVERIFY(f.model().busy());
            QVERIFY(waitForRequests(f.service(), "GET", u"v1/tasks"_s)); // held from now on
        }
        f.open();
        f.choose(u"退出账号"_s);
        QVERIFY(!f.context.header->desktopMoreOpen());
        QVERIFY(!f.popover->isVisible());
        if (outcome == u"busy"_s) {
            f.service().releaseHeld();
            QVERIFY(await(std::move(*holding)));
            // A sign-out still waiting for the model would have looked again by now and taken the
            // gate: the reload, the marker, would be refused.
            orvtest::letTimersFire(OrvModel::Timing{}.idlePoll);
            QVERIFY(await(f.model().refresh()));
            QCOMPARE(countRequests(f.service(), "POST", u"v1/logout"_s), 0);
            QVERIFY(f.model().profile());
            QVERIFY(!f.model().message());
            QCOMPARE(f.context.summary->summaryDrafts().size(), 1);
            return;
        }
        QVERIFY(waitForRequests(f.service(), "POST", u"v1/logout"_s));
        QVERIFY(waitUntil([&] { return !f.model().busy(); }));
        if (outcome == u"success"_s) {
            QVERIFY(!f.model().profile());
            QVERIFY(f.context.summary->summaryDrafts().isEmpty());
            QVERIFY(!f.context.navigation->showCalendar());
            QVERIFY(!f.model().message());
        } else {
            QVERIFY(f.model().profile());
            QCOMPARE(f.model().message(), std::optional<QString>(u"暂时无法连接，请稍后重试。"_s));
            QCOMPARE(f.context.summary->summaryDrafts().size(), 1);
            QVERIFY(f.context.navigation->showCalendar());
        }
    }

    // A sign-out is a task of the screen's state, not of the popover: while the service holds the
    // request, the popover going changes nothing of it, and the state going ends it without
    // touching that state.
    void goesDuringASignOut_data()
    {
        QTest::addColumn<bool>("stateGoes");
        QTest::newRow("the popover goes") << false;
        QTest::newRow("the screen's state goes") << true;
    }
    void goesDuringASignOut()
    {
        QFETCH(bool, stateGoes);
        More f;
        f.context.summary->setSummaryDrafts({{u"2026-03-09"_s, SummaryDraft{u"草稿"_s, 0}}});
        f.context.navigation->setShowCalendar(true);
        f.service().scriptNext("POST", u"v1/logout"_s, heldReply());
        orv::GuardedTask<> signingOut = f.popover->signOut();
        QVERIFY(waitForRequests(f.service(), "POST", u"v1/logout"_s));
        delete std::exchange(f.popover, nullptr);
        if (stateGoes)
            f.state.reset();
        f.service().releaseHeld();
        QVERIFY(waitUntil([&] { return signingOut.isReady(); }));
        QVERIFY(!f.model().profile());
        if (stateGoes) {
            QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, await(std::move(signingOut)));
        } else {
            await(std::move(signingOut));
            QVERIFY(f.context.summary->summaryDrafts().isEmpty());
            QVERIFY(!f.context.navigation->showCalendar());
        }
        QVERIFY(waitUntilSettled(f.model()));
        QCOMPARE(f.service().requests().size(), 1);
    }

    void closesOnClickElsewhereEscapeAndHide()
    {
        More f;
        f.open();
        // The button itself toggles the popover; its press does not close it.
        QTest::mousePress(f.anchor, Qt::LeftButton);
        QTest::mouseRelease(f.anchor, Qt::LeftButton);
        QVERIFY(f.context.header->desktopMoreOpen());
        QTest::mouseClick(f.other, Qt::LeftButton);
        QVERIFY(!f.context.header->desktopMoreOpen());

        f.open();
        f.choose(u"信息管理"_s);
        // The account settings' first field has the keyboard: the app's text rules (not installed
        // here) end its editing with the first Escape, the next one closes the popover.
        NativeTextFocusFilter::endEditing(f.popover->content());
        QTest::keyClick(f.popover->content(), Qt::Key_Escape);
        QVERIFY(!f.context.header->desktopMoreOpen());
        QVERIFY(!f.context.header->managingInformation());

        f.open();
        f.window->hide();
        QVERIFY(!f.context.header->desktopMoreOpen());
        QVERIFY(!f.popover->isVisible());
    }

    // A click in another window of the app (the desktop widget) closes it too, but not while one
    // of its own dialogs is open; a click in that dialog does not close it either.
    void closesOnAClickInAnotherWindow()
    {
        More f;
        QWidget widget;
        auto *inWidget = new QPushButton(u"挂件"_s, &widget);
        widget.show();
        f.open();
        f.choose(u"日程设置"_s);
        auto *dialog = new QDialog(f.popover->content());
        auto *inDialog = new QPushButton(u"确定"_s, dialog);
        dialog->show();
        QTest::mouseClick(inDialog, Qt::LeftButton);
        QTest::mouseClick(inWidget, Qt::LeftButton);
        QVERIFY(f.context.header->desktopMoreOpen());
        delete dialog;
        QTest::mouseClick(inWidget, Qt::LeftButton);
        QVERIFY(!f.context.header->desktopMoreOpen());
        QVERIFY(!f.popover->isVisible());
    }

    // While the keyboard passes from the main window to the popover, a busy app can read "inactive"
    // with the popover's activation already waiting behind it: the popover stays.
    void aMomentsInactivityKeepsThePopover()
    {
        More f;
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), orvtest::patienceMs));
        f.open();
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.context.header->desktopMoreOpen());
        QVERIFY(f.popover->isVisible());
    }

    void escapeClosesThePopoverAfterOneOfItsDialogs()
    {
        More f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), orvtest::patienceMs));
        f.open();
        f.choose(u"日程设置"_s);
        f.popover->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), f.popover, orvtest::patienceMs);
        // A dialog of the popover takes the keyboard; when it closes, the main window is made
        // active (as a window manager may do), and the popover must get the keyboard back.
        auto *dialog = new QDialog(f.popover->content());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        dialog->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), dialog, orvtest::patienceMs);
        dialog->close();
        f.window->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), f.popover, orvtest::patienceMs);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.popover, Qt::Key_Escape);
        QVERIFY(!f.context.header->desktopMoreOpen());
    }

    void sessionEndClosesThePopover()
    {
        More f;
        f.open();
        f.choose(u"信息管理"_s);
        f.expireSession();
        QVERIFY(!f.model().profile());
        QVERIFY(!f.context.header->desktopMoreOpen());
        QVERIFY(!f.context.header->managingInformation());
        QVERIFY(!f.popover->isVisible());
        // Signed out, the popover does not open.
        f.context.header->setDesktopMoreOpen(true);
        QVERIFY(!f.popover->isVisible());
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestMoreMenu)
#include "tst_more_menu.moc"
