// The desktop widget's board by keyboard alone, against the local service: a rename typed
// through a minute sync that brings new data (input-method composition included) and through a
// failed save; completion and deletion with the confirmation; adding through a section's "+",
// the row's menu and Escape; adding items one after another in the line that stays open, typing
// on while a save runs.
// Each row section is one Tab stop showing the shared focus ring.

#include "board_test_fixture.h"
#include "controls/native_pointer_feedback.h"
#include "model/orv_model.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "widget/desktop_widget_board_view.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

using namespace boardtest;
using namespace orvtest;
using Section = DesktopWidgetBoard::Section;
using namespace Qt::StringLiterals;

namespace {

// Alice's board in an active window, with the app's Escape and outside-click handling.
struct KeyboardBoard : BoardOnScreen
{
    KeyboardBoard()
    {
        delegate.install();
        view->activateWindow();
    }
    ~KeyboardBoard() { delegate.remove(); }

    QWidget *focus() const { return QApplication::focusWidget(); }

    // Presses `key` where the keyboard is, as a keyboard does.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focus() ? focus() : QApplication::activeWindow(), key, modifiers);
    }
    // Each character as a key that produces it (QTest::keyClicks knows only ASCII keys).
    void type(const QString &text)
    {
        for (const QChar character : text)
            QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key_unknown, QString(character), Qt::NoModifier);
    }

    // Tabs on until the keyboard reaches `target`.
    bool tabTo(const QWidget *target)
    {
        for (int presses = 0; presses < 40 && focus() != target; ++presses)
            press(Qt::Key_Tab);
        return focus() == target;
    }

    // The offscreen platform leaves no window active once a popup menu has closed; a window
    // manager gives the activation back to the window the menu came from.
    void afterPopup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), orvtest::patienceMs);
        QVERIFY(orvtest::letQueuedCallsRun()); // the platform's deactivation arrives queued
        if (!QApplication::activeWindow()) {
            view->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(view.get(), orvtest::patienceMs));
        }
    }

    QWidget *row(Section section, const QString &id) const { return view->rowWidget(section, id); }
    bool ringOn(const QWidget *widget) const
    {
        const NativePointerFeedback *feedback = NativePointerFeedback::of(widget);
        return feedback && feedback->isFocusRingShown();
    }
    // Once the board's changes (those queued too) and the model are done, a reload through the
    // model: the marker. A change the keys started has reached the service by then, or would
    // hold the model's gate and refuse the reload.
    bool reloadAsAMarker()
    {
        return orvtest::letQueuedCallsRun() && orvtest::waitUntil([this] { return !board->isSaving(); })
            && orvtest::waitUntilSettled(*f.fixture.model) && orvtest::await(f.fixture.model->refresh());
    }
    QLineEdit *editorIn(const QWidget *widget) const
    {
        return widget ? widget->findChild<QLineEdit *>(u"draftField"_s) : nullptr;
    }

    NativeMacTextFocusDelegate delegate;
};

// Counts the keyboard leaving a widget.
class FocusLosses : public QObject
{
public:
    explicit FocusLosses(QWidget *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            ++count;
        return false;
    }
};

// The texts of a section's entry lines: its editors of new items other than the add line.
QStringList entryLines(const QWidget *section, const QLineEdit *addLine)
{
    QStringList texts;
    for (const QLineEdit *edit : section->findChildren<QLineEdit *>(u"draftField"_s)) {
        if (edit != addLine && !edit->parentWidget()->parentWidget()->objectName().startsWith(u"row:"_s))
            texts.append(edit->text());
    }
    return texts;
}

void compose(QWidget *editor, const QString &preedit, const QString &commit = {})
{
    QInputMethodEvent event(preedit, {});
    if (!commit.isEmpty())
        event.setCommitString(commit);
    QApplication::sendEvent(editor, &event);
}

} // namespace

class TestDesktopWidgetBoardKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renameThroughASyncWithNewDataAndAFailedSave()
    {
        KeyboardBoard k;
        QVERIFY(QTest::qWaitForWindowActive(k.view.get(), orvtest::patienceMs));
        // The rows of a section are one Tab stop, entered at its first row.
        QVERIFY(k.tabTo(k.row(Section::today, "d1")));
        QVERIFY(k.ringOn(k.row(Section::today, "d1")));
        k.press(Qt::Key_Down);
        QCOMPARE(k.focus(), k.row(Section::today, "d2"));
        QVERIFY(k.ringOn(k.row(Section::today, "d2")));
        QVERIFY(!k.ringOn(k.row(Section::today, "d1")));

        k.press(Qt::Key_F2);
        QTRY_VERIFY_WITH_TIMEOUT(k.editorIn(k.row(Section::today, "d2")) && k.focus() == k.editorIn(k.row(Section::today, "d2")),
                                 orvtest::patienceMs);
        QPointer<QLineEdit> editor = k.editorIn(k.row(Section::today, "d2"));
        FocusLosses losses(editor);
        k.press(Qt::Key_End);
        k.type(u"，写到一半"_s);
        compose(editor, u"zhong"_s);

        // The minute sync brings an item added and one renamed elsewhere.
        k.f.alice->tasks.append(task("d9", "2026-03-31", "别处新增", "daily"));
        k.f.alice->tasks[5] = task("d3", "2026-03-31", "工作（别处改过）", "daily", false, 2);
        await(k.board->sync(false));
        QTRY_VERIFY_WITH_TIMEOUT(k.row(Section::today, "d9"), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(k.row(Section::today, "d3")->findChild<QLabel *>(u"title"_s)->text(), u"工作（别处改过）"_s,
                                  orvtest::patienceMs);
        QCOMPARE(k.editorIn(k.row(Section::today, "d2")), editor.data());
        QCOMPARE(k.focus(), editor.data());
        QCOMPARE(losses.count, 0);
        QCOMPARE(editor->text(), u"未知类别，写到一半"_s);
        QCOMPARE(editor->cursorPosition(), editor->text().size());
        compose(editor, QString(), u"中"_s);

        // A failed save keeps the editor with the keyboard.
        k.f.fixture.service.scriptNext("PATCH", "v1/tasks/d2", failureReply(500, u"暂不可用"_s));
        k.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(k.board->status(), std::optional<QString>(u"暂不可用"_s), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!k.board->isSaving(), orvtest::patienceMs);
        // The view follows the board a turn later.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isReadOnly(), orvtest::patienceMs);
        QCOMPARE(k.focus(), editor.data());
        QCOMPARE(losses.count, 0);

        k.type(u"完"_s);
        k.press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!k.editorIn(k.row(Section::today, "d2")), orvtest::patienceMs);
        const QList<LocalService::Request> patches = requestsTo(k.f.fixture.service, u"v1/tasks/d2"_s);
        QCOMPARE(patches.constLast().json().value("title").toString(), u"未知类别，写到一半中完"_s);
        QCOMPARE(k.f.alice->tasks.at(4).value("title").toString(), u"未知类别，写到一半中完"_s);
        // The keyboard is back on the row.
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), k.row(Section::today, "d2"), orvtest::patienceMs);
        QVERIFY(k.ringOn(k.row(Section::today, "d2")));
    }

    void completeAndDeleteWithTheConfirmation()
    {
        KeyboardBoard k;
        QVERIFY(QTest::qWaitForWindowActive(k.view.get(), orvtest::patienceMs));
        QVERIFY(k.tabTo(k.row(Section::today, "d1")));
        k.press(Qt::Key_Down);
        QWidget *row = k.row(Section::today, "d2");
        QCOMPARE(k.focus(), row);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(accessible->text(QAccessible::Name), u"未知类别"_s);
        QCOMPARE(accessible->text(QAccessible::Description), u"未完成"_s);

        // Space completes the item; the keyboard stays on its row.
        k.press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(waitForRequests(k.f.fixture.service, "PATCH", u"v1/tasks/d2"_s), orvtest::patienceMs);
        QCOMPARE(requestsTo(k.f.fixture.service, u"v1/tasks/d2"_s).constLast().json().value("done").toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(accessible->text(QAccessible::Description), u"已完成"_s, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!k.board->isSaving(), orvtest::patienceMs); // the reload after the change
        QCOMPARE(k.focus(), row);
        QVERIFY(k.ringOn(row));

        // Delete asks first; Escape keeps the item and gives the keyboard back to it.
        k.press(Qt::Key_Delete);
        QTRY_VERIFY_WITH_TIMEOUT(k.view->confirmation() && k.view->confirmation()->isActiveWindow(),
                                 orvtest::patienceMs);
        k.press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!k.view->confirmation(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), row, orvtest::patienceMs);
        QVERIFY(!k.board->deleting());

        // Delete again, Tab to "删除" and press it: the item goes, the keyboard moves to the next row.
        k.press(Qt::Key_Delete);
        QTRY_VERIFY_WITH_TIMEOUT(k.view->confirmation() && k.view->confirmation()->isActiveWindow(),
                                 orvtest::patienceMs);
        QVERIFY(k.tabTo(k.view->confirmation()->findChild<QWidget *>(u"destructiveButton"_s)));
        k.press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(countRequests(k.f.fixture.service, "DELETE", u"v1/tasks/d2"_s), 1,
                                  orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!k.row(Section::today, "d2"), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), k.row(Section::today, "d3"), orvtest::patienceMs);
        QVERIFY(k.ringOn(k.row(Section::today, "d3")));
        QVERIFY(k.reloadAsAMarker());
        QCOMPARE(countRequests(k.f.fixture.service, "DELETE", u"v1/tasks/d3"_s), 0);
    }

    // F2 on an anniversary's row opens the anniversary editor with the keyboard; Escape leaves its
    // field and Escape closes it: the keyboard is back on the row, in the widget's window.
    void anniversaryEditorGivesTheKeyboardBackToItsRow()
    {
        KeyboardBoard k;
        QVERIFY(QTest::qWaitForWindowActive(k.view.get(), orvtest::patienceMs));
        const OrvTask anniversary = k.board->rows(Section::today).constLast();
        QVERIFY(anniversary.isGeneratedAnniversary());
        QVERIFY(k.tabTo(k.row(Section::today, "d1")));
        k.press(Qt::Key_End);
        QWidget *row = k.row(Section::today, anniversary.id);
        QCOMPARE(k.focus(), row);
        k.press(Qt::Key_F2);
        QTRY_VERIFY_WITH_TIMEOUT(k.view->anniversaryEditor() && k.view->anniversaryEditor()->isActiveWindow(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(k.focus()->objectName(), u"anniversaryNameField"_s, orvtest::patienceMs);
        k.press(Qt::Key_Escape);
        QVERIFY(k.view->anniversaryEditor());
        k.press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!k.view->anniversaryEditor(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(k.view->isActiveWindow(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), row, orvtest::patienceMs);
        QVERIFY(k.ringOn(row));
        QVERIFY(k.reloadAsAMarker());
        QCOMPARE(countRequests(k.f.fixture.service, "POST", u"v1/schedule/anniversary"_s), 0);
    }

    void addThroughPlusThenMenuAndEscape()
    {
        KeyboardBoard k;
        QVERIFY(QTest::qWaitForWindowActive(k.view.get(), orvtest::patienceMs));
        QWidget *add = k.view->sectionWidget(Section::week)->findChild<QWidget *>(u"addButton"_s);
        QVERIFY(k.tabTo(add));
        QVERIFY(k.ringOn(add));
        k.press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(k.editorIn(k.view->sectionWidget(Section::week)) == k.focus(), orvtest::patienceMs);
        k.type(u"周会"_s);
        k.press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(waitForRequests(k.f.fixture.service, "POST", u"v1/tasks"_s), orvtest::patienceMs);
        const QJsonObject sent = requestsTo(k.f.fixture.service, u"v1/tasks"_s).constLast().json();
        QCOMPARE(sent.value("title").toString(), u"周会"_s);
        QCOMPARE(sent.value("scope").toString(), u"week"_s);
        // The line stays open for the next item; Escape closes it and the keyboard goes back to
        // "+". The new row is the section's last.
        QTRY_VERIFY_WITH_TIMEOUT(!k.board->isSaving(), patienceMs);
        QCOMPARE(k.focus(), k.editorIn(k.view->sectionWidget(Section::week)));
        k.press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!k.editorIn(k.view->sectionWidget(Section::week)), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), add, orvtest::patienceMs);
        QVERIFY(k.tabTo(k.view->currentRow(Section::week)));
        k.press(Qt::Key_End);
        DesktopWidgetRow *added = k.view->currentRow(Section::week);
        QCOMPARE(k.focus(), added);
        QCOMPARE(added->task().title, u"周会"_s);

        // The Menu key opens the row's menu at the row; Return on "编辑" opens the editor.
        k.press(Qt::Key_Menu);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), orvtest::patienceMs);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(menu->objectName(), u"rowMenu"_s);
        QCOMPARE(menu->activeAction()->text(), u"编辑"_s);
        QTest::keyClick(menu, Qt::Key_Return);
        k.afterPopup();
        QTRY_VERIFY_WITH_TIMEOUT(k.editorIn(added) && k.focus() == k.editorIn(added), orvtest::patienceMs);
        k.type(u"改"_s);
        // Escape cancels: nothing sent, the row keeps its title and gets the keyboard back.
        k.press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!k.editorIn(added), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), added, orvtest::patienceMs);
        QVERIFY(k.ringOn(added));
        QVERIFY(k.reloadAsAMarker());
        QCOMPARE(countRequests(k.f.fixture.service, "PATCH", u"v1/tasks/"_s + added->task().id), 0);

        // Shift+F10 opens the same menu; Escape closes it and leaves the keyboard on the row.
        k.press(Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), orvtest::patienceMs);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), orvtest::patienceMs);
        k.afterPopup();
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), added, orvtest::patienceMs);
    }

    // Items typed one after another, by keys alone: the line stays open for the next item after
    // each save, keeps what is typed while a save runs, and saves each item on its own Return.
    void addItemsOneAfterAnotherByKeysAlone()
    {
        KeyboardBoard k;
        QVERIFY(QTest::qWaitForWindowActive(k.view.get(), orvtest::patienceMs));
        QWidget *today = k.view->sectionWidget(Section::today);
        QWidget *add = today->findChild<QWidget *>(u"addButton"_s);
        // The section ends with an anniversary row, which no key here may act on.
        QVERIFY(k.board->rows(Section::today).constLast().isGeneratedAnniversary());
        k.f.fixture.service.clearRequests();
        QVERIFY(k.tabTo(add));
        k.press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(k.editorIn(today) && k.focus() == k.editorIn(today), patienceMs);
        QPointer<QLineEdit> line = k.editorIn(today);

        // "Widget A", Return, and typing on while it is being saved.
        k.f.fixture.service.scriptNext("POST", u"v1/tasks"_s, heldReply());
        k.type(u"Widget A"_s);
        k.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(k.f.fixture.service.heldCount(), 1, patienceMs);
        k.type(u"Widget B"_s);
        // The line holds only what was typed on; the item being saved shows in a line of its own.
        QCOMPARE(line->text(), u"Widget B"_s);
        QCOMPARE(entryLines(today, line), QStringList{u"Widget A"_s});
        k.f.fixture.service.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!k.board->isSaving(), patienceMs);
        // The same line, with the keyboard, holding what followed the saved item.
        QCOMPARE(k.editorIn(today), line.data());
        QCOMPARE(k.focus(), line.data());
        QCOMPARE(line->text(), u"Widget B"_s);
        k.press(Qt::Key_Return);
        QVERIFY(waitForRequests(k.f.fixture.service, "POST", u"v1/tasks"_s, 2));
        QTRY_VERIFY_WITH_TIMEOUT(!k.board->isSaving(), patienceMs);
        QCOMPARE(line->text(), QString());

        // Two items typed in one go, each with its Return.
        k.type(u"Widget C"_s);
        k.press(Qt::Key_Return);
        k.type(u"Widget D"_s);
        k.press(Qt::Key_Return);
        QVERIFY(waitForRequests(k.f.fixture.service, "POST", u"v1/tasks"_s, 4));
        QTRY_VERIFY_WITH_TIMEOUT(!k.board->isSaving() && line && line->text().isEmpty(), patienceMs);
        QCOMPARE(k.focus(), line.data());

        // Escape closes the line and the keyboard goes back to "+"; a key there opens a new line.
        k.press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!k.editorIn(today), patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), add, patienceMs);
        k.press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(k.editorIn(today) && k.focus() == k.editorIn(today), patienceMs);
        k.press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!k.editorIn(today), patienceMs);

        QVERIFY(orvtest::waitUntilSettled(k.f.model()));
        QStringList changes;
        for (const LocalService::Request &request : k.f.fixture.service.requests()) {
            if (request.method != "GET" && request.path != u"v1/schedule/range"_s)
                changes.append(QString::fromLatin1(request.method) + u' ' + request.path + u' '
                               + request.json().value("title").toString());
        }
        QCOMPARE(changes, (QStringList{u"POST v1/tasks Widget A"_s, u"POST v1/tasks Widget B"_s,
                                       u"POST v1/tasks Widget C"_s, u"POST v1/tasks Widget D"_s}));
        QStringList titles;
        for (const OrvTask &task : k.board->rows(Section::today))
            titles.append(task.title);
        for (const QString &title : {u"Widget A"_s, u"Widget B"_s, u"Widget C"_s, u"Widget D"_s})
            QVERIFY2(titles.contains(title), qPrintable(title));
        QVERIFY(!k.board->rows(Section::today).constLast().done);
    }

    // The sequence by keys: "C1", Return, "C2", Return while the first save is held, and
    // the first fails. Each stays its own item: the second is saved, the first keeps its text in
    // a line of its own (not read-only, announced as not saved) whose Return saves it; the add
    // line keeps the keyboard and only what is typed into it.
    void returnsStayApartWhenASaveFails()
    {
        KeyboardBoard k;
        QVERIFY(QTest::qWaitForWindowActive(k.view.get(), orvtest::patienceMs));
        LocalService &service = k.f.fixture.service;
        QWidget *today = k.view->sectionWidget(Section::today);
        QVERIFY(k.tabTo(today->findChild<QWidget *>(u"addButton"_s)));
        k.press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(k.editorIn(today) && k.focus() == k.editorIn(today), patienceMs);
        QPointer<QLineEdit> line = k.editorIn(today);
        service.clearRequests();

        LocalService::Reply refused = failureReply(500, u"服务出错"_s);
        refused.hold = true;
        service.scriptNext("POST", u"v1/tasks"_s, refused);
        k.type(u"C1"_s);
        k.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(service.heldCount(), 1, patienceMs);
        k.type(u"C2"_s);
        QCOMPARE(line->text(), u"C2"_s);
        k.press(Qt::Key_Return);
        QCOMPARE(line->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(entryLines(today, line), (QStringList{u"C1"_s, u"C2"_s}), patienceMs);
        service.releaseHeld();
        QVERIFY(waitForRequests(service, "POST", u"v1/tasks"_s, 2));
        QTRY_VERIFY_WITH_TIMEOUT(!k.board->isSaving(), patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(entryLines(today, line), QStringList{u"C1"_s}, patienceMs);
        QCOMPARE(k.focus(), line.data());
        QCOMPARE(line->text(), QString());
        QLineEdit *failed = nullptr;
        for (QLineEdit *edit : today->findChildren<QLineEdit *>(u"draftField"_s)) {
            if (edit != line)
                failed = edit;
        }
        QTRY_VERIFY_WITH_TIMEOUT(failed && !failed->isReadOnly(), patienceMs);
        QCOMPARE(QAccessible::queryAccessibleInterface(failed)->text(QAccessible::Description), u"未保存，请重试"_s);

        // Its own Return saves it again; the keyboard comes back to the add line, whose next
        // Return saves only what it holds.
        failed->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), failed, patienceMs);
        k.press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(entryLines(today, line).isEmpty(), patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), line.data(), patienceMs);
        k.type(u"C3"_s);
        k.press(Qt::Key_Return);
        QVERIFY(waitForRequests(service, "POST", u"v1/tasks"_s, 4));
        QVERIFY(orvtest::waitUntilSettled(k.f.model()));
        QStringList posted;
        for (const LocalService::Request &request : requestsTo(service, u"v1/tasks"_s)) {
            if (request.method == "POST")
                posted.append(request.json().value("title").toString());
        }
        QCOMPARE(posted, (QStringList{u"C1"_s, u"C2"_s, u"C1"_s, u"C3"_s}));
        QStringList shown;
        for (const OrvTask &task : k.board->rows(Section::today)) {
            if (QWidget *row = k.row(Section::today, task.id))
                shown.append(row->findChild<QLabel *>(u"title"_s)->text());
        }
        QCOMPARE(shown.filter(u"C"_s), (QStringList{u"C2"_s, u"C1"_s, u"C3"_s}));
    }

    // A rename begun from the keyboard (F2, Return, the menu opened by the Menu key) starts with
    // the whole title selected, so that typing replaces it; one begun by a double click keeps the
    // caret where the editor puts it.
    void renameSelectsTheTitleFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("selected");
        QTest::newRow("F2") << u"F2"_s << true;
        QTest::newRow("Return") << u"Return"_s << true;
        QTest::newRow("menu key") << u"menu"_s << true;
        QTest::newRow("double click") << u"double click"_s << false;
    }

    void renameSelectsTheTitleFromTheKeyboard()
    {
        QFETCH(QString, how);
        QFETCH(bool, selected);
        KeyboardBoard k;
        QVERIFY(QTest::qWaitForWindowActive(k.view.get(), orvtest::patienceMs));
        QWidget *row = k.row(Section::today, "d2");
        QVERIFY(k.tabTo(k.row(Section::today, "d1")));
        k.press(Qt::Key_Down);
        QCOMPARE(k.focus(), row);
        if (how == u"F2"_s) {
            k.press(Qt::Key_F2);
        } else if (how == u"Return"_s) {
            k.press(Qt::Key_Return);
        } else if (how == u"menu"_s) {
            k.press(Qt::Key_Menu);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), orvtest::patienceMs);
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
            k.afterPopup();
        } else {
            auto *title = row->findChild<QLabel *>(u"title"_s);
            QTest::mouseDClick(title, Qt::LeftButton, {}, title->rect().center());
        }
        QTRY_VERIFY_WITH_TIMEOUT(k.editorIn(row) && k.focus() == k.editorIn(row), orvtest::patienceMs);
        QLineEdit *editor = k.editorIn(row);
        QCOMPARE(editor->text(), u"未知类别"_s);
        QCOMPARE(editor->selectedText(), selected ? u"未知类别"_s : QString());
        k.type(u"新的标题"_s);
        k.press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(waitForRequests(k.f.fixture.service, "PATCH", u"v1/tasks/d2"_s), orvtest::patienceMs);
        QCOMPARE(requestsTo(k.f.fixture.service, u"v1/tasks/d2"_s).constLast().json().value("title").toString(),
                 selected ? u"新的标题"_s : u"未知类别新的标题"_s);
    }

    // What assistive technology reads of a section: its title a heading; the four delete-mode
    // buttons keep their title and tell their section and whether they are on; a row's title is
    // offered the action "编辑" rather than the pointer's hint; any row can take the keyboard.
    void sectionForAssistiveTechnology()
    {
        KeyboardBoard k;
        QVERIFY(QTest::qWaitForWindowActive(k.view.get(), orvtest::patienceMs));
        for (Section section : DesktopWidgetBoard::allSections) {
            QWidget *widget = k.view->sectionWidget(section);
            QAccessibleInterface *title =
                QAccessible::queryAccessibleInterface(widget->findChild<QLabel *>(u"sectionTitle"_s));
            QCOMPARE(title->role(), QAccessible::Heading);
            QCOMPARE(title->text(QAccessible::Name), DesktopWidgetBoard::title(section));
            auto *modeButton = widget->findChild<QAbstractButton *>(u"deleteModeButton"_s);
            QAccessibleInterface *mode = QAccessible::queryAccessibleInterface(modeButton);
            QCOMPARE(mode->text(QAccessible::Name), u"删除事项"_s);
            QCOMPARE(mode->text(QAccessible::Description), DesktopWidgetBoard::title(section));
            QVERIFY(mode->state().checkable);
            QVERIFY(!mode->state().checked);
        }

        // Today's delete mode on: its button says so by its state, keeping its name; the others
        // stay off.
        auto *todayMode = k.view->sectionWidget(Section::today)->findChild<QAbstractButton *>(u"deleteModeButton"_s);
        QAccessibleInterface *mode = QAccessible::queryAccessibleInterface(todayMode);
        mode->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY_WITH_TIMEOUT(k.board->isDeleteMode(Section::today), orvtest::patienceMs);
        k.view->refreshNow();
        QCOMPARE(mode->text(QAccessible::Name), u"删除事项"_s);
        QCOMPARE(todayMode->toolTip(), u"退出删除模式"_s);
        QVERIFY(mode->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(
                     k.view->sectionWidget(Section::week)->findChild<QAbstractButton *>(u"deleteModeButton"_s))
                     ->state()
                     .checked);
        QTest::mouseClick(todayMode, Qt::LeftButton, {}, todayMode->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!k.board->isDeleteMode(Section::today), orvtest::patienceMs);
        k.view->refreshNow();
        QVERIFY(!mode->state().checked);

        // A row's title: no pointer hint read out, the action "编辑" opens its editor.
        QWidget *row = k.row(Section::today, "d3");
        auto *titleLabel = row->findChild<QLabel *>(u"title"_s);
        QCOMPARE(titleLabel->toolTip(), u"双击编辑事项"_s);
        QAccessibleInterface *title = QAccessible::queryAccessibleInterface(titleLabel);
        QCOMPARE(title->text(QAccessible::Name), u"工作"_s);
        QVERIFY(title->text(QAccessible::Description).isEmpty());
        QCOMPARE(title->actionInterface()->actionNames(), QStringList{u"编辑"_s});

        // Any row, not only the section's Tab stop, takes the keyboard from assistive technology
        // and becomes the section's current row.
        QAccessibleInterface *rowAccessible = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(rowAccessible->role(), QAccessible::ListItem);
        QVERIFY(k.view->currentRow(Section::today) != row);
        QVERIFY(rowAccessible->state().focusable);
        rowAccessible->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QTRY_COMPARE_WITH_TIMEOUT(k.focus(), row, orvtest::patienceMs);
        QCOMPARE(k.view->currentRow(Section::today), row);
        QVERIFY(k.ringOn(row));

        title->actionInterface()->doAction(u"编辑"_s);
        QTRY_VERIFY_WITH_TIMEOUT(k.editorIn(row) && k.focus() == k.editorIn(row), orvtest::patienceMs);
    }
};

QTEST_MAIN(TestDesktopWidgetBoardKeyboard)
#include "tst_desktop_widget_board_keyboard.moc"
