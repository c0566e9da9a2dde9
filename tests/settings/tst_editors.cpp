// The colour field and the three editors of the schedule settings, driven through their widgets
// with a save action that records what it was given.

#include "controls/native_mac_compact_editor.h"
#include "model/cancellable_sleep.h"
#include "model/text_limits.h"
#include "settings/native_anniversary_editor.h"
#include "settings/native_calendar_editor.h"
#include "settings/native_display_color_editor.h"
#include "settings/native_hex_color_field.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A save action that answers `result` after one turn of the event loop and remembers its calls.
template <typename... Args>
struct RecordingSave
{
    // Read at the moment the action is invoked and handed on by value, so changing it later
    // affects the next save and not one already running.
    bool result = true;
    // One entry per invocation, failing saves included, so its size tells whether a click or key
    // really started a save.
    QList<std::tuple<Args...>> calls;

    // Static and given the result by value, so the suspended coroutine holds no pointer to the
    // recorder. The sleep makes the save outlast the click that started it, which gives a test
    // time to look at the editor while it is saving.
    static QCoro::Task<bool> answer(bool result)
    {
        co_await orv::sleepFor(std::chrono::milliseconds(1));
        co_return result;
    }

    // The returned function keeps a pointer to this object. The tests therefore declare the
    // recorder before the editor that receives the action, so that it is destroyed after it.
    std::function<QCoro::Task<bool>(Args...)> action()
    {
        return [this](Args... args) {
            // Recorded before the coroutine is created: the call is in the list as soon as the
            // action has been invoked, without a turn of the event loop.
            calls.append(std::tuple<Args...>(args...));
            return answer(result);
        };
    }
};

// Replaces the field's content through key events, as a user would, so the field reports the
// changes as edits. An empty text leaves the field cleared, because the loop keeps `ascii` true
// and keyClicks then has nothing to send.
void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    // Deleting first means that the editor sees an empty field before the new text; ASCII text
    // then arrives one character at a time, with every partial text passing through the editor's
    // rules.
    QTest::keyClick(field, Qt::Key_Backspace);
    bool ascii = true;
    // A line break also takes the single-event path, so it is delivered as part of the text and
    // not as a key of its own.
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128 && c != u'\n';
    if (ascii) {
        QTest::keyClicks(field, text);
    } else {
        // QTest types ASCII only; a key event may carry any text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        // sendEvent delivers before it returns, so the event can live on the stack. The whole text
        // arrives in one step, without the partial states that typed ASCII goes through.
        QApplication::sendEvent(field, &press);
    }
}

// Selects by the value stored with the entry, not by label or position. When the value is not on
// offer, QVERIFY2 marks the test as failed but returns from this helper alone, and the calling
// test goes on.
void choose(QComboBox *picker, qint64 value)
{
    const int index = picker->findData(value);
    QVERIFY2(index >= 0, qPrintable(u"no choice "_s + QString::number(value)));
    picker->setCurrentIndex(index);
}

// The stored values in the order the list shows them, so comparing the result checks the order of
// the choices as well as their presence.
QList<qint64> values(const QComboBox *picker)
{
    QList<qint64> found;
    for (int index = 0; index < picker->count(); ++index)
        found.append(picker->itemData(index).toLongLong());
    return found;
}

// Both ends are included: range(1, 28) has 28 values. It is empty when `from` is greater than
// `to`.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> list;
    for (qint64 value = from; value <= to; ++value)
        list.append(value);
    return list;
}

// All three editors give their save button this object name. The search covers nested children
// too, and yields null if there is no such button.
QPushButton *saveButton(QWidget *editor)
{
    return editor->findChild<QPushButton *>(u"saveButton"_s);
}

// Each value here differs from what a new anniversary gets or sits on an edge: 29 February exists
// in leap years only, there are three advances for two pickers, it is hidden, and the start date
// is not the day the tests pass as today. Tests that need another case change single fields of the
// copy.
NativeAnniversary storedAnniversary()
{
    NativeAnniversary a;
    a.id = u"ann-7"_s;
    a.version = 4;
    a.name = u"结婚纪念日"_s;
    a.calendar = u"solar"_s;
    a.year = 2024;
    a.month = 2;
    a.day = 29;
    a.advances = {0, 7, 30};
    a.visible = false;
    a.startDate = u"2024-01-01"_s;
    return a;
}

} // namespace

// The class has no members, so every test sets up the widgets and recorders it needs. Qt Test runs
// the slots in the order declared here and calls a slot ending in _data to supply the rows for the
// test of the same name.
class TestSettingsEditors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colorText_data();
    void colorText();
    void pickedColorText_data();
    void pickedColorText();
    void presetsFollowTheText();
    void displayEditorSavesAsTypedAndStaysOpenOnFailure();

    void calendarEditorRules_data();
    void calendarEditorRules();
    void calendarEditorStartsAndSends();

    void anniversaryEditorStartValues();
    void dayLimit_data();
    void dayLimit();
    void dayFollowsTheLimit();
    void retypingTheYearKeepsThe29th();
    void yearAndNameRules_data();
    void yearAndNameRules();
    void fieldsOfNewAndEditedAnniversaries();
    void advances_data();
    void advances();
    void offListValuesStaySelectable();
    void unknownCalendarAndDayAboveLimitOpenUnchanged();
    void saveResultDecidesTheDismissal();
    void pastedNameIsNeverCut_data();
    void pastedNameIsNeverCut();

};

// Two separate rules are tabled. A text is valid only as a hash followed by exactly six
// hexadecimal digits, in either case. The tint is a more lenient reading, so that there is a
// colour to show even while the text is invalid.
void TestSettingsEditors::colorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("tint"); // the colour swatches and the picker show

    QTest::newRow("upper case") << u"#ABCDEF"_s << true << u"#abcdef"_s;
    QTest::newRow("lower case") << u"#ca3b38"_s << true << u"#ca3b38"_s;
    // This blue is the tint expected when the text cannot be read as a number at all. It is also
    // the colour of the sixth preset and the one a new calendar type starts with.
    QTest::newRow("not a digit") << u"#abcdeg"_s << false << u"#0071e3"_s;
    // The tint fits dropping the first character whatever it is: "a3b38" is left, read as a number
    // and padded on the left to 0a3b38.
    QTest::newRow("no hash") << u"ca3b38"_s << false << u"#0a3b38"_s;
    QTest::newRow("empty") << QString() << false << u"#0071e3"_s;
    // Three digits are not expanded as in CSS: the number fff becomes 000fff, not ffffff.
    QTest::newRow("three digits") << u"#fff"_s << false << u"#000fff"_s;
    // With eight digits the low six remain: 12345678 gives 345678.
    QTest::newRow("eight digits") << u"#12345678"_s << false << u"#345678"_s;
    // Here the dropped first character is the space, and the hash that remains is no digit, hence
    // the fallback colour.
    QTest::newRow("leading space") << u" #abcdef"_s << false << u"#0071e3"_s;
    QTest::newRow("trailing space") << u"#abcdef "_s << false << u"#0071e3"_s;
    QTest::newRow("trailing line break") << u"#abcdef\n"_s << false << u"#0071e3"_s;
    // Number parsers often accept a 0x prefix or a sign. This row and the plus sign below have the
    // right length of seven characters, so a length check with such a parser would let them
    // through.
    QTest::newRow("0x form") << u"#0x1234"_s << false << u"#0071e3"_s;
    QTest::newRow("0x instead of hash") << u"0xabcdef"_s << false << u"#0071e3"_s;
    QTest::newRow("plus sign") << u"#+abcde"_s << false << u"#0071e3"_s;
}

void TestSettingsEditors::colorText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, tint);
    QCOMPARE(NativeHexColorField::isValidColorText(text), valid);

    NativeHexColorField field(u"选择颜色"_s, text);
    // QColor::name() is in lower case, which is why the upper-case row expects a lower-case tint.
    QCOMPARE(field.selection().name(), tint);
    // The field is not shown in this test, so isVisible() would be false for any child.
    // isVisibleTo() tells whether the hint would appear once its parent does.
    QCOMPARE(field.findChild<QLabel *>(u"hexHint"_s)->isVisibleTo(&field), !valid);
}

void TestSettingsEditors::pickedColorText_data()
{
    QTest::addColumn<double>("red");
    QTest::addColumn<double>("green");
    QTest::addColumn<double>("blue");
    QTest::addColumn<QString>("text");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("pure red") << 1.0 << 0.0 << 0.0 << u"#ff0000"_s;
    // Channels are scaled by 255 and halves round up: 0.49 gives 0, 0.5 gives 1 and 1.5 gives 2.
    // Rounding halves to the even number would turn the middle channel into 0.
    QTest::newRow("just below half a step") << 0.49 / 255 << 0.5 / 255 << 1.5 / 255 << u"#000102"_s;
    // Clamped to the range 0 to 1 first: -0.2 becomes 00 and 1.7 becomes ff.
    QTest::newRow("out of range") << -0.2 << 1.7 << 0.0 << u"#00ff00"_s;
    // A channel that is not a number counts as 0. The green channel is 0.5 * 255 = 127.5, which
    // rounds to 128, or 80 in hexadecimal.
    QTest::newRow("not a number") << nan << 0.5 << 1.0 << u"#0080ff"_s;
}

void TestSettingsEditors::pickedColorText()
{
    QFETCH(double, red);
    QFETCH(double, green);
    QFETCH(double, blue);
    QFETCH(QString, text);
    QCOMPARE(NativeHexColorField::hexText(red, green, blue), text);
}

// The text is the one state of the field: typing, presets and the picker all write it, and the
// checked preset and the picker's colour are read from it. The steps build on each other, so their
// order matters.
void TestSettingsEditors::presetsFollowTheText()
{
    NativeHexColorField field(u"日程类型颜色"_s, u"#123456"_s);
    QSignalSpy changes(&field, &NativeHexColorField::hexChanged);
    auto *preset1 = field.findChild<QAbstractButton *>(u"presetColor1"_s);
    QCOMPARE(preset1->toolTip(), u"#CA3B38"_s);
    QCOMPARE(preset1->accessibleName(), u"预设颜色 #CA3B38"_s);
    QVERIFY(!field.selectedPreset());

    // Typed in upper case: the preset is checked and the text stays as typed.
    type(field.findChild<QLineEdit *>(u"hexField"_s), u"#CA3B38"_s);
    QCOMPARE(field.hex(), u"#CA3B38"_s);
    // The index counts from 0 while the object names count from 1, so presetColor1 is index 0. The
    // match ignores case.
    QCOMPARE(field.selectedPreset(), std::optional<int>(0));
    QVERIFY(preset1->isChecked());

    QTest::mouseClick(field.findChild<QAbstractButton *>(u"presetColor6"_s), Qt::LeftButton);
    // A preset writes its colour in lower case, although its tool tip shows upper case; only typed
    // text keeps the case the user gave it.
    QCOMPARE(field.hex(), u"#0071e3"_s);
    QVERIFY(!preset1->isChecked());
    QVERIFY(field.findChild<QAbstractButton *>(u"presetColor6"_s)->isChecked());
    QCOMPARE(field.findChild<QLineEdit *>(u"hexField"_s)->text(), u"#0071e3"_s);

    // Choosing the preset already shown, by click or by Space, keeps its checkmark.
    auto *preset6 = field.findChild<QAbstractButton *>(u"presetColor6"_s);
    QTest::mouseClick(preset6, Qt::LeftButton);
    // A checkable button on its own toggles with each click, so a second click would clear the
    // mark although the text still names this colour.
    QVERIFY(preset6->isChecked());
    preset6->setFocus(Qt::TabFocusReason);
    QTest::keyClick(preset6, Qt::Key_Space);
    QVERIFY(preset6->isChecked());
    QCOMPARE(field.hex(), u"#0071e3"_s);

    // The picker writes lower case through the same text; an invalid colour changes nothing.
    field.setSelection(QColor(255, 0, 0));
    QCOMPARE(field.hex(), u"#ff0000"_s);
    field.setSelection(QColor());
    QCOMPARE(field.hex(), u"#ff0000"_s);
    // The latest announcement is still the red one, so the invalid colour was not announced as a
    // change either.
    QCOMPARE(changes.last().first().toString(), u"#ff0000"_s);

    // The picker opens as a window of its own and writes what the user moves to.
    QColorDialog *picker = field.openPicker();
    QVERIFY(picker && picker->isWindow());
    QCOMPARE(picker->currentColor(), QColor(255, 0, 0));
    // The dialog has not been accepted at this point: moving to a colour is enough to write the
    // text.
    picker->setCurrentColor(QColor(0, 0x80, 0xff));
    QCOMPARE(field.hex(), u"#0080ff"_s);
}

// Follows one editor through a failed save, a successful one and Cancel. The editor only asks to
// be dismissed; nothing here acts on the signal, so the same editor can be used after it.
void TestSettingsEditors::displayEditorSavesAsTypedAndStaysOpenOnFailure()
{
    RecordingSave<QString> save;
    save.result = false;
    NativeDisplayColorEditor editor(u"纪念日颜色"_s, u"#a63630"_s, save.action());
    QSignalSpy dismissed(&editor, &NativeDisplayColorEditor::dismissRequested);
    QCOMPARE(editor.findChild<QLabel *>(u"hexColorFieldTitle"_s)->text(), u"选择颜色"_s);
    QCOMPARE(editor.findChild<QLabel *>(u"compactEditorTitle"_s)->text(), u"纪念日颜色"_s);
    QVERIFY(editor.canSave());

    type(editor.findChild<QLineEdit *>(u"hexField"_s), u"#ABC"_s);
    QVERIFY(!saveButton(&editor)->isEnabled());
    type(editor.findChild<QLineEdit *>(u"hexField"_s), u"#ABCDEF"_s);
    QVERIFY(saveButton(&editor)->isEnabled());

    QTest::mouseClick(saveButton(&editor), Qt::LeftButton);
    // The click starts the save before it returns, and the recorded action cannot finish without
    // the event loop, so the saving state can be checked here without a race.
    QVERIFY(editor.saving());
    QVERIFY(!saveButton(&editor)->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return !editor.saving(); }, orvtest::patienceMs));
    QCOMPARE(save.calls.size(), 1);
    // The typed case reaches the save action unchanged; valid text is not turned into lower case
    // on the way.
    QCOMPARE(std::get<0>(save.calls.first()), u"#ABCDEF"_s);
    QCOMPARE(dismissed.size(), 0);
    QVERIFY(saveButton(&editor)->isEnabled());

    save.result = true;
    QTest::mouseClick(saveButton(&editor), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return dismissed.size() == 1; }, orvtest::patienceMs));

    // Cancel uses the same signal as a successful save, so the count goes from 1 to 2.
    QTest::mouseClick(editor.findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
    QCOMPARE(dismissed.size(), 2);
}

void TestSettingsEditors::calendarEditorRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("canSave");

    // Three emoji and two joiners, which are eight UTF-16 units. Thirty of these are 240 units yet
    // still 30 characters, so a limit that counted units or code points would refuse that row.
    const QString family = u"👨‍👩‍👧"_s; // one character made of five code points
    QTest::newRow("plain") << u"工作"_s << u"#0071e3"_s << true;
    QTest::newRow("30 characters") << QString(30, u'名') << u"#0071e3"_s << true;
    QTest::newRow("31 characters") << QString(31, u'名') << u"#0071e3"_s << false;
    QTest::newRow("30 emoji families") << family.repeated(30) << u"#0071e3"_s << true;
    // 1 + 29 + 1 = 31 characters: the outer spaces are counted, not trimmed away before the check.
    QTest::newRow("spaces count") << u" "_s + QString(29, u'a') + u" "_s << u"#0071e3"_s << false;
    // Within the length limit, but a name needs at least one character that is not white space.
    QTest::newRow("only spaces") << u"   "_s << u"#0071e3"_s << false;
    QTest::newRow("empty") << QString() << u"#0071e3"_s << false;
    QTest::newRow("invalid colour") << u"工作"_s << u"#0071e"_s << false;
    QTest::newRow("upper-case colour") << u"工作"_s << u"#0071E3"_s << true;
}

void TestSettingsEditors::calendarEditorRules()
{
    QFETCH(QString, name);
    QFETCH(QString, color);
    QFETCH(bool, canSave);
    RecordingSave<QString, QString> save;
    NativeCalendarEditor editor(std::nullopt, save.action());
    // setText and setHex put the values in directly, without key events, so the rules have to
    // follow programmatic changes as well as typing.
    editor.findChild<QLineEdit *>(u"calendarNameField"_s)->setText(name);
    editor.findChild<NativeHexColorField *>()->setHex(color);
    QCOMPARE(editor.canSave(), canSave);
    QCOMPARE(saveButton(&editor)->isEnabled(), canSave);
}

void TestSettingsEditors::calendarEditorStartsAndSends()
{
    RecordingSave<QString, QString> save;
    NativeCalendarEditor fresh(std::nullopt, save.action());
    QCOMPARE(fresh.findChild<QLabel *>(u"compactEditorTitle"_s)->text(), u"新建日程类型"_s);
    QCOMPARE(fresh.name(), QString());
    QCOMPARE(fresh.color(), u"#0071e3"_s);
    QVERIFY(fresh.findChild<QAbstractButton *>(u"presetColor6"_s)->isChecked());
    QVERIFY(!saveButton(&fresh)->isEnabled());
    QCOMPARE(fresh.findChild<QLabel *>(u"hexColorFieldTitle"_s)->text(), u"日程类型颜色"_s);

    const NativeCalendar stored{u"cal-3"_s, u"学习"_s, u"#288b52"_s, 5};
    NativeCalendarEditor editor(stored, save.action());
    editor.show();
    editor.activateWindow();
    // The focus that type() sets becomes real keyboard focus only in an active window, so the keys
    // below wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&editor, orvtest::patienceMs));
    QSignalSpy dismissed(&editor, &NativeCalendarEditor::dismissRequested);
    QCOMPARE(editor.findChild<QLabel *>(u"compactEditorTitle"_s)->text(), u"编辑日程类型"_s);
    QCOMPARE(editor.name(), u"学习"_s);
    QVERIFY(editor.findChild<QAbstractButton *>(u"presetColor4"_s)->isChecked());

    type(editor.findChild<QLineEdit *>(u"calendarNameField"_s), u"  学习 "_s);
    type(editor.findChild<QLineEdit *>(u"hexField"_s), u"#0071E3"_s);
    // Return in the colour field saves like a click on the button; the button itself is not
    // touched in this part.
    QTest::keyClick(editor.findChild<QLineEdit *>(u"hexField"_s), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return dismissed.size() == 1; }, orvtest::patienceMs));
    QCOMPARE(save.calls.size(), 1);
    // The name goes out with its outer spaces, just as they were counted against the limit.
    QCOMPARE(std::get<0>(save.calls.first()), u"  学习 "_s);
    QCOMPARE(std::get<1>(save.calls.first()), u"#0071E3"_s);
}

// The last constructor argument takes the place of today's date. It fills year, month and day of a
// new anniversary, and the test does not depend on the day it runs.
void TestSettingsEditors::anniversaryEditorStartValues()
{
    RecordingSave<QJsonObject> save;
    NativeAnniversaryEditor editor(std::nullopt, save.action(), nullptr, QDate(2026, 2, 10));
    QCOMPARE(editor.findChild<QLabel *>(u"compactEditorTitle"_s)->text(), u"添加纪念日"_s);
    QCOMPARE(editor.calendar(), u"solar"_s);
    QVERIFY(editor.findChild<QAbstractButton *>(u"solarButton"_s)->isChecked());
    QCOMPARE(editor.year(), u"2026"_s);
    QCOMPARE(editor.findChild<QComboBox *>(u"monthPicker"_s)->currentText(), u"2 月"_s);
    QCOMPARE(editor.findChild<QComboBox *>(u"dayPicker"_s)->currentText(), u"10 日"_s);
    QCOMPARE(editor.findChild<QComboBox *>(u"firstReminderPicker"_s)->currentText(), u"当天"_s);
    QCOMPARE(editor.findChild<QComboBox *>(u"secondReminderPicker"_s)->currentText(), u"不提醒"_s);
    QVERIFY(editor.findChild<QCheckBox *>(u"visibleCheckBox"_s)->isChecked());
    QVERIFY(!editor.canSave()); // no name yet
    QCOMPARE(editor.editor()->width(), NativeAnniversaryEditor::width);

    const NativeAnniversary stored = storedAnniversary();
    NativeAnniversaryEditor edited(stored, save.action(), nullptr, QDate(2026, 2, 10));
    QCOMPARE(edited.findChild<QLabel *>(u"compactEditorTitle"_s)->text(), u"编辑纪念日"_s);
    QCOMPARE(edited.name(), stored.name);
    QCOMPARE(edited.year(), u"2024"_s);
    // The stored day wins over the 10th passed as today, and 29 is accepted because 2024 is a leap
    // year.
    QCOMPARE(edited.day(), 29);
    QCOMPARE(edited.findChild<QComboBox *>(u"firstReminderPicker"_s)->currentText(), u"当天"_s);
    // The stored advances are 0, 7 and 30. The two pickers show the first two, and the third has
    // no picker.
    QCOMPARE(edited.findChild<QComboBox *>(u"secondReminderPicker"_s)->currentText(), u"提前 7 天"_s);
    QVERIFY(!edited.findChild<QCheckBox *>(u"visibleCheckBox"_s)->isChecked());
}

void TestSettingsEditors::dayLimit_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("year");
    // The column type has to match the streamed value and the QFETCH exactly, which is why the
    // rows spell out qint64(...) instead of giving a plain int.
    QTest::addColumn<qint64>("month");
    QTest::addColumn<int>("limit");

    // Without a year, 29 February has to stay possible, because the date exists in some years.
    QTest::newRow("solar, no year, February") << u"solar"_s << QString() << qint64(2) << 29;
    QTest::newRow("solar 2025 February") << u"solar"_s << u"2025"_s << qint64(2) << 28;
    QTest::newRow("solar 2024 February") << u"solar"_s << u"2024"_s << qint64(2) << 29;
    // 2100 is divisible by 100 but not by 400, so it is not a leap year.
    QTest::newRow("solar 2100 February") << u"solar"_s << u"2100"_s << qint64(2) << 28;
    // A text that is not a complete valid year counts as no year, so February keeps 29 days while
    // the user is still typing.
    QTest::newRow("partly typed year") << u"solar"_s << u"2"_s << qint64(2) << 29;
    QTest::newRow("year with a space") << u"solar"_s << u"2025 "_s << qint64(2) << 29;
    QTest::newRow("April") << u"solar"_s << u"2026"_s << qint64(4) << 30;
    // A lunar month is offered with 30 days, whatever the year and month say.
    QTest::newRow("lunar") << u"lunar"_s << u"2025"_s << qint64(2) << 30;
    QTest::newRow("unknown calendar counts as solar") << u"julian"_s << u"2025"_s << qint64(2) << 28;
    // A month outside 1 to 12 gets the widest limit, 31, and is not treated as an error.
    QTest::newRow("no such month") << u"solar"_s << u"2025"_s << qint64(13) << 31;
}

void TestSettingsEditors::dayLimit()
{
    QFETCH(QString, calendar);
    QFETCH(QString, year);
    QFETCH(qint64, month);
    QFETCH(int, limit);
    QCOMPARE(NativeAnniversaryEditor::dayLimit(calendar, year, month), limit);
}

void TestSettingsEditors::dayFollowsTheLimit()
{
    RecordingSave<QJsonObject> save;
    NativeAnniversaryEditor editor(std::nullopt, save.action(), nullptr, QDate(2026, 1, 31));
    auto *days = editor.findChild<QComboBox *>(u"dayPicker"_s);
    QCOMPARE(values(days), range(1, 31));

    // Changing the month shortens the list and lowers a day that no longer fits: 31 becomes 30 in
    // April and then 28 in February 2026.
    choose(editor.findChild<QComboBox *>(u"monthPicker"_s), 4);
    QCOMPARE(editor.day(), 30);
    QCOMPARE(values(days), range(1, 30));
    QCOMPARE(days->currentText(), u"30 日"_s);

    choose(editor.findChild<QComboBox *>(u"monthPicker"_s), 2);
    QCOMPARE(editor.day(), 28); // 2026
    type(editor.findChild<QLineEdit *>(u"yearField"_s), QString());
    QCOMPARE(values(days), range(1, 29));
    // The limit has risen to 29 but the day stays at 28: a day is lowered when it must be and not
    // raised again afterwards.
    QCOMPARE(editor.day(), 28);

    QTest::mouseClick(editor.findChild<QAbstractButton *>(u"lunarButton"_s), Qt::LeftButton);
    QCOMPARE(editor.calendar(), u"lunar"_s);
    QCOMPARE(values(days), range(1, 30));
    choose(days, 30);
    QTest::mouseClick(editor.findChild<QAbstractButton *>(u"solarButton"_s), Qt::LeftButton);
    // February without a year allows 29 solar days, so the lunar 30 is lowered to 29 and not to
    // 28.
    QCOMPARE(editor.day(), 29);
}

void TestSettingsEditors::retypingTheYearKeepsThe29th()
{
    RecordingSave<QJsonObject> save;
    NativeAnniversaryEditor editor(storedAnniversary(), save.action(), nullptr, QDate(2026, 3, 1));
    auto *year = editor.findChild<QLineEdit *>(u"yearField"_s);
    // The year passes through the empty text, "2", "20" and "202" before it is "2024". None of
    // these is a valid year, so the limit stays at 29 on the way; a limit of 28 at any step would
    // lower the day for good.
    type(year, u"2024"_s);
    QCOMPARE(editor.day(), 29);
    QCOMPARE(editor.findChild<QComboBox *>(u"dayPicker"_s)->currentText(), u"29 日"_s);
    QCOMPARE(editor.fields().value(u"day"_s).toInteger(), 29);

    // A real year without 29 February lowers it.
    type(year, u"2025"_s);
    QCOMPARE(editor.day(), 28);
}

void TestSettingsEditors::yearAndNameRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("validYear");
    QTest::addColumn<bool>("canSave");

    const QString ok = u"生日"_s;
    // The four rows mark the borders: 1900 and 2100 are both accepted, the years next to them are
    // not.
    QTest::newRow("1899") << ok << u"1899"_s << false << false;
    QTest::newRow("2101") << ok << u"2101"_s << false << false;
    QTest::newRow("1900") << ok << u"1900"_s << true << true;
    QTest::newRow("2100") << ok << u"2100"_s << true << true;
    // An empty year is valid and means that the year is not known.
    QTest::newRow("empty year") << ok << QString() << true << true;
    QTest::newRow("+2000") << ok << u"+2000"_s << true << true;
    QTest::newRow("trailing space") << ok << u"2000 "_s << false << false;
    QTest::newRow("letters") << ok << u"20a0"_s << false << false;
    // Only ASCII digits count, although Unicode classes these characters as decimal digits too.
    QTest::newRow("full-width digits") << ok << u"２０００"_s << false << false;
    // Twenty digits do not fit into 64 bits, so the overflow has to end as an invalid year and not
    // as a wrapped number.
    QTest::newRow("huge") << ok << u"99999999999999999999"_s << false << false;
    QTest::newRow("120 characters") << QString(120, u'a') << u"2000"_s << true << true;
    // The year is valid here and the name is too long, so the two results differ: the year hint
    // stays hidden while saving is refused.
    QTest::newRow("121 characters") << QString(121, u'a') << u"2000"_s << true << false;
    QTest::newRow("only spaces") << u"  \n "_s << u"2000"_s << true << false;
}

void TestSettingsEditors::yearAndNameRules()
{
    QFETCH(QString, name);
    QFETCH(QString, year);
    QFETCH(bool, validYear);
    QFETCH(bool, canSave);
    RecordingSave<QJsonObject> save;
    NativeAnniversaryEditor editor(std::nullopt, save.action(), nullptr, QDate(2026, 2, 10));
    type(editor.findChild<QLineEdit *>(u"anniversaryNameField"_s), name);
    type(editor.findChild<QLineEdit *>(u"yearField"_s), year);
    QCOMPARE(editor.validYear(), validYear);
    QCOMPARE(editor.findChild<QLabel *>(u"yearHint"_s)->isVisibleTo(&editor), !validYear);
    QCOMPARE(editor.canSave(), canSave);
    QCOMPARE(saveButton(&editor)->isEnabled(), canSave);
}

void TestSettingsEditors::fieldsOfNewAndEditedAnniversaries()
{
    RecordingSave<QJsonObject> save;
    NativeAnniversaryEditor fresh(std::nullopt, save.action(), nullptr, QDate(2026, 2, 10));
    type(fresh.findChild<QLineEdit *>(u"anniversaryNameField"_s), u" 妈妈生日 "_s);
    QTest::mouseClick(fresh.findChild<QAbstractButton *>(u"lunarButton"_s), Qt::LeftButton);
    type(fresh.findChild<QLineEdit *>(u"yearField"_s), u"+1990"_s);
    // The month is chosen before the day, since the month decides which days are on offer.
    choose(fresh.findChild<QComboBox *>(u"monthPicker"_s), 8);
    choose(fresh.findChild<QComboBox *>(u"dayPicker"_s), 15);
    choose(fresh.findChild<QComboBox *>(u"secondReminderPicker"_s), 7);
    QTest::mouseClick(fresh.findChild<QCheckBox *>(u"visibleCheckBox"_s), Qt::LeftButton);
    QTest::mouseClick(saveButton(&fresh), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !fresh.saving(); }, orvtest::patienceMs));
    QCOMPARE(save.calls.size(), 1);
    // Whole objects are compared, so an extra or missing key fails as well. The year typed as
    // "+1990" is sent as the number 1990, the untouched first reminder gives the 0 in the
    // advances, and a new anniversary has version 0 and today as its start date.
    const QJsonObject expectedNew{{u"name"_s, u" 妈妈生日 "_s}, {u"calendar"_s, u"lunar"_s}, {u"month"_s, 8},
                                  {u"day"_s, 15}, {u"year"_s, 1990}, {u"advances"_s, QJsonArray{0, 7}},
                                  {u"visible"_s, false}, {u"version"_s, 0}, {u"startDate"_s, u"2026-02-10"_s}};
    QCOMPARE(std::get<0>(save.calls.first()), expectedNew);

    // Edited: its version and start date; the third advance is not sent back; no id.
    NativeAnniversaryEditor edited(storedAnniversary(), save.action(), nullptr, QDate(2026, 2, 10));
    // An emptied year is sent as an explicit null, not left out of the object.
    type(edited.findChild<QLineEdit *>(u"yearField"_s), QString());
    QTest::mouseClick(saveButton(&edited), Qt::LeftButton);
    // Both editors share the recorder, so the second entry is the edited anniversary's.
    QVERIFY(QTest::qWaitFor([&] { return save.calls.size() == 2; }, orvtest::patienceMs));
    const QJsonObject expectedEdit{{u"name"_s, u"结婚纪念日"_s}, {u"calendar"_s, u"solar"_s}, {u"month"_s, 2},
                                   {u"day"_s, 29}, {u"year"_s, QJsonValue::Null}, {u"advances"_s, QJsonArray{0, 7}},
                                   {u"visible"_s, false}, {u"version"_s, 4}, {u"startDate"_s, u"2024-01-01"_s}};
    QCOMPARE(std::get<0>(save.calls.last()), expectedEdit);

    // Without a stored start date, today's key is sent.
    NativeAnniversary noStart = storedAnniversary();
    noStart.startDate.reset();
    NativeAnniversaryEditor legacy(noStart, save.action(), nullptr, QDate(2026, 2, 10));
    QCOMPARE(legacy.fields().value(u"startDate"_s).toString(), u"2026-02-10"_s);
}

void TestSettingsEditors::advances_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("second");
    QTest::addColumn<QJsonArray>("advances");

    QTest::newRow("3 and 3") << qint64(3) << qint64(3) << QJsonArray{3, 3};
    // -1 is the value of the choice without a reminder. It is left out of the list, so the result
    // holds no, one or two advances.
    QTest::newRow("none and 7") << qint64(-1) << qint64(7) << QJsonArray{7};
    QTest::newRow("none twice") << qint64(-1) << qint64(-1) << QJsonArray{};
    // The advances keep the order of the pickers. They are not sorted, and the row with 3 twice
    // shows that duplicates are kept.
    QTest::newRow("unsorted") << qint64(30) << qint64(1) << QJsonArray{30, 1};
}

void TestSettingsEditors::advances()
{
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(QJsonArray, advances);
    RecordingSave<QJsonObject> save;
    NativeAnniversaryEditor editor(std::nullopt, save.action(), nullptr, QDate(2026, 2, 10));
    choose(editor.findChild<QComboBox *>(u"firstReminderPicker"_s), first);
    choose(editor.findChild<QComboBox *>(u"secondReminderPicker"_s), second);
    // The editor has no name, so it could not save, but its fields can be read all the same.
    QCOMPARE(editor.fields().value(u"advances"_s).toArray(), advances);
}

void TestSettingsEditors::offListValuesStaySelectable()
{
    NativeAnniversary stored = storedAnniversary();
    stored.advances = {5};
    RecordingSave<QJsonObject> save;
    NativeAnniversaryEditor editor(stored, save.action(), nullptr, QDate(2026, 2, 10));
    auto *first = editor.findChild<QComboBox *>(u"firstReminderPicker"_s);
    // The stored 5 is not a regular option. It is added at its sorted place between 3 and 7, since
    // the picker could otherwise not show the stored value.
    QCOMPARE(values(first), (QList<qint64>{-1, 0, 1, 2, 3, 5, 7, 14, 30, 60, 90}));
    QCOMPARE(first->currentText(), u"提前 5 天"_s);
    QCOMPARE(editor.fields().value(u"advances"_s).toArray(), QJsonArray{5});
    choose(first, 14);
    // Once another value is chosen, the additional entry is gone and the regular options are left.
    QCOMPARE(values(first), NativeAnniversaryEditor::reminderOptions());
    QCOMPARE(editor.fields().value(u"advances"_s).toArray(), QJsonArray{14});
}

// Opening an editor must not alter stored data: values that it would not offer itself are shown
// and sent back as they were until the user changes them.
void TestSettingsEditors::unknownCalendarAndDayAboveLimitOpenUnchanged()
{
    NativeAnniversary stored = storedAnniversary();
    stored.calendar = u"gregorian"_s;
    stored.year = 2025;
    stored.month = 2;
    stored.day = 30;
    RecordingSave<QJsonObject> save;
    NativeAnniversaryEditor editor(stored, save.action(), nullptr, QDate(2026, 2, 10));
    QVERIFY(!editor.findChild<QAbstractButton *>(u"solarButton"_s)->isChecked());
    QVERIFY(!editor.findChild<QAbstractButton *>(u"lunarButton"_s)->isChecked());
    auto *days = editor.findChild<QComboBox *>(u"dayPicker"_s);
    // An unknown calendar counts as solar, so February 2025 ends at 28. The stored 30 is appended
    // by itself, and 29 is not offered.
    QCOMPARE(values(days), range(1, 28) + QList<qint64>{30});
    QCOMPARE(days->currentText(), u"30 日"_s);
    const QJsonObject fields = editor.fields();
    QCOMPARE(fields.value(u"calendar"_s).toString(), u"gregorian"_s);
    QCOMPARE(fields.value(u"day"_s).toInteger(), 30);

    QTest::mouseClick(editor.findChild<QAbstractButton *>(u"lunarButton"_s), Qt::LeftButton);
    QCOMPARE(editor.fields().value(u"calendar"_s).toString(), u"lunar"_s);
    // The lunar limit is 30, so the day that was above the solar limit now fits and is kept.
    QCOMPARE(editor.day(), 30);
}

void TestSettingsEditors::saveResultDecidesTheDismissal()
{
    RecordingSave<QJsonObject> save;
    save.result = false;
    NativeAnniversaryEditor editor(storedAnniversary(), save.action(), nullptr, QDate(2026, 2, 10));
    QSignalSpy dismissed(&editor, &NativeAnniversaryEditor::dismissRequested);
    QTest::mouseClick(saveButton(&editor), Qt::LeftButton);
    QVERIFY(!saveButton(&editor)->isEnabled());
    // Without this second click, the single recorded call below would not show that a save cannot
    // be started twice.
    QTest::mouseClick(saveButton(&editor), Qt::LeftButton); // ignored while saving
    QVERIFY(QTest::qWaitFor([&] { return !editor.saving(); }, orvtest::patienceMs));
    QCOMPARE(save.calls.size(), 1);
    QCOMPARE(dismissed.size(), 0);
    QVERIFY(saveButton(&editor)->isEnabled());

    // The same editor is used again: a failed save has to leave it ready for another attempt.
    save.result = true;
    QTest::mouseClick(saveButton(&editor), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return dismissed.size() == 1; }, orvtest::patienceMs));
}

void TestSettingsEditors::pastedNameIsNeverCut_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("characters");
    // Combining marks for each letter. They add UTF-16 units but no characters: 120 letters with
    // 300 marks are 120 * 301 = 36,120 units, and 30 letters with 1,100 marks are 30 * 1,101 =
    // 33,030.
    QTest::addColumn<int>("marks");
    // More UTF-16 units than QLineEdit takes by default (32,767), at the name's limit and past it.
    QTest::newRow("anniversary, 120 characters") << u"anniversary"_s << 120 << 300;
    QTest::newRow("anniversary, 300 characters") << u"anniversary"_s << 300 << 120;
    QTest::newRow("category, 30 characters") << u"category"_s << 30 << 1100;
    QTest::newRow("category, 300 characters") << u"category"_s << 300 << 120;
}

// A long name pasted into the name field stays whole: within the limit it is saved whole, past it
// the save is refused and the field keeps it.
void TestSettingsEditors::pastedNameIsNeverCut()
{
    QFETCH(QString, editor);
    QFETCH(int, characters);
    QFETCH(int, marks);
    QString pasted;
    for (int i = 0; i < characters; ++i)
        pasted += QChar(u'a' + i % 26) + QString(marks, QChar(0x0301));
    // Guards the table: a row with fewer units would fit into a default QLineEdit and prove
    // nothing about cutting.
    QVERIFY(pasted.size() > 32767);
    const bool anniversary = editor == u"anniversary"_s;
    // The limit comes from the app's own constants, and it counts a letter with all its marks as
    // one character.
    const bool fits = characters <= *(anniversary ? TextLimits::anniversaryName : TextLimits::categoryName).maximum;
    // The two editors have save actions with different signatures, hence two recorders, of which a
    // row uses one. Both are declared before the widget so that they outlive it.
    RecordingSave<QJsonObject> anniversarySave;
    RecordingSave<QString, QString> categorySave;
    std::unique_ptr<QWidget> shown;
    if (anniversary)
        shown = std::make_unique<NativeAnniversaryEditor>(std::nullopt, anniversarySave.action());
    else
        shown = std::make_unique<NativeCalendarEditor>(std::nullopt, categorySave.action());
    shown->show();
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown.get(), orvtest::patienceMs));
    auto *field = shown->findChild<QLineEdit *>(anniversary ? u"anniversaryNameField"_s : u"calendarNameField"_s);
    QVERIFY(field);
    field->setFocus();
    QGuiApplication::clipboard()->setText(pasted);
    // Pasting by key goes through the field's own input handling, where its maximum length
    // applies.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // The sizes are compared first, so a cut name is reported as two numbers.
    QCOMPARE(field->text().size(), pasted.size());
    QCOMPARE(saveButton(shown.get())->isEnabled(), fits);
    // Clicked in both cases: past the limit the button is disabled, and the click must not reach
    // the save action.
    QTest::mouseClick(saveButton(shown.get()), Qt::LeftButton);
    if (fits) {
        QTRY_VERIFY_WITH_TIMEOUT(!anniversarySave.calls.isEmpty() || !categorySave.calls.isEmpty(), orvtest::patienceMs);
        const QString saved = anniversary ? std::get<0>(anniversarySave.calls.constFirst()).value(u"name"_s).toString()
                                          : std::get<0>(categorySave.calls.constFirst());
        QCOMPARE(saved, pasted);
    } else {
        QVERIFY(anniversarySave.calls.isEmpty() && categorySave.calls.isEmpty());
        QCOMPARE(field->text(), pasted);
    }
}

// These tests create widgets, so the generated main function has to set up a QApplication.
QTEST_MAIN(TestSettingsEditors)
#include "tst_editors.moc"
