// The month picker under the header's title used with the keyboard alone on the whole app (keys
// sent through the window system): opening puts the keyboard on the month shown, the arrows walk
// the months, Return and Space choose one, Escape closes the innermost open thing first (the year
// drop-down before the picker) and the keyboard goes back to the title; Tab follows the screen;
// assistive technology reads the months as radio buttons, the one shown checked.

#include "controls/native_pointer_feedback.h"
#include "main/header/orv_month_picker.h"
#include "main/main_screen_fixture.h"
#include "main/state/header_state.h"
#include "main/state/screen_navigation.h"
#include "support/keyboard.h"

#include <QAccessible>
#include <QComboBox>
#include <QPushButton>

using namespace Qt::StringLiterals;
namespace keyboard = orvtest::keyboard;

namespace {

// The app signed in and in front, with the app's keyboard rules, showing 2026-05-20.
struct App
{
    App() : shell(QSize(1000, 760))
    {
        shell.delegate.install();
        shell.showSignedIn();
        orvtest::keyboard::bringToFront(shell.root.get());
        context = shell.root->mainScreenContext();
        context.navigation->setDay(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
    }
    ~App() { shell.delegate.remove(); }

    QWidget *title() const { return shell.root->findChild<QWidget *>(u"monthTitleButton"_s); }
    OrvMonthPicker *picker() const { return shell.root->findChild<OrvMonthPicker *>(); }
    static QWidget *focus() { return QApplication::focusWidget(); }
    static bool ringOn(const QWidget *widget)
    {
        const NativePointerFeedback *feedback = widget ? NativePointerFeedback::of(widget) : nullptr;
        return feedback && feedback->isFocusRingShown();
    }

    // Tab to the title and Space: the picker is open with the keyboard in it.
    bool open()
    {
        if (!keyboard::tabTo(u"monthTitleButton"_s) || !keyboard::press(Qt::Key_Space))
            return false;
        return orvtest::waitUntil([this] { return picker() && picker()->isVisible(); });
    }
    // The picker closed and the keyboard is back on the title, with its ring.
    bool closedBackOnTitle() const
    {
        return orvtest::waitUntil([this] { return !picker() && focus() == title() && ringOn(title()); });
    }

    orvtest::RootShell shell;
    MainScreenContext context;
};

} // namespace

class TestKeyboardMonthPicker : public QObject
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

    // Opened from the keyboard, the month shown has the keyboard and its ring; opened with a
    // click, it has the keyboard without the ring.
    void openingPutsTheKeyboardOnTheShownMonth()
    {
        App app;
        QVERIFY(App::focus() != app.title());
        QTest::mouseClick(app.title(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(app.picker() && app.picker()->isVisible(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(App::focus(), app.picker()->monthCell(5), orvtest::patienceMs);
        QVERIFY(!App::ringOn(app.picker()->monthCell(5)));
        keyboard::press(Qt::Key_Right);
        QCOMPARE(App::focus(), app.picker()->monthCell(6));
        QVERIFY(App::ringOn(app.picker()->monthCell(6)));
        keyboard::press(Qt::Key_Escape);
        QVERIFY(app.closedBackOnTitle());

        QVERIFY(app.open());
        QTRY_COMPARE_WITH_TIMEOUT(App::focus(), app.picker()->monthCell(5), orvtest::patienceMs);
        QVERIFY(App::ringOn(app.picker()->monthCell(5)));
        keyboard::press(Qt::Key_Escape);
        QVERIFY(app.closedBackOnTitle());
    }

    // The arrows walk the grid of four rows of three and stop at its edges; Home and End go to
    // its first and last month.
    void arrowsWalkTheMonths_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("month");
        QTest::newRow("right") << QList<int>{Qt::Key_Right} << 6;
        QTest::newRow("left") << QList<int>{Qt::Key_Left} << 4;
        QTest::newRow("down") << QList<int>{Qt::Key_Down} << 8;
        QTest::newRow("up") << QList<int>{Qt::Key_Up} << 2;
        QTest::newRow("up stops at the first row") << QList<int>{Qt::Key_Up, Qt::Key_Up} << 2;
        QTest::newRow("down stops at the last row") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 11;
        QTest::newRow("left from January") << QList<int>{Qt::Key_Home, Qt::Key_Left} << 1;
        QTest::newRow("right from December") << QList<int>{Qt::Key_End, Qt::Key_Right} << 12;
        QTest::newRow("left goes back across a row") << QList<int>{Qt::Key_Left, Qt::Key_Left} << 3;
    }
    void arrowsWalkTheMonths()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, month);
        App app;
        QVERIFY(app.open());
        QTRY_COMPARE_WITH_TIMEOUT(App::focus(), app.picker()->monthCell(5), orvtest::patienceMs);
        for (int key : keys)
            keyboard::press(Qt::Key(key));
        QCOMPARE(App::focus(), app.picker()->monthCell(month));
        QVERIFY(App::ringOn(App::focus()));
        QVERIFY(app.picker()->isVisible());
        QCOMPARE(app.context.navigation->selectedDate(), QDate(2026, 5, 20));
    }

    // Return or Space on a month chooses it: the day plan moves there, the picker closes and the
    // keyboard is back on the title.
    void returnAndSpaceChoose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void returnAndSpaceChoose()
    {
        QFETCH(int, key);
        App app;
        QVERIFY(app.open());
        keyboard::press(Qt::Key_Down);
        QCOMPARE(App::focus(), app.picker()->monthCell(8));
        keyboard::press(Qt::Key(key));
        QTRY_COMPARE_WITH_TIMEOUT(app.context.navigation->selectedDate(), QDate(2026, 8, 1), orvtest::patienceMs);
        QVERIFY(!app.context.header->desktopMonthOpen());
        QVERIFY(app.closedBackOnTitle());
    }

    // Tab goes round the picker in the order it shows: along the year row from left to right
    // (上一年, the year, 下一年), then the months.
    void tabFollowsTheScreen()
    {
        App app;
        QVERIFY(app.open());
        QTRY_COMPARE_WITH_TIMEOUT(App::focus(), app.picker()->monthCell(5), orvtest::patienceMs);
        QStringList stops;
        for (int i = 0; i < 30; ++i) {
            keyboard::press(Qt::Key_Tab);
            QVERIFY(App::focus() && App::focus()->window() == app.picker());
            if (App::focus() == app.picker()->monthCell(5))
                break;
            stops << App::focus()->objectName();
        }
        const qsizetype start = stops.indexOf(u"previousYearButton"_s);
        QVERIFY2(start >= 0, qPrintable(stops.join(u", "_s)));
        const QStringList round = stops.mid(start) + stops.first(start);
        QCOMPARE(round.first(3), (QStringList{u"previousYearButton"_s, u"yearMenu"_s, u"nextYearButton"_s}));
    }

    // Escape in the open year drop-down closes only the drop-down, the keyboard staying on the
    // year menu; the next Escape closes the picker. A year chosen there moves only the picker.
    void escapeClosesTheDropDownFirst()
    {
        App app;
        QVERIFY(app.open());
        QComboBox *years = app.picker()->yearMenu();
        for (int i = 0; i < 20 && App::focus() != years; ++i)
            keyboard::press(Qt::Key_Tab);
        QCOMPARE(App::focus(), years);
        QVERIFY(App::ringOn(years));
        keyboard::press(Qt::Key_F4);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() && QApplication::activePopupWidget() != app.picker(), orvtest::patienceMs);
        keyboard::press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activePopupWidget(), app.picker(), orvtest::patienceMs);
        QVERIFY(app.context.header->desktopMonthOpen());
        QTRY_COMPARE_WITH_TIMEOUT(App::focus(), years, orvtest::patienceMs);

        keyboard::press(Qt::Key_F4);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() && QApplication::activePopupWidget() != app.picker(), orvtest::patienceMs);
        keyboard::press(Qt::Key_Down);
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activePopupWidget(), app.picker(), orvtest::patienceMs);
        QCOMPARE(app.context.header->desktopPickerYear(), 2027);
        QVERIFY(app.context.header->desktopMonthOpen());
        QCOMPARE(app.context.navigation->selectedDate(), QDate(2026, 5, 20));

        keyboard::press(Qt::Key_Escape);
        QVERIFY(!app.context.header->desktopMonthOpen());
        QVERIFY(app.closedBackOnTitle());
        QCOMPARE(app.context.navigation->selectedDate(), QDate(2026, 5, 20));
    }

    // Assistive technology reads the months as radio buttons named by their month, the one shown
    // checked; pressing one chooses it.
    void monthsReadAsRadioButtons()
    {
        App app;
        QVERIFY(app.open());
        for (int month = 1; month <= 12; ++month) {
            QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(app.picker()->monthCell(month));
            QCOMPARE(cell->role(), QAccessible::RadioButton);
            QCOMPARE(cell->text(QAccessible::Name), QString::number(month) + u"月"_s);
            QCOMPARE(cell->state().checked, month == 5);
            QCOMPARE(cell->state().focused, month == 5);
        }
        QAccessibleInterface *march = QAccessible::queryAccessibleInterface(app.picker()->monthCell(3));
        march->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE_WITH_TIMEOUT(app.context.navigation->selectedDate(), QDate(2026, 3, 1), orvtest::patienceMs);
    }
};

QTEST_MAIN(TestKeyboardMonthPicker)
#include "tst_keyboard_month_picker.moc"
