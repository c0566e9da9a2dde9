// The day plan used with the keyboard alone, and read by assistive technology, on the whole app
// against the local service: an item is added, completed, renamed, filed under a category and
// deleted with key events only; Tab goes through the screen in the order shown, each stop showing
// its focus; a card's tree (title, caption, item, queued entry, field row) has the names, roles
// and actions a screen reader needs.

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_alert.h"
#include "main/actions/task_confirmations.h"
#include "main/day_plan/day_plan_editing.h"
#include "main/day_plan/inline_entry.h"
#include "main/day_plan/orv_day_plan_editors.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_queued_task_row.h"
#include "main/day_plan/orv_task_row.h"
#include "main/main_screen_fixture.h"
#include "support/keyboard.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/item_action_state.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using orvtest::countRequests;
using orvtest::requestsTo;
using orvtest::waitUntil;

namespace {

QJsonObject task(const QString &id, const QString &scope, QDate day, const QString &title)
{
    return {{"id", id}, {"day", day.toString(Qt::ISODate)}, {"title", title}, {"done", false}, {"version", 1},
            {"scope", scope}};
}

// The app signed in and in front, today's periods holding one item each.
struct App
{
    App() : shell(QSize(1000, 760))
    {
        const QDate today = QDate::currentDate();
        LocalService::Account *alice = shell.fixture.service.findAccount(orvtest::ServiceFixture::account);
        alice->tasks = {task(u"m1"_s, u"month"_s, QDate(today.year(), today.month(), 1), u"月度复盘"_s),
                        task(u"w1"_s, u"week"_s, today.addDays(1 - today.dayOfWeek()), u"周会"_s),
                        task(u"d1"_s, u"daily"_s, today, u"写周报"_s)};
        alice->calendars = {QJsonObject{{"id", "cal-work"}, {"name", "工作"}, {"color", "#0A84FF"}, {"version", 1}},
                            QJsonObject{{"id", "cal-home"}, {"name", "家庭"}, {"color", "#34C759"}, {"version", 1}}};
        // Escape and outside clicks end editing as in the app.
        shell.delegate.install();
        shell.showSignedIn();
        orvtest::keyboard::bringToFront(shell.root.get());
        context = shell.root->mainScreenContext();
    }

    OrvPlanCard *card(const QString &scope) const
    {
        return shell.root->findChild<OrvPlanCard *>(u"planCard_"_s + scope);
    }
    // The service's copy of an item; empty once it is gone.
    QJsonObject stored(const QString &id)
    {
        for (const QJsonObject &object : shell.fixture.service.findAccount(orvtest::ServiceFixture::account)->tasks) {
            if (object.value("id").toString() == id)
                return object;
        }
        return {};
    }
    // Sends a key where the keyboard is: an open menu, else the focus widget.
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A person's keys come at least an event-loop turn apart: what the screen put off to the
        // next turn (the day plan's Tab order after its rows changed, say) is done before the key.
        QCoreApplication::processEvents();
        QWidget *target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                            : QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, key, modifiers);
    }
    static void type(const QString &text)
    {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClicks(focused, text);
    }
    // Opens the title editor of the daily item `id` with a key on its row, or with a click on its
    // title; the editor once it has the keyboard, else null.
    QLineEdit *openTitleEditor(const QString &id, std::optional<Qt::Key> key)
    {
        OrvPlanCard *daily = card(u"daily"_s);
        OrvTaskRow *row = daily ? daily->rowFor(id) : nullptr;
        if (!row)
            return nullptr;
        if (key) {
            daily->setCurrentIndex(int(daily->items().indexOf(row->task())), true);
            if (!waitUntil([&] { return row->hasFocus(); }))
                return nullptr;
            QTest::keyClick(row, *key);
        } else {
            QTest::mouseClick(row, Qt::LeftButton, {}, row->titleRect().center());
        }
        waitUntil([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; });
        return qobject_cast<QLineEdit *>(QApplication::focusWidget());
    }
    // Moves into a menu's submenu or onto its action with the keys, by the actions' texts.
    static void walkMenu(const QStringList &path)
    {
        for (const QString &text : path) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            int steps = 0;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator() || !action->isEnabled() || !action->isVisible())
                    continue;
                ++steps;
                if (action->text() == text)
                    break;
            }
            // The first Down lands on the first action.
            while (menu->activeAction() == nullptr || menu->activeAction()->text() != text) {
                QVERIFY(steps-- > 0);
                key(Qt::Key_Down);
            }
            if (menu->activeAction()->menu()) {
                key(Qt::Key_Right);
                QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == menu->activeAction()->menu(),
                                         orvtest::patienceMs);
            } else {
                key(Qt::Key_Return);
            }
        }
    }

    // The offscreen platform leaves no window active once a popup closes; a window manager gives
    // the activation back to the main window.
    void backInFront()
    {
        if (!shell.root->isActiveWindow()) {
            shell.root->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(shell.root.get(), orvtest::patienceMs));
        }
    }

    // Enters `text` in the card of `scope` while the service refuses the add, so that it stays
    // queued with "重试"; the field stays open when `leaveOpen`.
    bool failedEntry(PlanScope scope, const QString &text, bool leaveOpen)
    {
        OrvPlanCard *card = this->card(scope.rawValue());
        InlineEntry *entry = DayPlanEditing::of(context)->inlineEntry();
        shell.fixture.service.scriptNext("POST", u"v1/tasks"_s, orvtest::failureReply(500, u"服务出错"_s));
        entry->openInline(InlineTarget{scope, context.period(scope)});
        context.dayPlanEdit->setInlineText(text);
        entry->commitInline(leaveOpen);
        return waitUntil([&] { return !card->queuedRows().isEmpty() && card->queuedRows().first()->failed(); });
    }

    orvtest::RootShell shell;
    MainScreenContext context;
};

// Names a Tab stop by its card (or header part) and its own name.
QString stopName(const QWidget *widget)
{
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent->objectName().startsWith(u"planCard_"_s))
            return parent->objectName().mid(9) + u'/' + widget->objectName();
    }
    return widget->objectName();
}

// The user can see where the focus is: a text field shows its cursor, the app's buttons their
// ring, a row or a tile strip its own ring.
bool showsFocus(QWidget *widget)
{
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget))
        return true;
    if (auto *row = qobject_cast<OrvPlanRow *>(widget))
        return row->showsFocusRing();
    if (NativePointerFeedback *feedback = NativePointerFeedback::of(widget))
        return feedback->isFocusRingShown();
    return widget->objectName() == u"dateStrip"_s;
}

QAccessibleInterface *childNamed(QAccessibleInterface *parent, const QString &name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(QAccessible::Name) == name)
            return parent->child(i);
    }
    return nullptr;
}

} // namespace

class TestKeyboardDayPlan : public QObject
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

    // Add, complete, rename, categorise and delete an item on the day plan with keys alone; each
    // step is checked at the service, and the row keeps the keyboard with its ring throughout.
    void dayPlanByKeysAlone()
    {
        App app;
        OrvPlanCard *daily = app.card(u"daily"_s);
        QVERIFY(daily);
        LocalService &service = app.shell.fixture.service;

        // "+" opens the field, which takes the keyboard; Return queues and saves the title.
        daily->addButton()->setFocus(Qt::TabFocusReason);
        App::key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit *>(QApplication::focusWidget()), orvtest::patienceMs);
        App::type(u"buy milk"_s);
        App::key(Qt::Key_Return);
        QString id;
        QVERIFY(waitUntil([&] {
            for (const OrvTask &item : daily->items()) {
                if (item.title == u"buy milk"_s)
                    id = item.id;
            }
            return !id.isEmpty();
        }));
        QCOMPARE(app.stored(id).value("title").toString(), u"buy milk"_s);

        // Up from the field reaches the new item's row, the last one, which shows the ring.
        App::key(Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(daily->rowFor(id) && daily->rowFor(id)->hasFocus(), orvtest::patienceMs);
        OrvTaskRow *row = daily->rowFor(id);
        QVERIFY(row->showsFocusRing());
        App::key(Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(daily->rowFor(u"d1"_s)->hasFocus(), orvtest::patienceMs);
        App::key(Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(row->hasFocus(), orvtest::patienceMs);

        // Space completes it.
        App::key(Qt::Key_Space);
        QVERIFY(waitUntil([&] { return app.stored(id).value("done").toBool(); }));
        QVERIFY(waitUntil([&] { return !app.context.model->busy() && daily->rowFor(id)->task().done; }));

        // Return renames it: Return saves, and the keyboard comes back to the row.
        QVERIFY(daily->rowFor(id)->hasFocus());
        App::key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit *>(QApplication::focusWidget()), orvtest::patienceMs);
        App::key(Qt::Key_A, Qt::ControlModifier);
        App::type(u"buy yoghurt"_s);
        App::key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return app.stored(id).value("title").toString() == u"buy yoghurt"_s; }));
        QTRY_VERIFY_WITH_TIMEOUT(daily->rowFor(id) && daily->rowFor(id)->hasFocus(), orvtest::patienceMs);
        QVERIFY(daily->rowFor(id)->showsFocusRing());

        // The Menu key opens the row's settings menu (once the row takes the model's idle state); a
        // category is chosen with the arrows.
        QVERIFY(waitUntil([&] { return !app.context.model->busy() && daily->rowFor(id)->look().menuEnabled; }));
        App::key(Qt::Key_Menu);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), orvtest::patienceMs);
        QCOMPARE(QApplication::activePopupWidget()->objectName(), u"taskSettingsMenu"_s);
        App::walkMenu({u"选择日历分类"_s, u"家庭"_s});
        QVERIFY(waitUntil([&] { return app.stored(id).value("calendarID").toString() == u"cal-home"_s; }));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), orvtest::patienceMs);
        app.backInFront();
        QTRY_VERIFY_WITH_TIMEOUT(daily->rowFor(id)->hasFocus(), orvtest::patienceMs);
        QVERIFY(daily->rowFor(id)->showsFocusRing());
        // Shift+F10 opens it too (once the row takes the model's idle state); Escape closes it.
        QVERIFY(waitUntil([&] { return !app.context.model->busy() && daily->rowFor(id)->look().menuEnabled; }));
        App::key(Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), orvtest::patienceMs);
        App::key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), orvtest::patienceMs);
        app.backInFront();

        // Delete asks through the confirmation; its destructive button is reached by Tab.
        QVERIFY(waitUntil([&] { return !app.context.model->busy(); }));
        QTRY_VERIFY_WITH_TIMEOUT(daily->rowFor(id)->hasFocus(), orvtest::patienceMs);
        App::key(Qt::Key_Delete);
        QPointer<NativeAlert> alert = app.shell.root->findChild<NativeAlert *>();
        QTRY_VERIFY_WITH_TIMEOUT(alert && alert->isVisible(), orvtest::patienceMs);
        QCOMPARE(alert->message(), u"buy yoghurt"_s);
        QTRY_VERIFY_WITH_TIMEOUT(alert->isActiveWindow(), orvtest::patienceMs);
        for (int i = 0; i < 4 && !alert->confirmButton()->hasFocus(); ++i)
            App::key(Qt::Key_Tab);
        QVERIFY(alert->confirmButton()->hasFocus());
        App::key(Qt::Key_Space);
        QVERIFY(waitUntil([&] { return app.stored(id).isEmpty(); }));
        QCOMPARE(countRequests(service, "DELETE", u"v1/tasks/"_s + id), 1);
        QVERIFY(!app.stored(u"d1"_s).isEmpty());
        // The keyboard is left on the neighbouring row.
        QTRY_VERIFY_WITH_TIMEOUT(!alert || !alert->isVisible(), orvtest::patienceMs);
        app.backInFront();
        QTRY_VERIFY_WITH_TIMEOUT(daily->rowFor(u"d1"_s) && daily->rowFor(u"d1"_s)->hasFocus(), orvtest::patienceMs);
        QVERIFY(daily->rowFor(u"d1"_s)->showsFocusRing());
    }

    // A rename begun from the keyboard (F2, Return) starts with the whole title selected, so that
    // typing replaces it, as Tab into a field selects its text; one begun by a click keeps its caret.
    void renameSelectsTheTitleFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("key");
        QTest::newRow("F2") << true << int(Qt::Key_F2);
        QTest::newRow("Return") << true << int(Qt::Key_Return);
        QTest::newRow("click") << false << 0;
    }

    void renameSelectsTheTitleFromTheKeyboard()
    {
        QFETCH(bool, byKey);
        QFETCH(int, key);
        App app;
        QLineEdit *editor = app.openTitleEditor(u"d1"_s, byKey ? std::optional(Qt::Key(key)) : std::nullopt);
        QVERIFY(editor);
        QCOMPARE(editor->text(), u"写周报"_s);
        QCOMPARE(editor->selectedText(), byKey ? u"写周报"_s : QString());
        if (!byKey)
            return;
        App::type(u"weekly final"_s);
        App::key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return app.stored(u"d1"_s).value("title").toString() == u"weekly final"_s; }));
    }

    // Escape ends a title edit as any other end of editing does, however the editor opened: what
    // was typed is saved, and an editor the keyboard opened gives the keyboard back to its row.
    void escapeSavesTheTitleHoweverTheEditorOpened_data() { renameSelectsTheTitleFromTheKeyboard_data(); }

    void escapeSavesTheTitleHoweverTheEditorOpened()
    {
        QFETCH(bool, byKey);
        QFETCH(int, key);
        App app;
        OrvPlanCard *daily = app.card(u"daily"_s);
        QLineEdit *editor = app.openTitleEditor(u"d1"_s, byKey ? std::optional(Qt::Key(key)) : std::nullopt);
        QVERIFY(editor);
        editor->end(false);
        App::type(u" later"_s);
        App::key(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return app.stored(u"d1"_s).value("title").toString() == u"写周报 later"_s; }));
        QCOMPARE(countRequests(app.shell.fixture.service, "PATCH", u"v1/tasks/d1"_s), 1);
        QTRY_COMPARE_WITH_TIMEOUT(daily->rowFor(u"d1"_s)->titleText(), u"写周报 later"_s, orvtest::patienceMs);
        if (byKey)
            QTRY_VERIFY_WITH_TIMEOUT(daily->rowFor(u"d1"_s)->hasFocus(), orvtest::patienceMs);
    }

    // Tab goes through the header in the order shown, then the cards left to right and top to
    // bottom (the daily card's strip above its title, its summary at the end), each card's rows
    // one stop; every stop shows its focus, and the scroll area is none.
    void tabFollowsTheScreen()
    {
        App app;
        QWidget *first = app.shell.root->findChild<QWidget *>(u"homeScheduleHeader"_s)
                             ->findChild<QWidget *>(u"previousMonthButton"_s);
        first->setFocus(Qt::TabFocusReason);
        QStringList stops{stopName(first)};
        QStringList hidden;
        for (int i = 0; i < 40; ++i) {
            App::key(Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (focused == first)
                break;
            stops << stopName(focused);
            if (!showsFocus(focused))
                hidden << stopName(focused);
        }
        const QStringList expected{u"previousMonthButton"_s, u"monthTitleButton"_s, u"nextMonthButton"_s,
                                   u"scheduleSearchField"_s, u"todayButton"_s,       u"calendarButton"_s,
                                   u"syncButton"_s,          u"moreButton"_s,        u"month/planCardAddButton"_s,
                                   u"month/taskRow"_s,       u"week/planCardAddButton"_s, u"week/taskRow"_s,
                                   u"daily/dateStrip"_s,     u"daily/planCardAddButton"_s, u"daily/taskRow"_s,
                                   u"daily/summaryField"_s};
        QCOMPARE(stops.mid(0, expected.size()), expected);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u", "_s)));
        QVERIFY(!stops.contains(u"homeScheduleScroll"_s));
    }

    // A card read through QAccessible: the title as a heading, the day's caption, the add button,
    // an item's row with its parts (the title a button carrying the editing hint), a queued entry
    // with its number, text and "重试", and the field row with its number and field; the buttons
    // act when assistive technology presses them.
    void cardTreeForAssistiveTechnology()
    {
        App app;
        OrvPlanCard *daily = app.card(u"daily"_s);
        LocalService &service = app.shell.fixture.service;
        QVERIFY(app.failedEntry(PlanScope::daily, u"买牛奶"_s, true));
        QTRY_VERIFY_WITH_TIMEOUT(daily->fieldRow(), orvtest::patienceMs);

        QAccessibleInterface *card = QAccessible::queryAccessibleInterface(daily);
        QVERIFY(card);
        QCOMPARE(card->text(QAccessible::Name), u"今日安排"_s);
        QAccessibleInterface *heading = childNamed(card, u"今日安排"_s);
        QVERIFY(heading);
        QCOMPARE(heading->role(), QAccessible::Heading);
        QAccessibleInterface *caption = childNamed(card, daily->dayCaption());
        QVERIFY(caption);
        QCOMPARE(caption->role(), QAccessible::StaticText);
        QAccessibleInterface *add = childNamed(card, u"添加今日安排"_s);
        QVERIFY(add);
        QCOMPARE(add->role(), QAccessible::Button);
        QVERIFY(add->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The heading comes before the controls and rows.
        QVERIFY(card->indexOfChild(heading) < card->indexOfChild(add));

        // The item: its row is a list item named by its title; the hint is the title button's.
        QAccessibleInterface *item = childNamed(card, u"写周报"_s);
        QVERIFY(item);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QVERIFY(item->text(QAccessible::Description).isEmpty());
        QCOMPARE(item->childCount(), 4);
        const QList<std::tuple<QString, QAccessible::Role, bool>> parts{
            {u"标记完成"_s, QAccessible::Button, true},
            {u"第 1 项"_s, QAccessible::StaticText, false},
            {u"写周报"_s, QAccessible::Button, true},
            {u"事项设置"_s, QAccessible::Button, true}};
        for (int i = 0; i < parts.size(); ++i) {
            const auto &[name, role, acts] = parts.at(i);
            QAccessibleInterface *part = item->child(i);
            QCOMPARE(part->text(QAccessible::Name), name);
            QCOMPARE(part->role(), role);
            QCOMPARE(part->actionInterface() != nullptr, acts);
        }
        QCOMPARE(item->child(2)->text(QAccessible::Description), u"编辑事项"_s);

        // The queued entry: its number and its text, and the retry button.
        QAccessibleInterface *queued = childNamed(card, u"买牛奶"_s);
        QVERIFY(queued);
        QCOMPARE(queued->role(), QAccessible::ListItem);
        QCOMPARE(queued->child(0)->text(QAccessible::Name), u"第 2 项"_s);
        QCOMPARE(queued->child(1)->text(QAccessible::Name), u"买牛奶"_s);
        // Its failure is heard with it, as "重试" shows it.
        QCOMPARE(queued->text(QAccessible::Description), u"未保存，请重试"_s);
        QAccessibleInterface *retry = childNamed(queued, u"重试"_s);
        QVERIFY(retry);
        QCOMPARE(retry->role(), QAccessible::Button);

        // The field row: its number, then the field.
        QAccessibleInterface *fieldRow = QAccessible::queryAccessibleInterface(daily->fieldRow());
        QVERIFY(card->indexOfChild(fieldRow) > card->indexOfChild(queued));
        QCOMPARE(fieldRow->child(0)->text(QAccessible::Name), u"第 3 项"_s);
        QAccessibleInterface *field = childNamed(fieldRow, u"输入事项"_s);
        QVERIFY(field);
        QCOMPARE(field->role(), QAccessible::EditableText);

        // The summary's field is named by its heading.
        QVERIFY(childNamed(QAccessible::queryAccessibleInterface(daily->summarySection()), u"今日总结"_s));

        // Assistive technology may give the keyboard to any row, not only the card's Tab stop;
        // that row becomes the current one and shows its ring.
        OrvPlanRow *queuedRow = daily->queuedRows().first();
        QVERIFY(!queuedRow->isCurrent());
        QVERIFY(queued->state().focusable);
        QVERIFY(queued->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
        queued->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QTRY_VERIFY_WITH_TIMEOUT(queuedRow->hasFocus(), orvtest::patienceMs);
        QVERIFY(queuedRow->isCurrent());
        QVERIFY(queuedRow->showsFocusRing());
        QVERIFY(queued->state().focused);

        // Pressed from assistive technology: "重试" sends the entry again, the title edits.
        retry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(waitUntil([&] { return daily->queuedRows().isEmpty(); }));
        QCOMPARE(countRequests(service, "POST", u"v1/tasks"_s), 2);
        QVERIFY(waitUntil([&] { return !app.context.model->busy(); }));
        item = childNamed(card, u"写周报"_s);
        item->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY_WITH_TIMEOUT(app.context.dayPlanEdit->editingExistingTask()
                    && app.context.dayPlanEdit->editingExistingTask()->id == u"d1"_s, orvtest::patienceMs);
    }

    // Return on a failed queued entry's row retries it.
    void returnRetriesAFailedEntry()
    {
        App app;
        OrvPlanCard *week = app.card(u"week"_s);
        LocalService &service = app.shell.fixture.service;
        QVERIFY(app.failedEntry(PlanScope::week, u"订会议室"_s, false));
        week->setCurrentIndex(1, true);
        QTRY_VERIFY_WITH_TIMEOUT(week->queuedRows().first()->hasFocus(), orvtest::patienceMs);
        App::key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return week->queuedRows().isEmpty(); }));
        QCOMPARE(countRequests(service, "POST", u"v1/tasks"_s), 2);
        // The keyboard moves on to the saved item's row.
        QTRY_VERIFY_WITH_TIMEOUT(week->currentRow() && week->currentRow()->hasFocus(), orvtest::patienceMs);
    }

    // "重试" pressed from the keyboard: its row goes once the entry is saved, and the keyboard goes
    // to the saved item's row in its place, so that Tab goes on from there.
    void retryButtonLeavesTheKeyboardInItsPlace()
    {
        App app;
        OrvPlanCard *week = app.card(u"week"_s);
        QVERIFY(app.failedEntry(PlanScope::week, u"订会议室"_s, false));
        QWidget *retry = week->queuedRows().first()->retryButton();
        QVERIFY(retry);
        retry->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(retry->hasFocus(), orvtest::patienceMs);
        App::key(Qt::Key_Space);
        QVERIFY(waitUntil([&] { return week->queuedRows().isEmpty(); }));
        QTRY_VERIFY_WITH_TIMEOUT(week->currentRow() && week->currentRow()->hasFocus(), orvtest::patienceMs);
        QVERIFY(week->currentRow()->showsFocusRing());
        auto *saved = qobject_cast<OrvTaskRow *>(week->currentRow());
        QVERIFY(saved);
        QCOMPARE(saved->task().title, u"订会议室"_s);
        App::key(Qt::Key_Tab);
        QCOMPARE(stopName(QApplication::focusWidget()), u"daily/dateStrip"_s);
    }

    // Escape in a card's add line ends it (what was typed is queued and saved) and the keyboard
    // goes to that card's "+", with its ring, not to the window.
    void escapeFromTheAddLineGoesToItsPlus_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("typed");
        QTest::newRow("month, typed") << u"month"_s << u"plan trip"_s;
        QTest::newRow("week, empty") << u"week"_s << QString();
        QTest::newRow("daily, typed") << u"daily"_s << u"call mom"_s;
    }
    void escapeFromTheAddLineGoesToItsPlus()
    {
        QFETCH(QString, scope);
        QFETCH(QString, typed);
        App app;
        OrvPlanCard *card = app.card(scope);
        card->addButton()->setFocus(Qt::TabFocusReason);
        App::key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit *>(QApplication::focusWidget()), orvtest::patienceMs);
        if (!typed.isEmpty())
            App::type(typed);
        App::key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(card->addButton()),
                                  orvtest::patienceMs);
        QVERIFY(showsFocus(card->addButton()));
        QVERIFY(!app.context.dayPlanEdit->inlineTarget());
        if (typed.isEmpty())
            return;
        QVERIFY(orvtest::waitForRequests(app.shell.fixture.service, "POST", u"v1/tasks"_s));
        QCOMPARE(requestsTo(app.shell.fixture.service, u"v1/tasks"_s).last().json().value("title").toString(), typed);
    }
};

QTEST_MAIN(TestKeyboardDayPlan)
#include "tst_keyboard_day_plan.moc"
