// The root view's shell against the local service: routing and title, the message banner,
// "重试连接", the restore on every activation, the background reload loop, and bringing the
// window back through a second launch.

#include "platform/native_appearance.h"
#include "platform/scene_phase.h"
#include "platform/single_instance.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "shell/orv_root.h"
#include "support/manual_sleeps.h"
#include "support/test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

using orvtest::ServiceFixture;

// The local service and a model on it (orvtest::ServiceFixture), and the root view with a scene
// phase the test sets.
struct Shell
{
    // With `sleep`, the loop waits on a clock the test moves, and the loop's month fetch is the
    // only one (the main screen's own month load waits an hour).
    explicit Shell(std::chrono::milliseconds refreshInterval = 12s, OrvRoot::Sleep sleep = {})
    {
        OrvRoot::Options options;
        options.refreshInterval = refreshInterval;
        options.scene = &scene;
        if (sleep) {
            options.sleep = std::move(sleep);
            options.mainScreen.monthLoadDelay = 1h;
        }
        root = std::make_unique<OrvRoot>(fixture.model.get(), delegate.desktopWidget(), &delegate, options);
        root->resize(640, 600);
    }

    ~Shell()
    {
        root.reset();
        // A month fetch of the main screen may still be on the wire; the model must see it end.
        orvtest::waitUntil([this] { return !model->requestInFlight() && !model->busy(); });
    }

    void saveSession() { fixture.store->token = fixture.service.issueToken(ServiceFixture::account); }

    // Shows the root in the active scene.
    void start()
    {
        scene.setPhase(ScenePhase::Phase::active);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get(), orvtest::patienceMs));
    }

    int reloads() const { return orvtest::countRequests(service, "GET", QStringLiteral("v1/tasks")); }
    int monthFetches() const { return orvtest::countRequests(service, "POST", QStringLiteral("v1/schedule/range")); }

    template <typename T>
    T *find(const QString &name) const
    {
        return root->findChild<T *>(name);
    }
    bool bannerShown() const { return find<QWidget>(QStringLiteral("messageBanner"))->isVisible(); }
    bool retryShown() const { return find<QWidget>(QStringLiteral("retryConnectionButton"))->isVisible(); }

    ServiceFixture fixture;
    LocalService &service = fixture.service;
    MemorySessionStore *&store = fixture.store;
    std::unique_ptr<OrvModel> &model = fixture.model;
    NativeMacTextFocusDelegate delegate;
    ScenePhase scene;
    std::unique_ptr<OrvRoot> root;
};

enum class Start { beforeRestore, signedOut, signedIn, restoreFailed };

} // namespace

Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(OrvRoot::Screen)

class TestRootShell : public QObject
{
    Q_OBJECT

private:
    // Brings the shell into one of the states the routing knows.
    static void reach(Shell &shell, Start start)
    {
        switch (start) {
        case Start::beforeRestore:
            QCOMPARE(shell.model->restoringSession(), true);
            return;
        case Start::signedOut:
            shell.start();
            QTRY_COMPARE_WITH_TIMEOUT(shell.model->restoringSession(), false, orvtest::patienceMs);
            break;
        case Start::signedIn:
            shell.saveSession();
            shell.start();
            QTRY_VERIFY_WITH_TIMEOUT(shell.model->profile().has_value(), orvtest::patienceMs);
            break;
        case Start::restoreFailed:
            shell.saveSession();
            shell.service.scriptNext("GET", QStringLiteral("v1/tasks"), orvtest::failureReply(503, "服务维护中"));
            shell.start();
            QTRY_COMPARE_WITH_TIMEOUT(shell.model->message(), std::optional<QString>(QStringLiteral("服务维护中")),
                                      orvtest::patienceMs);
            QTRY_COMPARE_WITH_TIMEOUT(shell.model->busy(), false, orvtest::patienceMs);
            break;
        }
    }

    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QCoreApplication::setOrganizationName(QStringLiteral("Velnor"));
        QCoreApplication::setApplicationName(QStringLiteral("ORV-test"));
    }

    void routesAndTitles_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<OrvRoot::Screen>("screen");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("restoring") << Start::beforeRestore << OrvRoot::Screen::restoration
                                   << "restorationScreen" << QString();
        QTest::newRow("restore failed") << Start::restoreFailed << OrvRoot::Screen::restoration
                                        << "restorationScreen" << QString();
        QTest::newRow("signed out") << Start::signedOut << OrvRoot::Screen::signIn << "publicAuthentication"
                                    << QStringLiteral("岚序手账");
        QTest::newRow("signed in") << Start::signedIn << OrvRoot::Screen::schedule << "mainScreen"
                                   << QString();
    }

    void routesAndTitles()
    {
        QFETCH(Start, start);
        QFETCH(OrvRoot::Screen, screen);
        QFETCH(QString, page);
        QFETCH(QString, title);
        Shell shell;
        reach(shell, start);
        QTRY_COMPARE_WITH_TIMEOUT(shell.root->screen(), screen, orvtest::patienceMs);
        QCOMPARE(shell.root->currentScreen()->objectName(), page);
        QCOMPARE(shell.root->windowTitle(), title);
        // The content is named as its title bar reads, the product's name while a screen has no
        // title of its own; the header's search field by its purpose.
        QCOMPARE(QAccessible::queryAccessibleInterface(shell.root.get())->text(QAccessible::Name),
                 QStringLiteral("岚序手账"));
        if (screen == OrvRoot::Screen::schedule) {
            auto *search = shell.find<QLineEdit>(QStringLiteral("scheduleSearchField"));
            QCOMPARE(QAccessible::queryAccessibleInterface(search)->text(QAccessible::Name), QStringLiteral("搜索事项"));
        }
        if (screen == OrvRoot::Screen::restoration)
            QCOMPARE(shell.find<QLabel>(QStringLiteral("restorationLabel"))->text(), QStringLiteral("正在加载日程…"));
    }

    // The main window is named as its title bar reads on every screen: the screen's title, else
    // the product's name (the signed-in screen has no title of its own).
    void mainWindowNamedOnEveryScreen_data()
    {
        QTest::addColumn<Start>("start");
        QTest::newRow("signed out") << Start::signedOut;
        QTest::newRow("signed in") << Start::signedIn;
    }
    void mainWindowNamedOnEveryScreen()
    {
        QFETCH(Start, start);
        Shell shell;
        QMainWindow window;
        window.setCentralWidget(shell.root.release());
        shell.root.reset(); // the window owns the root now
        if (start == Start::signedIn)
            shell.saveSession();
        shell.scene.setPhase(ScenePhase::Phase::active);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, orvtest::patienceMs));
        auto *root = static_cast<OrvRoot *>(window.centralWidget());
        QTRY_COMPARE_WITH_TIMEOUT(root->screen(), start == Start::signedIn ? OrvRoot::Screen::schedule : OrvRoot::Screen::signIn, orvtest::patienceMs);
        QAccessibleInterface *main = QAccessible::queryAccessibleInterface(&window);
        QCOMPARE(main->text(QAccessible::Name), QStringLiteral("岚序手账"));
    }

    void routeTable()
    {
        QCOMPARE(OrvRoot::route(true, true), OrvRoot::Screen::schedule);
        QCOMPARE(OrvRoot::route(true, false), OrvRoot::Screen::schedule);
        QCOMPARE(OrvRoot::route(false, false), OrvRoot::Screen::signIn);
        QCOMPARE(OrvRoot::route(false, true), OrvRoot::Screen::restoration);
    }

    void banner_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<bool>("shown");
        QTest::newRow("restoring") << Start::beforeRestore << true;
        QTest::newRow("signed in") << Start::signedIn << true;
        QTest::newRow("signed out") << Start::signedOut << false;
    }

    void banner()
    {
        QFETCH(Start, start);
        QFETCH(bool, shown);
        Shell shell;
        reach(shell, start);
        if (start == Start::beforeRestore)
            shell.root->show();
        QTRY_COMPARE_WITH_TIMEOUT(shell.bannerShown(), false, orvtest::patienceMs);

        // Service text is shown as it is, never as markup.
        const QString text = QStringLiteral("<b>服务</b> & 维护");
        shell.model->setMessage(text);
        if (!shown) {
            QVERIFY(orvtest::letQueuedCallsRun()); // the root follows the model a turn later; the banner stays hidden
            QCOMPARE(shell.bannerShown(), false);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(shell.bannerShown(), orvtest::patienceMs);
        auto *label = shell.find<QLabel>(QStringLiteral("messageLabel"));
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);

        QTest::mouseClick(shell.find<QPushButton>(QStringLiteral("dismissMessageButton")), Qt::LeftButton);
        QCOMPARE(shell.model->message(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(shell.bannerShown(), false, orvtest::patienceMs);
    }

    void restorationBackgroundFollowsTheScheme_data()
    {
        QTest::addColumn<NativeAppearance::ColorScheme>("scheme");
        QTest::addColumn<qreal>("white");
        QTest::newRow("dark") << NativeAppearance::ColorScheme::Dark << 0.075;
        QTest::newRow("light") << NativeAppearance::ColorScheme::Light << 0.96;
    }

    void restorationBackgroundFollowsTheScheme()
    {
        QFETCH(NativeAppearance::ColorScheme, scheme);
        QFETCH(qreal, white);
        Shell shell;
        NativeAppearance::setColorSchemeForTesting(scheme);
        const QColor page = shell.find<QWidget>(QStringLiteral("restorationScreen"))->palette().color(QPalette::Window);
        NativeAppearance::setColorSchemeForTesting(std::nullopt);
        QCOMPARE(page, QColor::fromRgbF(white, white, white));
    }

    void retryOnlyWhenIdleWithAMessage()
    {
        Shell shell;
        reach(shell, Start::restoreFailed);
        QTRY_VERIFY_WITH_TIMEOUT(shell.retryShown(), orvtest::patienceMs);
        QVERIFY(shell.bannerShown());
        QCOMPARE(shell.reloads(), 1);

        // "关闭" takes "重试连接" with the message.
        QTest::mouseClick(shell.find<QPushButton>(QStringLiteral("dismissMessageButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shell.retryShown(), false, orvtest::patienceMs);
        shell.model->setMessage(QStringLiteral("服务维护中"));
        QTRY_VERIFY_WITH_TIMEOUT(shell.retryShown(), orvtest::patienceMs);

        // While the retry runs the model is busy: no "重试连接", even with a message.
        shell.service.scriptNext("GET", QStringLiteral("v1/tasks"), orvtest::heldReply());
        QTest::mouseClick(shell.find<QPushButton>(QStringLiteral("retryConnectionButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shell.service.heldCount(), 1, orvtest::patienceMs);
        QVERIFY(shell.model->busy());
        shell.model->setMessage(QStringLiteral("仍在连接"));
        QVERIFY(orvtest::letQueuedCallsRun());
        QCOMPARE(shell.retryShown(), false);
        QCOMPARE(shell.root->screen(), OrvRoot::Screen::restoration);

        // The retry reused the token in memory and sent one reload; it succeeds.
        shell.service.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(shell.root->screen(), OrvRoot::Screen::schedule, orvtest::patienceMs);
        QCOMPARE(shell.reloads(), 2);
        QCOMPARE(shell.store->reads, 1);
    }

    void restoresOncePerActivation()
    {
        Shell shell;
        shell.scene.setPhase(ScenePhase::Phase::inactive);
        shell.root->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.root.get(), orvtest::patienceMs));
        QVERIFY(orvtest::letQueuedCallsRun());
        QCOMPARE(shell.store->reads, 0);
        QCOMPARE(shell.root->screen(), OrvRoot::Screen::restoration);

        shell.scene.setPhase(ScenePhase::Phase::active);
        QTRY_COMPARE_WITH_TIMEOUT(shell.root->screen(), OrvRoot::Screen::signIn, orvtest::patienceMs);
        QCOMPARE(shell.store->reads, 1);

        // Between two phases other than active nothing runs; each return to active restores.
        shell.scene.setPhase(ScenePhase::Phase::inactive);
        shell.scene.setPhase(ScenePhase::Phase::background);
        QVERIFY(orvtest::letQueuedCallsRun());
        QCOMPARE(shell.store->reads, 1);
        shell.scene.setPhase(ScenePhase::Phase::active);
        QTRY_COMPARE_WITH_TIMEOUT(shell.store->reads, 2, orvtest::patienceMs);

        // Hidden and shown again in the active scene: one more.
        shell.root->hide();
        shell.root->show();
        QTRY_COMPARE_WITH_TIMEOUT(shell.store->reads, 3, orvtest::patienceMs);
        QVERIFY(orvtest::letQueuedCallsRun());
        QCOMPARE(shell.store->reads, 3);
        // No restore ever showed the restoration screen again without a token.
        QCOMPARE(shell.root->screen(), OrvRoot::Screen::signIn);
    }

    // The app starts the restore before its window exists, so that the first snapshot is on its
    // way while the window is built: the root view's restore, once the window shows in an active
    // scene, joins it rather than reading the keychain and loading a second time.
    void restoreStartedBeforeTheWindowIsJoined()
    {
        Shell shell;
        shell.saveSession();
        shell.service.scriptNext("GET", QStringLiteral("v1/tasks"), orvtest::heldReply());
        auto early = shell.model->restoreSavedSession();
        QVERIFY(orvtest::waitForRequests(shell.service, "GET", QStringLiteral("v1/tasks")));
        QCOMPARE(shell.store->reads, 1);

        shell.start();
        QCOMPARE(shell.root->screen(), OrvRoot::Screen::restoration);
        shell.service.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(shell.root->screen(), OrvRoot::Screen::schedule, orvtest::patienceMs);
        QCOMPARE(shell.store->reads, 1);
        QCOMPARE(shell.reloads(), 1);
        QVERIFY(!shell.model->restoringSession());
    }

    void restoreWhileSignedInSendsNothing()
    {
        Shell shell;
        reach(shell, Start::signedIn);
        const int reloads = shell.reloads();
        shell.scene.setPhase(ScenePhase::Phase::inactive);
        shell.scene.setPhase(ScenePhase::Phase::active);
        // A reload through the model is the marker: one started by the restore would hold the
        // model and refuse it, or reach the service first.
        QVERIFY(orvtest::await(shell.model->refresh()));
        QCOMPARE(shell.reloads(), reloads + 1);
    }

    // The loop waits on a clock the test moves, so a reload that comes before a whole interval
    // passed is seen however slowly a loaded machine runs the test.
    void refreshLoopReloadsQuietlyAndFetchesTheMonth()
    {
        orvtest::ManualSleeps clock;
        Shell shell(OrvRoot::refreshInterval, clock.sleep());
        reach(shell, Start::signedIn);
        QTRY_VERIFY_WITH_TIMEOUT(shell.root->isRefreshLoopRunning(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);
        QCOMPARE(clock.lastDuration(), 12s);
        QVERIFY(orvtest::waitUntilSettled(*shell.model));
        QCOMPARE(shell.reloads(), 1);
        QCOMPARE(shell.monthFetches(), 0);

        // After the interval, a quiet reload: its failure leaves the message alone; then the month
        // in view. The loop waits again once both are done.
        shell.service.scriptNext("GET", QStringLiteral("v1/tasks"), orvtest::failureReply(500, "内部错误"));
        clock.elapse();
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);
        QCOMPARE(shell.reloads(), 2);
        QCOMPARE(shell.monthFetches(), 1);
        QCOMPARE(shell.model->message(), std::nullopt);
        const QList<LocalService::Request> requests = shell.service.requests();
        const auto fetch = std::find_if(requests.cbegin(), requests.cend(), [](const LocalService::Request &r) {
            return r.path == QStringLiteral("v1/schedule/range");
        });
        QVERIFY(fetch != requests.cend());
        QCOMPARE(fetch->json().value(QStringLiteral("month")).toString(),
                 OrvRoot::key(OrvRoot::monthStart(QDate::currentDate())));
        // After the sign-in's reload and the quiet one.
        QCOMPARE(std::count_if(requests.cbegin(), fetch,
                               [](const LocalService::Request &r) { return r.path == QStringLiteral("v1/tasks"); }),
                 2);

        // The month is fetched once; the reloads go on.
        clock.elapse();
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);
        QCOMPARE(shell.reloads(), 3);
        QCOMPARE(shell.monthFetches(), 1);

        // The scene leaves active: the loop ends at its wait. Back to active, a new loop waits a
        // whole interval again.
        shell.scene.setPhase(ScenePhase::Phase::inactive);
        QVERIFY(!shell.root->isRefreshLoopRunning());
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 0, orvtest::patienceMs);
        shell.scene.setPhase(ScenePhase::Phase::active);
        QVERIFY(shell.root->isRefreshLoopRunning());
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);
        QCOMPARE(clock.lastDuration(), 12s);
        QCOMPARE(shell.reloads(), 3);
        clock.elapse();
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);
        QCOMPARE(shell.reloads(), 4);
    }

    void refreshLoopEndsWithTheSession()
    {
        orvtest::ManualSleeps clock;
        Shell shell(OrvRoot::refreshInterval, clock.sleep());
        reach(shell, Start::signedIn);
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);

        // A 401 on the quiet reload ends the session: sign-in, with the service's text; the loop
        // ends rather than wait again.
        shell.service.scriptNext("GET", QStringLiteral("v1/tasks"), orvtest::failureReply(401, "登录已过期"));
        clock.elapse();
        QTRY_COMPARE_WITH_TIMEOUT(shell.root->screen(), OrvRoot::Screen::signIn, orvtest::patienceMs);
        QCOMPARE(shell.model->message(), std::optional<QString>(QStringLiteral("登录已过期")));
        QVERIFY(!shell.root->isRefreshLoopRunning());
        QCOMPARE(shell.bannerShown(), false);
        QVERIFY(orvtest::waitUntilSettled(*shell.model));
        QCOMPARE(clock.pending(), 0);
        QCOMPARE(shell.reloads(), 2);
        QCOMPARE(shell.monthFetches(), 0);
    }

    // The root view goes during each wait of its loop: the loop ends at that wait without touching
    // the view (the sanitizer build sees any touch), and the exchange on the wire still ends.
    void refreshLoopEndsWhenTheViewGoesDuringAWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<int>("reloads");
        QTest::addColumn<int>("monthFetches");
        QTest::newRow("the interval") << QStringLiteral("interval") << 1 << 0;
        QTest::newRow("the reload") << QStringLiteral("reload") << 2 << 0;
        QTest::newRow("the month fetch") << QStringLiteral("month") << 2 << 1;
    }

    void refreshLoopEndsWhenTheViewGoesDuringAWait()
    {
        QFETCH(QString, wait);
        QFETCH(int, reloads);
        QFETCH(int, monthFetches);
        orvtest::ManualSleeps clock;
        Shell shell(OrvRoot::refreshInterval, clock.sleep());
        reach(shell, Start::signedIn);
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);
        QVERIFY(orvtest::waitUntilSettled(*shell.model));
        if (wait == QLatin1String("reload"))
            shell.service.scriptNext("GET", QStringLiteral("v1/tasks"), orvtest::heldReply());
        else if (wait == QLatin1String("month"))
            shell.service.scriptNext("POST", QStringLiteral("v1/schedule/range"), orvtest::heldReply());
        if (wait != QLatin1String("interval")) {
            clock.elapse();
            QTRY_COMPARE_WITH_TIMEOUT(shell.service.heldCount(), 1, orvtest::patienceMs);
        }

        shell.root.reset();
        clock.elapse();
        shell.service.releaseHeld();
        QVERIFY(orvtest::waitUntilSettled(*shell.model));
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 0, orvtest::patienceMs);
        QCOMPARE(shell.reloads(), reloads);
        QCOMPARE(shell.monthFetches(), monthFetches);
    }

    void showingConnectsTheWidgetAndHandsOverTheReopenAction()
    {
        Shell shell;
        QVERIFY(!shell.delegate.reopenMainWindow);
        shell.start();
        QVERIFY(bool(shell.delegate.reopenMainWindow));
        shell.root->hide();
        QVERIFY(!shell.root->isVisible());
        shell.delegate.reopenMainWindow();
        QVERIFY(shell.root->isVisible());
    }

    void secondLaunchBringsTheWindowBack()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QString path = runtime.filePath(QStringLiteral("orv.socket"));

        Shell shell;
        QMainWindow window;
        window.setObjectName(NativeMacTextFocusDelegate::mainWindowIdentifier);
        OrvRoot *root = shell.root.release();
        window.setCentralWidget(root);
        shell.root.reset(); // the window owns the root now
        shell.scene.setPhase(ScenePhase::Phase::active);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, orvtest::patienceMs));
        QCOMPARE(NativeMacTextFocusDelegate::mainWindow(), &window);

        SingleInstance running(path);
        QVERIFY(running.listen());
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        connect(&running, &SingleInstance::activationRequested, &shell.delegate,
                [&shell] { QCOMPARE(shell.delegate.applicationShouldHandleReopen(), false); });

        // A second instance cannot listen while the first does.
        SingleInstance second(path);
        QVERIFY(!second.listen());

        // Only the one fixed message counts.
        QLocalSocket stranger;
        stranger.connectToServer(path);
        QVERIFY(stranger.waitForConnected(1000));
        stranger.write(QByteArray("orv-planner:quit\n-----"));
        stranger.flush();
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QLocalSocket::UnconnectedState, orvtest::patienceMs);
        QCOMPARE(activations.count(), 0);

        window.close();
        QVERIFY(!window.isVisible());
        QVERIFY(second.activateRunningInstance());
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 1, orvtest::patienceMs);
        QVERIFY(window.isVisible());

        // With the window visible, a launch only brings it forward.
        QVERIFY(second.activateRunningInstance());
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 2, orvtest::patienceMs);
        QVERIFY(window.isVisible());
    }

    void staleSocketIsReplaced()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("orv.socket"));
        {
            QFile leftover(path);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        SingleInstance instance(path);
        QVERIFY(!SingleInstance(path).activateRunningInstance(100));
        QVERIFY(instance.listen());
        QVERIFY(SingleInstance(path).activateRunningInstance());
    }

    void calendarHeadingMonth_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("index");
        QTest::addColumn<QDate>("heading");
        // March 2026 begins on a Sunday: its first row's Thursday is 26 February.
        QTest::newRow("2026-03 row 0") << QDate(2026, 3, 1) << 0 << QDate(2026, 2, 1);
        QTest::newRow("2026-03 row 1") << QDate(2026, 3, 1) << 1 << QDate(2026, 3, 1);
        QTest::newRow("2026-03 row 5") << QDate(2026, 3, 1) << 5 << QDate(2026, 4, 1);
        QTest::newRow("2021-02 row 0") << QDate(2021, 2, 1) << 0 << QDate(2021, 2, 1);
        QTest::newRow("2021-02 row 3") << QDate(2021, 2, 1) << 3 << QDate(2021, 2, 1);
        // January 2026 begins on a Thursday: row 0 is January's; across the year end.
        QTest::newRow("2026-01 row 0") << QDate(2026, 1, 1) << 0 << QDate(2026, 1, 1);
        QTest::newRow("2025-12 row 4") << QDate(2025, 12, 1) << 4 << QDate(2026, 1, 1);
        QTest::newRow("mid-month day") << QDate(2026, 3, 17) << 0 << QDate(2026, 2, 1);
        QTest::newRow("no such day") << QDate() << 0 << QDate();
    }

    void calendarHeadingMonth()
    {
        QFETCH(QDate, month);
        QFETCH(int, index);
        QFETCH(QDate, heading);
        QCOMPARE(OrvRoot::calendarHeadingMonth({month, index}), heading);
    }

    void headerMonthFollowsTheScreen()
    {
        Shell shell;
        OrvRoot &root = *shell.root;
        MainScreenState &screen = *root.mainScreen();
        screen.navigation()->setDay(QDate(2026, 3, 17).startOfDay());
        QCOMPARE(root.headerMonth(), QDate(2026, 3, 1));
        screen.navigation()->setShowCalendar(true);
        screen.calendarNav()->setCalendarWindowCenter(QDate(2026, 5, 1));
        QCOMPARE(root.headerMonth(), QDate(2026, 5, 1));
        screen.calendarNav()->setVisibleCalendarRow(OrvRoot::CalendarWeekID{QDate(2026, 3, 1), 5});
        QCOMPARE(root.headerMonth(), QDate(2026, 4, 1));
        QCOMPARE(root.period(PlanScope::week), QStringLiteral("2026-03-16"));
    }
};

QTEST_MAIN(TestRootShell)
#include "tst_root_shell.moc"
