// The settings panel against the local service: categories with the default one, the display
// colours, anniversaries with their deletion alerts, the bell, and the model's message. What the
// panel shows is read from its widgets; what it sent, from the service's request log.

#include "account/account_test_fixture.h"
#include "controls/native_alert.h"
#include "controls/native_settings_sheet.h"
#include "model/cancellable_sleep.h"
#include "settings/native_anniversary_editor.h"
#include "settings/native_calendar_editor.h"
#include "settings/native_display_color_editor.h"
#include "settings/native_hex_color_field.h"
#include "settings/native_schedule_panel_sheet.h"
#include "settings/native_upcoming_anniversary_row.h"
#include "support/keyboard.h"

#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// One recorded call of the fake scheduler, with the arguments as the panel passed them, so the
// bell's test can check both the list and the access flag.
struct ReminderCall
{
    QList<NativeAnniversary> anniversaries;
    bool requestAccess = false;
};

// The reminder scheduler's refresh as the panel sees it: answers after a short wait.
QCoro::Task<bool> fakeRefresh(QList<ReminderCall> *calls, bool result, QList<NativeAnniversary> anniversaries,
                              bool requestAccess)
{
    // A QCoro task runs at once up to its first suspension, so the call is on record as soon as
    // the function returns. destroyedWhileTheBellWaits counts it without waiting. The list is not
    // touched after the sleep.
    calls->append({anniversaries, requestAccess});
    // The wait leaves a window in which the tests see the bell disabled or destroy the panel.
    co_await orv::sleepFor(std::chrono::milliseconds(20));
    co_return result;
}

// The panel is the last member, so it is destroyed first, while the clock, the call list and the
// base fixture's model that it refers to still exist. Keep it last when adding members.
struct PanelFixture : accounttest::Fixture
{
    // A fixed clock. Expected values count from this day: an anniversary on 2 March is one day
    // away, and a birth year of 2000 gives the age 26.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    QList<ReminderCall> reminderCalls;
    // Read when the bell calls the scheduler, so a test sets it before the click.
    bool notificationsAllowed = true;
    std::unique_ptr<NativeSchedulePanelSheet> panel;

    // Looks the account up on each call and dereferences the result unchecked, so the account must
    // exist in the service.
    LocalService::Account &alice() { return *service.findAccount(account); }

    // Brings records that were written straight into the service over to the model, then empties
    // the request log so later counts and bodies come from the panel's own actions. The result of
    // the refresh is dropped, so a failed one shows up only in later checks.
    void reload()
    {
        orvtest::await(model->refresh());
        service.clearRequests();
    }

    // Builds and shows a panel on the fixture's model. A second call destroys the previous panel,
    // so pointers to it or its children must not be used afterwards.
    NativeSchedulePanelSheet *open(NativeSchedulePanel which)
    {
        NativeSchedulePanelSheet::Options options;
        // The clock is passed as a function reading the fixture's member, so assigning a new time
        // later moves the open panel to another day.
        options.now = [this] { return now; };
        // A short check interval lets a changed day show up within a test's waiting time.
        options.dayCheckInterval = std::chrono::milliseconds(10);
        // This lambda is a plain function that hands its values to the coroutine as parameters. If
        // it were a coroutine itself, it would reach its captures through the closure after the
        // sleep, when the panel holding the closure may be gone.
        options.refreshReminders = [this](QList<NativeAnniversary> anniversaries, bool requestAccess) {
            return fakeRefresh(&reminderCalls, notificationsAllowed, std::move(anniversaries), requestAccess);
        };
        panel = std::make_unique<NativeSchedulePanelSheet>(which, model.get(), options);
        panel->resize(NativeSchedulePanelSheet::panelSize);
        panel->show();
        orvtest::keyboard::bringToFront(panel.get());
        return panel.get();
    }

    // Searches all descendants by object name and type. Null means that no such widget exists
    // right now; a hidden one is still found.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return panel->findChild<T *>(name);
    }

    // Clicks a control of the panel, found afresh (rows are rebuilt when the model changes).
    bool click(const QString &name) const
    {
        // False means the control does not exist. True means only that the click was sent: a
        // disabled button also gives true, which the bell's test relies on.
        auto *button = find<QAbstractButton>(name);
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return true;
    }

    bool shows(const QString &name) const { return orvtest::waitUntil([&] { return find(name) != nullptr; }); }

    // Waits for a sheet and returns its editor as the asked type. Null covers both a sheet that
    // did not appear in time and an editor of another type, so checking the pointer also checks
    // which editor opened.
    template <typename Editor>
    Editor *sheetEditor() const
    {
        if (!orvtest::waitUntil([&] { return panel->sheet() != nullptr; }))
            return nullptr;
        return qobject_cast<Editor *>(panel->sheet()->editor());
    }

    bool sheetClosed() const { return orvtest::waitUntil([&] { return panel->sheet() == nullptr; }); }

    // Writes to the service's store alone; the model learns of the category at the next refresh.
    void addCalendar(const QString &id, const QString &name, const QString &color, qint64 version = 1)
    {
        alice().calendars.append(QJsonObject{
            {u"id"_s, id}, {u"name"_s, name}, {u"color"_s, color}, {u"version"_s, version}});
    }

    // The date is stored unchecked, so a test can plant an impossible one such as month 13.
    // Without a year the key is left out of the record. As with categories, a refresh must follow.
    void addAnniversary(const QString &id, const QString &name, qint64 month, qint64 day,
                        std::optional<qint64> year = std::nullopt, const QString &calendar = u"solar"_s)
    {
        QJsonObject record{{u"id"_s, id},          {u"version"_s, 2},       {u"name"_s, name},
                           {u"calendar"_s, calendar}, {u"month"_s, month},     {u"day"_s, day},
                           {u"advances"_s, QJsonArray{0}}, {u"visible"_s, true}};
        if (year)
            record.insert(u"year"_s, *year);
        alice().anniversaries.append(record);
    }
};

// Keeps the menu's order, so comparing the whole list also proves that no other action is offered.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

// Finds an action by its exact text, or null. Callers trigger the result unchecked, so the text
// must be in the menu.
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *candidate : menu->actions()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Reads a row's colour from its swatch's tooltip. A missing row or swatch gives an empty string,
// so a comparison fails with a readable message instead of a crash.
QString tooltipOf(const NativeSchedulePanelSheet *panel, const QString &row)
{
    QWidget *found = panel->findChild<QWidget *>(row);
    QLabel *swatch = found ? found->findChild<QLabel *>(u"colorSwatch"_s) : nullptr;
    return swatch ? swatch->toolTip() : QString();
}

const QString calendarPath = u"v1/schedule/calendar"_s;
const QString anniversaryPath = u"v1/schedule/anniversary"_s;
const QString preferencesPath = u"v1/schedule/preferences"_s;

} // namespace

// Each test builds its own fixture, so no service data, model or panel carries over from one to
// the next.
class TestSchedulePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headerFollowsThePanel();
    void colourRowsWithoutPreferences();
    void oneSheetAtATime();
    void categoriesCreateEditDefaultAndDelete();
    void categoryThatBecameDefaultIsNotDeleted();
    void failedSaveKeepsTheEditorAndShowsTheMessage();
    void anniversariesCreateEditAndDelete();
    void anniversaryListByNextDateFollowsTheDay();
    void bellReportsWhetherNotificationsAreAllowed();
    void destroyedWhileTheBellWaits();
    // Qt Test pairs this with the test of the same name by the _data suffix and runs that test
    // once for each row.
    void destroyedWhileAnEditorSaves_data();
    void destroyedWhileAnEditorSaves();
};

void TestSchedulePanel::headerFollowsThePanel()
{
    PanelFixture f;
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::calendars);
    QCOMPARE(f.find<QLabel>(u"panelTitle"_s)->text(), u"日程设置"_s);
    // These parts must not exist at all in the categories panel; a hidden widget would still be
    // found and fail the check.
    QVERIFY(!f.find(u"bellButton"_s));
    QVERIFY(!f.find(u"panelSubtitle"_s));
    QVERIFY(f.click(u"addButton"_s));
    auto *editor = f.sheetEditor<NativeCalendarEditor>();
    QVERIFY(editor);
    // An editor for a new record has a fixed id ending in new, while one for a stored record
    // carries that record's id.
    QCOMPARE(panel->editing()->id(), u"cal-new"_s);
    QTest::mouseClick(editor->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
    QVERIFY(f.sheetClosed());
    QVERIFY(!panel->editing());

    QSignalSpy dismissed(panel, &NativeSchedulePanelSheet::dismissRequested);
    QVERIFY(f.click(u"closeButton"_s));
    QCOMPARE(dismissed.size(), 1);

    // Opening again destroys the first panel, so the pointer has to be taken anew.
    panel = f.open(NativeSchedulePanel::anniversaries);
    QCOMPARE(f.find<QLabel>(u"panelTitle"_s)->text(), u"纪念日"_s);
    QCOMPARE(f.find<QLabel>(u"panelSubtitle"_s)->text(), u"管理生日、纪念日和提前提醒"_s);
    QCOMPARE(f.find<QAbstractButton>(u"bellButton"_s)->accessibleName(), u"通知提醒"_s);
    QCOMPARE(f.find<QLabel>(u"anniversariesEmpty"_s)->text(), u"还没有纪念日，点右上角添加。"_s);
    QVERIFY(!panel->editing() && !panel->deleting() && !panel->permissionMessage());
    QVERIFY(f.click(u"addButton"_s));
    QVERIFY(f.sheetEditor<NativeAnniversaryEditor>());
    QCOMPARE(panel->editing()->id(), u"a-new"_s);
}

void TestSchedulePanel::colourRowsWithoutPreferences()
{
    PanelFixture f;
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::calendars);
    QCOMPARE(f.find<QLabel>(u"calendarsEmpty"_s)->text(), u"还没有日程类型。"_s);
    // No preferences are stored yet, so these are the colours the panel falls back to.
    QCOMPARE(tooltipOf(panel, u"colorRow:repeatColor"_s), u"#000000"_s);
    QCOMPARE(tooltipOf(panel, u"colorRow:anniversaryColor"_s), u"#a63630"_s);

    QVERIFY(f.click(u"colorRow:anniversaryColor"_s));
    auto *editor = f.sheetEditor<NativeDisplayColorEditor>();
    QVERIFY(editor);
    QCOMPARE(editor->hex(), u"#a63630"_s);
    QCOMPARE(panel->editing()->id(), u"anniversaryColor"_s);
    // The upper-case digits show that the colour is sent and displayed as entered, without a
    // change of case.
    editor->field()->setHex(u"#CA3B38"_s);
    QTest::mouseClick(editor->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
    QVERIFY(f.sheetClosed());
    // Version 0 stands for preferences that do not exist yet, and the untouched repeat colour is
    // left out of the body.
    QCOMPARE(f.lastBody("POST", preferencesPath),
             (QJsonObject{{u"version"_s, 0}, {u"anniversaryColor"_s, u"#CA3B38"_s}}));
    QVERIFY(orvtest::waitUntil([&] { return tooltipOf(panel, u"colorRow:anniversaryColor"_s) == u"#CA3B38"_s; }));

    // The next save sends the preferences' own version and only its key.
    QVERIFY(f.click(u"colorRow:repeatColor"_s));
    editor = f.sheetEditor<NativeDisplayColorEditor>();
    QCOMPARE(editor->hex(), u"#000000"_s);
    editor->field()->setHex(u"#238d90"_s);
    editor->submit();
    QVERIFY(f.sheetClosed());
    // By now the model holds the version after the save, one above the version that was sent: if
    // it holds 2, the request must have carried 1.
    QCOMPARE(f.lastBody("POST", preferencesPath),
             (QJsonObject{{u"version"_s, f.model->preferences()->version - 1}, {u"repeatColor"_s, u"#238d90"_s}}));
    QCOMPARE(f.model->preferences()->repeatColor, std::optional<QString>(u"#238d90"_s));
}

void TestSchedulePanel::oneSheetAtATime()
{
    PanelFixture f;
    f.addCalendar(u"cal-a"_s, u"A"_s, u"#ca3b38"_s);
    f.reload();
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::calendars);
    using Editor = NativeSchedulePanelSheet::Editor;
    // Sets the editor directly instead of through a click; the sheet must exist as soon as the
    // call returns, since it is read without waiting.
    panel->setEditing(Editor::forCalendar(f.model->calendars().first()));
    // A guarded pointer, so the test can see when the sheet is really deleted after being
    // replaced.
    QPointer<NativeSettingsSheet> first = panel->sheet();
    QVERIFY(first);
    auto *editor = qobject_cast<NativeCalendarEditor *>(first->editor());
    // Unsaved text that would be lost if the same item rebuilt its sheet.
    editor->findChild<QLineEdit *>(u"calendarNameField"_s)->setText(u"AB"_s);

    // The same item keeps the open sheet as the user left it; another one replaces it.
    panel->setEditing(Editor::forCalendar(f.model->calendars().first()));
    QCOMPARE(panel->sheet(), first.data());
    QCOMPARE(editor->name(), u"AB"_s);
    panel->setEditing(Editor::forDisplayColor(u"纪念日颜色"_s, u"anniversaryColor"_s, u"#a63630"_s));
    QVERIFY(orvtest::waitUntil([&] { return first.isNull(); }));
    QCOMPARE(panel->editing()->id(), u"anniversaryColor"_s);

    // Escape closes the sheet and clears the route's editor.
    QVERIFY(QTest::qWaitForWindowActive(panel->sheet(), orvtest::patienceMs));
    QTest::keyClick(panel->sheet(), Qt::Key_Escape);
    QVERIFY(f.sheetClosed());
    QVERIFY(!panel->editing());
}

void TestSchedulePanel::categoriesCreateEditDefaultAndDelete()
{
    PanelFixture f;
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::calendars);

    // A new category: version 0 and no id, the name as typed and the colour as chosen.
    QVERIFY(f.click(u"addCalendarButton"_s));
    auto *editor = f.sheetEditor<NativeCalendarEditor>();
    QVERIFY(editor);
    // The leading space would reveal trimming. The ampersand would reveal mnemonic handling,
    // because Qt reads it as a shortcut marker in button and menu texts.
    editor->findChild<QLineEdit *>(u"calendarNameField"_s)->setText(u" 工作 & 生活"_s);
    QTest::mouseClick(editor->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
    QVERIFY(f.sheetClosed());
    QCOMPARE(f.lastBody("POST", calendarPath),
             (QJsonObject{{u"name"_s, u" 工作 & 生活"_s}, {u"color"_s, u"#0071e3"_s}, {u"version"_s, 0}}));
    QCOMPARE(f.model->calendars().size(), 1);
    // A copy, because the model's list changes below while this id and version are still needed
    // for the deletion at the end.
    const NativeCalendar first = f.model->calendars().first();

    // The only category is the default: it says so and its menu only edits.
    QVERIFY(f.shows(u"defaultBadge:"_s + first.id));
    QCOMPARE(f.find<QAbstractButton>(u"calendarMenuButton:"_s + first.id)->accessibleName(),
             u" 工作 & 生活的操作"_s);
    // The test owns the menu it is given, hence the unique pointer and the resets.
    std::unique_ptr<QMenu> menu(panel->makeCalendarMenu(first));
    QCOMPARE(actionTexts(menu.get()), QStringList{u"编辑"_s});

    // Version 3 differs from the preferences' version 0, so the bodies below show which record's
    // version was sent.
    f.addCalendar(u"cal-study"_s, u"学习"_s, u"#288b52"_s, 3);
    f.reload();
    QVERIFY(f.shows(u"calendarRow:cal-study"_s));
    QVERIFY(!f.find(u"defaultBadge:cal-study"_s));
    menu.reset(panel->makeCalendarMenu(f.model->calendars().last()));
    QCOMPARE(actionTexts(menu.get()), (QStringList{u"编辑"_s, u"设为默认"_s, u"删除"_s}));

    // "设为默认" waits for idleness and sends the preferences' version with the id.
    action(menu.get(), u"设为默认"_s)->trigger();
    QVERIFY(f.waitForRequestsTo(preferencesPath));
    QCOMPARE(f.lastBody("POST", preferencesPath),
             (QJsonObject{{u"version"_s, 0}, {u"defaultCalendarID"_s, u"cal-study"_s}}));
    // The badge has to move: it appears on the new default and leaves the old one.
    QVERIFY(f.shows(u"defaultBadge:cal-study"_s));
    QVERIFY(orvtest::waitUntil([&] { return !f.find(u"defaultBadge:"_s + first.id); }));

    // Editing sends the category's id and version.
    QVERIFY(f.click(u"calendarNameButton:cal-study"_s));
    editor = f.sheetEditor<NativeCalendarEditor>();
    QCOMPARE(editor->title(), u"编辑日程类型"_s);
    // The prefix cal- is put before the record's own id, so cal-study becomes cal-cal-study.
    QCOMPARE(panel->editing()->id(), u"cal-cal-study"_s);
    editor->findChild<QLineEdit *>(u"calendarNameField"_s)->setText(u"读书"_s);
    editor->submit();
    QVERIFY(f.sheetClosed());
    // The unchanged colour is sent too: a category is saved as a whole, unlike the preferences,
    // which send just the changed key.
    QCOMPARE(f.lastBody("POST", calendarPath), (QJsonObject{{u"name"_s, u"读书"_s}, {u"color"_s, u"#288b52"_s},
                                                            {u"version"_s, 3}, {u"id"_s, u"cal-study"_s}}));

    // Deleting the category that is no longer the default, after the confirmation.
    menu.reset(panel->makeCalendarMenu(f.model->calendars().first()));
    action(menu.get(), u"删除"_s)->trigger();
    QVERIFY(panel->deletionAlert());
    QCOMPARE(panel->deletionAlert()->title(), u"确认删除？"_s);
    QCOMPARE(panel->deletionAlert()->message(), u"删除类型不会删除已有事项。"_s);
    panel->deletionAlert()->cancelButton()->click();
    QVERIFY(!panel->deleting());
    // A reload through the model is the marker: a deletion started would hold the model's gate and
    // refuse it, or reach the service first.
    QVERIFY(orvtest::await(f.model->refresh()));
    QCOMPARE(orvtest::countRequests(f.service, "DELETE", calendarPath), 0);

    menu.reset(panel->makeCalendarMenu(f.model->calendars().first()));
    action(menu.get(), u"删除"_s)->trigger();
    panel->deletionAlert()->confirmButton()->click();
    // Confirming clears the pending deletion at once, before the service has answered.
    QVERIFY(!panel->deleting());
    QVERIFY(orvtest::waitForRequests(f.service, "DELETE", calendarPath));
    // The version copied at the start still holds, since neither the change of default nor the
    // edit of the other category touched this record.
    QCOMPARE(f.lastBody("DELETE", calendarPath), (QJsonObject{{u"id"_s, first.id}, {u"version"_s, first.version}}));
    QVERIFY(orvtest::waitUntil([&] { return f.model->calendars().size() == 1; }));
    QVERIFY(orvtest::waitUntil([&] { return !f.find(u"calendarRow:"_s + first.id); }));
}

void TestSchedulePanel::categoryThatBecameDefaultIsNotDeleted()
{
    PanelFixture f;
    f.addCalendar(u"cal-a"_s, u"A"_s, u"#ca3b38"_s);
    f.addCalendar(u"cal-b"_s, u"B"_s, u"#0071e3"_s);
    f.reload();
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::calendars);
    // With no default stored, the first category counts as the default.
    QVERIFY(f.shows(u"defaultBadge:cal-a"_s));
    // B is not the default yet, so its menu still offers the deletion.
    std::unique_ptr<QMenu> menu(panel->makeCalendarMenu(f.model->calendars().last()));
    action(menu.get(), u"删除"_s)->trigger();

    // B becomes the default while the alert is open.
    QVERIFY(orvtest::await(f.model->changeRecord(OrvModel::RecordKind::preferences,
                                                 {{u"version"_s, 0}, {u"defaultCalendarID"_s, u"cal-b"_s}})));
    panel->deletionAlert()->confirmButton()->click();
    QVERIFY(orvtest::await(f.model->refresh())); // the marker, as above
    QCOMPARE(orvtest::countRequests(f.service, "DELETE", calendarPath), 0);
    QCOMPARE(f.model->calendars().size(), 2);
}

void TestSchedulePanel::failedSaveKeepsTheEditorAndShowsTheMessage()
{
    PanelFixture f;
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::calendars);
    // The reply is set before the save so that it answers that request. Its tags would vanish into
    // bold text if a label treated the message as rich text.
    f.service.scriptNext("POST", calendarPath, orvtest::failureReply(400, u"<b>分类太多</b>"_s));
    QVERIFY(f.click(u"addCalendarButton"_s));
    auto *editor = f.sheetEditor<NativeCalendarEditor>();
    editor->findChild<QLineEdit *>(u"calendarNameField"_s)->setText(u"工作"_s);
    editor->submit();
    QVERIFY(orvtest::waitUntil([&] { return f.model->message().has_value(); }));
    // The message and the end of saving are waited for separately, because the first does not
    // promise the second.
    QVERIFY(orvtest::waitUntil([&] { return !editor->saving(); }));
    QCOMPARE(panel->sheet()->editor(), editor);
    QVERIFY(editor->findChild<QPushButton *>(u"saveButton"_s)->isEnabled());
    auto *bar = panel->sheet()->findChild<QWidget *>(u"sheetMessageBar"_s);
    // Asks whether the bar is shown within its sheet, whatever the state of the windows above it.
    QVERIFY(bar->isVisibleTo(panel->sheet()));
    auto *barText = panel->sheet()->findChild<QLabel *>(u"sheetMessage"_s);
    QCOMPARE(barText->text(), u"<b>分类太多</b>"_s);
    QCOMPARE(barText->textFormat(), Qt::PlainText);
    QVERIFY(f.shows(u"panelMessage"_s));
    QCOMPARE(f.find<QLabel>(u"panelMessage"_s)->text(), u"<b>分类太多</b>"_s);

    // A refused save (another operation holds the model) keeps the editor open too.
    f.service.scriptNext("GET", u"v1/tasks"_s, orvtest::heldReply());
    auto reload = f.model->refresh();
    // The reload must have reached the service before the save starts; from then until the release
    // it keeps the model busy.
    QVERIFY(orvtest::waitUntil([&] { return f.service.heldCount() == 1; }));
    editor->submit();
    QVERIFY(orvtest::waitUntil([&] { return !editor->saving(); }));
    QVERIFY(panel->sheet());
    f.service.releaseHeld();
    // The reload is finished here so that it does not outlive the fixture it works on.
    orvtest::await(std::move(reload));
}

void TestSchedulePanel::anniversariesCreateEditAndDelete()
{
    PanelFixture f;
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::anniversaries);
    QVERIFY(f.click(u"addButton"_s));
    auto *editor = f.sheetEditor<NativeAnniversaryEditor>();
    QVERIFY(editor);
    // The editor starts on the panel's day.
    QCOMPARE(editor->month(), 3);
    QCOMPARE(editor->day(), 1);
    editor->findChild<QLineEdit *>(u"anniversaryNameField"_s)->setText(u"生日"_s);
    editor->findChild<QLineEdit *>(u"yearField"_s)->setText(u"2000"_s);
    editor->submit();
    QVERIFY(f.sheetClosed());
    const QJsonObject sent = f.lastBody("POST", anniversaryPath);
    // The exact number of keys catches an extra field that the single checks below would miss.
    QCOMPARE(sent.keys().size(), 9);
    QVERIFY(!sent.contains(u"id"_s));
    QCOMPARE(sent.value(u"startDate"_s).toString(), u"2026-03-01"_s);
    QCOMPARE(sent.value(u"year"_s).toInteger(), 2000);
    QCOMPARE(sent.value(u"version"_s).toInteger(), 0);
    QCOMPARE(f.model->anniversaries().size(), 1);
    const NativeAnniversary stored = f.model->anniversaries().first();

    const QString row = u"anniversaryRow:"_s + stored.id;
    QVERIFY(f.shows(row));
    // The number in brackets is the age on the next date: 2026 minus 2000 is 26. That date is the
    // panel's own day, so the days left read as today.
    QCOMPARE(f.find(row)->findChild<QLabel *>(u"anniversaryTitle"_s)->text(), u"生日（26）"_s);
    QCOMPARE(f.find(row)->findChild<QLabel *>(u"anniversaryDaysLeft"_s)->text(), u"今天"_s);

    // Editing adds the id and sends the record's version.
    QVERIFY(f.click(row));
    editor = f.sheetEditor<NativeAnniversaryEditor>();
    QCOMPARE(panel->editing()->id(), u"a-"_s + stored.id);
    QCOMPARE(editor->findChild<QLabel *>(u"compactEditorTitle"_s)->text(), u"编辑纪念日"_s);
    editor->findChild<QLineEdit *>(u"anniversaryNameField"_s)->setText(u"我的生日"_s);
    editor->submit();
    QVERIFY(f.sheetClosed());
    QJsonObject edited = f.lastBody("POST", anniversaryPath);
    QCOMPARE(edited.value(u"id"_s).toString(), stored.id);
    // The stored copy dates from before the edit, so this is the version the edit was based on.
    QCOMPARE(edited.value(u"version"_s).toInteger(), stored.version);
    QCOMPARE(edited.value(u"name"_s).toString(), u"我的生日"_s);
    QCOMPARE(f.model->anniversaries().first().name, u"我的生日"_s);

    // Deletion passes through the confirmation; its message follows the panel.
    const NativeAnniversary current = f.model->anniversaries().first();
    NativeUpcomingAnniversaryRow *rowWidget = nullptr;
    // The row keeps its object name when it is rebuilt, so the wait compares the whole record. A
    // row still holding the old record would delete with an outdated version.
    QVERIFY(orvtest::waitUntil([&] {
        rowWidget = f.find<NativeUpcomingAnniversaryRow>(row);
        return rowWidget && rowWidget->entry().item == current;
    }));
    // The menu belongs to its row, which goes when the list is rebuilt.
    QPointer<QMenu> menu = rowWidget->makeContextMenu();
    menu->actions().first()->trigger();
    // If the menu has already gone with its row, the guarded pointer is null and deleting it does
    // nothing.
    delete menu.data();
    QVERIFY(panel->deletionAlert());
    QCOMPARE(panel->deletionAlert()->message(), u"这个纪念日和它的提醒将不再显示。"_s);
    QCOMPARE(orvtest::countRequests(f.service, "DELETE", anniversaryPath), 0);
    panel->deletionAlert()->confirmButton()->click();
    QVERIFY(orvtest::waitForRequests(f.service, "DELETE", anniversaryPath));
    QCOMPARE(f.lastBody("DELETE", anniversaryPath),
             (QJsonObject{{u"id"_s, current.id}, {u"version"_s, current.version}}));
    QVERIFY(f.shows(u"anniversariesEmpty"_s));
}

void TestSchedulePanel::anniversaryListByNextDateFollowsTheDay()
{
    PanelFixture f;
    f.addAnniversary(u"ann-mid"_s, u"妈妈生日"_s, 8, 15, 1990, u"lunar"_s);
    // Two records share a date and are added in reverse order. They must sort by name with digits
    // read as numbers: a2 before a10, where a plain text comparison would put a10 first.
    f.addAnniversary(u"ann-a10"_s, u"a10"_s, 3, 2);
    f.addAnniversary(u"ann-a2"_s, u"a2"_s, 3, 2);
    // Month 13 has no next date, so this record stays in the list but comes last and gets no label
    // for the days left.
    f.addAnniversary(u"ann-bad"_s, u"坏记录"_s, 13, 1);
    f.reload();
    // Set after the reload on purpose: the model does not know this colour yet, so the first check
    // of the dots still sees the default one.
    f.alice().preferences = QJsonObject{{u"version"_s, 1}, {u"anniversaryColor"_s, u"#288b52"_s}};
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::anniversaries);
    const auto order = [&] {
        QStringList ids;
        for (const auto &entry : panel->upcomingAnniversaries())
            ids.append(entry.item.id);
        return ids;
    };
    QCOMPARE(order(), (QStringList{u"ann-a2"_s, u"ann-a10"_s, u"ann-mid"_s, u"ann-bad"_s}));
    QVERIFY(f.shows(u"anniversaryRow:ann-mid"_s));
    auto *lunar = f.find(u"anniversaryRow:ann-mid"_s);
    QCOMPARE(lunar->findChild<QLabel *>(u"anniversaryDateLabel"_s)->text(), u"农历1990年8月15日"_s);
    // The fifteenth day of the eighth lunar month falls on 25 September in 2026, which also places
    // this record after the two in March.
    QCOMPARE(lunar->findChild<QLabel *>(u"anniversaryNextDate"_s)->text(), u"日期：2026年9月25日"_s);
    // Calendar days are counted, not hours: from 10:00 on 1 March to the start of 2 March is 14
    // hours, yet it reads as one day.
    QCOMPARE(f.find(u"anniversaryRow:ann-a2"_s)->findChild<QLabel *>(u"anniversaryDaysLeft"_s)->text(), u"还有1天"_s);
    QVERIFY(!f.find(u"anniversaryRow:ann-bad"_s)->findChild<QLabel *>(u"anniversaryDaysLeft"_s));
    QCOMPARE(f.find<NativeUpcomingAnniversaryRow>(u"anniversaryRow:ann-a2"_s)->dotColor(), QColor(u"#a63630"_s));

    // The preferences' colour recolours every dot.
    f.reload();
    // The row is looked up on each try, since a rebuild replaces the widget.
    QVERIFY(orvtest::waitUntil([&] {
        auto *row = f.find<NativeUpcomingAnniversaryRow>(u"anniversaryRow:ann-a2"_s);
        return row && row->dotColor() == QColor(u"#288b52"_s);
    }));

    // Past midnight the list counts from the new day.
    f.now = QDateTime(QDate(2026, 3, 2), QTime(0, 0, 5));
    QVERIFY(orvtest::waitUntil([&] {
        auto *row = f.find(u"anniversaryRow:ann-a2"_s);
        auto *days = row ? row->findChild<QLabel *>(u"anniversaryDaysLeft"_s) : nullptr;
        return days && days->text() == u"今天"_s;
    }));
    QCOMPARE(panel->dateReference(), f.now);
}

void TestSchedulePanel::bellReportsWhetherNotificationsAreAllowed()
{
    PanelFixture f;
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::anniversaries);

    // Allowed, with no anniversaries at all.
    QVERIFY(f.click(u"bellButton"_s));
    // Checked right after the click, while the fake scheduler still sleeps; after the wait the
    // button would be enabled again.
    QVERIFY(!f.find<QAbstractButton>(u"bellButton"_s)->isEnabled());
    QVERIFY(f.click(u"bellButton"_s)); // disabled: no second run
    QVERIFY(orvtest::waitUntil([&] { return panel->permissionAlert() != nullptr; }));
    QCOMPARE(f.reminderCalls.size(), 1);
    QVERIFY(f.reminderCalls.first().requestAccess);
    QVERIFY(f.reminderCalls.first().anniversaries.isEmpty());
    QCOMPARE(panel->permissionAlert()->title(), u"通知提醒"_s);
    QCOMPARE(panel->permissionAlert()->message(), u"已开启通知。提醒会在设定日期上午 9 点发送。"_s);
    QCOMPARE(panel->permissionAlert()->cancelButton()->text(), u"好"_s);
    // The alert only informs, so its one button is the cancel button and there is no confirm
    // button.
    QVERIFY(!panel->permissionAlert()->confirmButton());
    panel->permissionAlert()->cancelButton()->click();
    QVERIFY(!panel->permissionMessage());
    QVERIFY(f.find<QAbstractButton>(u"bellButton"_s)->isEnabled());

    f.addAnniversary(u"ann-1"_s, u"生日"_s, 5, 1);
    f.reload();
    f.notificationsAllowed = false;
    QVERIFY(f.click(u"bellButton"_s));
    QVERIFY(orvtest::waitUntil([&] { return panel->permissionAlert() != nullptr; }));
    QCOMPARE(f.reminderCalls.last().anniversaries.size(), 1);
    QCOMPARE(*panel->permissionMessage(), u"系统未允许通知。可以在系统设置里为「岚序手账」开启。"_s);

    // Without a scheduler the bell reports that notifications are not allowed.
    NativeSchedulePanelSheet bare(NativeSchedulePanel::anniversaries, f.model.get());
    orvtest::await(bare.notifyReminders());
    QCOMPARE(*bare.permissionMessage(), NativeSchedulePanelSheet::deniedText);
}

// The panel goes while the bell waits for the reminder scheduler (a sleep here): the bell's run
// ends there without touching it.
void TestSchedulePanel::destroyedWhileTheBellWaits()
{
    PanelFixture f;
    NativeSchedulePanelSheet *panel = f.open(NativeSchedulePanel::anniversaries);
    // The task is kept rather than awaited, so the panel can be destroyed while the task is still
    // pending.
    orv::GuardedTask<> bell = panel->notifyReminders();
    QCOMPARE(f.reminderCalls.size(), 1);
    f.panel.reset();
    QVERIFY(orvtest::waitUntil([&] { return bell.isReady(); }));
    // The run must end with this exception, neither hanging nor completing as if the panel were
    // still there.
    QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(bell)));
}

// The panel, and with it the open editor, goes while the editor's save waits for the model to be
// idle or for the service: the save's request still goes out once and lands, and the editor's
// save step ends without touching it.
void TestSchedulePanel::destroyedWhileAnEditorSaves_data()
{
    // The column names must match the names fetched in the test.
    QTest::addColumn<NativeSchedulePanel>("which");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("modelBusy");
    const auto calendars = NativeSchedulePanel::calendars;
    QTest::newRow("a category, waiting for the service") << calendars << u"addCalendarButton"_s << calendarPath << false;
    QTest::newRow("an anniversary, waiting for the service")
        << NativeSchedulePanel::anniversaries << u"addButton"_s << anniversaryPath << false;
    QTest::newRow("a display colour, waiting for the service")
        << calendars << u"colorRow:anniversaryColor"_s << preferencesPath << false;
    // The same save as in the row above, held up one step earlier: it waits inside the model,
    // before any request is sent.
    QTest::newRow("a display colour, waiting for the model to be idle")
        << calendars << u"colorRow:anniversaryColor"_s << preferencesPath << true;
}

void TestSchedulePanel::destroyedWhileAnEditorSaves()
{
    QFETCH(NativeSchedulePanel, which);
    QFETCH(QString, opener);
    QFETCH(QString, path);
    QFETCH(bool, modelBusy);
    PanelFixture f;
    NativeSchedulePanelSheet *panel = f.open(which);
    QVERIFY(f.click(opener));
    QVERIFY(orvtest::waitUntil([&] { return panel->sheet() && panel->sheet()->editor(); }));
    QWidget *editor = panel->sheet()->editor();
    // One loop serves all three editors: the category and the anniversary get a name, while the
    // colour editor has neither field and saves the colour it opened with.
    for (const QString &field : {u"calendarNameField"_s, u"anniversaryNameField"_s}) {
        if (auto *name = editor->findChild<QLineEdit *>(field))
            name->setText(u"工作"_s);
    }

    std::optional<QCoro::Task<bool>> busy;
    if (modelBusy) {
        f.service.scriptNext("GET", u"v1/tasks"_s, orvtest::heldReply());
        // The reload has to occupy the model before the save begins, or the save would go straight
        // to the service.
        busy.emplace(f.model->refresh());
        QVERIFY(orvtest::waitUntil([&] { return f.service.heldCount() == 1; }));
    } else {
        f.service.scriptNext("POST", path, orvtest::heldReply());
    }
    // Optional, because the task comes from whichever editor is open and is filled in by one of
    // the branches below.
    std::optional<orv::GuardedTask<>> save;
    if (auto *calendar = qobject_cast<NativeCalendarEditor *>(editor))
        save.emplace(calendar->submit());
    else if (auto *anniversary = qobject_cast<NativeAnniversaryEditor *>(editor))
        save.emplace(anniversary->submit());
    else
        save.emplace(qobject_cast<NativeDisplayColorEditor *>(editor)->submit());
    // The held request is the save's own POST in the first three rows. In the busy row it is still
    // the reload's GET, with the save waiting behind it.
    QVERIFY(orvtest::waitUntil([&] { return f.service.heldCount() == 1; }));
    QVERIFY(!save->isReady());

    // The panel must go before the release, so that the save resumes to find its editor already
    // destroyed.
    f.panel.reset();
    f.service.releaseHeld();
    QVERIFY(orvtest::waitUntil([&] { return save->isReady(); }));
    QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(*save)));
    if (busy)
        QVERIFY(orvtest::await(std::move(*busy)));
    // In the busy row the POST can leave only once the reload has finished, so it is waited for.
    QVERIFY(orvtest::waitForRequests(f.service, "POST", path));
    // Counting waits until the model has settled, so that a repeated request would be included.
    QVERIFY(orvtest::waitUntilSettled(*f.model));
    QCOMPARE(orvtest::countRequests(f.service, "POST", path), 1);
    // The save succeeded although nobody was left to see it, so it must leave no error message
    // behind.
    QCOMPARE(f.model->message(), std::nullopt);
}

// Supplies a main function with the QApplication that widgets need. The moc file is included after
// it because the test class with its Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(TestSchedulePanel)
#include "tst_schedule_panel.moc"
