// The settings panel and its editors used with the keyboard alone (keys sent through the window
// system, as a keyboard sends them), against the local service: an anniversary and a category are
// added, an editor takes the keyboard in its first field when it opens, Escape in a drop-down or a
// field's menu closes only that popup, Return presses the focused button of an editor and of the
// delete alert, and every Tab stop of the panels and editors shows where the focus is.

#include "account/account_test_fixture.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_alert.h"
#include "controls/native_settings_sheet.h"
#include "controls/native_text_focus_filter.h"
#include "settings/native_anniversary_editor.h"
#include "settings/native_calendar_editor.h"
#include "settings/native_display_color_editor.h"
#include "settings/native_schedule_panel_sheet.h"
#include "support/accessibility.h"
#include "support/keyboard.h"

#include <QAccessible>
#include <QColorDialog>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;
namespace keyboard = orvtest::keyboard;
using orvtest::accessible::descendants;
using orvtest::accessible::names;

namespace {

const QString anniversaryPath = u"v1/schedule/anniversary"_s;

QJsonObject anniversaryA1()
{
    return QJsonObject{{"id", "a1"},    {"version", 1},           {"name", "Anna"}, {"calendar", "solar"},
                       {"month", 4},    {"day", 12},              {"advances", QJsonArray{0}}, {"visible", true}};
}
const QString calendarPath = u"v1/schedule/calendar"_s;

// The panel shown in its own active window, with the app's text focus rules.
struct Panel : accounttest::Fixture
{
    NativeTextFocusFilter textFocus;
    std::unique_ptr<NativeSchedulePanelSheet> panel;

    Panel() { textFocus.install(); }

    LocalService::Account &alice() { return *service.findAccount(account); }

    void open(NativeSchedulePanel which)
    {
        QVERIFY(orvtest::await(model->refresh()));
        service.clearRequests();
        NativeSchedulePanelSheet::Options options;
        options.now = [] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0)); };
        options.refreshReminders = [](QList<NativeAnniversary>, bool) -> QCoro::Task<bool> { co_return true; };
        panel = std::make_unique<NativeSchedulePanelSheet>(which, model.get(), options);
        panel->resize(NativeSchedulePanelSheet::panelSize);
        panel->show();
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel.get(), orvtest::patienceMs));
    }

    // True when nothing was sent since the panel opened: a reload through the model, the marker,
    // is the one request the service received. A save started would hold the model's gate and
    // refuse the reload, or reach the service first.
    bool sentNothingBeforeAReload()
    {
        if (!orvtest::await(model->refresh()))
            return false;
        const QList<LocalService::Request> received = service.requests();
        return received.size() == 1 && received.constFirst().method == "GET"
            && received.constFirst().path == u"v1/tasks"_s;
    }

    // Tab until the keyboard is on the control named `name` (at most once round the window).
    bool tabTo(const QString &name) { return keyboard::tabTo(name, 40); }

    // Opens the panel's editor for a new entry as a keyboard user does: Tab to "+", then Space.
    bool pressAdd()
    {
        if (!tabTo(u"addButton"_s))
            return false;
        keyboard::press(Qt::Key_Space);
        return true;
    }

    // The open sheet, once its window has the keyboard.
    NativeSettingsSheet *sheet() const
    {
        if (!orvtest::waitUntil([&] { return panel->sheet() && panel->sheet()->isActiveWindow(); }))
            return nullptr;
        return panel->sheet();
    }
    template <typename Editor>
    Editor *editor() const
    {
        NativeSettingsSheet *open = sheet();
        return open ? qobject_cast<Editor *>(open->editor()) : nullptr;
    }

    // Tabs to `control` of the open sheet, opens its drop-down (F4) or its menu (the Menu key)
    // and closes that with Escape. The offscreen platform then activates no window; a window
    // manager gives the activation back to the sheet, as done here.
    bool escapeAPopup(const QString &control, Qt::Key opening)
    {
        NativeSettingsSheet *open = sheet();
        if (!open || !tabTo(control))
            return false;
        if (opening == Qt::Key_Menu)
            keyboard::menuKey();
        else
            keyboard::press(opening);
        if (!orvtest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }))
            return false;
        keyboard::press(Qt::Key_Escape);
        if (!orvtest::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }))
            return false;
        if (QGuiApplication::focusWindow() != open->windowHandle()) {
            open->activateWindow();
            return QTest::qWaitForWindowActive(open, orvtest::patienceMs);
        }
        return true;
    }
};

// The focus shows: the shared ring of the app's controls, or the frame of a text field.
bool showsFocus(QWidget *widget)
{
    if (const NativePointerFeedback *feedback = NativePointerFeedback::of(widget))
        return feedback->isFocusRingShown();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->hasFrame();
    return false;
}

} // namespace

class TestKeyboardSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "添加" opens the editor with the keyboard in the name field; Return saves; the keyboard comes
    // back to "添加".
    void anniversaryAddedByKeys()
    {
        Panel f;
        f.open(NativeSchedulePanel::anniversaries);
        QVERIFY(f.tabTo(u"addButton"_s));
        QVERIFY(showsFocus(QApplication::focusWidget()));
        keyboard::press(Qt::Key_Space);
        auto *editor = f.editor<NativeAnniversaryEditor>();
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"anniversaryNameField"_s);
        keyboard::type(u"Anna"_s);
        QCOMPARE(editor->name(), u"Anna"_s);
        keyboard::press(Qt::Key_Return);
        QVERIFY(f.waitForRequestsTo(anniversaryPath));
        QCOMPARE(f.lastBody("POST", anniversaryPath).value(u"name"_s).toString(), u"Anna"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->sheet(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.panel->findChild<QWidget *>(u"addButton"_s),
                                  orvtest::patienceMs);
        QVERIFY(showsFocus(QApplication::focusWidget()));
    }

    // The category editor by keys: name, a preset colour (each swatch shows its ring), Return.
    void categorySavedByKeys()
    {
        Panel f;
        f.open(NativeSchedulePanel::calendars);
        QVERIFY(f.pressAdd());
        auto *editor = f.editor<NativeCalendarEditor>();
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"calendarNameField"_s);
        keyboard::type(u"Work"_s);
        QVERIFY(f.tabTo(u"presetColor2"_s));
        QVERIFY(showsFocus(QApplication::focusWidget()));
        keyboard::press(Qt::Key_Space);
        keyboard::press(Qt::Key_Return);
        QVERIFY(f.waitForRequestsTo(calendarPath));
        const QJsonObject body = f.lastBody("POST", calendarPath);
        QCOMPARE(body.value(u"name"_s).toString(), u"Work"_s);
        QCOMPARE(body.value(u"color"_s).toString(), u"#da760f"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->sheet(), orvtest::patienceMs);
    }

    // Escape closes an open drop-down or a field's menu and nothing more: the editor stays with
    // what was typed, and saving sends it.
    void escapeClosesOnlyThePopup_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("opening");
        const int anniversaries = int(NativeSchedulePanel::anniversaries);
        const int calendars = int(NativeSchedulePanel::calendars);
        QTest::newRow("month") << anniversaries << u"monthPicker"_s << int(Qt::Key_F4);
        QTest::newRow("day") << anniversaries << u"dayPicker"_s << int(Qt::Key_F4);
        QTest::newRow("first reminder") << anniversaries << u"firstReminderPicker"_s << int(Qt::Key_F4);
        QTest::newRow("second reminder") << anniversaries << u"secondReminderPicker"_s << int(Qt::Key_F4);
        QTest::newRow("name's menu") << anniversaries << u"anniversaryNameField"_s << int(Qt::Key_Menu);
        QTest::newRow("year's menu") << anniversaries << u"yearField"_s << int(Qt::Key_Menu);
        QTest::newRow("category name's menu") << calendars << u"calendarNameField"_s << int(Qt::Key_Menu);
        QTest::newRow("colour text's menu") << calendars << u"hexField"_s << int(Qt::Key_Menu);
    }
    void escapeClosesOnlyThePopup()
    {
        QFETCH(int, panel);
        QFETCH(QString, control);
        QFETCH(int, opening);
        Panel f;
        f.open(NativeSchedulePanel(panel));
        QVERIFY(f.pressAdd());
        NativeSettingsSheet *sheet = f.sheet();
        QVERIFY(sheet);
        keyboard::type(u"Anna"_s);
        QVERIFY(f.escapeAPopup(control, Qt::Key(opening)));
        QCOMPARE(f.panel->sheet(), sheet);
        QVERIFY(sheet->isVisible());
        auto *name = sheet->findChild<QLineEdit *>(panel == int(NativeSchedulePanel::anniversaries)
                                                       ? u"anniversaryNameField"_s
                                                       : u"calendarNameField"_s);
        QCOMPARE(name->text(), u"Anna"_s);
        QCOMPARE(f.service.requests().size(), 0);

        // The next Escape belongs to the editor once the keyboard is off its fields.
        QVERIFY(f.tabTo(u"cancelButton"_s));
        keyboard::press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->sheet(), orvtest::patienceMs);
        QVERIFY(f.sentNothingBeforeAReload());
    }

    // Escape then save: what was typed before the drop-down reaches the service.
    void typedNameSurvivesADropDown()
    {
        Panel f;
        f.open(NativeSchedulePanel::anniversaries);
        QVERIFY(f.pressAdd());
        QVERIFY(f.editor<NativeAnniversaryEditor>());
        keyboard::type(u"Anna"_s);
        QVERIFY(f.escapeAPopup(u"monthPicker"_s, Qt::Key_F4));
        keyboard::press(Qt::Key_Return);
        QVERIFY(f.waitForRequestsTo(anniversaryPath));
        QCOMPARE(f.lastBody("POST", anniversaryPath).value(u"name"_s).toString(), u"Anna"_s);
        // The save ends (the editor closes) before the model goes.
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->sheet(), orvtest::patienceMs);
    }

    // A display colour by keys: the editor opens in its colour text, Escape in the text's menu keeps
    // what was typed, Return saves it.
    void displayColourSurvivesAMenu()
    {
        Panel f;
        f.open(NativeSchedulePanel::calendars);
        QVERIFY(f.tabTo(u"colorRow:repeatColor"_s));
        keyboard::press(Qt::Key_Space);
        QVERIFY(f.editor<NativeDisplayColorEditor>());
        QCOMPARE(QApplication::focusWidget()->objectName(), u"hexField"_s);
        keyboard::type(u"#123456"_s);
        QVERIFY(f.escapeAPopup(u"hexField"_s, Qt::Key_Menu));
        QCOMPARE(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text(), u"#123456"_s);
        keyboard::press(Qt::Key_Return);
        QVERIFY(f.waitForRequestsTo(u"v1/schedule/preferences"_s));
        QCOMPARE(f.lastBody("POST", u"v1/schedule/preferences"_s).value(u"repeatColor"_s).toString(), u"#123456"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->sheet(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.panel->findChild<QWidget *>(u"colorRow:repeatColor"_s),
                                  orvtest::patienceMs);
    }

    // The colour picker opened from the keyboard gives it back to its well when Escape closes it.
    void colourPickerGivesTheKeyboardBack()
    {
        Panel f;
        f.open(NativeSchedulePanel::calendars);
        QVERIFY(f.pressAdd());
        NativeSettingsSheet *sheet = f.sheet();
        QVERIFY(sheet);
        QVERIFY(f.tabTo(u"colorPickerButton"_s));
        keyboard::press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QColorDialog *>(QApplication::activeWindow()), orvtest::patienceMs);
        // The first Escape may only end the editing of one of its fields.
        for (int i = 0; i < 2 && qobject_cast<QColorDialog *>(QApplication::activeWindow()); ++i)
            keyboard::press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), sheet->findChild<QWidget *>(u"colorPickerButton"_s),
                                  orvtest::patienceMs);
        QVERIFY(showsFocus(QApplication::focusWidget()));
        QCOMPARE(f.panel->sheet(), sheet);
    }

    // Return presses the focused button of an editor: on "取消" it cancels, nothing is sent.
    void returnOnTheFocusedCancelCancels()
    {
        Panel f;
        f.open(NativeSchedulePanel::calendars);
        QVERIFY(f.pressAdd());
        QVERIFY(f.editor<NativeCalendarEditor>());
        keyboard::type(u"Work"_s);
        QVERIFY(f.tabTo(u"cancelButton"_s));
        QVERIFY(showsFocus(QApplication::focusWidget()));
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->sheet(), orvtest::patienceMs);
        QVERIFY(f.sentNothingBeforeAReload());
    }

    // In the delete alert, Return presses the default "取消" until the keyboard is on "删除",
    // where Return deletes. The alert reads its buttons in the order shown.
    void returnOnTheFocusedDeleteDeletes()
    {
        Panel f;
        f.alice().anniversaries.append(anniversaryA1());
        f.open(NativeSchedulePanel::anniversaries);
        const QString row = u"anniversaryRow:a1"_s;
        auto openAlert = [&]() -> NativeAlert * {
            if (!f.tabTo(row) || !keyboard::menuKey())
                return nullptr;
            if (!orvtest::waitUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
                return nullptr;
            keyboard::press(Qt::Key_Down);
            keyboard::press(Qt::Key_Return);
            if (!orvtest::waitUntil([&] { return f.panel->deletionAlert() && f.panel->deletionAlert()->isActiveWindow(); }))
                return nullptr;
            return f.panel->deletionAlert();
        };
        NativeAlert *alert = openAlert();
        QVERIFY(alert);
        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(alert);
        QStringList buttons;
        for (int i = 0; i < tree->childCount(); ++i) {
            if (tree->child(i)->role() == QAccessible::Button)
                buttons.append(tree->child(i)->text(QAccessible::Name));
        }
        QCOMPARE(buttons, (QStringList{u"取消"_s, u"删除"_s}));
        QCOMPARE(QApplication::focusWidget(), alert->cancelButton());
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->deletionAlert(), orvtest::patienceMs);
        QVERIFY(f.sentNothingBeforeAReload());
        // The keyboard is back on the row.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget()->objectName(), row, orvtest::patienceMs);

        alert = openAlert();
        QVERIFY(alert);
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), alert->confirmButton());
        QVERIFY(showsFocus(alert->confirmButton()));
        keyboard::press(Qt::Key_Return);
        QVERIFY(orvtest::waitForRequests(f.service, "DELETE", anniversaryPath));
        QCOMPARE(orvtest::requestsTo(f.service, anniversaryPath).last().json().value(u"id"_s).toString(), u"a1"_s);
        // The row went: the keyboard is on "添加", not nowhere.
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->findChild<QWidget *>(row), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.panel->findChild<QWidget *>(u"addButton"_s),
                                  orvtest::patienceMs);
    }

    // Read through QAccessible: the panel's title and section captions are headings; in the
    // anniversary editor the title is a heading, 公历 / 农历 are radio buttons (the one chosen
    // checked), and each drop-down, read by its value, is labelled by 月, 日, 提醒一 or 提醒二; the
    // category editor's preset colours are radio buttons.
    void panelsAndEditorsForAssistiveTechnology()
    {
        Panel f;
        f.alice().anniversaries.append(anniversaryA1());
        f.open(NativeSchedulePanel::anniversaries);
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(f.panel.get());
        const QStringList headings = names(descendants(panel, QAccessible::Heading));
        QVERIFY2(headings.contains(u"纪念日"_s), qPrintable(headings.join(u", "_s)));
        QVERIFY2(headings.contains(u"纪念日列表"_s), qPrintable(headings.join(u", "_s)));

        QVERIFY(f.pressAdd());
        NativeSettingsSheet *sheet = f.sheet();
        QVERIFY(sheet);
        QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(sheet);
        QCOMPARE(names(descendants(editor, QAccessible::Heading)), QStringList{u"添加纪念日"_s});
        const QList<QAccessibleInterface *> radios = descendants(editor, QAccessible::RadioButton);
        QCOMPARE(names(radios), (QStringList{u"公历"_s, u"农历"_s}));
        QVERIFY(radios.first()->state().checked);
        QVERIFY(!radios.last()->state().checked);
        QVERIFY(descendants(editor, QAccessible::CheckBox).size() <= 1); // only "截图中显示"
        for (const auto &[name, label] : {std::pair{u"monthPicker"_s, u"月"_s}, std::pair{u"dayPicker"_s, u"日"_s},
                                          std::pair{u"firstReminderPicker"_s, u"提醒一"_s},
                                          std::pair{u"secondReminderPicker"_s, u"提醒二"_s}}) {
            QAccessibleInterface *picker = QAccessible::queryAccessibleInterface(sheet->findChild<QComboBox *>(name));
            QStringList labels;
            for (const auto &relation : picker->relations(QAccessible::Label))
                labels.append(relation.first->text(QAccessible::Name));
            QVERIFY2(labels.contains(label), qPrintable(name + u": "_s + labels.join(u", "_s)));
        }

        f.panel.reset();
        Panel categories;
        categories.open(NativeSchedulePanel::calendars);
        QVERIFY(categories.pressAdd());
        NativeSettingsSheet *categorySheet = categories.sheet();
        QVERIFY(categorySheet);
        const QList<QAccessibleInterface *> swatches =
            descendants(QAccessible::queryAccessibleInterface(categorySheet), QAccessible::RadioButton);
        QCOMPARE(swatches.size(), 10);
        QCOMPARE(std::count_if(swatches.cbegin(), swatches.cend(), [](QAccessibleInterface *swatch) {
                     return swatch->state().checked;
                 }),
                 1);
    }

    // Escape in an editor's field leaves the editor open with the keyboard resting beside the
    // field, which shows the ring; Tab goes on to the control after the field, not to the top.
    void escapeInAFieldKeepsTheKeyboardThere_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("field");
        QTest::newRow("anniversary name") << int(NativeSchedulePanel::anniversaries) << u"anniversaryNameField"_s;
        QTest::newRow("anniversary year") << int(NativeSchedulePanel::anniversaries) << u"yearField"_s;
        QTest::newRow("category name") << int(NativeSchedulePanel::calendars) << u"calendarNameField"_s;
    }
    void escapeInAFieldKeepsTheKeyboardThere()
    {
        QFETCH(int, panel);
        QFETCH(QString, field);
        Panel f;
        f.open(NativeSchedulePanel(panel));
        QVERIFY(f.pressAdd());
        NativeSettingsSheet *sheet = f.sheet();
        QVERIFY(sheet);
        QVERIFY(f.tabTo(field));
        keyboard::press(Qt::Key_Tab);
        QWidget *after = QApplication::focusWidget();
        QVERIFY(f.tabTo(field));
        QWidget *edit = QApplication::focusWidget();
        keyboard::press(Qt::Key_Escape);
        QVERIFY(f.panel->sheet());
        QVERIFY(!edit->hasFocus());
        QCOMPARE(QApplication::focusWidget()->window(), sheet);
        QVERIFY(NativePointerFeedback::of(edit) && NativePointerFeedback::of(edit)->isFocusRingShown());
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QVERIFY(showsFocus(after));
        QVERIFY(!NativePointerFeedback::of(edit)->isFocusRingShown());
        // The next Escape is the editor's: it closes.
        keyboard::press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->sheet(), orvtest::patienceMs);
    }

    // An anniversary row takes a plan row's keys: the Menu key and Shift+F10 open its menu under
    // it, Delete asks to delete it (the alert, whose "删除" deletes at the service).
    void anniversaryRowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("menu");
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << false;
    }
    void anniversaryRowKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, menu);
        Panel f;
        f.alice().anniversaries.append(anniversaryA1());
        f.open(NativeSchedulePanel::anniversaries);
        const QString row = u"anniversaryRow:a1"_s;
        QVERIFY(f.tabTo(row));
        if (key == Qt::Key_Menu)
            keyboard::menuKey();
        else
            keyboard::press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (menu) {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), orvtest::patienceMs);
            auto *opened = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QWidget *rowWidget = f.panel->findChild<QWidget *>(row);
            QVERIFY(opened->geometry().top() >= rowWidget->mapToGlobal(QPoint(0, rowWidget->height())).y() - 1);
            keyboard::press(Qt::Key_Down);
            keyboard::press(Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.panel->deletionAlert() && f.panel->deletionAlert()->isActiveWindow(), orvtest::patienceMs);
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.panel->deletionAlert()->confirmButton());
        keyboard::press(Qt::Key_Return);
        QVERIFY(orvtest::waitForRequests(f.service, "DELETE", anniversaryPath));
        QCOMPARE(orvtest::requestsTo(f.service, anniversaryPath).last().json().value(u"id"_s).toString(), u"a1"_s);
        // The deletion ends (the row goes) before the model does.
        QVERIFY(orvtest::waitUntil([&] { return !f.panel->findChild<QWidget *>(row); }));
        QVERIFY(orvtest::waitUntilSettled(*f.model));
    }

    // Round each panel and editor with Tab: every stop shows the focus; the form is no stop.
    void everyStopShowsTheFocus_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<bool>("editor");
        QTest::newRow("anniversaries panel") << int(NativeSchedulePanel::anniversaries) << false;
        QTest::newRow("calendars panel") << int(NativeSchedulePanel::calendars) << false;
        QTest::newRow("anniversary editor") << int(NativeSchedulePanel::anniversaries) << true;
        QTest::newRow("category editor") << int(NativeSchedulePanel::calendars) << true;
    }
    void everyStopShowsTheFocus()
    {
        QFETCH(int, panel);
        QFETCH(bool, editor);
        Panel f;
        f.alice().anniversaries.append(anniversaryA1());
        f.alice().calendars.append(QJsonObject{{"id", "c1"}, {"name", "工作"}, {"color", "#0a84ff"}, {"version", 1}});
        f.open(NativeSchedulePanel(panel));
        QWidget *window = f.panel.get();
        if (editor) {
            QVERIFY(f.pressAdd());
            window = f.sheet();
            QVERIFY(window);
        }
        QStringList seen;
        for (int i = 0; i < 60; ++i) {
            keyboard::press(Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QVERIFY2(!qobject_cast<QScrollArea *>(focused), qPrintable(focused->objectName()));
            QVERIFY2(showsFocus(focused), qPrintable(QString::fromLatin1(focused->metaObject()->className()) + u' ' + focused->objectName()));
            const QString name = focused->objectName();
            if (seen.contains(name))
                break;
            seen.append(name);
        }
        QVERIFY(seen.size() > 2);
        QCOMPARE(window->isActiveWindow(), true);
    }
};

QTEST_MAIN(TestKeyboardSettings)
#include "tst_keyboard_settings.moc"
