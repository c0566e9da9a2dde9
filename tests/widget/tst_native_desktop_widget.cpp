// The content of the desktop widget's window: one board per signed-in account, following that
// account's display name.

#include "model/orv_model.h"
#include "support/test_support.h"
#include "widget/desktop_widget_board_view.h"
#include "widget/native_desktop_widget.h"
#include "widget/native_desktop_widget_controller.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

class TestNativeDesktopWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneBoardPerAccount()
    {
        orvtest::ServiceFixture fixture;
        fixture.service.createAccount(u"bob"_s, u"bob-password-1"_s, u"13900000000"_s);
        NativeDesktopWidgetController controller;
        DesktopWidgetBoard::Options options;
        options.startLoop = false;
        NativeDesktopWidget widget(fixture.model.get(), &controller, [] {}, options);
        QVERIFY(!widget.boardView());

        fixture.signIn();
        QTRY_VERIFY(widget.boardView());
        QPointer<DesktopWidgetBoardView> alice = widget.boardView();
        QCOMPARE(alice->board()->profile().account, u"alice"_s);

        // The same account keeps its board, drafts and all, through a changed display name.
        alice->board()->addItem(DesktopWidgetBoard::Section::today);
        QVERIFY(orvtest::await(fixture.model->updateDisplayName(u"小爱"_s)));
        QCOMPARE(widget.boardView(), alice.data());
        QCOMPARE(alice->board()->draftCount(), 1);
        // It greets with the new name, and keeps checking its changes against the same account.
        QCOMPARE(alice->board()->greeting(), u"你好，小爱！"_s);
        QTRY_COMPARE(alice->findChild<QLabel *>(u"greeting"_s)->text(), u"你好，小爱！"_s);
        QCOMPARE(alice->board()->profile().account, u"alice"_s);

        // Signed out: no board; another account: a fresh one.
        orvtest::await(fixture.model->logOut());
        QTRY_VERIFY(!alice);
        QVERIFY(!widget.boardView());
        fixture.store->token = fixture.service.issueToken(u"bob"_s);
        orvtest::await(fixture.model->restoreSavedSession());
        QTRY_VERIFY(widget.boardView());
        QCOMPARE(widget.boardView()->board()->profile().account, u"bob"_s);
        QCOMPARE(widget.boardView()->board()->draftCount(), 0);
    }
};

QTEST_MAIN(TestNativeDesktopWidget)
#include "tst_native_desktop_widget.moc"
