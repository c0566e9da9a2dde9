// The focus values of the main screen and the keyboard focus, with real widgets: the user's focus
// moves set focusedInline and desktopSearchFocused (committing the field left), code that sets
// them moves the focus, and a popup menu takes the focus without leaving the field.

#include "main/state/main_screen_state.h"
#include "model/orv_model.h"
#include "test_support.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A window with two day-plan fields, the search field and a button, and the state on a model
// that talks to no service.
struct Screen
{
    Screen()
        : model(std::make_unique<OrvModel>(std::make_unique<MemorySessionStore>(),
                                           OrvAPI(QUrl(QStringLiteral("http://127.0.0.1:1/public-beta/")))))
        , state(model.get())
    {
        window.setObjectName(QStringLiteral("window"));
        window.setFocusPolicy(Qt::ClickFocus); // the focus sink
        auto *column = new QVBoxLayout(&window);
        for (QLineEdit **field : {&inlineField, &titleField, &searchField}) {
            *field = new QLineEdit(&window);
            column->addWidget(*field);
        }
        button = new QPushButton(QStringLiteral("按钮"), &window);
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
        state.focus()->registerDayPlanField(inlineField, inlineTarget.focusKey());
        state.focus()->registerDayPlanField(titleField, titleEditorFocusKey(QStringLiteral("t1")));
        state.focus()->registerSearchField(searchField);
        state.operations().commitInline = [this](bool) { log.append(QStringLiteral("commitInline")); };
        state.operations().commitExistingTask = [this] { log.append(QStringLiteral("commitExistingTask")); };
        state.dayPlanEdit()->setInlineTarget(inlineTarget);
        OrvTask task;
        task.id = QStringLiteral("t1");
        state.dayPlanEdit()->setEditingExistingTask(task);
        window.show();
        window.activateWindow();
    }

    std::optional<QString> key() const { return state.dayPlanEdit()->focusedInline(); }

    const InlineTarget inlineTarget{PlanScope::week, QStringLiteral("2026-03-09")};
    std::unique_ptr<OrvModel> model;
    MainScreenState state;
    QWidget window;
    QLineEdit *inlineField = nullptr;
    QLineEdit *titleField = nullptr;
    QLineEdit *searchField = nullptr;
    QPushButton *button = nullptr;
    QStringList log;
};

} // namespace

class TestMainScreenFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userMovesTheFocus()
    {
        Screen screen;
        QVERIFY(QTest::qWaitForWindowActive(&screen.window, orvtest::patienceMs));
        const QString inlineKey = screen.inlineTarget.focusKey();
        const QString titleKey = QStringLiteral("edit:t1");

        QTest::mouseClick(screen.inlineField, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen.key(), std::optional<QString>(inlineKey), orvtest::patienceMs);
        QVERIFY(screen.log.isEmpty());

        // Straight into the title editor: the inline field is committed.
        QTest::mouseClick(screen.titleField, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen.key(), std::optional<QString>(titleKey), orvtest::patienceMs);
        QCOMPARE(screen.log, QStringList{QStringLiteral("commitInline")});

        // Out to a button: the title editor is committed.
        screen.button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(screen.key(), std::nullopt, orvtest::patienceMs);
        QCOMPARE(screen.log.last(), QStringLiteral("commitExistingTask"));

        // Into the search field and out again.
        QTest::mouseClick(screen.searchField, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen.state.search()->desktopSearchFocused(), true, orvtest::patienceMs);
        QCOMPARE(screen.key(), std::nullopt);
        QTest::mouseClick(screen.inlineField, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen.key(), std::optional<QString>(inlineKey), orvtest::patienceMs);
        QCOMPARE(screen.state.search()->desktopSearchFocused(), false);
    }

    void aPopupOrADialogDoesNotLeaveTheField()
    {
        Screen screen;
        QVERIFY(QTest::qWaitForWindowActive(&screen.window, orvtest::patienceMs));
        QTest::mouseClick(screen.inlineField, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen.key(), std::optional<QString>(screen.inlineTarget.focusKey()),
                                  orvtest::patienceMs);

        QMenu menu(&screen.window);
        menu.addAction(QStringLiteral("粘贴"));
        menu.popup(screen.inlineField->mapToGlobal(QPoint(4, 4)));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), orvtest::patienceMs);
        menu.close();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), orvtest::patienceMs);
        QCOMPARE(screen.key(), std::optional<QString>(screen.inlineTarget.focusKey()));
        QVERIFY(screen.log.isEmpty());

        // Nor does a dialog's field.
        QDialog dialog(&screen.window);
        auto *other = new QLineEdit(&dialog);
        dialog.show();
        dialog.activateWindow();
        other->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(other->hasFocus(), orvtest::patienceMs);
        QCOMPARE(screen.key(), std::optional<QString>(screen.inlineTarget.focusKey()));
        QVERIFY(screen.log.isEmpty());
    }

    void codeMovesTheFocus()
    {
        Screen screen;
        QVERIFY(QTest::qWaitForWindowActive(&screen.window, orvtest::patienceMs));
        screen.state.dayPlanEdit()->setFocusedInline(QStringLiteral("edit:t1"));
        QTRY_VERIFY_WITH_TIMEOUT(screen.titleField->hasFocus(), orvtest::patienceMs);

        // None ends the editing in the window's sink, never in another field.
        screen.state.dayPlanEdit()->setFocusedInline(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), &screen.window, orvtest::patienceMs);
        QCOMPARE(screen.key(), std::nullopt);

        screen.state.search()->setDesktopSearchFocused(true);
        QTRY_VERIFY_WITH_TIMEOUT(screen.searchField->hasFocus(), orvtest::patienceMs);
        screen.state.search()->clearDesktopSearch();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), &screen.window, orvtest::patienceMs);

        // A field made for the key already set takes the focus.
        screen.state.dayPlanEdit()->setFocusedInline(QStringLiteral("daily:2026-03-10"));
        auto *later = new QLineEdit(&screen.window);
        screen.window.layout()->addWidget(later);
        later->show();
        screen.state.focus()->registerDayPlanField(later, QStringLiteral("daily:2026-03-10"));
        QTRY_VERIFY_WITH_TIMEOUT(later->hasFocus(), orvtest::patienceMs);
        QCOMPARE(screen.key(), std::optional<QString>(QStringLiteral("daily:2026-03-10")));
    }
};

QTEST_MAIN(TestMainScreenFocus)
#include "tst_main_screen_focus.moc"
