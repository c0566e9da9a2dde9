// The day plan's editing rules against the local service: the inline entry and its save queue,
// and in-place title editing (what the state shows, what the service received).

#include "main/day_plan/day_plan_editing.h"
#include "main/day_plan/inline_entry.h"
#include "main/day_plan/title_editing.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/main_screen_state.h"
#include "main/state/screen_navigation.h"
#include "main_screen_fixture.h"
#include "test_support.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using orvtest::countRequests;
using orvtest::requestsTo;
using orvtest::waitForRequests;
using orvtest::waitUntil;

namespace {

// Every date literal below hangs on this day, a Wednesday: the seeded tasks and the daily target
// spell it "2026-04-01", and the week target is keyed by its Monday, "2026-03-30". Change one and
// the others must follow.
const QDate selectedDay(2026, 4, 1);

// Builds a task as the service stores it: daily, not done, on the selected day. Tests pass a
// higher version to stand for a change made on another device.
QJsonObject task(const QString &id, const QString &title, qint64 version = 1)
{
    return {{"id", id}, {"day", "2026-04-01"}, {"title", title}, {"done", false}, {"version", version}, {"scope", "daily"}};
}

// A signed-in model with a screen state on top and no widgets, so tests write the focus and the
// texts straight into the edit state. The service and the model belong to the base class and
// therefore outlive the state declared here.
struct Editing : orvtest::ServiceFixture
{
    Editing() : orvtest::ServiceFixture(orvtest::quickTiming())
    {
        // The tasks have to be in place before signIn(), since tests read d1 and d2 from the model
        // without a refresh of their own. Tests also reach them by index: 0 is d1, 1 is d2.
        service.findAccount(account)->tasks = {task(u"d1"_s, u"写周报"_s), task(u"d2"_s, u"买菜"_s)};
        signIn();
        state = std::make_unique<MainScreenState>(model.get());
        state->navigation()->setDay(QDateTime(selectedDay, QTime(9, 0)));
        // Both pointers are borrowed and go when the state goes, so neither may be used after
        // state.reset().
        editing = DayPlanEditing::of(state->context());
        edit = state->dayPlanEdit();
    }

    // Lets uploads and title saves end while the objects they work on still exist; otherwise a
    // test that stops early would tear them down in the middle of a request.
    ~Editing()
    {
        // One test resets the state itself; edit then points at nothing, and only the model is
        // left to wait for.
        if (state)
            waitUntil([this] { return !edit->drainingInline() && edit->pendingTaskTitles().isEmpty(); });
        waitUntil([this] { return !model->busy(); });
    }

    InlineEntry *entry() const { return editing->inlineEntry(); }
    TitleEditing *titles() const { return editing->titleEditing(); }

    // Replaces the whole text of the open field, so a second call does not append. With submit
    // false the text stays uncommitted, for tests in which something else has to commit it.
    void type(const QString &text, bool submit = true)
    {
        edit->setInlineText(text);
        if (submit)
            entry()->commitInline(true);
    }

    // Returns a copy, which keeps the version and title it had when read even if the model reloads
    // later. An unknown id gives a default-constructed task, not an error.
    OrvTask modelTask(const QString &id) const
    {
        for (const OrvTask &t : model->tasks()) {
            if (t.id == id)
                return t;
        }
        return {};
    }

    // The titles as the service received them, in order, with failed attempts and retries each
    // counted. The same path also serves the GET of a reload, hence the check on the method.
    QStringList postedTitles() const
    {
        QStringList titles;
        for (const LocalService::Request &request : requestsTo(service, u"v1/tasks"_s)) {
            if (request.method == "POST")
                titles << request.json().value(u"title"_s).toString();
        }
        return titles;
    }

    std::unique_ptr<MainScreenState> state;
    DayPlanEditing *editing = nullptr;
    DayPlanEditState *edit = nullptr;
    // Targets compare by value, so these can be checked directly against the state's current
    // target and against the target stored in a queued entry.
    const InlineTarget daily{PlanScope::daily, u"2026-04-01"_s};
    const InlineTarget week{PlanScope::week, u"2026-03-30"_s};
};

// Makes a text of count characters as a reader counts them, which is not its QString size: the
// three clusters take 1, 4 and 2 UTF-16 units, so 300 clusters are 700 units. A limit that counted
// units would refuse it.
QString repeatedGraphemes(int count)
{
    // Mixed clusters: a CJK character, an emoji with a modifier and a letter with a combining mark.
    const QString clusters[] = {u"字"_s, u"👍🏽"_s, u"e\u0301"_s};
    QString text;
    for (int i = 0; i < count; ++i)
        text += clusters[i % 3];
    return text;
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for a test from the slot of the same
// name ending in _data. Each test, and each row, builds its own Editing, so no queue, message or
// request log carries over.
class TestDayPlanEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesUploadInOrder();
    void failedEntryIsKeptAndRetried();
    void entryTheServiceStoredGoesWithoutARetry();
    void retriedEntryGoesInItsQueuePosition();
    void titleLimit_data();
    void titleLimit();
    void blankTextKeepsTheFieldOpen();
    void openingAnotherCardQueuesTheOldText();
    void overLimitTextFollowsADayChange();
    void signOutDuringAnUpload();
    void titleSavedWithTheCurrentVersion();
    void titleChangedElsewhereIsAConflict();
    void unchangedOrEmptyTitleSendsNothing();
    void overLimitTitle();
    void beginEditCommitsTheInlineField();
    void stateGoesDuringAWait_data();
    void stateGoesDuringAWait();
};

// Commits three entries without returning to the event loop, then lets the uploader work them off
// and compares the order in which they arrived.
void TestDayPlanEditing::entriesUploadInOrder()
{
    Editing e;
    e.entry()->openInline(e.daily);
    // The focus is polled because it may be set only after openInline() has returned.
    QTRY_COMPARE_WITH_TIMEOUT(e.edit->focusedInline(), std::optional<QString>(e.daily.focusKey()), orvtest::patienceMs);
    e.type(u"  一  "_s);
    e.type(u"二"_s);
    e.type(u"三"_s);
    // A commit empties the text but leaves the target open, so that the next entry can be typed at
    // once.
    QCOMPARE(e.edit->inlineText(), QString());
    QCOMPARE(e.edit->inlineTarget(), std::optional<InlineTarget>(e.daily));
    // No event loop has run since the first commit, so no reply can have been handled: the entry
    // being uploaded is still counted along with the two that wait.
    QCOMPARE(e.edit->inlineQueue().size(), 3);
    QVERIFY(e.edit->drainingInline());

    // Both conditions are needed: an empty queue alone does not show that the uploader has
    // finished its run.
    QVERIFY(waitUntil([&] { return e.edit->inlineQueue().isEmpty() && !e.edit->drainingInline(); }));
    QCOMPARE(e.postedTitles(), (QStringList{u"一"_s, u"二"_s, u"三"_s}));
    const LocalService::Request first = requestsTo(e.service, u"v1/tasks"_s).first();
    QCOMPARE(first.json().value(u"day"_s).toString(), u"2026-04-01"_s);
    QCOMPARE(first.json().value(u"scope"_s).toString(), u"daily"_s);
    int added = 0;
    // Each match adds 1, and the two seeded tasks add nothing, so 3 stands for the three new
    // entries in the model.
    for (const OrvTask &t : e.model->tasks())
        added += (t.title == u"一"_s || t.title == u"二"_s || t.title == u"三"_s);
    QCOMPARE(added, 3);
}

void TestDayPlanEditing::failedEntryIsKeptAndRetried()
{
    Editing e;
    // The script covers one POST only: 甲 gets the 500, while 乙 and the later retry are answered by
    // the service in its usual way.
    e.service.scriptNext("POST", u"v1/tasks"_s, orvtest::failureReply(500, u"服务出错"_s));
    QStringList messages;
    // Records each message as it appears, because the upload of 乙 goes on after the failure and
    // the final value alone need not show it.
    QObject::connect(e.model.get(), &OrvModel::messageChanged, e.model.get(),
                     [&] { messages << e.model->message().value_or(QString()); });
    e.entry()->openInline(e.daily);
    e.type(u"甲"_s);
    e.type(u"乙"_s);
    // Waits for the uploader only. Waiting for an empty queue would time out here, since the
    // failed entry stays in it.
    QVERIFY(waitUntil([&] { return !e.edit->drainingInline(); }));
    QCOMPARE(e.edit->inlineQueue().size(), 1);
    // A copy, so the id is still at hand for the retry below whatever happens to the queue.
    const InlineSave failed = e.edit->inlineQueue().first();
    QCOMPARE(failed.text, u"甲"_s);
    QVERIFY(failed.failed);
    QVERIFY(messages.contains(u"服务出错"_s));
    // The failure of 甲 did not stop the run: 乙 was sent after it and left the queue.
    QCOMPARE(e.postedTitles(), (QStringList{u"甲"_s, u"乙"_s}));

    // A retry of an entry no longer queued does nothing.
    e.entry()->retry(QUuid::createUuid());
    QVERIFY(!e.edit->drainingInline());

    e.entry()->retry(failed.id);
    QVERIFY(waitUntil([&] { return e.edit->inlineQueue().isEmpty() && !e.edit->drainingInline(); }));
    QCOMPARE(e.postedTitles(), (QStringList{u"甲"_s, u"乙"_s, u"甲"_s}));
}

// The service stored 甲 and a gateway answered 504 in place of its reply: the snapshot read next
// holds it, so the entry goes as a saved one does, with no "重试" that would store it twice.
void TestDayPlanEditing::entryTheServiceStoredGoesWithoutARetry()
{
    Editing e;
    // Counts in the service's own list rather than in the model, since that is where a second POST
    // would leave a duplicate.
    const auto storedAtService = [&] {
        const QList<QJsonObject> &tasks = e.service.findAccount(e.account)->tasks;
        return std::count_if(tasks.cbegin(), tasks.cend(), [](const QJsonObject &t) { return t.value("title") == u"甲"_s; });
    };
    // The scripted reply stands in for the service's handling of the POST, so the stored task is
    // added by hand. The model has not read it yet; it learns of d3 only from a later snapshot.
    e.service.findAccount(e.account)->tasks.append(task(u"d3"_s, u"甲"_s));
    e.service.scriptNext("POST", u"v1/tasks"_s, orvtest::failureReply(504, u"网关超时"_s));
    e.entry()->openInline(e.daily);
    e.type(u"甲"_s);
    QVERIFY(waitUntil([&] { return !e.edit->drainingInline(); }));
    QCOMPARE(e.edit->inlineQueue().size(), 0);
    QCOMPARE(e.model->message(), std::nullopt);
    QCOMPARE(e.postedTitles(), QStringList{u"甲"_s});
    QCOMPARE(storedAtService(), 1);
}

void TestDayPlanEditing::retriedEntryGoesInItsQueuePosition()
{
    Editing e;
    // Scripted replies are used up in order: the first POST fails and the second is held, which
    // stops the uploader at 乙 with 甲 marked failed and 丙 still waiting.
    e.service.scriptNext("POST", u"v1/tasks"_s, orvtest::failureReply(500, u"服务出错"_s));
    e.service.scriptNext("POST", u"v1/tasks"_s, orvtest::heldReply());
    e.entry()->openInline(e.daily);
    e.type(u"甲"_s);
    e.type(u"乙"_s);
    e.type(u"丙"_s);
    // 甲 failed while 乙 uploads; its retry goes before 丙.
    QVERIFY(waitForRequests(e.service, "POST", u"v1/tasks"_s, 2));
    // The request's arrival is not enough; its reply must be on hold before releaseHeld() is
    // called, or there would be nothing to release.
    QVERIFY(waitUntil([&] { return e.service.heldCount() == 1; }));
    QVERIFY(e.edit->inlineQueue().first().failed);
    e.entry()->retry(e.edit->inlineQueue().first().id);
    // The retry clears the mark at once although the uploader is busy; the entry keeps its place
    // at the front and is sent when the uploader next picks one.
    QVERIFY(!e.edit->inlineQueue().first().failed);
    e.service.releaseHeld();
    QVERIFY(waitUntil([&] { return e.edit->inlineQueue().isEmpty() && !e.edit->drainingInline(); }));
    // 乙 was already under way, so the retry of 甲 comes third. An entry moved to the end by its
    // retry would give 甲, 乙, 丙, 甲.
    QCOMPARE(e.postedTitles(), (QStringList{u"甲"_s, u"乙"_s, u"甲"_s, u"丙"_s}));
}

// Exactly 300 passes and 301 fails. The middle row has 303 characters before trimming, an
// ideographic space, a plain space and a line break being extra, and must pass because the limit
// applies to the trimmed text.
void TestDayPlanEditing::titleLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("300") << repeatedGraphemes(300) << true;
    QTest::newRow("300 with spaces around") << (u"\u3000 "_s + repeatedGraphemes(300) + u"\n"_s) << true;
    QTest::newRow("301") << repeatedGraphemes(301) << false;
}

void TestDayPlanEditing::titleLimit()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    Editing e;
    e.entry()->openInline(e.daily);
    e.type(text);
    QCOMPARE(e.edit->inlineQueue().size(), accepted ? 1 : 0);
    QCOMPARE(e.edit->inlineText().isEmpty(), accepted);
    // Compares two bools, so one line checks both directions: the message is there when the text
    // is refused and is not there when it is accepted.
    QCOMPARE(e.model->message() == u"事项最多 300 字。输入内容已保留。"_s, !accepted);
    if (accepted)
        QCOMPARE(e.edit->inlineQueue().first().text, text.trimmed());

    // Neither a focus change nor another card closes an over-limit field.
    QTRY_VERIFY_WITH_TIMEOUT(e.edit->focusedInline().has_value(), orvtest::patienceMs);
    // An accepted text has left the field empty, so the focus change closes it and the week card
    // opens. A refused text holds the field on the daily card through both calls.
    e.edit->setFocusedInline(std::nullopt);
    e.entry()->openInline(e.week);
    QCOMPARE(e.edit->inlineTarget(), std::optional<InlineTarget>(accepted ? e.week : e.daily));
}

void TestDayPlanEditing::blankTextKeepsTheFieldOpen()
{
    Editing e;
    e.entry()->openInline(e.daily);
    e.type(u" \u3000 "_s);
    // A text of spaces alone, the ideographic one included, is not an entry: the commit queues
    // nothing and, as the next check shows, does not close the field either.
    QVERIFY(e.edit->inlineQueue().isEmpty());
    QCOMPARE(e.edit->inlineTarget(), std::optional<InlineTarget>(e.daily));
    QTRY_VERIFY_WITH_TIMEOUT(e.edit->focusedInline().has_value(), orvtest::patienceMs);
    // Leaving the field closes it and keeps the spaces.
    e.edit->setFocusedInline(std::nullopt);
    QCOMPARE(e.edit->inlineTarget(), std::nullopt);
    QCOMPARE(e.edit->inlineText(), u" \u3000 "_s);
    QCOMPARE(e.postedTitles(), QStringList());
}

void TestDayPlanEditing::openingAnotherCardQueuesTheOldText()
{
    Editing e;
    e.entry()->openInline(e.daily);
    e.type(u"写日记"_s, false);
    // The card already open only takes the focus again.
    e.entry()->openInline(e.daily);
    QCOMPARE(e.edit->inlineText(), u"写日记"_s);

    // Opening a different card commits the text of the open one first, so nothing typed is lost
    // and the new field starts empty.
    e.entry()->openInline(e.week);
    QCOMPARE(e.edit->inlineTarget(), std::optional<InlineTarget>(e.week));
    QCOMPARE(e.edit->inlineText(), QString());
    QCOMPARE(e.edit->inlineQueue().size(), 1);
    // An entry carries the target it was typed for. Were the target read at upload time, this one
    // would be filed under the week, which is the open field by then.
    QCOMPARE(e.edit->inlineQueue().first().target, e.daily);
    QTRY_COMPARE_WITH_TIMEOUT(e.edit->focusedInline(), std::optional<QString>(e.week.focusKey()), orvtest::patienceMs);
    QVERIFY(waitUntil([&] { return e.edit->inlineQueue().isEmpty(); }));
    QCOMPARE(e.postedTitles(), QStringList{u"写日记"_s});
}

void TestDayPlanEditing::overLimitTextFollowsADayChange()
{
    Editing e;
    e.entry()->openInline(e.daily);
    // The focus must really have arrived before the day changes; otherwise the later check for no
    // focus would pass without anything having been cleared.
    QTRY_VERIFY_WITH_TIMEOUT(e.edit->focusedInline().has_value(), orvtest::patienceMs);
    const QString text = repeatedGraphemes(301);
    e.type(text, false);

    // A day change commits; the text cannot be queued, so the field closes and keeps it.
    e.state->navigation()->setDay(QDateTime(selectedDay.addDays(1), QTime(0, 0)));
    QCOMPARE(e.model->message(), std::optional<QString>(InlineEntry::overLimitMessage()));
    QCOMPARE(e.edit->inlineTarget(), std::nullopt);
    QCOMPARE(e.edit->focusedInline(), std::nullopt);
    QCOMPARE(e.edit->inlineText(), text);
    QVERIFY(e.edit->inlineQueue().isEmpty());

    // The next field opened carries it; so does the calendar face.
    const InlineTarget next{PlanScope::daily, u"2026-04-02"_s};
    // The kept text belongs to no particular day: it was typed under 1 April and turns up
    // unchanged in the field for 2 April.
    e.entry()->openInline(next);
    QCOMPARE(e.edit->inlineTarget(), std::optional<InlineTarget>(next));
    QCOMPARE(e.edit->inlineText(), text);
    e.state->navigation()->setShowCalendar(true);
    QCOMPARE(e.edit->inlineTarget(), std::nullopt);
    QCOMPARE(e.edit->inlineText(), text);
}

void TestDayPlanEditing::signOutDuringAnUpload()
{
    Editing e;
    // Holds the reply to 甲, so that the drafts are cleared while its upload is waiting.
    e.service.scriptNext("POST", u"v1/tasks"_s, LocalService::Reply{.hold = true, .passThrough = true});
    e.entry()->openInline(e.daily);
    e.type(u"甲"_s);
    e.type(u"乙"_s);
    QVERIFY(waitForRequests(e.service, "POST", u"v1/tasks"_s));
    // Clearing empties the queue at once, but the uploader still counts as draining until the held
    // reply lets it go on. It then finds nothing to send, so 乙 never reaches the service.
    e.state->clearHomeDrafts();
    QVERIFY(e.edit->inlineQueue().isEmpty());
    QVERIFY(e.edit->drainingInline());
    e.service.releaseHeld();
    QVERIFY(waitUntil([&] { return !e.edit->drainingInline(); }));
    QVERIFY(e.edit->inlineQueue().isEmpty());
    QCOMPARE(e.postedTitles(), QStringList{u"甲"_s});
}

void TestDayPlanEditing::titleSavedWithTheCurrentVersion()
{
    Editing e;
    // This copy has version 1 and is what the editor is opened with; the save below must not take
    // its version from it.
    const OrvTask shown = e.modelTask(u"d1"_s);
    e.titles()->beginEdit(shown);
    QCOMPARE(e.edit->existingTitle(), u"写周报"_s);
    QTRY_COMPARE_WITH_TIMEOUT(e.edit->focusedInline(), std::optional<QString>(titleEditorFocusKey(u"d1"_s)),
                              orvtest::patienceMs);

    // Marked done on another device meanwhile: same title, newer version.
    e.service.findAccount(e.account)->tasks[0] = QJsonObject{
        {"id", "d1"}, {"day", "2026-04-01"}, {"title", "写周报"}, {"done", true}, {"version", 4}, {"scope", "daily"}};
    // Brings version 4 into the model while the editor stays open. The request log is then
    // cleared, so what is counted later comes from the save alone.
    QVERIFY(orvtest::await(e.model->refresh()));
    e.service.clearRequests();

    e.edit->setExistingTitle(u" 写月报 "_s);
    e.titles()->commitExistingTask();
    QCOMPARE(e.edit->editingExistingTask(), std::nullopt);
    QCOMPARE(e.edit->focusedInline(), std::nullopt);
    // The trimmed title counts as pending from the moment of the commit, before any request has
    // been answered.
    QCOMPARE(e.edit->pendingTaskTitles().value(u"d1"_s), u"写月报"_s);
    QVERIFY(waitUntil([&] { return e.edit->pendingTaskTitles().isEmpty(); }));
    const QList<LocalService::Request> patches = requestsTo(e.service, u"v1/tasks/d1"_s);
    QCOMPARE(patches.size(), 1);
    // The version comes from the model at the time of saving, 4, not from the task the editor was
    // opened with, 1. The save goes ahead because the title itself had not changed in between.
    QCOMPARE(patches.first().json().value(u"version"_s).toInteger(), 4);
    QCOMPARE(patches.first().json().value(u"title"_s).toString(), u"写月报"_s);
    // Only the title is sent. Including the done flag from the older copy would undo the mark set
    // on the other device.
    QVERIFY(!patches.first().json().contains(u"done"_s));
    QCOMPARE(e.modelTask(u"d1"_s).title, u"写月报"_s);
    QVERIFY(e.edit->failedTaskTitles().isEmpty());
}

void TestDayPlanEditing::titleChangedElsewhereIsAConflict()
{
    Editing e;
    e.titles()->beginEdit(e.modelTask(u"d2"_s));
    // Unlike the test above, the title itself changes along with the version, and that is what
    // turns the save into a conflict.
    e.service.findAccount(e.account)->tasks[1] = task(u"d2"_s, u"买水果"_s, 2);
    QVERIFY(orvtest::await(e.model->refresh()));
    e.service.clearRequests();

    e.edit->setExistingTitle(u"买牛奶"_s);
    e.titles()->commitExistingTask();
    QVERIFY(waitUntil([&] { return e.edit->pendingTaskTitles().isEmpty(); }));
    QCOMPARE(e.model->message(), std::optional<QString>(TitleEditing::conflictMessage()));
    QCOMPARE(e.edit->failedTaskTitles().value(u"d2"_s), u"买牛奶"_s);
    // The conflict is found by looking at the reloaded model, before anything is sent, so the
    // other device's title is not overwritten.
    QCOMPARE(countRequests(e.service, "PATCH", u"v1/tasks/d2"_s), 0);
    QCOMPARE(e.titles()->titleHint(u"d2"_s), u"恢复尚未保存的编辑"_s);

    // The next click offers the unsaved edit again.
    e.titles()->beginEdit(e.modelTask(u"d2"_s));
    QCOMPARE(e.edit->existingTitle(), u"买牛奶"_s);
}

void TestDayPlanEditing::unchangedOrEmptyTitleSendsNothing()
{
    Editing e;
    // A leftover unsaved edit, which beginEdit() would offer again. Committing the unchanged title
    // must drop it, or the next click would bring back a text the user has given up.
    QHash<QString, QString> failed{{u"d1"_s, u"旧的编辑"_s}};
    e.edit->setFailedTaskTitles(failed);
    e.service.clearRequests();
    for (const QString &typed : {u"写周报"_s, u"   "_s}) {
        e.titles()->beginEdit(e.modelTask(u"d1"_s));
        e.edit->setExistingTitle(typed);
        e.titles()->commitExistingTask();
        QCOMPARE(e.edit->editingExistingTask(), std::nullopt);
        QVERIFY(e.edit->failedTaskTitles().isEmpty());
        QVERIFY(e.edit->pendingTaskTitles().isEmpty());
    }
    // A reload through the model is the marker: a save started would hold it or reach the service first.
    QVERIFY(orvtest::await(e.model->refresh()));
    QCOMPARE(countRequests(e.service, "PATCH", u"v1/tasks/d1"_s), 0);
    QCOMPARE(e.model->message(), std::nullopt);
}

void TestDayPlanEditing::overLimitTitle()
{
    Editing e;
    const QString text = repeatedGraphemes(301);
    e.titles()->beginEdit(e.modelTask(u"d1"_s));
    // Whether the editor stays open depends on the focus, so it must have arrived before the
    // commit.
    QTRY_VERIFY_WITH_TIMEOUT(e.edit->focusedInline().has_value(), orvtest::patienceMs);
    e.edit->setExistingTitle(text);
    // Return, with the focus still in the editor: it stays open.
    e.titles()->commitExistingTask();
    QCOMPARE(e.model->message(), std::optional<QString>(InlineEntry::overLimitMessage()));
    QVERIFY(e.edit->editingExistingTask().has_value());
    // The inline field cannot open meanwhile.
    e.entry()->openInline(e.daily);
    QCOMPARE(e.edit->inlineTarget(), std::nullopt);

    // The focus leaves: the text is kept for the next click and the editor closes.
    e.edit->setFocusedInline(std::nullopt);
    QCOMPARE(e.edit->editingExistingTask(), std::nullopt);
    QCOMPARE(e.edit->failedTaskTitles().value(u"d1"_s), text);
    e.titles()->beginEdit(e.modelTask(u"d1"_s));
    QCOMPARE(e.edit->existingTitle(), text);
}

void TestDayPlanEditing::beginEditCommitsTheInlineField()
{
    Editing e;
    e.entry()->openInline(e.daily);
    e.type(u"新事项"_s, false);
    e.titles()->beginEdit(e.modelTask(u"d1"_s));
    QCOMPARE(e.edit->inlineTarget(), std::nullopt);
    // The open field's text is queued, not dropped, when a title editor opens: only one of the two
    // editors is open at a time.
    QCOMPARE(e.edit->inlineQueue().size(), 1);
    QCOMPARE(e.edit->editingExistingTask()->id, u"d1"_s);

    // A pending save refuses the click.
    e.edit->setExistingTitle(u"写年报"_s);
    // No event loop runs between this commit and the next beginEdit(), so the save of d1 is
    // certain to be still pending when the second click comes.
    e.titles()->commitExistingTask();
    e.titles()->beginEdit(e.modelTask(u"d1"_s));
    QCOMPARE(e.edit->editingExistingTask(), std::nullopt);
}

// The screen's state, and with it the editors, goes while a title save or the inline uploader
// waits: each ends at that wait without touching what went, and the service received only what
// was sent before (the uploader's next entry stays unsent).
void TestDayPlanEditing::stateGoesDuringAWait_data()
{
    // "wait" picks the point at which the state goes; "sent" is how many requests of that method
    // and path may ever arrive. A save still waiting for the model gives 0, and one already sent
    // gives 1. The entry row is also 1 although two entries are queued.
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("sent");
    QTest::newRow("a title's idle wait") << u"idle"_s << u"v1/tasks/d1"_s << QByteArray("PATCH") << 0;
    QTest::newRow("a title's request") << u"title"_s << u"v1/tasks/d1"_s << QByteArray("PATCH") << 1;
    QTest::newRow("an entry's request") << u"entry"_s << u"v1/tasks"_s << QByteArray("POST") << 1;
}

void TestDayPlanEditing::stateGoesDuringAWait()
{
    QFETCH(QString, wait);
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QFETCH(int, sent);
    Editing e;
    // Declared outside the branch so that the refresh's task is kept while its reply is on hold.
    std::optional<QCoro::Task<bool>> other;
    if (wait == u"idle"_s) {
        // Another operation holds the model.
        e.service.scriptNext("GET", u"v1/tasks"_s, orvtest::heldReply());
        other.emplace(e.model->refresh());
        QVERIFY(waitForRequests(e.service, "GET", u"v1/tasks"_s));
    } else {
        e.service.scriptNext(method, path, orvtest::heldReply());
    }
    if (wait == u"entry"_s) {
        e.entry()->openInline(e.daily);
        e.type(u"甲"_s);
        e.type(u"乙"_s);
    } else {
        e.titles()->beginEdit(e.modelTask(u"d1"_s));
        e.edit->setExistingTitle(u"写月报"_s);
        e.titles()->commitExistingTask();
    }
    // In the idle row the save has sent nothing, so waiting for its request would time out.
    if (wait != u"idle"_s)
        QVERIFY(waitForRequests(e.service, method, path));

    // Destroys the state while the save or the uploader is suspended. The fixture's editing and
    // edit pointers are dead from here on, so the checks below use the model and the service only.
    e.state.reset();
    // Released only after the reset, so that the waiting code resumes with its owner already gone.
    e.service.releaseHeld();
    QVERIFY(orvtest::waitUntilSettled(*e.model));
    // A title save still polling the model for idleness sees it now, and would send before the
    // reload through the model, the marker, reaches the service.
    orvtest::letTimersFire(orvtest::quickTiming().idlePoll);
    QVERIFY(orvtest::await(e.model->refresh()));
    QCOMPARE(countRequests(e.service, method, path), sent);
}

// The class with Q_OBJECT is declared in this .cpp file, so the output of moc has to be included
// after it.
QTEST_MAIN(TestDayPlanEditing)
#include "tst_day_plan_editing.moc"
