// The main screen's frame driven through the real root view against the local service: the
// layers after sign-in and their switch, the calendar layer built on first need and dropped at
// sign-out, the header month fetched after sign-in, the global click that ends the header search,
// and the reset of the screen (state and windows) when the profile goes.

#include "main/main_screen_fixture.h"
#include "main/main_screen_view.h"
#include "platform/scene_phase.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

namespace {

using orvtest::ServiceFixture;

// The signed-in root view on the local service, with a day plan that holds one button (to see
// that clicks reach their target) and a search overlay label.
struct Shell : orvtest::RootShell
{
    Shell() : RootShell(QSize(800, 600))
    {
        MainScreenSlots &parts = root->mainScreen()->screenSlots();
        parts.monthCalendar = {}; // the frame alone: the calendar's slot keeps its placeholder
        parts.controllers.append([this](const MainScreenContext &context, QWidget *screen) {
            made.append(QStringLiteral("controller"));
            context.operations->finishDesktopExpansion = [this] { made.append(QStringLiteral("finished")); };
            return new QObject(screen);
        });
        parts.homeSchedule = [this](const MainScreenContext &context, QWidget *parent) {
            made.append(QStringLiteral("day plan"));
            auto *page = new QWidget(parent);
            page->setObjectName(QStringLiteral("testDayPlan"));
            auto *field = new QLineEdit(page);
            field->setObjectName(QStringLiteral("testSearchField"));
            context.focus->registerSearchField(field);
            // A completion mark takes no focus, like the day plan's.
            auto *button = new QPushButton(QStringLiteral("完成"), page);
            button->setObjectName(QStringLiteral("completionMark"));
            button->setFocusPolicy(Qt::NoFocus);
            QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
            auto *column = new QVBoxLayout(page);
            column->addWidget(field);
            column->addStretch();
            column->addWidget(button);
            return page;
        };
        parts.scheduleHeader = {}; // the frame's own placeholders, whatever the app registers
        parts.searchOverlay = [](const MainScreenContext &, QWidget *parent) {
            auto *overlay = new QLabel(QStringLiteral("结果"), parent);
            overlay->setObjectName(QStringLiteral("testResults"));
            return overlay;
        };
    }

    // The slots' lambdas reach this shell's own members: the root goes before them.
    ~Shell() { root.reset(); }

    void signIn()
    {
        showSignedIn();
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get(), orvtest::patienceMs));
        QTRY_VERIFY_WITH_TIMEOUT(view() && view()->isVisible(), orvtest::patienceMs);
    }

    MainScreenView *view() const { return root->findChild<MainScreenView *>(QStringLiteral("mainScreen")); }
    MainScreenState &state() const { return *root->mainScreen(); }
    QPushButton *button() const { return root->findChild<QPushButton *>(QStringLiteral("completionMark")); }
    QRect windowRect(QWidget *widget) const
    {
        return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    }
    int clicks = 0;
    QStringList made;
};

enum class Where { insideSearchField, insideResults, outside };

} // namespace

Q_DECLARE_METATYPE(Where)

class TestMainScreenView : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        orvtest::useTestSettings(m_settings);
    }

    void frameAfterSignIn()
    {
        Shell shell;
        shell.signIn();
        MainScreenView *view = shell.view();
        QCOMPARE(shell.root->currentScreen(), view);
        QVERIFY(view->homeLayer()->isVisible());
        QVERIFY(shell.root->findChild<QWidget *>(QStringLiteral("testDayPlan"))->isVisible());
        QCOMPARE(view->calendarLayer(), nullptr);
        QVERIFY(!view->searchOverlay()->isVisible());
        // Controllers first; the operation they set is the one the rules call.
        QCOMPARE(shell.made, (QStringList{QStringLiteral("controller"), QStringLiteral("day plan")}));
        shell.state().navigation()->setShowCalendar(true);
        shell.state().navigation()->setShowCalendar(false);
        QCOMPARE(shell.made.last(), QStringLiteral("finished"));
        // The screen background behind the layers.
        QCOMPARE(view->grab().toImage().pixelColor(1, 1).rgb(), MainScreenView::screenBackground().rgb());

        // The header month is fetched once the loader's delay has passed.
        const QString month = OrvRoot::key(OrvRoot::monthStart(QDate::currentDate()));
        QTRY_COMPARE_WITH_TIMEOUT(shell.months(), QStringList{month}, orvtest::patienceMs);
        QCOMPARE(shell.state().headerMonthKey(), month);
    }

    void facesSwitchAndTheCalendarLayerIsBuiltOnFirstNeed()
    {
        Shell shell;
        shell.signIn();
        MainScreenView *view = shell.view();
        ScreenNavigation &navigation = *shell.state().navigation();

        // Shown before it was ever loaded: no layer is built.
        navigation.setShowCalendar(true);
        QCOMPARE(view->calendarLayer(), nullptr);
        QVERIFY(!view->homeLayer()->isVisible());
        navigation.setShowCalendar(false);

        shell.state().calendarNav()->setDesktopCalendarLoaded(true);
        QPointer<QWidget> layer = view->calendarLayer();
        QVERIFY(layer);
        QVERIFY(!layer->isVisible());
        QCOMPARE(layer->geometry(), view->rect()); // laid out while hidden
        QVERIFY(layer->findChild<QWidget *>(QStringLiteral("calendarScheduleHeaderSlot")));
        QVERIFY(layer->findChild<QWidget *>(QStringLiteral("monthCalendarSlot")));

        navigation.setShowCalendar(true);
        QVERIFY(layer->isVisible());
        QVERIFY(!view->homeLayer()->isVisible());
        // The calendar hides the search results.
        shell.state().search()->setDesktopSearch(QStringLiteral("周报"));
        QVERIFY(!view->searchOverlay()->isVisible());

        navigation.setShowCalendar(false);
        QVERIFY(view->homeLayer()->isVisible());
        QVERIFY(view->searchOverlay()->isVisible());
        QCOMPARE(view->calendarLayer(), layer.data()); // kept
        QVERIFY(!layer->isVisible());
    }

    void globalClick_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Where>("where");
        QTest::addColumn<bool>("ends");
        QTest::newRow("outside while searching") << false << QStringLiteral("周报") << Where::outside << true;
        QTest::newRow("outside while the field has the focus") << true << QString() << Where::outside << true;
        QTest::newRow("inside the search field") << true << QStringLiteral("周报") << Where::insideSearchField << false;
        QTest::newRow("inside the search field, not focused") << false << QStringLiteral("周报")
                                                               << Where::insideSearchField << false;
        QTest::newRow("inside the results") << false << QStringLiteral("周报") << Where::insideResults << false;
        QTest::newRow("no search, no focus") << false << QStringLiteral("   ") << Where::outside << false;
    }

    void globalClick()
    {
        QFETCH(bool, focused);
        QFETCH(QString, text);
        QFETCH(Where, where);
        QFETCH(bool, ends);
        Shell shell;
        shell.signIn();
        SearchState &search = *shell.state().search();
        auto *field = shell.root->findChild<QLineEdit *>(QStringLiteral("testSearchField"));
        const QRect fieldFrame = shell.windowRect(field);
        const QRect button = shell.windowRect(shell.button());
        const QRect elsewhere(0, 0, 40, 20);
        search.setDesktopSearchFrame(fieldFrame);
        search.setDesktopResultsFrame(where == Where::insideResults ? button : elsewhere);
        search.setDesktopSearch(text);
        search.setDesktopSearchFocused(focused);
        QTRY_COMPARE_WITH_TIMEOUT(field->hasFocus(), focused, orvtest::patienceMs);
        const bool searching = search.searching();
        QCOMPARE(shell.view()->searchOverlay()->isVisible(), searching);

        if (where == Where::insideSearchField) {
            QTest::mouseClick(field, Qt::LeftButton);
        } else {
            QTest::mouseClick(shell.button(), Qt::LeftButton);
            QCOMPARE(shell.clicks, 1); // the click still reaches its target
        }
        if (ends) {
            QCOMPARE(search.desktopSearch(), QString());
            QCOMPARE(search.desktopSearchFocused(), false);
            QCOMPARE(search.searching(), false);
            if (searching)
                QCOMPARE(search.desktopResultsFrame(), QRect());
            QCOMPARE(search.desktopSearchFrame(), fieldFrame);
            QVERIFY(!shell.view()->searchOverlay()->isVisible());
        } else {
            QCOMPARE(search.desktopSearch(), text);
            // A click into the field focuses it.
            QCOMPARE(search.desktopSearchFocused(), focused || where == Where::insideSearchField);
            QCOMPARE(search.searching(), searching);
        }
    }

    void lossOfProfileResetsTheScreen()
    {
        Shell shell;
        shell.signIn();
        MainScreenState &state = shell.state();
        state.calendarNav()->setDesktopCalendarLoaded(true);
        state.navigation()->setShowCalendar(true);
        QPointer<QWidget> layer = shell.view()->calendarLayer();
        state.search()->setDesktopSearch(QStringLiteral("周报"));
        state.header()->setDesktopMoreOpen(true);
        OrvTask task;
        task.id = QStringLiteral("t1");
        state.itemActions()->setDeletingTask(task);

        // A part registers the alert it opened.
        QPointer<QDialog> alert = new QDialog(shell.view());
        alert->open();
        state.profileResetHooks().add(shell.view(), [alert] {
            if (alert)
                alert->reject();
        });

        orvtest::await(shell.fixture.model->logOut());
        QTRY_COMPARE_WITH_TIMEOUT(shell.root->screen(), OrvRoot::Screen::signIn, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!layer, orvtest::patienceMs);
        QCOMPARE(shell.view()->calendarLayer(), nullptr);
        QVERIFY(!alert->isVisible());
        QCOMPARE(state.navigation()->showCalendar(), false);
        QCOMPARE(state.search()->searching(), false);
        QCOMPARE(state.search()->desktopSearch(), QStringLiteral("周报"));
        QCOMPARE(state.header()->desktopMoreOpen(), false);
        QCOMPARE(state.itemActions()->deletingTask(), std::nullopt);

        // Back again: the day plan in front, no results until the text is edited, the calendar
        // layer built anew on its next opening.
        shell.fixture.store->token = shell.fixture.service.issueToken(ServiceFixture::account);
        orvtest::await(shell.fixture.model->restoreSavedSession());
        QTRY_COMPARE_WITH_TIMEOUT(shell.root->screen(), OrvRoot::Screen::schedule, orvtest::patienceMs);
        QVERIFY(shell.view()->homeLayer()->isVisible());
        QVERIFY(!shell.view()->searchOverlay()->isVisible());
        QCOMPARE(shell.view()->calendarLayer(), nullptr);
        state.calendarNav()->setDesktopCalendarLoaded(true);
        QVERIFY(shell.view()->calendarLayer());
    }

    void headerMonthChangesFetchTheMonthSettledOn()
    {
        Shell shell;
        shell.signIn();
        const QString current = OrvRoot::key(OrvRoot::monthStart(QDate::currentDate()));
        QTRY_COMPARE_WITH_TIMEOUT(shell.months(), QStringList{current}, orvtest::patienceMs);
        ScreenNavigation &navigation = *shell.state().navigation();
        navigation.setDay(QDate(2031, 1, 5).startOfDay());
        navigation.setDay(QDate(2031, 2, 5).startOfDay());
        navigation.setDay(QDate(2031, 3, 5).startOfDay());
        // The months passed over would have been fetched before it: their loads fall due first, and
        // the model sends one request at a time.
        QTRY_COMPARE_WITH_TIMEOUT(shell.months(), (QStringList{current, QStringLiteral("2031-03-01")}),
                                  orvtest::patienceMs);
    }
};

QTEST_MAIN(TestMainScreenView)
#include "tst_main_screen_view.moc"
