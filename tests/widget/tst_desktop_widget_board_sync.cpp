// The desktop widget board's own sync: the minute loop (skipped while the main window is in use),
// the months of today and tomorrow, the sync button, the day change, the last-sync label and the
// sleep on the clock that counts suspended time.

#include "board_test_fixture.h"
#include "model/cancellable_sleep.h"
#include "model/orv_model.h"
#include "widget/desktop_widget_board_view.h"
#include "widget/desktop_widget_continuous_sleep.h"
#include "widget/desktop_widget_sync_label.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace boardtest;
using namespace orvtest;
using Section = DesktopWidgetBoard::Section;
using namespace Qt::StringLiterals;

namespace {

QStringList fetchedMonths(const LocalService &service)
{
    QStringList months;
    for (const LocalService::Request &request : requestsTo(service, "v1/schedule/range"))
        months.append(request.json().value("month").toString());
    return months;
}

} // namespace

class TestDesktopWidgetBoardSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startPreparesTodayAndTomorrow_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("months");
        QTest::newRow("mid month") << QDate(2026, 3, 15) << QStringList{"2026-03-01"};
        QTest::newRow("last of month") << QDate(2026, 3, 31) << QStringList{"2026-03-01", "2026-04-01"};
        QTest::newRow("new year's eve") << QDate(2026, 12, 31) << QStringList{"2026-12-01", "2027-01-01"};
    }

    void startPreparesTodayAndTomorrow()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, months);
        BoardFixture f(QDateTime(today, QTime(9, 0)));
        f.signIn();
        DesktopWidgetBoard::Options options = f.options(true);
        options.interval = std::chrono::hours(1);
        auto board = f.makeBoard(options);
        QTRY_COMPARE_WITH_TIMEOUT(fetchedMonths(f.fixture.service), months, orvtest::patienceMs);
        // No sync at start.
        QTest::qWait(50);
        QCOMPARE(countRequests(f.fixture.service, "GET", "v1/tasks"), 0);
    }

    void loopSyncsUnlessTheMainWindowIsInUse()
    {
        BoardFixture f(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
        f.signIn();
        bool inUse = true;
        int ticks = 0;
        DesktopWidgetBoard::Options options = f.options(true);
        options.interval = std::chrono::milliseconds(20);
        options.mainWindowInUse = [&inUse] { return inUse; };
        options.sleep = [&ticks](std::chrono::milliseconds duration, std::stop_token stop) {
            ++ticks;
            return orv::sleepFor(duration, std::move(stop));
        };
        auto board = f.makeBoard(options);

        // In use: the date moves every tick, nothing is sent.
        f.moment = QDateTime(QDate(2026, 3, 15), QTime(9, 1));
        QTRY_COMPARE_WITH_TIMEOUT(board->date(), f.moment, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 4, orvtest::patienceMs);
        QCOMPARE(countRequests(f.fixture.service, "GET", "v1/tasks"), 0);

        // Not in use: a background reload per tick, which stamps the sync clock.
        f.model().desktopSyncClock()->clear();
        inUse = false;
        QTRY_VERIFY_WITH_TIMEOUT(countRequests(f.fixture.service, "GET", "v1/tasks") >= 2, orvtest::patienceMs);
        QVERIFY(f.model().desktopSyncClock()->lastSuccess());
        QVERIFY(!f.model().message());

        // The board going away ends its loop (a reload on the wire still ends).
        board.reset();
        QVERIFY(waitUntilSettled(f.model()));
        const int sent = countRequests(f.fixture.service, "GET", "v1/tasks");
        QTest::qWait(100); // five periods of the loop
        QCOMPARE(countRequests(f.fixture.service, "GET", "v1/tasks"), sent);
    }

    void syncOutcomes()
    {
        BoardFixture f;
        f.signIn();
        auto board = f.makeBoard();

        // Manual: the status while it runs, none on success.
        f.fixture.service.scriptNext("GET", "v1/tasks", heldReply());
        auto running = board->sync(true);
        QCOMPARE(board->status(), std::optional<QString>(u"正在同步…"_s));
        QVERIFY(board->isSyncing());
        QTRY_COMPARE_WITH_TIMEOUT(f.fixture.service.heldCount(), 1, orvtest::patienceMs);
        // A second sync while one runs changes nothing.
        await(board->sync(true));
        QCOMPARE(countRequests(f.fixture.service, "GET", "v1/tasks"), 1);
        f.fixture.service.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isSyncing(), orvtest::patienceMs);
        QVERIFY(!board->status());
        // The months of today and tomorrow follow every sync.
        QCOMPARE(fetchedMonths(f.fixture.service), (QStringList{"2026-03-01", "2026-04-01"}));

        // Manual failure.
        f.fixture.service.scriptNext("GET", "v1/tasks", failureReply(500, u"坏了"_s));
        await(board->sync(true));
        QCOMPARE(board->status(), std::optional<QString>(u"同步失败，请重试"_s));
        QVERIFY(!f.model().message());

        // Automatic failure leaves the status as it was; success clears it.
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::today);
        board->addItem(Section::today);
        board->setDraftText(slot, QString(301, u'x'));
        await(board->saveDraft(slot));
        QCOMPARE(board->status(), std::optional<QString>(u"事项最多 300 字"_s));
        f.fixture.service.scriptNext("GET", "v1/tasks", failureReply(500, u"坏了"_s));
        await(board->sync(false));
        QCOMPARE(board->status(), std::optional<QString>(u"事项最多 300 字"_s));
        await(board->sync(false));
        QVERIFY(!board->status());

        // Another account signed in: nothing happens.
        await(f.model().logOut());
        f.fixture.service.clearRequests();
        await(board->sync(true));
        QVERIFY(!board->status());
        QCOMPARE(f.fixture.service.requests().size(), 0);
    }

    void editorsOutliveSyncs()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto *board = f.makeBoard().release();
        DesktopWidgetBoardView view(board);
        view.resize(350, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, orvtest::patienceMs));
        const QUuid id = board->addItem(Section::today);
        QTRY_VERIFY_WITH_TIMEOUT(view.editor(id), orvtest::patienceMs);
        QPointer<QLineEdit> editor = view.editor(id);
        editor->setText(u"输入中"_s);
        editor->setCursorPosition(1);
        // A sync that brings nothing new, and the model's busy flag going on and off, leave the
        // editor as it is (an input method's composition lives in it).
        await(board->sync(false));
        QVERIFY(await(f.model().refresh(true)));
        QTest::qWait(20);
        QVERIFY(editor);
        QCOMPARE(editor->text(), u"输入中"_s);
        // A changed item shows at once, and still the very same editor stays, cursor and all.
        f.alice->tasks.append(task("d9", "2026-03-31", "新的", "daily"));
        QVERIFY(await(f.model().refresh(true)));
        QTRY_VERIFY_WITH_TIMEOUT(view.rowWidget(Section::today, "d9"), orvtest::patienceMs);
        QCOMPARE(view.editor(id), editor.data());
        QCOMPARE(editor->text(), u"输入中"_s);
        QCOMPARE(editor->cursorPosition(), 1);
    }

    // The board goes during each wait of its loop and of a sync: the coroutine ends at that wait
    // without touching the board, and nothing more reaches the service (no later month, no reload).
    void goesDuringAWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<int>("months"); // fetched, in all
        QTest::addColumn<int>("reloads");
        QTest::newRow("the loop's sleep") << u"sleep"_s << 2 << 0;
        QTest::newRow("a month's fetch") << u"month"_s << 1 << 0;
        QTest::newRow("a sync's idle wait") << u"idle"_s << 0 << 1; // the other operation's reload
        QTest::newRow("a sync's reload") << u"reload"_s << 0 << 1;
    }

    void goesDuringAWait()
    {
        QFETCH(QString, wait);
        QFETCH(int, months);
        QFETCH(int, reloads);
        BoardFixture f; // the last day of a month: two months to fetch
        f.signIn();
        LocalService &service = f.fixture.service;
        int asleep = 0;
        int woke = 0; // counted just before the loop goes on
        DesktopWidgetBoard::Options options = f.options(wait == u"sleep"_s);
        options.sleep = [&](std::chrono::milliseconds, std::stop_token stop) -> QCoro::Task<bool> {
            ++asleep;
            const bool slept = co_await orv::continuousSleepFor(std::chrono::hours(1), stop);
            ++woke;
            co_return slept;
        };
        auto board = f.makeBoard(options);
        std::optional<orv::GuardedTask<>> running;
        std::optional<QCoro::Task<bool>> other;
        if (wait == u"sleep"_s) {
            QVERIFY(waitUntil([&] { return asleep == 1; }));
        } else if (wait == u"month"_s) {
            service.scriptNext("POST", "v1/schedule/range", heldReply());
            running.emplace(board->prepareCurrentDates());
            QVERIFY(waitForRequests(service, "POST", "v1/schedule/range"));
        } else {
            service.scriptNext("GET", "v1/tasks", heldReply());
            if (wait == u"idle"_s) // another operation holds the model
                other.emplace(f.model().refresh());
            running.emplace(board->sync(true));
            QVERIFY(waitForRequests(service, "GET", "v1/tasks"));
        }

        board.reset(); // also stops its waits that can be stopped
        service.releaseHeld();
        if (running) {
            QVERIFY(waitUntil([&] { return running->isReady(); }));
            QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, await(std::move(*running)));
        } else {
            QVERIFY(waitUntil([&] { return woke == 1; }));
        }
        QVERIFY(waitUntilSettled(f.model()));
        QCOMPARE(fetchedMonths(service).size(), months);
        QCOMPARE(countRequests(service, "GET", "v1/tasks"), reloads);
        QCOMPARE(service.requests().size(), months + reloads);
    }

    void dayChangeMovesTheSections()
    {
        BoardFixture f(QDateTime(QDate(2026, 3, 30), QTime(23, 59)));
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        QCOMPARE(ids(board->rows(Section::tomorrow)).mid(0, 3), (QStringList{"d1", "d2", "d3"}));
        f.moment = QDateTime(QDate(2026, 3, 31), QTime(0, 0, 1));
        board->dayChanged();
        QCOMPARE(board->dateFor(Section::today), QDate(2026, 3, 31));
        QCOMPARE(ids(board->rows(Section::tomorrow)), QStringList{"t1"});
        QTRY_COMPARE_WITH_TIMEOUT(fetchedMonths(f.fixture.service), (QStringList{"2026-03-01", "2026-04-01"}),
                                  orvtest::patienceMs);
    }

    void labelTexts_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("last");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("help");
        const QDate today(2026, 3, 9);
        QTest::newRow("none") << std::optional<QDateTime>() << QString() << QString();
        QTest::newRow("today") << std::optional<QDateTime>(QDateTime(today, QTime(15, 7))) << u"15:07"_s
                               << u"上次同步：2026年3月9日 15:07"_s;
        QTest::newRow("morning") << std::optional<QDateTime>(QDateTime(today, QTime(8, 5))) << u"08:05"_s
                                 << u"上次同步：2026年3月9日 08:05"_s;
        QTest::newRow("earlier day") << std::optional<QDateTime>(QDateTime(QDate(2026, 3, 8), QTime(15, 7)))
                                     << u"3月8日 15:07"_s << u"上次同步：2026年3月8日 15:07"_s;
    }

    void labelTexts()
    {
        QFETCH(std::optional<QDateTime>, last);
        QFETCH(QString, shown);
        QFETCH(QString, help);
        QCOMPARE(DesktopWidgetSyncLabel::shownText(last, QDate(2026, 3, 9)), shown);
        if (last)
            QCOMPARE(DesktopWidgetSyncLabel::helpText(*last), help);
    }

    void labelInTheHeader()
    {
        BoardFixture f(QDateTime::currentDateTime());
        f.signIn();
        auto *board = f.makeBoard().release();
        f.model().desktopSyncClock()->clear();
        DesktopWidgetBoardView view(board);
        view.refreshNow();
        // Nothing before the first success.
        auto *label = view.findChild<QLabel *>("syncLabel");
        QVERIFY(label);
        QVERIFY(label->isHidden());
        f.model().desktopSyncClock()->recordSuccess();
        const QString time = QLocale::c().toString(f.model().desktopSyncClock()->lastSuccess()->time(), u"HH:mm"_s);
        QCOMPARE(label->text(), u"已同步 "_s + time);
        QVERIFY(!label->isHidden());
        // A status takes its place.
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::month);
        board->addItem(Section::month);
        board->setDraftText(slot, QString(301, u'x'));
        await(board->saveDraft(slot));
        view.refreshNow();
        QVERIFY(label->isHidden());
        QVERIFY(!view.findChild<QLabel *>("statusLine")->isHidden());
        QCOMPARE(view.findChild<QLabel *>("statusLine")->text(), u"事项最多 300 字"_s);
    }

    // A status keeps the header's line through the reloads that stamp the clock meanwhile (the
    // main window's, a month fetched): the last-sync label stays hidden, and the status has all
    // the room between the date and the sync button.
    void statusKeepsTheLineThroughReloads()
    {
        BoardFixture f(QDateTime::currentDateTime());
        f.signIn();
        auto *board = f.makeBoard().release();
        DesktopWidgetBoardView view(board);
        view.resize(350, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, patienceMs));
        auto *label = view.findChild<QLabel *>("syncLabel");
        auto *line = view.findChild<QLabel *>("statusLine");
        auto *date = view.findChild<QLabel *>("dateLine");
        auto *sync = view.findChild<QWidget *>("syncButton");
        QVERIFY(label && line && date && sync);
        QVERIFY(f.model().desktopSyncClock()->lastSuccess());
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), patienceMs);

        const QString message = u"服务正在维护，暂时无法保存新的事项，请在十分钟以后再试一次，谢谢您的耐心。"_s;
        f.fixture.service.scriptNext("POST", "v1/tasks", failureReply(500, message));
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::today);
        board->addItem(Section::today);
        board->setDraftText(slot, u"周会"_s);
        await(board->saveDraft(slot));
        QCOMPARE(board->status(), std::optional<QString>(message));
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible() && label->isHidden(), patienceMs);

        // Two reloads in the background, each stamping the clock.
        QSignalSpy stamped(f.model().desktopSyncClock(), &NativeDesktopSyncClock::lastSuccessChanged);
        for (int reload = 1; reload <= 2; ++reload) {
            QVERIFY(await(f.model().refresh(true)));
            QCOMPARE(stamped.size(), reload);
            view.refreshNow();
            QVERIFY(label->isHidden());
            QCOMPARE(line->text(), message);
        }
        // The status reaches from the date to the sync button (less the line's spacings).
        const int dateEnd = date->mapTo(&view, QPoint(date->width(), 0)).x();
        const int syncStart = sync->mapTo(&view, QPoint()).x();
        QTRY_VERIFY2_WITH_TIMEOUT(line->mapTo(&view, QPoint(line->width(), 0)).x() >= syncStart - 7
                                      && line->width() >= syncStart - dateEnd - 7 - 7 - 4,
                                  qPrintable(u"%1 px of %2"_s.arg(line->width()).arg(syncStart - dateEnd)),
                                  patienceMs);

        // Once the status goes, the label shows the last sync again.
        await(board->sync(true));
        QVERIFY(!board->status());
        view.refreshNow();
        QVERIFY(line->isHidden());
        QVERIFY(label->isVisible());
    }

    void continuousSleep()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(await(orv::continuousSleepFor(std::chrono::milliseconds(40))));
        QVERIFY(elapsed.elapsed() >= 39);

        // Stopped early: a stop that woke nothing would show as a wait three times the bound.
        std::stop_source stop;
        QTimer::singleShot(20, [&stop] { stop.request_stop(); });
        elapsed.restart();
        QVERIFY(!await(orv::continuousSleepFor(std::chrono::minutes(1), stop.get_token())));
        QVERIFY2(elapsed.elapsed() < 20000, qPrintable(QString::number(elapsed.elapsed())));
    }
};

QTEST_MAIN(TestDesktopWidgetBoardSync)
#include "tst_desktop_widget_board_sync.moc"
