// The header's sync action and its status chip against the local service, with short holds: the
// phases of a success and a failure, presses while the chip is up, a wait for idleness that is
// cancelled, a sync that ends the session, the calendar in front, reduce motion, and what the chip
// shows in each phase.

#include "main/header/home_sync.h"
#include "main/header/orv_sync_chip.h"
#include "main/state/main_screen_state.h"
#include "model/cancellable_sleep.h"
#include "platform/native_appearance.h"
#include "support/test_support.h"

#include <QLabel>
#include <QTest>

#include <functional>
#include <optional>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

using orvtest::ServiceFixture;

const QString tasksPath = QStringLiteral("v1/tasks");

struct Screen
{
    explicit Screen(HomeSync::Options options = shortOptions())
    {
        fixture.signIn();
        state = std::make_unique<MainScreenState>(fixture.model.get());
        context = state->context();
        sync = new HomeSync(context, options);
        // Every state the chip goes through, in order. At the end the phase goes before the
        // retracting flag, so that the chip never shows again on its way out.
        QObject::connect(context.syncChip, &StateGroup::changed, [this] {
            static const char *names[] = {"syncing", "success", "failure"};
            const std::optional<HomeSyncPhase> p = phase();
            QString state = p ? QString::fromLatin1(names[int(*p)]) : QStringLiteral("idle");
            if (retracting())
                state += QStringLiteral(" retracting");
            if (states.isEmpty() || states.last() != state)
                states.append(state);
            if (onChange)
                onChange();
        });
    }

    ~Screen()
    {
        state.reset();
        orvtest::waitUntil([this] { return !fixture.model->requestInFlight() && !fixture.model->busy(); });
    }

    static HomeSync::Options shortOptions()
    {
        HomeSync::Options options;
        options.successHold = 200ms;
        options.failureHold = 400ms;
        options.retractDuration = 40ms;
        return options;
    }

    std::optional<HomeSyncPhase> phase() const { return context.syncChip->homeSyncPhase(); }
    bool retracting() const { return context.syncChip->homeSyncRetracting(); }
    int reloads() const { return orvtest::countRequests(fixture.service, "GET", tasksPath); }

    ServiceFixture fixture;
    std::unique_ptr<MainScreenState> state;
    MainScreenContext context;
    HomeSync *sync = nullptr;
    // The holds are short: a loaded machine may be past one before the test looks again, so what
    // happens in a phase is read or done here, as the chip changes.
    QStringList states;
    std::function<void()> onChange;
};

// Sleeps that last until the test ends them, each then reporting that its whole time passed.
// `woke` counts the sleeps ended, each counted just before its sleeper goes on.
struct HeldSleeps
{
    QCoro::Task<bool> sleep()
    {
        const std::stop_source held;
        running.append(held);
        co_await orv::sleepFor(std::chrono::hours(1), held.get_token());
        ++woke;
        co_return true;
    }

    HomeSync::Options options()
    {
        HomeSync::Options options = Screen::shortOptions();
        options.sleep = [this](std::chrono::milliseconds, std::stop_token) { return sleep(); };
        return options;
    }

    // Ends the oldest running sleep.
    void endOne() { running.takeFirst().request_stop(); }

    QList<std::stop_source> running;
    int woke = 0;
};

} // namespace

class TestHomeSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { NativeAppearance::setReduceMotionForTesting(std::nullopt); }

    void successHoldsThenRetracts()
    {
        Screen screen;
        screen.fixture.service.scriptNext("GET", tasksPath, orvtest::heldReply());
        screen.sync->start();
        QCOMPARE(screen.phase(), HomeSyncPhase::syncing);
        QVERIFY(orvtest::waitForRequests(screen.fixture.service, "GET", tasksPath));

        // Presses while the sync runs send nothing more.
        screen.sync->start();
        screen.sync->start();
        // A press during the hold (the success shown, its feedback running) does nothing either.
        bool pressedInHold = false;
        screen.onChange = [&] {
            if (!pressedInHold && screen.phase() == HomeSyncPhase::success && !screen.retracting()
                && screen.context.syncChip->syncFeedbackTask().has_value()) {
                pressedInHold = true;
                screen.sync->start();
            }
        };
        screen.fixture.service.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(pressedInHold, orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(screen.phase(), std::nullopt, orvtest::patienceMs);
        QVERIFY(!screen.retracting());
        QCOMPARE(screen.states, (QStringList{"syncing", "success", "success retracting", "idle retracting", "idle"}));
        QCOMPARE(screen.reloads(), 1);
        QVERIFY(!screen.fixture.model->message().has_value());

        // Once the chip has gone, a press syncs again.
        screen.sync->start();
        QTRY_COMPARE_WITH_TIMEOUT(screen.reloads(), 2, orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(screen.phase(), HomeSyncPhase::success, orvtest::patienceMs);
    }

    void failureShowsOnlyInTheChip()
    {
        Screen screen;
        screen.fixture.service.scriptNext("GET", tasksPath, orvtest::failureReply(500, QStringLiteral("坏了")));
        QElapsedTimer clock;
        clock.start();
        screen.sync->start();
        qint64 failedAt = -1;
        qint64 retractedAt = -1;
        QObject::connect(screen.context.syncChip, &StateGroup::changed, [&] {
            if (failedAt < 0 && screen.phase() == HomeSyncPhase::failure)
                failedAt = clock.elapsed();
            if (retractedAt < 0 && screen.retracting())
                retractedAt = clock.elapsed();
        });
        QTRY_COMPARE_WITH_TIMEOUT(screen.phase(), std::nullopt, orvtest::patienceMs);
        QCOMPARE(screen.states, (QStringList{"syncing", "failure", "failure retracting", "idle retracting", "idle"}));
        // The failure is held longer than a success.
        QVERIFY2(retractedAt - failedAt >= 350, qPrintable(QString::number(retractedAt - failedAt)));
        QVERIFY(!screen.fixture.model->message().has_value());
        QVERIFY(screen.fixture.model->profile().has_value());
    }

    void cancelledWaitFailsWithoutRequest()
    {
        Screen screen;
        // Another operation holds the model: the sync waits for idleness.
        screen.fixture.service.scriptNext("GET", tasksPath, orvtest::heldReply());
        OrvModel *model = screen.fixture.model.get();
        [](OrvModel *m) -> QCoro::Task<> { co_await m->refresh(false); }(model);
        QVERIFY(orvtest::waitForRequests(screen.fixture.service, "GET", tasksPath));
        screen.sync->start();
        QCOMPARE(screen.phase(), HomeSyncPhase::syncing);
        screen.sync->cancelWaits();
        QTRY_VERIFY_WITH_TIMEOUT(screen.states.contains(QStringLiteral("failure")), orvtest::patienceMs);
        screen.fixture.service.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!model->busy(), orvtest::patienceMs);
        // A poll of a wait still running would have come by now, and then a reload through the
        // model is the marker: the sync's reload would hold it or reach the service first.
        orvtest::letTimersFire(OrvModel::Timing{}.idlePoll);
        QVERIFY(orvtest::await(model->refresh()));
        QCOMPARE(screen.reloads(), 2);
    }

    // The action goes during each of its waits. The sync ends at that wait without touching it:
    // the chip stays where it was, and the service received only what was sent before.
    void goesDuringAWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QStringList>("states"); // the chip's, to the end
        QTest::newRow("the model's idle wait") << u"idle"_s << QStringList{u"syncing"_s};
        QTest::newRow("the reload") << u"reload"_s << QStringList{u"syncing"_s};
        QTest::newRow("the hold") << u"hold"_s << QStringList{u"syncing"_s, u"success"_s};
        QTest::newRow("the fade") << u"fade"_s << QStringList{u"syncing"_s, u"success"_s, u"success retracting"_s};
    }

    void goesDuringAWait()
    {
        QFETCH(QString, wait);
        QFETCH(QStringList, states);
        HeldSleeps sleeps; // outlives the screen
        Screen screen(sleeps.options());
        LocalService &service = screen.fixture.service;
        OrvModel &model = *screen.fixture.model;
        std::optional<QCoro::Task<bool>> other;
        if (wait == u"idle"_s) {
            // Another operation holds the model.
            service.scriptNext("GET", tasksPath, orvtest::heldReply());
            other.emplace(model.refresh(false));
            QVERIFY(orvtest::waitForRequests(service, "GET", tasksPath));
        } else if (wait == u"reload"_s) {
            service.scriptNext("GET", tasksPath, orvtest::heldReply());
        }
        orv::GuardedTask<> syncing = screen.sync->syncHome();
        if (wait == u"idle"_s || wait == u"reload"_s) {
            QVERIFY(orvtest::waitForRequests(service, "GET", tasksPath));
        } else {
            QVERIFY(orvtest::waitUntil([&] { return sleeps.running.size() == 1; }));
            if (wait == u"fade"_s) {
                sleeps.endOne();
                QVERIFY(orvtest::waitUntil([&] { return screen.retracting() && sleeps.running.size() == 1; }));
            }
        }

        delete std::exchange(screen.sync, nullptr);
        service.releaseHeld();
        if (!sleeps.running.isEmpty()) {
            const int woke = sleeps.woke;
            sleeps.endOne();
            QVERIFY(orvtest::waitUntil([&] { return sleeps.woke == woke + 1; }));
        }
        QVERIFY(orvtest::waitUntil([&] { return syncing.isReady(); }));
        if (wait == u"idle"_s || wait == u"reload"_s)
            QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(syncing)));
        QVERIFY(orvtest::waitUntilSettled(model));
        QCOMPARE(screen.states, states);
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(screen.reloads(), 1);
    }

    void endedSessionRemovesTheChip()
    {
        Screen screen;
        screen.fixture.service.scriptNext("GET", tasksPath, orvtest::failureReply(401, QStringLiteral("登录已失效")));
        screen.sync->start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.fixture.model->profile().has_value(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(screen.phase(), std::nullopt, orvtest::patienceMs);
        QVERIFY(!screen.context.syncChip->syncFeedbackTask().has_value());
    }

    void calendarInFrontDoesNothing()
    {
        Screen screen;
        screen.context.navigation->setShowCalendar(true);
        screen.sync->start();
        QCOMPARE(screen.phase(), std::nullopt);
        // A reload through the model is the marker: a sync started would reach the service first.
        QVERIFY(orvtest::await(screen.fixture.model->refresh()));
        QCOMPARE(screen.reloads(), 1);
    }

    void reduceMotionRetractsAtOnce()
    {
        NativeAppearance::setReduceMotionForTesting(true);
        HomeSync::Options options = Screen::shortOptions();
        options.retractDuration = 1min; // three times the wait below
        Screen screen(options);
        screen.sync->start();
        QTRY_COMPARE_WITH_TIMEOUT(screen.phase(), std::nullopt, 20000);
        QCOMPARE(screen.states, (QStringList{"syncing", "success", "success retracting", "idle retracting", "idle"}));
        QVERIFY(!screen.retracting());
    }

    void chipShowsEachPhase()
    {
        NativeAppearance::setReduceMotionForTesting(true);
        Screen screen;
        QWidget bar;
        bar.resize(600, 55);
        OrvSyncChip chip(screen.context, &bar);
        bar.show();
        QVERIFY(!chip.isPresent());
        QVERIFY(!chip.isVisible());

        screen.fixture.service.scriptNext("GET", tasksPath, orvtest::heldReply());
        screen.sync->start();
        QVERIFY(chip.isPresent());
        QVERIFY(chip.isVisible());
        QCOMPARE(chip.text(), QStringLiteral("同步中…"));
        QVERIFY(orvtest::waitForRequests(screen.fixture.service, "GET", tasksPath));
        screen.fixture.service.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(chip.text(), QStringLiteral("同步成功"), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!chip.isPresent(), orvtest::patienceMs);
        QVERIFY(!chip.isVisible());

        // The chip as the failure came (read then: the hold may be over when the test looks).
        struct Shown
        {
            QString text;
            bool visible = false;
            bool icon = false;
        };
        std::optional<Shown> failure;
        QObject::connect(screen.context.syncChip, &StateGroup::changed, &chip, [&] {
            if (!failure && screen.phase() == HomeSyncPhase::failure)
                failure = Shown{chip.text(), chip.isVisible(),
                                chip.findChild<QLabel *>(QStringLiteral("syncChipIcon"))->isVisible()};
        });
        screen.fixture.service.scriptNext("GET", tasksPath, orvtest::failureReply(503, QString()));
        screen.sync->start();
        QTRY_VERIFY_WITH_TIMEOUT(failure, orvtest::patienceMs);
        QCOMPARE(failure->text, QStringLiteral("同步失败，请重试"));
        QVERIFY(failure->visible);
        QVERIFY(failure->icon);
        QTRY_VERIFY_WITH_TIMEOUT(!chip.isVisible(), orvtest::patienceMs);
    }
};

QTEST_MAIN(TestHomeSync)
#include "tst_home_sync.moc"
