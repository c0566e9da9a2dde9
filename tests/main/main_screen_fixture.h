#pragma once

// The main screen's state on a model signed in at the local service (quick poll intervals), the
// context its parts receive, and a shown window for the dialogs they open. Seed alice's data
// through `alice()` before calling signIn(). RootShell is the whole app instead: the real root view
// signed in through a saved token.

#include "main/state/main_screen_state.h"
#include "model/cancellable_sleep.h"
#include "platform/scene_phase.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "shell/orv_root.h"
#include "support/test_support.h"
#include "widget/desktop_widget_window.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QWidget>

#include <chrono>
#include <memory>

namespace orvtest {

inline QJsonObject taskJson(const QString &id, const QString &day, const QString &scope = QStringLiteral("daily"),
                            const QString &title = QStringLiteral("写周报"))
{
    return QJsonObject{{"id", id},          {"day", day},     {"title", title},
                       {"done", false},     {"version", 1},   {"scope", scope}};
}

// A solar anniversary without advance reminders.
inline QJsonObject anniversaryJson(const QString &id, const QString &name, int month, int day)
{
    return QJsonObject{{"id", id},      {"version", 1},          {"name", name},     {"calendar", "solar"},
                       {"month", month}, {"day", day}, {"advances", QJsonArray()}, {"visible", true}};
}

struct MainScreenFixture
{
    MainScreenFixture() : fixture(quickTiming()) {}

    ~MainScreenFixture()
    {
        window.reset();
        state.reset();
        // A request may still be on the wire; the model must see it end.
        waitUntil([this] { return !fixture.model->requestInFlight() && !fixture.model->busy(); });
    }

    LocalService::Account &alice() { return *fixture.service.findAccount(ServiceFixture::account); }

    // Signs alice in and makes the state, its context (selected day `day`) and the window.
    void signIn(QDate day = QDate(2026, 3, 9))
    {
        fixture.signIn();
        state = std::make_unique<MainScreenState>(fixture.model.get());
        context = state->context();
        context.navigation->setDay(QDateTime(day, QTime(9, 0)));
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }

    OrvModel &model() { return *fixture.model; }
    LocalService &service() { return fixture.service; }

    OrvTask task(const QString &id) const
    {
        for (const OrvTask &held : fixture.model->tasks()) {
            if (held.id == id)
                return held;
        }
        qFatal("no such task");
    }

    // Ends the session the way the service does: the next reload answers 401.
    void expireSession()
    {
        fixture.service.scriptNext("GET", QStringLiteral("v1/tasks"), failureReply(401, QStringLiteral("登录已过期")));
        await(fixture.model->refresh());
    }

    ServiceFixture fixture;
    std::unique_ptr<MainScreenState> state;
    MainScreenContext context;
    std::unique_ptr<QWidget> window;
};

// Returns once every timer of this thread that falls due within `period` from now has fired, and
// whatever each woke has run: Qt fires the timers of a thread in the order they fall due, so a
// timer of `period` started now fires after them. A coroutine that sleeps, or polls the model for
// idleness, for no longer than `period` has gone on by then.
inline void letTimersFire(std::chrono::milliseconds period)
{
    await(orv::sleepFor(period));
}

// Keeps the suite's settings in `dir`, away from the user's own.
inline void useTestSettings(const QTemporaryDir &dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Velnor"));
    QCoreApplication::setApplicationName(QStringLiteral("ORV-test"));
}

// The app's root view on the local service; the header month loads after a short delay so that
// tests see the fetch without waiting the app's own delay.
struct RootShell
{
    explicit RootShell(QSize size)
    {
        OrvRoot::Options options;
        options.scene = &scene;
        options.mainScreen.monthLoadDelay = std::chrono::milliseconds(30);
        root = std::make_unique<OrvRoot>(fixture.model.get(), delegate.desktopWidget(), &delegate, options);
        root->resize(size);
    }

    ~RootShell()
    {
        root.reset();
        // A month fetch may still be on the wire; the model must see it end.
        waitUntil([this] { return !fixture.model->requestInFlight() && !fixture.model->busy(); });
    }

    // Saves alice's session, makes the app active and shows the root until the schedule is in front.
    void showSignedIn()
    {
        fixture.store->token = fixture.service.issueToken(ServiceFixture::account);
        scene.setPhase(ScenePhase::Phase::active);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get(), orvtest::patienceMs));
        QTRY_COMPARE_WITH_TIMEOUT(root->screen(), OrvRoot::Screen::schedule, orvtest::patienceMs);
    }

    // The months the service was asked for, in order.
    QStringList months() const
    {
        QStringList keys;
        for (const LocalService::Request &request : requestsTo(fixture.service, QStringLiteral("v1/schedule/range")))
            keys.append(request.json().value(QStringLiteral("month")).toString());
        return keys;
    }

    ServiceFixture fixture;
    NativeMacTextFocusDelegate delegate;
    ScenePhase scene;
    std::unique_ptr<OrvRoot> root;
};

// The root view in the app's main window, with the app's keyboard rules and a desktop widget whose
// sync loop stays still; the suite signs in and shows it.
struct MainWindowShell
{
    MainWindowShell() : shell(QSize(1000, 760))
    {
        DesktopWidgetBoard::Options quiet;
        quiet.startLoop = false;
        shell.delegate.desktopWidget()->setWindowFactory(DesktopWidgetWindow::factory(quiet));
        shell.delegate.install();
        window.setObjectName(NativeMacTextFocusDelegate::mainWindowIdentifier);
        window.setCentralWidget(shell.root.release());
        window.resize(1000, 760);
        root = static_cast<OrvRoot *>(window.centralWidget());
    }
    ~MainWindowShell() { shell.delegate.remove(); }

    RootShell shell;
    QMainWindow window;
    OrvRoot *root = nullptr;
};

} // namespace orvtest
