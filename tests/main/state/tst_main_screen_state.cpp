// The main screen's state without widgets, against the local service: the four change rules in
// their order, the reset when the profile goes (every per-account field back to its initial value,
// the registered resets run, the search text kept), the unsaved work kept through a refused
// session for its own account only, and the month loader's delay.

#include "main/state/main_screen_state.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using orvtest::ServiceFixture;

// Tasks differ only in their id. The fixed title matters: nothingUnsavedKeepsNothing sets the
// editor to this same text to stand for an unchanged title, so change both together.
OrvTask item(const QString &id)
{
    OrvTask task;
    task.id = id;
    task.day = QStringLiteral("2026-03-09");
    task.title = QStringLiteral("写周报");
    task.scope = PlanScope::daily;
    return task;
}

// The signed-in local service, the state on its model, and a log of the operations the rules call.
struct Screen
{
    // Replaces four of the operations with log entries, so the tests see which ones the rules call
    // and in what order, while the operations themselves have no effect on the state.
    explicit Screen(std::chrono::milliseconds monthLoadDelay = 240ms)
    {
        // Signing in comes first, so the state is built on a model that already has its profile
        // and starts in the signed-in condition.
        fixture.signIn();
        MainScreenState::Options options;
        options.monthLoadDelay = monthLoadDelay;
        state = std::make_unique<MainScreenState>(fixture.model.get(), options);
        MainScreenOperations &operations = state->operations();
        // The argument is logged as part of the text, so a rule that passes the wrong leaveOpen
        // value fails the comparison just as a missing call does.
        operations.commitInline = [this](bool leaveOpen) {
            log.append(leaveOpen ? QStringLiteral("commitInline(true)") : QStringLiteral("commitInline(false)"));
        };
        operations.commitExistingTask = [this] { log.append(QStringLiteral("commitExistingTask")); };
        operations.finishDesktopExpansion = [this] { log.append(QStringLiteral("finishDesktopExpansion")); };
        // Logging without sending leaves the inline queue untouched, which lets
        // unsavedWorkAcrossASessionEnd compare the whole queue after it has been put back.
        operations.drainInline = [this] { log.append(QStringLiteral("drainInline")); };
    }

    ~Screen()
    {
        // Ends the state while the log its callbacks write to and the model it points at still
        // exist; left to member destruction, the log would go first. A test may have reset the
        // state already, and a second reset of an empty unique_ptr does nothing.
        state.reset();
        // A month fetch may still be on the wire; the model must see it end.
        orvtest::waitUntil([this] { return !fixture.model->requestInFlight() && !fixture.model->busy(); });
    }

    // Picks the requests by path and parses their bodies, so a test can count the month fetches
    // and read which month was asked for.
    QList<QJsonObject> monthRequests() const
    {
        QList<QJsonObject> bodies;
        for (const LocalService::Request &request : orvtest::requestsTo(fixture.service, QStringLiteral("v1/schedule/range")))
            bodies.append(request.json());
        return bodies;
    }

    // Declared before the state because the state holds a plain pointer to the fixture's model,
    // and members are destroyed in reverse order.
    ServiceFixture fixture;
    std::unique_ptr<MainScreenState> state;
    // Entries in call order. Setup steps can trigger rules too, so tests clear this just before
    // the step they check.
    QStringList log;
};

// How the session of the signed-in account ends, and who signs in next.
enum class Ending {
    // The three refused endings share one cause, a 401 answer to a refresh, and differ in what
    // follows it.
    refusedThenSameAccount,
    refusedThenAnotherAccount,
    refusedThenSignOutReset, // "退出账号" whose request met the refusal: its reset follows
    // The user's own sign-out through the model's logOut(), with no refusal before it.
    signedOut,
    accountDeleted,          // and an account of the same name is made again
};

// One value per row of changeRules, which switches on it twice: first to build the starting state,
// then to make the single change under test.
enum class Change {
    inlineFocusToNothing,
    inlineFocusToTitleEditor,
    titleEditorFocusToInline,
    focusFromNothing,
    // The focus value still names the week field although no inline target is set, so there is
    // nothing to commit when it leaves.
    focusAwayFromClosedField,
    dayMoment,
    calendarShown,
    calendarHidden,
};

} // namespace

// Registers the enums with Qt's meta-type system so addColumn and QFETCH can carry them in a
// QVariant. The macro specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Ending)

class TestMainScreenState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The calls column is the whole expected log, so an extra call or a swapped order fails a row
    // as surely as a missing one.
    void changeRules_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("calls");
        const QString inlineCommit = QStringLiteral("commitInline(false)");
        const QString titleCommit = QStringLiteral("commitExistingTask");
        QTest::newRow("inline field loses the focus") << Change::inlineFocusToNothing << QStringList{inlineCommit};
        QTest::newRow("inline field to a title editor") << Change::inlineFocusToTitleEditor << QStringList{inlineCommit};
        QTest::newRow("title editor to an inline field") << Change::titleEditorFocusToInline << QStringList{titleCommit};
        // With no field left behind there is nothing to commit, even though the focus value itself
        // changes.
        QTest::newRow("focus from no field") << Change::focusFromNothing << QStringList();
        QTest::newRow("focus leaves a field no longer open") << Change::focusAwayFromClosedField << QStringList();
        // Both commits are expected although this row opens neither field, so the rule calls them
        // without first checking for open work, the inline one before the title.
        QTest::newRow("another moment of the same day") << Change::dayMoment << QStringList{inlineCommit, titleCommit};
        QTest::newRow("calendar shown") << Change::calendarShown << QStringList{inlineCommit, titleCommit};
        QTest::newRow("calendar hidden") << Change::calendarHidden << QStringList{QStringLiteral("finishDesktopExpansion")};
    }

    // Runs in three stages: build the starting state, clear the log, then make one change and
    // compare the log. The calls are compared straight after the setter, with no event loop turn
    // between, so the rules have to run synchronously.
    void changeRules()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, calls);
        Screen screen;
        MainScreenState &state = *screen.state;
        DayPlanEditState &edit = *state.dayPlanEdit();
        const InlineTarget week{PlanScope::week, QStringLiteral("2026-03-09")};
        const InlineTarget daily{PlanScope::daily, QStringLiteral("2026-03-10")};
        const OrvTask task = item(QStringLiteral("t1"));

        // Set up without the rules' operations being reached.
        switch (change) {
        // Both the inline field and the title editor are open here. Only the inline commit is
        // expected, which shows that the rule commits the field being left and not everything that
        // is open.
        case Change::inlineFocusToNothing:
        case Change::inlineFocusToTitleEditor:
            edit.setInlineTarget(week);
            edit.setEditingExistingTask(task);
            edit.setFocusedInline(week.focusKey());
            break;
        // The mirror case: an inline field is open as well, but the focus sits in the title
        // editor, so only the title may be committed.
        case Change::titleEditorFocusToInline:
            edit.setEditingExistingTask(task);
            edit.setInlineTarget(daily);
            edit.setFocusedInline(titleEditorFocusKey(task.id));
            break;
        case Change::focusAwayFromClosedField:
            edit.setFocusedInline(week.focusKey());
            break;
        // The calendar has to be shown first, since hiding a hidden one changes nothing. The
        // header and viewport values are filled so that their clearing can be seen afterwards.
        case Change::calendarHidden:
            state.navigation()->setShowCalendar(true);
            state.header()->setDesktopMonthOpen(true);
            state.viewport().activeJump = QUuid::createUuid();
            state.viewport().pendingExpansion = true;
            state.viewport().headerUpdate.emplace();
            break;
        default:
            break;
        }
        // Copies of a stop_source share one stop state, so this copy can still report the stop
        // request after the rule has emptied the optional. For the other changes it is empty and
        // is not read.
        const std::optional<std::stop_source> headerUpdate = state.viewport().headerUpdate;
        // Showing the calendar in the setup has itself logged both commits, which would otherwise
        // count against the change under test.
        screen.log.clear();

        switch (change) {
        case Change::inlineFocusToNothing:
        case Change::focusAwayFromClosedField:
            edit.setFocusedInline(std::nullopt);
            break;
        case Change::inlineFocusToTitleEditor:
            edit.setFocusedInline(titleEditorFocusKey(task.id));
            break;
        // The same move for both rows; only the starting focus differs, the title editor in one
        // and no field in the other.
        case Change::titleEditorFocusToInline:
        case Change::focusFromNothing:
            edit.setFocusedInline(daily.focusKey());
            break;
        case Change::dayMoment:
            // Moves one minute towards noon so the date cannot change: 00:00:30 becomes 00:01:30
            // and 23:59:30 becomes 23:58:30. A fixed step forward would cross midnight in a late
            // run.
            state.navigation()->setDay(state.navigation()->day().addSecs(state.navigation()->day().time().hour() < 12 ? 60 : -60));
            break;
        case Change::calendarShown:
            state.navigation()->setShowCalendar(true);
            break;
        case Change::calendarHidden:
            state.navigation()->setShowCalendar(false);
            break;
        }
        QCOMPARE(screen.log, calls);

        // Hiding is the one change here with effects beyond the logged calls: the month panel
        // closes, the jump and the pending expansion are dropped, and the running header update is
        // told to stop before its source is discarded.
        if (change == Change::calendarHidden) {
            QCOMPARE(state.header()->desktopMonthOpen(), false);
            QCOMPARE(state.viewport().activeJump, std::nullopt);
            QCOMPARE(state.viewport().pendingExpansion, false);
            QVERIFY(!state.viewport().headerUpdate.has_value());
            QVERIFY(headerUpdate->stop_requested());
        }
    }

    // Pins the text form of the keys, scope or "edit", a colon, then the period or task id. Fields
    // are registered under these strings, so a changed format would break the match between a
    // field and the focus value.
    void focusKeys()
    {
        // The extra parentheses keep the preprocessor from splitting the macro's argument at the
        // comma inside the braces.
        QCOMPARE((InlineTarget{PlanScope::month, QStringLiteral("2026-03-01")}.focusKey()), QStringLiteral("month:2026-03-01"));
        QCOMPARE(titleEditorFocusKey(QStringLiteral("abc")), QStringLiteral("edit:abc"));
    }

    // Setting the current day again, or hiding a calendar that starts hidden, must emit no change
    // signal. Without that check in the setters, an equal value would commit open fields.
    void settingAnUnchangedValueRunsNoRule()
    {
        Screen screen;
        MainScreenState &state = *screen.state;
        QSignalSpy changes(state.navigation(), &StateGroup::changed);
        state.navigation()->setDay(state.navigation()->day());
        state.navigation()->setShowCalendar(false);
        QCOMPARE(changes.count(), 0);
        QVERIFY(screen.log.isEmpty());
    }

    // Fills the per-account fields with values unlike their initial ones, signs out, and checks
    // each after the reset. A new per-account field needs a line in both halves, or a forgotten
    // reset goes unnoticed.
    void lossOfProfileResetsTheAccountsState()
    {
        Screen screen;
        MainScreenState &state = *screen.state;
        const OrvTask task = item(QStringLiteral("t1"));
        const InlineTarget week{PlanScope::week, QStringLiteral("2026-03-09")};

        // Everything a signed-in user may leave behind.
        state.search()->setDesktopSearch(QStringLiteral("周报"));
        state.search()->setDesktopSearchFocused(true);
        DayPlanEditState &edit = *state.dayPlanEdit();
        edit.setInlineTarget(week);
        edit.setInlineText(QStringLiteral("草稿"));
        edit.setInlineQueue({InlineSave{QUuid::createUuid(), week, QStringLiteral("排队"), true}});
        edit.setDrainingInline(true);
        edit.setEditingExistingTask(task);
        edit.setExistingTitle(QStringLiteral("新标题"));
        edit.setFocusedInline(titleEditorFocusKey(task.id));
        edit.setPendingTaskTitles({{task.id, QStringLiteral("保存中")}});
        edit.setFailedTaskTitles({{task.id, QStringLiteral("失败")}});
        ItemActionState &actions = *state.itemActions();
        actions.insertPendingDeletion(task.id);
        actions.setDeletingTask(task);
        actions.setStoppingRecurrence(task);
        // The hash receives a copy sharing this source's stop state, so the local one shows
        // whether the reset cancelled the save or merely dropped the entry.
        std::stop_source save;
        state.summary()->setSummarySaveTasks({{QStringLiteral("2026-03-09"), save}});
        state.summary()->setSummaryDrafts({{QStringLiteral("2026-03-09"), SummaryDraft{QStringLiteral("总结"), 2}}});
        state.summary()->setSummaryConflictDay(QStringLiteral("2026-03-09"));
        BackupImportState &backup = *state.backupImport();
        backup.setPickingLegacyBackup(true);
        backup.setLegacyPreview(LegacyMigrationPreview{});
        backup.setLegacyBytes(QByteArray("{}"));
        backup.setConfirmingImport(true);
        HeaderState &header = *state.header();
        header.setDesktopMoreOpen(true);
        header.setDesktopMonthOpen(true);
        header.setSchedulePanel(NativeSchedulePanel::anniversaries);
        header.setManagingInformation(true);
        state.calendarNav()->setDesktopCalendarLoaded(true);
        // The reset has to hide the calendar again, and that is what produces the single
        // finishDesktopExpansion entry checked below.
        state.navigation()->setShowCalendar(true);

        QStringList resets;
        // Lives until the end of the test, so the hook tied to it must still run at sign-out.
        QObject owner;
        state.profileResetHooks().add(&owner, [&] { resets.append(QStringLiteral("owned")); });
        {
            // This owner dies at the closing brace, before the sign-out. Its hook must go with it,
            // since calling it later could reach into a destroyed object; the expected list
            // therefore has no "gone".
            QObject gone;
            state.profileResetHooks().add(&gone, [&] { resets.append(QStringLiteral("gone")); });
        }
        // A null owner ties the hook to no object's lifetime, so it is expected to run.
        state.profileResetHooks().add(nullptr, [&] {
            // The shared fields are already reset when the hooks run.
            resets.append(state.itemActions()->deletingTask() ? QStringLiteral("early") : QStringLiteral("unowned"));
        });
        QSignalSpy lost(&*screen.state, &MainScreenState::profileLost);
        // Moving the focus and showing the calendar above ran rules as well; only what the
        // sign-out causes may remain in the log.
        screen.log.clear();

        orvtest::await(screen.fixture.model->logOut());
        QVERIFY(!screen.fixture.model->profile());

        QCOMPARE(lost.count(), 1);
        // Hooks run in the order they were added, and the entry "unowned" instead of "early"
        // proves that the fields were cleared before them.
        QCOMPARE(resets, (QStringList{QStringLiteral("owned"), QStringLiteral("unowned")}));
        // Nothing was committed on the way out; hiding the calendar ended its motion.
        QCOMPARE(screen.log, QStringList{QStringLiteral("finishDesktopExpansion")});

        QCOMPARE(state.search()->searching(), false);
        QCOMPARE(state.search()->desktopSearch(), QStringLiteral("周报")); // kept
        QCOMPARE(edit.inlineTarget(), std::nullopt);
        QCOMPARE(edit.inlineText(), QString());
        QVERIFY(edit.inlineQueue().isEmpty());
        QCOMPARE(edit.drainingInline(), true); // the uploader finds its entry gone
        QCOMPARE(edit.focusedInline(), std::nullopt);
        QCOMPARE(edit.editingExistingTask(), std::nullopt);
        QCOMPARE(edit.existingTitle(), QString());
        QVERIFY(edit.pendingTaskTitles().isEmpty());
        QVERIFY(edit.failedTaskTitles().isEmpty());
        QVERIFY(actions.pendingTaskDeletions().isEmpty());
        QCOMPARE(actions.deletingTask(), std::nullopt);
        QCOMPARE(actions.stoppingRecurrence(), std::nullopt);
        QVERIFY(save.stop_requested());
        QVERIFY(state.summary()->summarySaveTasks().isEmpty());
        QVERIFY(state.summary()->summaryDrafts().isEmpty());
        QCOMPARE(state.summary()->summaryConflictDay(), std::nullopt);
        QCOMPARE(backup.pickingLegacyBackup(), false);
        QCOMPARE(backup.legacyPreview(), std::nullopt);
        QCOMPARE(backup.legacyBytes(), std::nullopt);
        QCOMPARE(backup.confirmingImport(), false);
        QCOMPARE(header.desktopMoreOpen(), false);
        QCOMPARE(header.desktopMonthOpen(), false);
        QCOMPARE(header.schedulePanel(), std::nullopt);
        QCOMPARE(header.managingInformation(), false);
        QCOMPARE(state.navigation()->showCalendar(), false);
        QCOMPARE(state.calendarNav()->desktopCalendarLoaded(), false);

        // Signing in again is no loss.
        screen.fixture.signIn();
        QCOMPARE(lost.count(), 1);
    }

    // "kept" says whether the work is set aside when the profile goes, "putBack" whether the next
    // sign-in returns it. They differ where another account signs in or the sign-out's reset has
    // cleared it. A deleted account keeps nothing, even when its name is used again.
    void unsavedWorkAcrossASessionEnd_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("putBack");
        QTest::newRow("refused, the same account again") << Ending::refusedThenSameAccount << true << true;
        QTest::newRow("refused, another account") << Ending::refusedThenAnotherAccount << true << false;
        QTest::newRow("refused, then the sign-out's reset") << Ending::refusedThenSignOutReset << true << false;
        QTest::newRow("signed out") << Ending::signedOut << false << false;
        QTest::newRow("account deleted") << Ending::accountDeleted << false << false;
    }

    // Follows unsaved work through three points: the filled screen, the time without a profile,
    // and the next sign-in. The screen must be empty at the second point in each row; only the
    // kept drafts differ.
    void unsavedWorkAcrossASessionEnd()
    {
        QFETCH(Ending, ending);
        QFETCH(bool, kept);
        QFETCH(bool, putBack);
        Screen screen;
        MainScreenState &state = *screen.state;
        LocalService &service = screen.fixture.service;
        OrvModel &model = *screen.fixture.model;
        // Made for each row, though only the row with another account signs in as bob.
        service.createAccount(QStringLiteral("bob"), QStringLiteral("bob-password-1"), QStringLiteral("13900000000"));

        // Work of every kind, unsaved.
        const InlineTarget week{PlanScope::week, QStringLiteral("2026-03-09")};
        const InlineTarget daily{PlanScope::daily, QStringLiteral("2026-03-10")};
        // Two entries with different targets and flags, so comparing the lists also catches a
        // changed order or a lost flag.
        const QList<InlineSave> queue{InlineSave{QUuid::createUuid(), daily, QStringLiteral("没存上"), true},
                                      InlineSave{QUuid::createUuid(), week, QStringLiteral("排队中"), false}};
        DayPlanEditState &edit = *state.dayPlanEdit();
        edit.setInlineQueue(queue);
        edit.setInlineTarget(week);
        edit.setInlineText(QStringLiteral("半句话"));
        // Unsaved titles come from three places: a failed save (t1), a save still running (t2) and
        // the open editor (t3). The kept drafts merge all three into one map of failed titles.
        edit.setFailedTaskTitles({{QStringLiteral("t1"), QStringLiteral("失败的标题")}});
        edit.setPendingTaskTitles({{QStringLiteral("t2"), QStringLiteral("保存中的标题")}});
        edit.setEditingExistingTask(item(QStringLiteral("t3")));
        // The blanks at both ends are deliberate: the kept title is expected trimmed, as "改了一半".
        // It also differs from the title given by item(), which makes it an edit worth keeping.
        edit.setExistingTitle(QStringLiteral(" 改了一半 "));
        edit.setFocusedInline(titleEditorFocusKey(QStringLiteral("t3")));
        // A pending deletion is not unsaved text, so it is expected to stay gone even for the same
        // account.
        state.itemActions()->insertPendingDeletion(QStringLiteral("t4"));
        std::stop_source save;
        state.summary()->setSummarySaveTasks({{QStringLiteral("2026-03-09"), save}});
        const QHash<QString, SummaryDraft> summaries{{QStringLiteral("2026-03-09"), SummaryDraft{QStringLiteral("总结"), 2}}};
        state.summary()->setSummaryDrafts(summaries);
        const QHash<QString, QString> titles{{QStringLiteral("t1"), QStringLiteral("失败的标题")},
                                            {QStringLiteral("t2"), QStringLiteral("保存中的标题")},
                                            {QStringLiteral("t3"), QStringLiteral("改了一半")}};
        // Counts one signal when the work is set aside and a second when it is handed back;
        // endings that keep nothing emit none.
        QSignalSpy keptChanges(&state, &MainScreenState::keptDraftsChanged);
        screen.log.clear();

        switch (ending) {
        case Ending::refusedThenSameAccount:
        case Ending::refusedThenAnotherAccount:
        case Ending::refusedThenSignOutReset:
            // The scripted 401 has to be in place before the refresh, whose request for the tasks
            // meets it; that refusal is what removes the profile.
            service.scriptNext("GET", QStringLiteral("v1/tasks"), orvtest::failureReply(401, QStringLiteral("登录已过期")));
            orvtest::await(model.refresh(true));
            break;
        case Ending::signedOut:
            orvtest::await(model.logOut());
            break;
        case Ending::accountDeleted:
            QVERIFY(orvtest::await(model.deleteAccount(ServiceFixture::password, ServiceFixture::account)));
            // The same name, password and phone let the common sign-in below succeed, so an empty
            // screen there cannot be put down to a different account name.
            service.createAccount(ServiceFixture::account, ServiceFixture::password, ServiceFixture::phone);
            break;
        }
        QVERIFY(!model.profile());

        // The screen is reset whatever the cause; a refused session keeps its work aside.
        QVERIFY(edit.inlineQueue().isEmpty());
        QCOMPARE(edit.inlineText(), QString());
        QVERIFY(edit.failedTaskTitles().isEmpty());
        QVERIFY(edit.pendingTaskTitles().isEmpty());
        QVERIFY(state.summary()->summaryDrafts().isEmpty());
        QVERIFY(save.stop_requested());
        QCOMPARE(state.keptDrafts().has_value(), kept);
        QCOMPARE(keptChanges.count(), kept ? 1 : 0);
        if (kept) {
            const KeptHomeDrafts &drafts = *state.keptDrafts();
            QCOMPARE(drafts.owner.account, ServiceFixture::account);
            QCOMPARE(drafts.inlineQueue, queue);
            QCOMPARE(drafts.inlineTarget, std::optional<InlineTarget>(week));
            QCOMPARE(drafts.inlineText, QStringLiteral("半句话"));
            QCOMPARE(drafts.failedTaskTitles, titles);
            QCOMPARE(drafts.summaryDrafts, summaries);
        }
        // Does by hand the reset that a sign-out runs after its refusal. This row then signs in
        // with the same account, so the absence of the drafts can only come from this clearing.
        if (ending == Ending::refusedThenSignOutReset) {
            state.clearHomeDrafts();
            QCOMPARE(state.keptDrafts(), std::nullopt);
        }

        // The next sign-in.
        if (ending == Ending::refusedThenAnotherAccount) {
            // Bob arrives through a stored token and the restore of a saved session, so this path
            // is covered as well as the ordinary sign-in.
            screen.fixture.store->token = service.issueToken(QStringLiteral("bob"));
            orvtest::await(model.restoreSavedSession());
            QCOMPARE(model.profile()->account, QStringLiteral("bob"));
        } else {
            screen.fixture.signIn();
        }
        // Holds for every row: the sign-in either puts the kept drafts back or discards them, and
        // never leaves them waiting for a later account.
        QCOMPARE(state.keptDrafts(), std::nullopt);
        if (!putBack) {
            QVERIFY(edit.inlineQueue().isEmpty());
            QCOMPARE(edit.inlineTarget(), std::nullopt);
            QCOMPARE(edit.inlineText(), QString());
            QVERIFY(edit.failedTaskTitles().isEmpty());
            QVERIFY(state.summary()->summaryDrafts().isEmpty());
            QVERIFY(!screen.log.contains(QStringLiteral("drainInline")));
            return;
        }
        // As it was: the queue in its order with its failed flags, sent on at once; the titles as
        // unsaved edits; the summaries without a running save (so "重试保存" shows).
        QCOMPARE(keptChanges.count(), 2);
        QCOMPARE(edit.inlineQueue(), queue);
        QCOMPARE(edit.inlineTarget(), std::optional<InlineTarget>(week));
        QCOMPARE(edit.inlineText(), QStringLiteral("半句话"));
        // The inline field is open again with its text, but the focus is not restored, so nothing
        // is committed just because the work came back.
        QCOMPARE(edit.focusedInline(), std::nullopt);
        QCOMPARE(edit.failedTaskTitles(), titles);
        QVERIFY(edit.pendingTaskTitles().isEmpty());
        QCOMPARE(edit.editingExistingTask(), std::nullopt);
        QVERIFY(state.itemActions()->pendingTaskDeletions().isEmpty());
        QCOMPARE(state.summary()->summaryDrafts(), summaries);
        QVERIFY(state.summary()->summarySaveTasks().isEmpty());
        // The log has not been cleared since before the session ended, so this also proves that
        // the refusal committed nothing on its way out.
        QCOMPARE(screen.log, QStringList{QStringLiteral("drainInline")});
    }

    // Covers the lower limit of what counts as unsaved: the session is refused as above, but
    // neither open field holds anything new, so no drafts are created and no signal is sent.
    void nothingUnsavedKeepsNothing()
    {
        Screen screen;
        MainScreenState &state = *screen.state;
        // Blanks in a field and an unchanged title editor are nothing to keep.
        state.dayPlanEdit()->setInlineTarget(InlineTarget{PlanScope::daily, QStringLiteral("2026-03-09")});
        state.dayPlanEdit()->setInlineText(QStringLiteral("  "));
        state.dayPlanEdit()->setEditingExistingTask(item(QStringLiteral("t1")));
        state.dayPlanEdit()->setExistingTitle(QStringLiteral("写周报"));
        QSignalSpy keptChanges(&state, &MainScreenState::keptDraftsChanged);
        screen.fixture.service.scriptNext("GET", QStringLiteral("v1/tasks"),
                                          orvtest::failureReply(401, QStringLiteral("其他设备需要重新登录")));
        orvtest::await(screen.fixture.model->refresh(true));
        QVERIFY(!screen.fixture.model->profile());
        QCOMPARE(state.keptDrafts(), std::nullopt);
        QCOMPARE(keptChanges.count(), 0);
    }

    // The focused inline field is open and holds text, the situation in which losing the focus
    // normally calls commitInline(false). Clearing the drafts takes the focus away too, but must
    // not save what it is throwing away.
    void clearHomeDraftsCommitsNothing()
    {
        Screen screen;
        MainScreenState &state = *screen.state;
        const InlineTarget daily{PlanScope::daily, QStringLiteral("2026-03-09")};
        state.dayPlanEdit()->setInlineTarget(daily);
        state.dayPlanEdit()->setInlineText(QStringLiteral("半句话"));
        state.dayPlanEdit()->setFocusedInline(daily.focusKey());
        screen.log.clear();
        state.clearHomeDrafts();
        QVERIFY(screen.log.isEmpty());
        QCOMPARE(state.dayPlanEdit()->focusedInline(), std::nullopt);
    }

    // Day, window centre and visible row lie in different months, so the expected month shows
    // which of them the header used.
    void headerMonth_data()
    {
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("center");
        QTest::addColumn<std::optional<CalendarWeekID>>("row");
        QTest::addColumn<QDate>("month");
        // Without the calendar the day alone decides: 17 March 2024 gives 1 March, whatever the
        // row and centre say.
        QTest::newRow("day plan") << false << QDate(2024, 3, 17) << QDate(2025, 1, 9)
                                  << std::optional<CalendarWeekID>(CalendarWeekID{QDate(2024, 1, 1), 4}) << QDate(2024, 3, 1);
        // The row's id names January, yet February is expected. Counting Monday weeks from zero,
        // week 4 after 1 January 2024 runs from 29 January to 4 February, so the header does not
        // simply take the month in the id.
        QTest::newRow("calendar, visible row") << true << QDate(2024, 3, 17) << QDate(2025, 1, 9)
                                               << std::optional<CalendarWeekID>(CalendarWeekID{QDate(2024, 1, 1), 4})
                                               << QDate(2024, 2, 1);
        // With no visible row yet, the window centre stands in: 9 January 2025 gives 1 January
        // 2025.
        QTest::newRow("calendar before its first row") << true << QDate(2024, 3, 17) << QDate(2025, 1, 9)
                                                       << std::optional<CalendarWeekID>() << QDate(2025, 1, 1);
    }

    void headerMonth()
    {
        QFETCH(bool, calendar);
        QFETCH(QDate, day);
        QFETCH(QDate, center);
        QFETCH(std::optional<CalendarWeekID>, row);
        QFETCH(QDate, month);
        Screen screen;
        MainScreenState &state = *screen.state;
        state.navigation()->setDay(day.startOfDay());
        state.calendarNav()->setCalendarWindowCenter(center);
        state.calendarNav()->setVisibleCalendarRow(row);
        state.navigation()->setShowCalendar(calendar);
        QCOMPARE(state.headerMonth(), month);
        QCOMPARE(state.headerMonthKey(), month.toString(Qt::ISODate));
        // The week period follows the selected day in every row, independent of the header: Sunday
        // 17 March 2024 belongs to the week starting Monday 11 March.
        QCOMPARE(state.period(PlanScope::week), QStringLiteral("2024-03-11"));
    }

    // Shortens the delay to 60 ms so that quick month changes, the single fetch and the quiet time
    // after it can be observed in a short test.
    void monthLoaderFetchesTheMonthSettledOn()
    {
        Screen screen(60ms);
        MainScreenState &state = *screen.state;
        ScreenNavigation &navigation = *state.navigation();
        navigation.setDay(QDate(2031, 1, 15).startOfDay());
        // Twice the delay, enough for a loader running by mistake to have sent its request.
        QTest::qWait(120);
        QCOMPARE(screen.monthRequests().size(), 0); // not shown: no loader

        // Created after the move to January, so the count covers only the changes made below.
        QSignalSpy months(&state, &MainScreenState::headerMonthChanged);
        // The loader starts its delay on January. Each new month below arrives within those 60 ms
        // and replaces the one being waited for, so only April, where the changes stop, is
        // fetched.
        state.setMonthLoaderActive(true);
        navigation.setDay(QDate(2031, 2, 3).startOfDay());
        navigation.setDay(QDate(2031, 3, 3).startOfDay());
        navigation.setDay(QDate(2031, 3, 20).startOfDay()); // same month: no restart
        navigation.setDay(QDate(2031, 4, 3).startOfDay());
        // February, March and April; the move from 3 to 20 March leaves the header month as it
        // was.
        QCOMPARE(months.count(), 3);
        QVERIFY(orvtest::waitForRequests(screen.fixture.service, "POST", QStringLiteral("v1/schedule/range")));
        // Waits well past another delay, so that a late fetch for one of the skipped months would
        // be counted.
        QTest::qWait(150);
        QCOMPARE(screen.monthRequests().size(), 1);
        // The request names the month by its first day, although the selected day is 3 April.
        QCOMPARE(screen.monthRequests().first().value(QStringLiteral("month")).toString(), QStringLiteral("2031-04-01"));

        // A fetched month is not fetched again; a stopped loader fetches nothing.
        navigation.setDay(QDate(2031, 5, 3).startOfDay());
        // Stops the loader before May's delay has run out, so May must not be fetched. The return
        // to April then restarts it on a month already loaded, and the count stays at one.
        state.setMonthLoaderActive(false);
        navigation.setDay(QDate(2031, 4, 9).startOfDay());
        state.setMonthLoaderActive(true);
        QTest::qWait(150);
        QCOMPARE(screen.monthRequests().size(), 1);
    }

    // The state goes while its month loader waits: the loader ends at that wait without touching
    // it, and the service received at most the fetch sent before.
    void goesWhileTheMonthLoaderWaits_data()
    {
        // Chooses which of the loader's two waits the state is destroyed in, and how many requests
        // the service may have seen by the end.
        QTest::addColumn<bool>("fetching");
        QTest::addColumn<int>("fetches");
        QTest::newRow("the delay") << false << 0;
        QTest::newRow("the month's fetch") << true << 1;
    }

    void goesWhileTheMonthLoaderWaits()
    {
        QFETCH(bool, fetching);
        QFETCH(int, fetches);
        // One millisecond takes the loader almost at once to its fetch; one hour holds it in the
        // delay for the whole test.
        Screen screen(fetching ? 1ms : 1h);
        LocalService &service = screen.fixture.service;
        if (fetching)
            service.scriptNext("POST", QStringLiteral("v1/schedule/range"), orvtest::heldReply());
        screen.state->setMonthLoaderActive(true);
        // The request must have reached the service before the state goes, otherwise this row
        // would end in the delay like the other one.
        if (fetching)
            QVERIFY(orvtest::waitForRequests(service, "POST", QStringLiteral("v1/schedule/range")));
        screen.state.reset(); // stops the loader's waits that can be stopped
        // Lets the held answer go only after the state is destroyed, so the reply comes back to a
        // loader whose state no longer exists. In the delay row nothing is held.
        service.releaseHeld();
        QVERIFY(orvtest::waitUntilSettled(*screen.fixture.model));
        QCOMPARE(screen.monthRequests().size(), fetches);
        // Counts requests to any path, so a loader that carried on after its wait and asked for
        // something else would be caught too.
        QCOMPARE(service.requests().size(), fetches);
    }
};

// Runs on a QCoreApplication: the delays and the service's replies need an event loop, but no test
// here creates a widget or needs a display.
QTEST_GUILESS_MAIN(TestMainScreenState)
#include "tst_main_screen_state.moc"
