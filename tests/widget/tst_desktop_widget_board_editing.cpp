// Editing on the desktop widget's board against the local service: adding, renaming (including an
// item changed meanwhile), completing and deleting items (the confirmation deleting what it
// names, a long title readable whole), generated anniversary rows, the one change at a time, and
// the editors on screen.

#include "board_test_fixture.h"
#include "controls/native_notification_center.h"
#include "message_reach.h"
#include "model/orv_model.h"
#include "widget/desktop_widget_board_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <algorithm>

using namespace boardtest;
using namespace orvtest;
using Section = DesktopWidgetBoard::Section;
using namespace Qt::StringLiterals;

namespace {

// Returns a copy, so an item fetched early keeps its old version and title while the board moves
// on; the rename tests use that as the state the editor opened with. An id that is not in the
// section gives a default OrvTask, so a missing row shows up as an empty title or a false done in
// the comparison that follows.
OrvTask rowOf(const DesktopWidgetBoard &board, Section section, const QString &id)
{
    for (const OrvTask &task : board.rows(section)) {
        if (task.id == id)
            return task;
    }
    return {};
}

} // namespace

// Each test builds its own fixture, so no requests or items carry over. Plans are stored before
// signIn, so that the board starts with them; a later change to the service's data reaches the
// board only through a reload. To look at a change halfway, a test scripts a held reply first,
// starts the change without awaiting it, waits until the service holds the request, checks or
// alters the board, and then calls releaseHeld. Awaiting such a change before the release would
// block on a reply that cannot come yet.
class TestDesktopWidgetBoardEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows one text from the add line to the request body, then checks that the line is ready
    // for the next item.
    void addsAnItem()
    {
        BoardFixture f;
        f.signIn();
        auto board = f.makeBoard();
        const QUuid id = board->addItem(Section::today);
        // Counted before the second addItem, so it is the first opening of the editor that
        // activates once.
        QCOMPARE(f.activations, 1);
        // A second add returns the open editor with its text.
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::today);
        // The blanks and the line break are deliberate: the draft has to keep them as typed, while
        // the request below carries the trimmed title.
        board->setDraftText(slot, u"  买菜 \n"_s);
        QCOMPARE(board->addItem(Section::today), id);
        QCOMPARE(board->draft(slot)->text, u"  买菜 \n"_s);

        // Emptied so that the lastSuccess checked after the save can only come from the save and
        // not from signing in.
        f.model().desktopSyncClock()->clear();
        await(board->saveDraft(slot));
        // Holds requests of every method to this path, in the order they arrived. The save has to
        // come first, before the reload that reads the same path.
        const QList<LocalService::Request> sent = requestsTo(f.fixture.service, "v1/tasks");
        QCOMPARE(sent.constFirst().method, QByteArray("POST"));
        QCOMPARE(sent.constFirst().json().value("title").toString(), u"买菜"_s);
        QCOMPARE(sent.constFirst().json().value("day").toString(), u"2026-03-31"_s);
        QCOMPARE(sent.constFirst().json().value("scope").toString(), u"daily"_s);
        // The line stays open, empty, for the next item.
        QCOMPARE(board->draft(slot)->id, id);
        QCOMPARE(board->draft(slot)->text, QString());
        QVERIFY(!board->status());
        QVERIFY(f.model().desktopSyncClock()->lastSuccess());
        QCOMPARE(ids(board->rows(Section::today)).size(), 1);

        // A week item goes to the week's Monday.
        const DesktopWidgetBoard::DraftSlot week = board->newItemSlot(Section::week);
        board->addItem(Section::week);
        board->setDraftText(week, u"周报"_s);
        await(board->saveDraft(week));
        QCOMPARE(countRequests(f.fixture.service, "POST", "v1/tasks"), 2);
        // Index 2 because the list also holds the reload after the first save: the first POST is
        // at 0, the reload at 1, the second POST at 2.
        const QJsonObject second = requestsTo(f.fixture.service, "v1/tasks").at(2).json();
        // The fixture's today is 2026-03-31, a Tuesday, so the Monday of its week is 2026-03-30.
        QCOMPARE(second.value("day").toString(), u"2026-03-30"_s);
        QCOMPARE(second.value("scope").toString(), u"week"_s);
    }

    // The limit is 300 characters as a reader counts them, after trimming. Plain QString::size()
    // would give the wrong answer for the last two rows: 300 accented letters are 600 UTF-16
    // units, and the padded title is 2 + 300 + 1 = 303 units, yet both have to be sent.
    void titleLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        QTest::newRow("300") << QString(300, u'字') << true;
        QTest::newRow("301") << QString(301, u'字') << false;
        // Combining marks join their base letter: 300 characters.
        QTest::newRow("300 with accents") << QString(300, u'e').replace(u"e"_s, u"e\u0301"_s) << true;
        QTest::newRow("spaces around 300") << u"  "_s + QString(300, u'字') + u"\n"_s << true;
    }

    // Runs once for each data row. A refused title must fail before any request, so the count of
    // POSTs tells the two outcomes apart, and the draft and status show what the user is left
    // with.
    void titleLimits()
    {
        QFETCH(QString, text);
        QFETCH(bool, sent);
        BoardFixture f;
        f.signIn();
        auto board = f.makeBoard();
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::month);
        board->addItem(Section::month);
        board->setDraftText(slot, text);
        await(board->saveDraft(slot));
        QCOMPARE(countRequests(f.fixture.service, "POST", "v1/tasks"), sent ? 1 : 0);
        // Saved, the line is emptied for the next item; refused, it keeps the text as typed.
        QCOMPARE(board->draft(slot)->text, sent ? QString() : text);
        if (!sent)
            QCOMPARE(board->status(), std::optional<QString>(u"事项最多 300 字"_s));
    }

    // Goes through the three ends of a rename: same text, blank text and a new title. The first
    // two count as giving up the edit, so a blank title never reaches the service.
    void renames()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        const OrvTask item = rowOf(*board, Section::today, "d2");
        const DesktopWidgetBoard::DraftSlot slot = DesktopWidgetBoard::rowSlot(Section::today, item);

        // Unchanged or emptied: the editor closes and nothing is sent.
        board->editTask(item, slot);
        QCOMPARE(board->draft(slot)->text, u"未知类别"_s);
        await(board->saveDraft(slot));
        QVERIFY(!board->draft(slot));
        board->editTask(item, slot);
        // Only blanks and a line break, which trim to nothing; the item must keep its old title
        // and not be saved with an empty one.
        board->setDraftText(slot, u"  \n"_s);
        await(board->saveDraft(slot));
        QVERIFY(!board->draft(slot));
        // Counts requests to every path, so even a needless reload after closing an unchanged
        // editor would fail here.
        QCOMPARE(f.fixture.service.requests().size(), 0);

        board->editTask(item, slot);
        board->setDraftText(slot, u"改名"_s);
        await(board->saveDraft(slot));
        const LocalService::Request patch = requestsTo(f.fixture.service, "v1/tasks/d2").constFirst();
        QCOMPARE(patch.method, QByteArray("PATCH"));
        QCOMPARE(patch.json().value("title").toString(), u"改名"_s);
        // A rename sends the title without the completion state, so it cannot overwrite a done
        // flag that was set elsewhere.
        QVERIFY(!patch.json().contains("done"));
        QVERIFY(!board->draft(slot));
        QCOMPARE(rowOf(*board, Section::today, "d2").title, u"改名"_s);
    }

    // An item can change under an open editor in two ways. If only its version moved, the rename
    // goes out with the newer version; if its title moved too, the rename would wipe out
    // somebody's text, so it is stopped as a conflict.
    void renameAfterTheItemChangedMeanwhile()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        // Taken before the completion, so item.version is the one the editor was opened with.
        const OrvTask item = rowOf(*board, Section::today, "d2");
        const DesktopWidgetBoard::DraftSlot slot = DesktopWidgetBoard::rowSlot(Section::today, item);
        board->editTask(item, slot);
        board->setDraftText(slot, u"新标题"_s);

        // Completed while the editor is open: its version moved, its title did not.
        await(board->toggleCompletion(item));
        const qint64 current = rowOf(*board, Section::today, "d2").version;
        QVERIFY(current > item.version);
        // The completion was a PATCH to the same path; without clearing, constFirst below would
        // return that one and not the rename.
        f.fixture.service.clearRequests();
        await(board->saveDraft(slot));
        const LocalService::Request patch = requestsTo(f.fixture.service, "v1/tasks/d2").constFirst();
        // The version is looked up at the time of saving. Sending item.version, which the
        // completion has made stale, would offer the service an outdated version.
        QCOMPARE(patch.json().value("version").toInteger(), current);
        QVERIFY(!board->draft(slot));
        QVERIFY(!board->status());

        // Renamed on another device: the draft stays with a conflict and nothing is sent.
        const OrvTask renamed = rowOf(*board, Section::today, "d2");
        board->editTask(renamed, slot);
        board->setDraftText(slot, u"我的标题"_s);
        // Changes the service's stored item directly, title and version together, as a second
        // device would have done. The board knows nothing of it until the refresh below.
        for (QJsonObject &stored : f.alice->tasks) {
            if (stored.value("id") == u"d2"_s) {
                stored.insert("title", u"别处的标题"_s);
                stored.insert("version", stored.value("version").toInteger() + 1);
            }
        }
        QVERIFY(await(f.model().refresh()));
        // The refresh sent requests of its own, and the next check expects none at all.
        f.fixture.service.clearRequests();
        await(board->saveDraft(slot));
        QCOMPARE(f.fixture.service.requests().size(), 0);
        // The user's text survives the conflict; neither the other title nor an empty line
        // replaces it.
        QCOMPARE(board->draft(slot)->text, u"我的标题"_s);
        QCOMPARE(board->status(), std::optional<QString>(DesktopWidgetBoard::conflictStatus));
    }

    // The service stored the item and a gateway answered 504 in place of its reply: the snapshot
    // read next holds it, so its line goes as after a save, with no "重试" that would store it twice.
    void aSaveTheServiceStoredGoesWithoutARetry()
    {
        BoardFixture f;
        f.signIn();
        auto board = f.makeBoard();
        LocalService &service = f.fixture.service;
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::tomorrow);
        board->addItem(Section::tomorrow);
        board->setDraftText(slot, u"明天"_s);
        LocalService::Reply gateway = failureReply(504, u"网关超时"_s);
        // Held so that the test can store the item between the arrival of the request and the
        // error reply, which is the order a real gateway timeout would have.
        gateway.hold = true;
        service.scriptNext("POST", "v1/tasks", gateway);
        // Kept and awaited only after releaseHeld; awaiting it here would wait for a reply the
        // test has not let go yet.
        orv::GuardedTask<> saving = board->saveDraft(slot);
        QVERIFY(waitUntil([&] { return service.heldCount() == 1; }));
        // The service stores what was sent before the gateway's answer goes back.
        const QJsonObject sent = requestsTo(service, "v1/tasks").constLast().json();
        // The scripted reply takes the place of the service's own handling, so the test stores the
        // item itself. Day, title and scope are copied from the request; the id is one the board
        // has never been told, so it cannot recognise the item by id.
        service.findAccount(ServiceFixture::account)
            ->tasks.append(QJsonObject{{"id", "t-stored"}, {"day", sent.value("day")}, {"title", sent.value("title")},
                                       {"done", false}, {"version", 1}, {"scope", sent.value("scope")}});
        service.releaseHeld();
        await(std::move(saving));
        QVERIFY(board->entries(Section::tomorrow).isEmpty());
        QCOMPARE(board->status(), std::nullopt);
        const QList<QJsonObject> &tasks = service.findAccount(ServiceFixture::account)->tasks;
        // Exactly one: none would mean the item was lost, two that the board had sent it again.
        QCOMPARE(std::count_if(tasks.cbegin(), tasks.cend(), [](const QJsonObject &t) { return t.value("title") == u"明天"_s; }),
                 1);
    }

    // First a save the service refuses, then a retry that cannot be sent at all. In both cases the
    // text must still be there, in a line of its own.
    void failureKeepsTheDraft()
    {
        BoardFixture f;
        f.signIn();
        auto board = f.makeBoard();
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::tomorrow);
        board->addItem(Section::tomorrow);
        board->setDraftText(slot, u"明天"_s);
        f.fixture.service.scriptNext("POST", "v1/tasks", failureReply(500, u"服务出错"_s));
        // Cleared before the save, so that an empty lastSuccess afterwards shows that a failed
        // save does not count as a sync.
        f.model().desktopSyncClock()->clear();
        await(board->saveDraft(slot));
        // The item keeps its text in its own line, apart from the emptied add line.
        const DesktopWidgetBoard::SlotDrafts kept = board->entries(Section::tomorrow);
        QCOMPARE(kept.size(), 1);
        // The failed item now has its own slot. Retries go through this slot; the add line's slot
        // is free for another item.
        const DesktopWidgetBoard::DraftSlot entry = kept.constFirst().first;
        QCOMPARE(board->draft(entry)->text, u"明天"_s);
        // Not pending means that no save is under way or queued for this line, so it can be edited
        // and saved again.
        QVERIFY(!board->isPending(entry));
        QCOMPARE(board->draft(slot)->text, QString());
        QCOMPARE(board->status(), std::optional<QString>(u"服务出错"_s));
        QVERIFY(!board->isSaving());
        QVERIFY(!f.model().desktopSyncClock()->lastSuccess());

        // Signed out before the change: nothing is sent, the draft stays.
        await(f.model().logOut());
        f.fixture.service.clearRequests();
        // Removes any message left from before, so the status checked below has to come from this
        // refused save.
        f.model().setMessage(std::nullopt);
        await(board->saveDraft(entry));
        QCOMPARE(f.fixture.service.requests().size(), 0);
        QCOMPARE(board->status(), std::optional<QString>(u"未保存，请重试"_s));
        QCOMPARE(board->draft(entry)->text, u"明天"_s);
    }

    // Each Return is its own item, whatever became of the ones before it: the add line gives its
    // text up at once and takes what is typed on; a Return meanwhile is saved after the running
    // save, also when that one fails, which keeps its own text apart.
    void eachReturnIsItsOwnItem()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        LocalService &service = f.fixture.service;
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::today);
        // Texts of the items that have left the add line but are not saved yet, in the board's
        // order. Read afresh at each call, since saves take lines away.
        auto entryTexts = [&] {
            QStringList texts;
            for (const auto &[entry, draft] : board->entries(Section::today))
                texts.append(draft.text);
            return texts;
        };
        // Only POSTs count, because the reloads after a save read the same path. The order is the
        // order of arrival, which shows that the saves ran one after the other.
        auto posted = [&] {
            QStringList titles;
            for (const LocalService::Request &request : requestsTo(service, "v1/tasks")) {
                if (request.method == "POST")
                    titles.append(request.json().value("title").toString());
            }
            return titles;
        };
        board->addItem(Section::today);

        // Both saved, one after the other.
        board->setDraftText(slot, u"第一件"_s);
        service.scriptNext("POST", "v1/tasks", heldReply());
        // Not awaited: the save runs on by itself until it meets the held reply, and the checks
        // below look at the board during that time.
        board->saveDraft(slot);
        QTRY_COMPARE_WITH_TIMEOUT(service.heldCount(), 1, patienceMs);
        QCOMPARE(board->draft(slot)->text, QString());
        QCOMPARE(entryTexts(), QStringList{u"第一件"_s});
        // The line is shown at once but marked as pending, since its request is still waiting for
        // an answer.
        QVERIFY(board->isPending(board->entries(Section::today).constFirst().first));
        board->setDraftText(slot, u"第二件"_s);
        board->saveDraft(slot);
        QCOMPARE(board->draft(slot)->text, QString());
        // The second item is queued behind the first. Both lines are visible, although only the
        // first has been sent so far.
        QCOMPARE(entryTexts(), (QStringList{u"第一件"_s, u"第二件"_s}));
        service.releaseHeld();
        QVERIFY(waitForRequests(service, "POST", "v1/tasks", 2));
        // Both conditions are needed: an idle board alone does not show that the two lines were
        // taken away.
        QVERIFY(waitUntil([&] { return !board->isSaving() && entryTexts().isEmpty(); }));
        QCOMPARE(posted(), (QStringList{u"第一件"_s, u"第二件"_s}));
        QCOMPARE(board->draft(slot)->text, QString());

        // The first fails: the second is still saved on its own, the first keeps its text apart,
        // and its own Return saves it again.
        service.clearRequests();
        board->setDraftText(slot, u"C1"_s);
        LocalService::Reply refused = failureReply(500, u"服务出错"_s);
        // Held, so that C2 can be entered and C3 typed while C1 still has no answer; an immediate
        // failure would leave no time in which to queue anything.
        refused.hold = true;
        service.scriptNext("POST", "v1/tasks", refused);
        board->saveDraft(slot);
        QTRY_COMPARE_WITH_TIMEOUT(service.heldCount(), 1, patienceMs);
        board->setDraftText(slot, u"C2"_s);
        board->saveDraft(slot);
        // Typed without Return. It must stay in the add line and must not be posted along with C1
        // and C2.
        board->setDraftText(slot, u"C3"_s);
        service.releaseHeld();
        QVERIFY(waitForRequests(service, "POST", "v1/tasks", 2));
        QVERIFY(waitUntil([&] { return !board->isSaving(); }));
        QVERIFY(waitUntilSettled(f.model()));
        // C1 appears once: the failure is not retried by itself, and it does not stop C2.
        QCOMPARE(posted(), (QStringList{u"C1"_s, u"C2"_s}));
        QCOMPARE(entryTexts(), QStringList{u"C1"_s});
        const DesktopWidgetBoard::DraftSlot failed = board->entries(Section::today).constFirst().first;
        QVERIFY(!board->isPending(failed));
        QCOMPARE(board->draft(slot)->text, u"C3"_s);
        // Saves through the failed line's own slot, so C3 in the add line is left alone.
        await(board->saveDraft(failed));
        QCOMPARE(posted(), (QStringList{u"C1"_s, u"C2"_s, u"C1"_s}));
        QVERIFY(entryTexts().isEmpty());
        QVERIFY(!board->status());
        await(board->saveDraft(slot));
        QCOMPARE(posted().constLast(), u"C3"_s);
        QStringList titles;
        for (const OrvTask &task : board->rows(Section::today))
            titles.append(task.title);
        // The filter drops the seeded rows. C1 was stored only at its retry, after C2, so the rows
        // read C2, C1, C3 and not the order of typing.
        QCOMPARE(titles.filter(u"C"_s), (QStringList{u"C2"_s, u"C1"_s, u"C3"_s}));
    }

    // A rename typed on while it is saved stays open on the saved title.
    void renameTypedOnDuringItsSave()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        const OrvTask item = rowOf(*board, Section::today, "d2");
        const DesktopWidgetBoard::DraftSlot row = DesktopWidgetBoard::rowSlot(Section::today, item);
        board->editTask(item, row);
        board->setDraftText(row, u"改名"_s);
        f.fixture.service.scriptNext("PATCH", "v1/tasks/d2", heldReply());
        board->saveDraft(row);
        QTRY_COMPARE_WITH_TIMEOUT(f.fixture.service.heldCount(), 1, patienceMs);
        // The request with the first title has already gone out, so this text is newer than what
        // the service is about to confirm.
        board->setDraftText(row, u"改名再改"_s);
        f.fixture.service.releaseHeld();
        QVERIFY(waitUntil([&] { return !board->isSaving(); }));
        QCOMPARE(board->draft(row)->text, u"改名再改"_s);
        // The draft's base has moved on to the saved title. The second save therefore compares
        // with 改名 and does not take the board's own first save for a change made elsewhere.
        QCOMPARE(board->draft(row)->existing->title, u"改名"_s);
        await(board->saveDraft(row));
        QVERIFY(!board->draft(row));
        QCOMPARE(requestsTo(f.fixture.service, "v1/tasks/d2").constLast().json().value("title").toString(),
                 u"改名再改"_s);
        QCOMPARE(rowOf(*board, Section::today, "d2").title, u"改名再改"_s);
    }

    // While one change waits for the service, a second is turned away and not queued, unlike new
    // items entered with Return.
    void oneChangeAtATime()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        f.fixture.service.scriptNext("PATCH", "v1/tasks/d2", heldReply());
        const OrvTask item = rowOf(*board, Section::today, "d2");
        board->toggleCompletion(item);
        QTRY_COMPARE_WITH_TIMEOUT(f.fixture.service.heldCount(), 1, orvtest::patienceMs);
        QVERIFY(board->isSaving());
        QCOMPARE(board->status(), std::optional<QString>(u"正在保存…"_s));
        // Refused at once, without a status change.
        bool refused = true;
        // The outer lambda is an ordinary function that sets the flag when called; the inner one
        // is the coroutine and captures nothing, so no captures can dangle once the closure is
        // gone. The await has to finish while the first reply is still held: a change that waited
        // its turn would not return here.
        const bool second = await(board->change([&refused]() -> QCoro::Task<bool> {
            refused = false;
            return []() -> QCoro::Task<bool> { co_return true; }();
        }));
        QVERIFY(!second);
        QVERIFY(refused);
        QCOMPARE(board->status(), std::optional<QString>(u"正在保存…"_s));
        f.fixture.service.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isSaving(), orvtest::patienceMs);
        QVERIFY(rowOf(*board, Section::today, "d2").done);
    }

    // Two boards share one model. The first keeps the model busy with its held request, so the
    // second can only wait; both are destroyed before the reply is released.
    void boardGoesAwayDuringAChange()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        // One change waits for the service, a second board's change waits for the model.
        f.fixture.service.scriptNext("PATCH", "v1/tasks/d2", heldReply());
        board->toggleCompletion(rowOf(*board, Section::today, "d2"));
        QTRY_COMPARE_WITH_TIMEOUT(f.fixture.service.heldCount(), 1, orvtest::patienceMs);
        auto waiting = f.makeBoard();
        waiting->toggleCompletion(rowOf(*waiting, Section::today, "d3"));
        // The boards go before releaseHeld. In the other order the model could become idle while
        // the second board still exists, and its change would be sent.
        board.reset();
        waiting.reset();
        f.fixture.service.releaseHeld();
        // The first board's request was already out, so the model has to finish it and become idle
        // without the board.
        QTRY_VERIFY_WITH_TIMEOUT(!f.model().busy(), orvtest::patienceMs);
        // The waiting change was dropped with its board: its poll would have come by now, and then
        // the reload through the model, the marker, would come after its request.
        orvtest::letTimersFire(std::chrono::milliseconds(5));
        QVERIFY(await(f.model().refresh()));
        QCOMPARE(countRequests(f.fixture.service, "PATCH", "v1/tasks/d3"), 0);
    }

    // The board goes while a change waits for the model to be idle or for the service: the change,
    // and the coroutine of the board that awaits it, end at that wait without touching the board;
    // a request already sent runs to its end, nothing else is sent.
    void goesDuringAChange_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("sent");
        // Here the completion never gets past waiting for the model, so no PATCH may be seen. In
        // the other rows the request is out before the board goes, and it is counted once.
        QTest::newRow("a completion's idle wait") << u"idle"_s << QByteArray("PATCH") << u"v1/tasks/d2"_s << 0;
        QTest::newRow("a completion's request") << u"toggle"_s << QByteArray("PATCH") << u"v1/tasks/d2"_s << 1;
        QTest::newRow("a new item's request") << u"add"_s << QByteArray("POST") << u"v1/tasks"_s << 1;
        QTest::newRow("a deletion's request") << u"delete"_s << QByteArray("DELETE") << u"v1/tasks/d2"_s << 1;
    }

    void goesDuringAChange()
    {
        QFETCH(QString, wait);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, sent);
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        LocalService &service = f.fixture.service;
        auto board = f.makeBoard();
        // Keeps the refresh's task alive until the end of the test; it is set only in the idle
        // case.
        std::optional<QCoro::Task<bool>> other;
        if (wait == u"idle"_s) {
            // Another operation holds the model.
            service.scriptNext("GET", "v1/tasks", heldReply());
            other.emplace(f.model().refresh());
            QVERIFY(waitForRequests(service, "GET", "v1/tasks"));
        } else {
            service.scriptNext(method, path, heldReply());
        }
        const OrvTask item = rowOf(*board, Section::today, "d2");
        // Filled in by whichever branch starts the change, so that all cases end in the same
        // checks.
        std::optional<orv::GuardedTask<>> running;
        if (wait == u"add"_s) {
            const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::today);
            board->addItem(Section::today);
            board->setDraftText(slot, u"买菜"_s);
            running.emplace(board->saveDraft(slot));
        } else if (wait == u"delete"_s) {
            board->setDeleting(item);
            running.emplace(board->confirmDeletion());
        } else {
            running.emplace(board->toggleCompletion(item));
        }
        // Ensures the request has reached the service before the board is destroyed. In the idle
        // case there is nothing to wait for, as the completion cannot have sent anything.
        if (wait != u"idle"_s)
            QVERIFY(waitForRequests(service, method, path));

        board.reset(); // also stops the idle wait
        service.releaseHeld();
        QVERIFY(waitUntil([&] { return running->isReady(); }));
        // Awaiting the ended change reports the lost board as ObjectGone, so a caller stops there
        // and does not go on with a dead board. The task is moved out, so it can be awaited only
        // once.
        QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, await(std::move(*running)));
        // Lets the model finish first, so that a request sent late would still be included in the
        // count.
        QVERIFY(waitUntilSettled(f.model()));
        QCOMPARE(countRequests(service, method, path), sent);
    }

    // The anniversary editor outlives the board it saves through: a board gone before the save, or
    // going while it waits, answers the editor "not saved" (no board takes the answer in).
    void editorSaveWithoutTheBoard_data()
    {
        QTest::addColumn<bool>("goneBefore");
        QTest::addColumn<int>("sent");
        QTest::newRow("gone before the save") << true << 0;
        QTest::newRow("goes while the save waits") << false << 1;
    }

    // The save is answered false in both cases, even where the request is already on its way when
    // the board is destroyed.
    void editorSaveWithoutTheBoard()
    {
        QFETCH(bool, goneBefore);
        QFETCH(int, sent);
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        LocalService &service = f.fixture.service;
        auto board = f.makeBoard();
        // The last row of today is the generated anniversary, so editTask opens the anniversary
        // editor and no text line.
        const OrvTask row = board->rows(Section::today).constLast();
        board->editTask(row, DesktopWidgetBoard::rowSlot(Section::today, row));
        QVERIFY(board->editingAnniversary());
        service.scriptNext("POST", "v1/schedule/anniversary", heldReply());
        if (goneBefore)
            board.reset();
        const QJsonObject fields{{"name", "改名的纪念日"}, {"calendar", "solar"}, {"month", 3}, {"day", 31},
                                 {"advances", QJsonArray{}}, {"visible", true}, {"version", 1}};
        // A static function, so the call is valid without a board: after the reset above,
        // board.get() is null and the answer comes without a request.
        QCoro::Task<bool> saving = DesktopWidgetBoard::saveAnniversaryOf(board.get(), fields);
        if (!goneBefore) {
            QVERIFY(waitForRequests(service, "POST", "v1/schedule/anniversary"));
            board.reset();
        }
        service.releaseHeld();
        QCOMPARE(await(std::move(saving)), false);
        QVERIFY(waitUntilSettled(f.model()));
        // Counts every request, so the save that was sent must not be followed by a reload on
        // behalf of the missing board.
        QCOMPARE(service.requests().size(), sent);
    }

    // Deletion has two steps: setDeleting names the item, and confirmDeletion acts on it. The held
    // reply gives time to see that the confirmation closes at once and does not wait for the
    // service.
    void deletes()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        board->setDeleting(rowOf(*board, Section::tomorrow, "t1"));
        f.fixture.service.scriptNext("DELETE", "v1/tasks/t1", heldReply());
        auto confirming = board->confirmDeletion();
        // The confirmation is gone before the request goes out.
        QVERIFY(!board->deleting());
        QTRY_COMPARE_WITH_TIMEOUT(f.fixture.service.heldCount(), 1, orvtest::patienceMs);
        f.fixture.service.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isSaving(), orvtest::patienceMs);
        QVERIFY(board->rows(Section::tomorrow).isEmpty());
    }

    // "删除" deletes exactly the item the open confirmation names, also after another row's delete
    // button was pressed while it was open.
    void confirmationDeletesTheItemItNames()
    {
        BoardOnScreen screen;
        BoardFixture &f = screen.f;
        DesktopWidgetBoard *board = screen.board;
        DesktopWidgetBoardView &view = *screen.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view, orvtest::patienceMs));
        view.sectionWidget(Section::today)->findChild<QAbstractButton *>("deleteModeButton")->click();
        // Looks the button up anew at each call and gives null while the row or its button is
        // missing, so it can be polled until delete mode has taken effect.
        auto deleteButton = [&](const QString &id) {
            QWidget *row = view.rowWidget(Section::today, id);
            return row ? row->findChild<QAbstractButton *>("deleteButton") : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(deleteButton("d2") && deleteButton("d3"), orvtest::patienceMs);
        deleteButton("d2")->click();
        QTRY_VERIFY_WITH_TIMEOUT(view.confirmation(), orvtest::patienceMs);
        // click() triggers the button directly, without mouse events, so it works even while the
        // confirmation lies over the board.
        deleteButton("d3")->click();
        QTRY_VERIFY_WITH_TIMEOUT(view.confirmation() && view.confirmation()->isVisible(), orvtest::patienceMs);
        QDialog *dialog = view.confirmation();
        // The text on screen decides which request is expected. Whether the second press changes
        // the confirmation or is ignored is left open; what counts is that the title shown and the
        // item deleted agree.
        const QString shown = messageText(dialog->findChild<QWidget *>("confirmationMessage"));
        const QHash<QString, QString> ids{{u"未知类别"_s, u"d2"_s}, {u"工作"_s, u"d3"_s}};
        QVERIFY2(ids.contains(shown), qPrintable(shown));
        dialog->findChild<QAbstractButton *>("destructiveButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(countRequests(f.fixture.service, "DELETE", u"v1/tasks/"_s + ids.value(shown)), 1,
                                  orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!board->isSaving(), orvtest::patienceMs);
        // The sum over both rows is 1, so the other item was not deleted as well.
        QCOMPARE(countRequests(f.fixture.service, "DELETE", "v1/tasks/d2")
                     + countRequests(f.fixture.service, "DELETE", "v1/tasks/d3"),
                 1);
    }

    // A long title wraps (also a word longer than a line) and every line can be read: the
    // confirmation grows with it, up to about 60 % of the screen's height, and scrolls beyond.
    void longTitleCanBeReadWhole_data()
    {
        longTitleRows();
    }
    void longTitleCanBeReadWhole()
    {
        QFETCH(QString, title);
        BoardFixture f;
        // Stored before signing in, so the board has the row by the time rowOf looks for it.
        f.alice->tasks.append(task("long", "2026-03-31", title, "daily"));
        f.signIn();
        auto *board = f.makeBoard().release();
        // The view is declared after the fixture and so is destroyed before it, while the model is
        // still there. The board was released from its smart pointer above, so that pointer no
        // longer deletes it.
        DesktopWidgetBoardView view(board);
        board->setDeleting(rowOf(*board, Section::today, "long"));
        // Brings the view up to date at once; the next line checks for the confirmation without
        // giving the event loop a chance to run.
        view.refreshNow();
        QVERIFY(view.confirmation());
        QVERIFY(QTest::qWaitForWindowExposed(view.confirmation(), orvtest::patienceMs));
        auto *message = view.confirmation()->findChild<QWidget *>("confirmationMessage");
        // The message must hold the title unshortened. Being able to reach all of it by scrolling
        // is checked separately.
        QCOMPARE(messageText(message), title);
        QVERIFY(wholeTextReachable(message));
        // The extra pixel allows for rounding: with 1000 pixels available, a height of up to 601
        // passes.
        QVERIFY(view.confirmation()->height() <= view.confirmation()->screen()->availableGeometry().height() * 0.6 + 1);
    }

    // A generated row is not a stored task: completing or deleting it is recorded for that one
    // occurrence, and the anniversary behind it is left as it is.
    void generatedAnniversaryRows()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        const OrvTask row = board->rows(Section::today).constLast();
        QVERIFY(row.isGeneratedAnniversary());

        await(board->toggleCompletion(row));
        QJsonObject sent = requestsTo(f.fixture.service, "v1/schedule/anniversary-occurrence").constFirst().json();
        QCOMPARE(sent.value("id").toString(), row.id);
        QCOMPARE(sent.value("done").toBool(), true);
        // Each change sends only its own field. Completing says nothing about deletion, and the
        // deletion below says nothing about completion.
        QVERIFY(!sent.contains("deleted"));
        QVERIFY(board->rows(Section::today).constLast().done);

        // The row is read again, because the copy from the start predates the completion.
        await(board->remove(board->rows(Section::today).constLast()));
        sent = requestsTo(f.fixture.service, "v1/schedule/anniversary-occurrence").constLast().json();
        QCOMPARE(sent.value("deleted").toBool(), true);
        QVERIFY(!sent.contains("done"));
        // With the occurrence gone, the last row of today is an ordinary item again.
        QVERIFY(!board->rows(Section::today).constLast().isGeneratedAnniversary());
        QCOMPARE(countRequests(f.fixture.service, "POST", "v1/schedule/anniversary"), 0);
    }

    // Editing a generated row leads to the anniversary it was made from, so it opens the
    // anniversary editor and leaves the row without a text draft.
    void anniversaryEditorOfAGeneratedRow()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        const OrvTask row = board->rows(Section::today).constLast();
        const DesktopWidgetBoard::DraftSlot slot = DesktopWidgetBoard::rowSlot(Section::today, row);
        board->editTask(row, slot);
        QCOMPARE(f.activations, 1);
        QVERIFY(board->editingAnniversary());
        QCOMPARE(board->editingAnniversary()->id, u"ann-1"_s);
        QVERIFY(!board->draft(slot));

        // The editor's save goes out with the anniversary's id.
        QJsonObject fields{{"name", "改名的纪念日"}, {"calendar", "solar"}, {"month", 3}, {"day", 31},
                           {"advances", QJsonArray{}}, {"visible", true}, {"version", 1}};
        QVERIFY(await(board->saveAnniversary(fields)));
        const QJsonObject sent = requestsTo(f.fixture.service, "v1/schedule/anniversary").constFirst().json();
        QCOMPARE(sent.value("id").toString(), u"ann-1"_s);
        QCOMPARE(sent.value("name").toString(), u"改名的纪念日"_s);

        // An anniversary no longer in the model: the status asks for a sync.
        board->setEditingAnniversary(std::nullopt);
        OrvTask orphan = row;
        // Still marked as generated, since it is a copy of the real row, but its id belongs to an
        // anniversary the model does not have.
        orphan.id = u"ann-9-2026-03-31-a0"_s;
        board->editTask(orphan, slot);
        QVERIFY(!board->editingAnniversary());
        QCOMPARE(board->status(), std::optional<QString>(u"找不到对应的纪念日，请同步后重试"_s));
    }

    void anniversaryRowOpensItsEditor()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto *board = f.makeBoard().release();
        DesktopWidgetBoardView view(board);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, orvtest::patienceMs));
        const OrvTask row = board->rows(Section::today).constLast();
        QTest::mouseDClick(view.rowWidget(Section::today, row.id)->findChild<QLabel *>("title"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.anniversaryEditor(), orvtest::patienceMs);
        // A QPointer turns null when the dialog is deleted, so waiting for it to be null proves
        // that the dialog was destroyed and not merely hidden.
        QPointer<QDialog> dialog = view.anniversaryEditor();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), orvtest::patienceMs);
        auto *name = dialog->findChild<QLineEdit *>("anniversaryNameField");
        QCOMPARE(name->text(), u"纪念日"_s);
        name->setText(u"结婚纪念日"_s);
        dialog->findChild<QAbstractButton *>("saveButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, orvtest::patienceMs);
        const QJsonObject sent = requestsTo(f.fixture.service, "v1/schedule/anniversary").constFirst().json();
        QCOMPARE(sent.value("id").toString(), u"ann-1"_s);
        QCOMPARE(sent.value("name").toString(), u"结婚纪念日"_s);
        QVERIFY(!board->editingAnniversary());
        QVERIFY(f.model().desktopSyncClock()->lastSuccess());
    }

    // Walks through the editors with real mouse and key events in one window, with two editors
    // open at once for part of the way. Widgets are looked up again after changes and waited for,
    // since the view updates after the board does.
    void editorsOnScreen()
    {
        BoardOnScreen screen;
        BoardFixture &f = screen.f;
        DesktopWidgetBoard *board = screen.board;
        DesktopWidgetBoardView &view = *screen.view;
        // Keyboard focus needs an active window; without this the focus checks below could not
        // succeed.
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view, orvtest::patienceMs));

        // Double click on a title opens its editor in place; an item's editor has no buttons.
        auto *title = view.rowWidget(Section::today, "d2")->findChild<QLabel *>("title");
        QTest::mouseDClick(title, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.rowWidget(Section::today, "d2")->findChild<QLineEdit *>("draftField"),
                                 orvtest::patienceMs);
        QVERIFY(!view.rowWidget(Section::today, "d2")->findChild<QAbstractButton *>("saveDraftButton"));
        QLineEdit *rename = view.rowWidget(Section::today, "d2")->findChild<QLineEdit *>("draftField");
        QCOMPARE(rename->text(), u"未知类别"_s);

        // The add button opens a focused editor with save and cancel.
        view.sectionWidget(Section::month)->findChild<QAbstractButton *>("addButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(view.sectionWidget(Section::month)->findChild<QLineEdit *>("draftField"),
                                 orvtest::patienceMs);
        QLineEdit *add = view.sectionWidget(Section::month)->findChild<QLineEdit *>("draftField");
        QTRY_VERIFY_WITH_TIMEOUT(add->hasFocus(), orvtest::patienceMs);
        QCOMPARE(add->placeholderText(), u"输入事项，回车保存"_s);
        QVERIFY(view.sectionWidget(Section::month)->findChild<QAbstractButton *>("cancelDraftButton"));

        // Escape closes only the focused editor.
        QTest::keyClicks(add, u"abc"_s);
        // Every key press goes straight into the board's draft, before anything is saved.
        QCOMPARE(board->draft(board->newItemSlot(Section::month))->text, u"abc"_s);
        // Sends out the signal the board listens to for Escape, in place of a key press to the
        // field.
        Q_EMIT NativeNotificationCenter::defaultCenter()->didEscapeInput();
        QVERIFY(!board->draft(board->newItemSlot(Section::month)));
        QTRY_VERIFY_WITH_TIMEOUT(!view.sectionWidget(Section::month)->findChild<QLineEdit *>("draftField"),
                                 orvtest::patienceMs);
        // The rename opened earlier did not have the focus, so its draft has to survive the
        // Escape.
        QVERIFY(board->draft(DesktopWidgetBoard::rowSlot(Section::today, rowOf(*board, Section::today, "d2"))));

        // Return saves the rename.
        rename = view.rowWidget(Section::today, "d2")->findChild<QLineEdit *>("draftField");
        rename->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(rename->hasFocus(), orvtest::patienceMs);
        // Typing then replaces the old title; without the selection the new text would be added to
        // it.
        rename->selectAll();
        QTest::keyClicks(rename, u"renamed"_s);
        QTest::keyClick(rename, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(*board, Section::today, "d2").title, u"renamed"_s, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!view.rowWidget(Section::today, "d2")->findChild<QLineEdit *>("draftField"),
                                 orvtest::patienceMs);

        // Delete mode, the row's delete button and its confirmation, which shows the title as is.
        view.sectionWidget(Section::tomorrow)->findChild<QAbstractButton *>("deleteModeButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(view.rowWidget(Section::tomorrow, "t1")->findChild<QAbstractButton *>("deleteButton"),
                                 orvtest::patienceMs);
        view.rowWidget(Section::tomorrow, "t1")->findChild<QAbstractButton *>("deleteButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(view.confirmation(), orvtest::patienceMs);
        auto *dialog = view.confirmation();
        QCOMPARE(messageText(dialog->findChild<QWidget *>("confirmationMessage")), u"明天的事"_s);
        dialog->findChild<QAbstractButton *>("destructiveButton")->click();
        // The row goes only once the deletion has been through the service, so the request count
        // on the next line is final.
        QTRY_VERIFY_WITH_TIMEOUT(!view.rowWidget(Section::tomorrow, "t1"), orvtest::patienceMs);
        QCOMPARE(countRequests(f.fixture.service, "DELETE", "v1/tasks/t1"), 1);
    }
};

// Supplies main() with an application object and runs the private slots as tests. The class has
// Q_OBJECT inside a source file, so its moc output has to be included after it, or the link would
// fail.
QTEST_MAIN(TestDesktopWidgetBoardEditing)
#include "tst_desktop_widget_board_editing.moc"
