// The content of the desktop widget's window: one board per signed-in account, following that
// account's display name, and the board's unsaved drafts through a session the service refused.

#include "model/orv_model.h"
#include "support/test_support.h"
#include "widget/desktop_widget_board_view.h"
#include "widget/native_desktop_widget.h"
#include "widget/native_desktop_widget_controller.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Section = DesktopWidgetBoard::Section;

namespace {

// How alice's session ends, and who signs in next.
enum class Ending {
    refusedThenSameAccount,
    refusedThenAnotherAccount,
    refusedThenAnotherAccountWithoutWidget, // no board shows while bob signs in
    refusedThenTakenLogin, // a new account took alice's login, with another phone
    signedOut,
    signedOutWithARefusedToken, // the logout answered 401: still the user's choice
};

const QString bob = u"bob"_s;

// Signs in without a password: a new token goes into the store first, then the model restores its
// session from it. The account has to exist in the service by then.
void signInAs(orvtest::ServiceFixture &fixture, const QString &account)
{
    fixture.store->token = fixture.service.issueToken(account);
    orvtest::await(fixture.model->restoreSavedSession());
}

} // namespace

// Lets the enum travel through the test table as a QVariant. The macro specializes a template, so
// it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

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
        QTRY_VERIFY_WITH_TIMEOUT(widget.boardView(), orvtest::patienceMs);
        // Turns null when the view is destroyed, which is how the sign-out below is seen to
        // release it and not just hide it.
        QPointer<DesktopWidgetBoardView> alice = widget.boardView();
        QCOMPARE(alice->board()->profile().account, u"alice"_s);

        // The same account keeps its board, drafts and all, through a changed display name.
        alice->board()->addItem(DesktopWidgetBoard::Section::today);
        QVERIFY(orvtest::await(fixture.model->updateDisplayName(u"小爱"_s)));
        QCOMPARE(widget.boardView(), alice.data());
        // The empty draft opened above is still counted, so the board was not rebuilt for the new
        // name.
        QCOMPARE(alice->board()->draftCount(), 1);
        // It greets with the new name, and keeps checking its changes against the same account.
        QCOMPARE(alice->board()->greeting(), u"你好，小爱！"_s);
        // The board has the new greeting at once; the label is given time to follow.
        QTRY_COMPARE_WITH_TIMEOUT(alice->findChild<QLabel *>(u"greeting"_s)->text(), u"你好，小爱！"_s, orvtest::patienceMs);
        QCOMPARE(alice->board()->profile().account, u"alice"_s);

        // Signed out: no board; another account: a fresh one.
        orvtest::await(fixture.model->logOut());
        QTRY_VERIFY_WITH_TIMEOUT(!alice, orvtest::patienceMs);
        QVERIFY(!widget.boardView());
        fixture.store->token = fixture.service.issueToken(u"bob"_s);
        orvtest::await(fixture.model->restoreSavedSession());
        QTRY_VERIFY_WITH_TIMEOUT(widget.boardView(), orvtest::patienceMs);
        QCOMPARE(widget.boardView()->board()->profile().account, u"bob"_s);
        QCOMPARE(widget.boardView()->board()->draftCount(), 0);
    }

    // `kept` tells whether the controller holds drafts once the session has ended and before
    // anyone signs in. It is therefore true even for endings where the next sign-in drops them.
    void unsavedDraftsAcrossASessionEnd_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("kept");
        QTest::newRow("refused, the same account again") << Ending::refusedThenSameAccount << true;
        QTest::newRow("refused, another account") << Ending::refusedThenAnotherAccount << true;
        QTest::newRow("refused, another account while hidden") << Ending::refusedThenAnotherAccountWithoutWidget
                                                               << true;
        QTest::newRow("refused, alice's login taken") << Ending::refusedThenTakenLogin << true;
        QTest::newRow("signed out") << Ending::signedOut << false;
        QTest::newRow("signed out, the logout refused") << Ending::signedOutWithARefusedToken << false;
    }

    // Types drafts on alice's board, ends her session in the given way, signs in whoever comes
    // next, then looks at what alice's next board holds. Only a refused session followed by the
    // same account brings the drafts back.
    void unsavedDraftsAcrossASessionEnd()
    {
        QFETCH(Ending, ending);
        QFETCH(bool, kept);
        orvtest::ServiceFixture fixture;
        fixture.service.createAccount(bob, u"bob-password-1"_s, u"13900000000"_s);
        // Dated the same day as the clock set below, so that it is the first of today's rows,
        // which the rename needs.
        fixture.service.findAccount(orvtest::ServiceFixture::account)->tasks.append(
            QJsonObject{{"id", "d1"}, {"day", "2026-03-31"}, {"title", "写周报"}, {"done", false}, {"version", 1},
                        {"scope", "daily"}});
        NativeDesktopWidgetController controller;
        controller.connect(fixture.model.get());
        DesktopWidgetBoard::Options options;
        options.startLoop = false;
        options.now = [] { return QDateTime(QDate(2026, 3, 31), QTime(10, 0)); };
        // Held by pointer because one ending destroys the widget and builds another later.
        // Declared after the fixture and the controller, it also goes before them.
        auto widget = std::make_unique<NativeDesktopWidget>(fixture.model.get(), &controller, [] {}, options);
        fixture.signIn();
        QTRY_VERIFY_WITH_TIMEOUT(widget->boardView(), orvtest::patienceMs);

        // A new item typed, a rename typed; an empty editor and an unchanged rename hold nothing.
        DesktopWidgetBoard *board = widget->boardView()->board();
        const OrvTask item = board->rows(Section::today).constFirst();
        // A slot names a place on a board, not a draft object: both slots taken here are used
        // again on the board that opens after the next sign-in.
        const DesktopWidgetBoard::DraftSlot added = board->newItemSlot(Section::week);
        const DesktopWidgetBoard::DraftSlot renamed = DesktopWidgetBoard::rowSlot(Section::today, item);
        board->addItem(Section::week);
        board->setDraftText(added, u"Widget A"_s);
        board->editTask(item, renamed);
        board->setDraftText(renamed, u"写月报"_s);
        board->addItem(Section::month);
        board->addItem(Section::tomorrow);
        // Blanks alone count as nothing typed. Of the four editors opened, only the new item for
        // the week and the rename are expected back.
        board->setDraftText(board->newItemSlot(Section::tomorrow), u"  "_s);
        // A copy, since this board goes with the session and the draft's id is compared
        // afterwards.
        const DesktopWidgetBoard::Draft addedDraft = *board->draft(added);

        if (ending == Ending::signedOut || ending == Ending::signedOutWithARefusedToken) {
            // Scripted before the call, as it answers the next logout request.
            if (ending == Ending::signedOutWithARefusedToken)
                fixture.service.scriptNext("POST", u"v1/logout"_s, orvtest::failureReply(401, u"登录已过期"_s));
            orvtest::await(fixture.model->logOut());
        } else {
            // The refused task request, not a logout, ends the session here.
            fixture.service.scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, u"登录已过期"_s));
            orvtest::await(fixture.model->refresh(true));
        }
        QVERIFY(!fixture.model->profile());
        // From here on `board` belongs to the ended session; it is set again before its next use.
        QVERIFY(!widget->boardView());
        QTRY_COMPARE_WITH_TIMEOUT(controller.holdsKeptDrafts(), kept, orvtest::patienceMs);

        switch (ending) {
        case Ending::refusedThenSameAccount:
            // The wait for the board comes after the switch, along with the checks of the restored
            // drafts.
            signInAs(fixture, orvtest::ServiceFixture::account);
            break;
        case Ending::refusedThenAnotherAccount:
            signInAs(fixture, bob);
            QTRY_VERIFY_WITH_TIMEOUT(widget->boardView(), orvtest::patienceMs);
            // Bob must not see what alice typed.
            QCOMPARE(widget->boardView()->board()->draftCount(), 0);
            break;
        case Ending::refusedThenTakenLogin:
            // The same login with another phone stands for a different person, so a matching login
            // name alone must not bring the drafts back.
            fixture.service.createAccount(orvtest::ServiceFixture::account, orvtest::ServiceFixture::password,
                                          u"13700000007"_s);
            signInAs(fixture, orvtest::ServiceFixture::account);
            QTRY_VERIFY_WITH_TIMEOUT(widget->boardView(), orvtest::patienceMs);
            QCOMPARE(widget->boardView()->board()->draftCount(), 0);
            break;
        case Ending::refusedThenAnotherAccountWithoutWidget:
            // With no widget there is no board to trigger the dropping, so the controller has to
            // do it on bob's sign-in by itself.
            widget.reset();
            signInAs(fixture, bob);
            QTRY_VERIFY_WITH_TIMEOUT(!controller.holdsKeptDrafts(), orvtest::patienceMs);
            // The checks below need a widget to show alice's next board.
            widget = std::make_unique<NativeDesktopWidget>(fixture.model.get(), &controller, [] {}, options);
            break;
        case Ending::signedOut:
        case Ending::signedOutWithARefusedToken:
            break;
        }
        // Bob, or the new owner of the login, may still be signed in and has to leave first. After
        // a plain sign-out nobody is, and the logout is skipped.
        if (ending != Ending::refusedThenSameAccount) {
            // Dropped for good: alice's next board starts empty.
            if (fixture.model->profile())
                orvtest::await(fixture.model->logOut());
            signInAs(fixture, orvtest::ServiceFixture::account);
            QTRY_VERIFY_WITH_TIMEOUT(widget->boardView(), orvtest::patienceMs);
            QCOMPARE(widget->boardView()->board()->draftCount(), 0);
            QVERIFY(!controller.holdsKeptDrafts());
            return;
        }

        // Back as they were, on screen, and the new item saves from there.
        QTRY_VERIFY_WITH_TIMEOUT(widget->boardView(), orvtest::patienceMs);
        board = widget->boardView()->board();
        // Handed over, not copied: once the board has the drafts, the controller holds none.
        QVERIFY(!controller.holdsKeptDrafts());
        QCOMPARE(board->draftCount(), 2);
        // The id survives too, and the editor is looked up by it below.
        QCOMPARE(board->draft(added)->id, addedDraft.id);
        QCOMPARE(board->draft(added)->text, u"Widget A"_s);
        QCOMPARE(board->draft(renamed)->text, u"写月报"_s);
        // The rename still knows the item it changes, under its old title.
        QCOMPARE(board->draft(renamed)->existing->title, u"写周报"_s);
        // Brings the view up to date now, so that the editor can be looked up on the next line.
        widget->boardView()->refreshNow();
        QCOMPARE(widget->boardView()->editor(addedDraft.id)->text(), u"Widget A"_s);
        orvtest::await(board->saveDraft(added));
        // Saving empties the slot's draft but leaves it in place, so it can still be read.
        QCOMPARE(board->draft(added)->text, QString());
        QStringList posted;
        // Goes through the task requests of the whole test: one POST in all means that the new
        // item was sent once, and that neither the rename nor the blank editors were posted as new
        // items.
        for (const LocalService::Request &request : orvtest::requestsTo(fixture.service, u"v1/tasks"_s)) {
            if (request.method == "POST")
                posted.append(request.json().value("title").toString());
        }
        QCOMPARE(posted, QStringList{u"Widget A"_s});
    }
};

QTEST_MAIN(TestNativeDesktopWidget)
#include "tst_native_desktop_widget.moc"
