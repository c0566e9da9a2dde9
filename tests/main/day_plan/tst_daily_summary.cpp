// The daily summary's drafts and delayed saves against the local service: one request per pause,
// typing on while a save runs, a draft kept when the service refuses, "重试保存" and the
// overwrite question after another device's change, the length limit and the reset.

#include "main/day_plan/daily_summary_editor.h"
#include "main/day_plan/day_plan_editing.h"
#include "main/state/main_screen_state.h"
#include "main/state/screen_navigation.h"
#include "main/state/summary_state.h"
#include "main_screen_fixture.h"
#include "manual_sleeps.h"
#include "test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using orvtest::countRequests;
using orvtest::requestsTo;
using orvtest::waitForRequests;
using orvtest::waitUntil;

namespace {

constexpr std::chrono::milliseconds delay{120};
const QString summaryPath = u"v1/schedule/summary"_s;
const QString day = u"2026-04-01"_s;

struct Summaries : orvtest::ServiceFixture
{
    explicit Summaries(QList<QJsonObject> stored = {}, std::chrono::milliseconds saveDelay = delay,
                       DailySummaryEditor::Sleep sleep = {})
        : orvtest::ServiceFixture(orvtest::quickTiming())
    {
        service.findAccount(account)->summaries = std::move(stored);
        signIn();
        state = std::make_unique<MainScreenState>(model.get());
        state->navigation()->setDay(QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
        editor = DayPlanEditing::of(state->context(), {saveDelay, std::move(sleep)})->summary();
        summary = state->summary();
    }

    ~Summaries()
    {
        if (state)
            waitUntil([this] { return summary->summarySaveTasks().isEmpty(); });
    }

    std::optional<SummaryDraft> draft() const
    {
        const auto found = summary->summaryDrafts().constFind(day);
        return found != summary->summaryDrafts().cend() ? std::optional<SummaryDraft>(*found) : std::nullopt;
    }

    bool settled() const { return summary->summarySaveTasks().isEmpty(); }

    QList<QJsonObject> sent() const
    {
        QList<QJsonObject> bodies;
        for (const LocalService::Request &request : requestsTo(service, summaryPath))
            bodies << request.json();
        return bodies;
    }

    std::unique_ptr<MainScreenState> state;
    DailySummaryEditor *editor = nullptr;
    SummaryState *summary = nullptr;
};

QJsonObject stored(const QString &text, qint64 version)
{
    return {{"id", day}, {"text", text}, {"version", version}};
}

} // namespace

class TestDailySummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneRequestPerPause();
    void typingOnWhileASaveRuns();
    void refusedSaves_data();
    void refusedSaves();
    void overLimitChangeIsNotTaken();
    void clearingTheDraftsCancelsTheSaves();
    void stateGoesDuringAWait_data();
    void stateGoesDuringAWait();
};

void TestDailySummary::oneRequestPerPause()
{
    // The save delay runs on a clock the test moves, so that every pause is as long as the test says.
    orvtest::ManualSleeps clock;
    Summaries s({}, delay, clock.sleep());
    QCOMPARE(s.editor->text(day), QString());
    QVERIFY(s.editor->write(day, u"今"_s));
    QVERIFY(waitUntil([&] { return clock.pending() == 1; }));
    QCOMPARE(clock.lastDuration(), delay);

    // Each pause in which the text changed is followed by another whole pause, and no request.
    for (const QString &text : {u"今天"_s, u"今天很好"_s}) {
        QVERIFY(s.editor->write(day, text));
        clock.elapse();
        QVERIFY(waitUntil([&] { return clock.pending() == 1; }));
    }
    QCOMPARE(countRequests(s.service, "POST", summaryPath), 0);
    QCOMPARE(s.draft(), std::optional<SummaryDraft>(SummaryDraft{u"今天很好"_s, 0}));
    QCOMPARE(s.editor->text(day), u"今天很好"_s);
    QVERIFY(!s.editor->offersRetry(day));

    // A whole pause without a change: one request, of the last text.
    clock.elapse();
    QVERIFY(waitUntil([&] { return s.settled(); }));
    QCOMPARE(s.sent(), (QList<QJsonObject>{QJsonObject{{"id", day}, {"text", u"今天很好"_s}, {"version", 0}}}));
    QCOMPARE(s.draft(), std::nullopt);
    QCOMPARE(s.editor->currentSummary()->version, 1);
    QCOMPARE(s.editor->text(day), u"今天很好"_s);

    // An emptied summary is saved like any other text, on the stored version.
    QVERIFY(s.editor->write(day, QString()));
    QVERIFY(waitUntil([&] { return clock.pending() == 1; }));
    clock.elapse();
    QVERIFY(waitUntil([&] { return s.settled(); }));
    QCOMPARE(s.sent().last(), (QJsonObject{{"id", day}, {"text", ""}, {"version", 1}}));
}

void TestDailySummary::typingOnWhileASaveRuns()
{
    Summaries s({stored(u"旧"_s, 3)});
    s.service.scriptNext("POST", summaryPath, orvtest::heldReply());
    QVERIFY(s.editor->write(day, u"一"_s));
    QVERIFY(waitForRequests(s.service, "POST", summaryPath));
    QVERIFY(s.editor->write(day, u"一二"_s));
    QCOMPARE(s.draft()->version, 3);
    s.service.releaseHeld();

    // The first save succeeded with the older text: the draft stays, on the new version.
    QVERIFY(waitUntil([&] { return s.editor->storedSummary(day)->version == 4; }));
    QCOMPARE(s.draft(), std::optional<SummaryDraft>(SummaryDraft{u"一二"_s, 4}));
    QVERIFY(waitUntil([&] { return s.settled(); }));
    QCOMPARE(s.sent().size(), 2);
    QCOMPARE(s.sent().last(), (QJsonObject{{"id", day}, {"text", u"一二"_s}, {"version", 4}}));
    QCOMPARE(s.draft(), std::nullopt);
}

void TestDailySummary::refusedSaves_data()
{
    QTest::addColumn<bool>("conflict");  // another device saved first (HTTP 409), else the connection drops
    QTest::addColumn<bool>("useMine");   // the answer to the overwrite question

    QTest::newRow("no connection: retry saves directly") << false << false;
    QTest::newRow("409: cancel keeps the draft") << true << false;
    QTest::newRow("409: use mine saves on the stored version") << true << true;
}

void TestDailySummary::refusedSaves()
{
    QFETCH(bool, conflict);
    QFETCH(bool, useMine);
    Summaries s({stored(u"原来"_s, 1)});
    if (conflict)
        s.service.findAccount(s.account)->summaries = {stored(u"另一台设备"_s, 2)};
    else
        s.service.scriptNext("POST", summaryPath, orvtest::droppedReply());

    QVERIFY(s.editor->write(day, u"我的"_s));
    QVERIFY(waitUntil([&] { return s.settled(); }));
    QCOMPARE(s.draft(), std::optional<SummaryDraft>(SummaryDraft{u"我的"_s, 1}));
    QVERIFY(s.editor->offersRetry(day));
    QVERIFY(s.model->message().has_value());
    QCOMPARE(s.editor->storedSummary(day)->version, conflict ? 2 : 1);
    QCOMPARE(s.editor->text(day), u"我的"_s);

    s.service.stopDroppingResends();
    s.editor->retry(day);
    if (!conflict) {
        QCOMPARE(s.summary->summaryConflictDay(), std::nullopt);
        QVERIFY(waitUntil([&] { return s.settled(); }));
        QCOMPARE(s.draft(), std::nullopt);
        QCOMPARE(s.sent().last().value(u"version"_s).toInteger(), 1);
        return;
    }
    QCOMPARE(s.summary->summaryConflictDay(), std::optional<QString>(day));
    QVERIFY(s.settled());
    s.summary->setSummaryConflictDay(std::nullopt);
    if (!useMine) {
        // A save started would be past its pause by now and hold the model: the reload, the marker,
        // would be refused or come after it.
        orvtest::letTimersFire(delay);
        QVERIFY(orvtest::await(s.model->refresh()));
        QCOMPARE(s.sent().size(), 1);
        QVERIFY(s.editor->offersRetry(day));
        QCOMPARE(s.draft()->version, 1);
        return;
    }
    s.editor->overwrite(day);
    QCOMPARE(s.draft()->version, 2);
    QVERIFY(waitUntil([&] { return s.settled(); }));
    QCOMPARE(s.sent().last(), (QJsonObject{{"id", day}, {"text", u"我的"_s}, {"version", 2}}));
    QCOMPARE(s.draft(), std::nullopt);
    QCOMPARE(s.editor->storedSummary(day)->text, u"我的"_s);
}

void TestDailySummary::overLimitChangeIsNotTaken()
{
    Summaries s({stored(u"原来"_s, 1)});
    QVERIFY(!s.editor->write(day, QString(3001, u'字')));
    QCOMPARE(s.model->message(), std::optional<QString>(DailySummaryEditor::overLimitMessage()));
    QCOMPARE(s.draft(), std::nullopt);
    QCOMPARE(s.editor->text(day), u"原来"_s);
    QVERIFY(s.settled());
    QVERIFY(s.editor->write(day, QString(3000, u'字')));
}

void TestDailySummary::clearingTheDraftsCancelsTheSaves()
{
    Summaries s;
    QVERIFY(s.editor->write(day, u"草稿"_s));
    QVERIFY(s.editor->write(u"2026-04-02"_s, u"明天"_s));
    QCOMPARE(s.summary->summarySaveTasks().size(), 2);
    s.state->clearHomeDrafts();
    QVERIFY(s.summary->summaryDrafts().isEmpty());
    QVERIFY(s.settled());
    // A save still running would be past its pause by now and hold the model: the reload, the
    // marker, would be refused or come after it.
    orvtest::letTimersFire(delay);
    QVERIFY(orvtest::await(s.model->refresh()));
    QCOMPARE(countRequests(s.service, "POST", summaryPath), 0);
}

// The screen's state, and with it the editor, goes during each wait of a save: the save ends at
// that wait without touching what went, and the service received only what was sent before.
void TestDailySummary::stateGoesDuringAWait_data()
{
    QTest::addColumn<QString>("wait");
    QTest::addColumn<int>("sent");
    QTest::newRow("the pause") << u"pause"_s << 0;
    QTest::newRow("the model's idle wait") << u"idle"_s << 0;
    QTest::newRow("the save's request") << u"request"_s << 1;
}

void TestDailySummary::stateGoesDuringAWait()
{
    QFETCH(QString, wait);
    QFETCH(int, sent);
    // A pause the test ends itself, or one over at once. The pause's closure is read once its wait
    // ends, after the editor that holds the sleep went.
    const DailySummaryEditor::Sleep sleep = [name = u"pause"_s](std::chrono::milliseconds duration,
                                                                std::stop_token stop) -> QCoro::Task<bool> {
        const bool slept = co_await orv::sleepFor(duration, stop);
        co_return !name.isEmpty() && slept;
    };
    Summaries s({}, wait == u"pause"_s ? std::chrono::hours(1) : std::chrono::milliseconds(1), sleep);
    std::optional<QCoro::Task<bool>> other;
    if (wait == u"idle"_s) {
        // Another operation holds the model.
        s.service.scriptNext("GET", u"v1/tasks"_s, orvtest::heldReply());
        other.emplace(s.model->refresh());
        QVERIFY(waitForRequests(s.service, "GET", u"v1/tasks"_s));
    } else if (wait == u"request"_s) {
        s.service.scriptNext("POST", summaryPath, orvtest::heldReply());
    }
    QVERIFY(s.editor->write(day, u"今天很好"_s));
    if (wait == u"idle"_s)
        orvtest::letTimersFire(std::chrono::milliseconds(1)); // past the pause, into the idle wait
    else if (wait == u"request"_s)
        QVERIFY(waitForRequests(s.service, "POST", summaryPath));
    std::stop_source save = s.summary->summarySaveTasks().value(day);

    s.state.reset();
    if (wait == u"pause"_s)
        save.request_stop(); // ends the pause
    s.service.releaseHeld();
    QVERIFY(orvtest::waitUntilSettled(*s.model));
    // A save still polling the model for idleness sees it now.
    orvtest::letTimersFire(orvtest::quickTiming().idlePoll);
    QCOMPARE(countRequests(s.service, "POST", summaryPath), sent);
    QCOMPARE(s.service.requests().size(), wait == u"idle"_s ? 1 : sent);
}

QTEST_MAIN(TestDailySummary)
#include "tst_daily_summary.moc"
