// The day plan's editors as the user meets them in the cards, against the local service: the
// inline field, the in-place title editor, the summary block with "重试保存" and the overwrite
// question.

#include "main/day_plan/day_plan_editing.h"
#include "main/day_plan/day_plan_field.h"
#include "main/day_plan/orv_date_strip.h"
#include "main/day_plan/orv_date_tile.h"
#include "main/day_plan/orv_day_plan_editors.h"
#include "main/day_plan/orv_home_schedule.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_queued_task_row.h"
#include "main/day_plan/orv_summary_conflict_host.h"
#include "main/day_plan/orv_summary_section.h"
#include "main/day_plan/orv_task_row.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/main_screen_state.h"
#include "main/state/screen_navigation.h"
#include "main/state/summary_state.h"
#include "test_support.h"

#include "controls/native_alert.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTest>

using namespace Qt::StringLiterals;
using orvtest::countRequests;
using orvtest::requestsTo;
using orvtest::waitUntil;

namespace {

// Handed to DayPlanEditing::of() by the fixture. It is kept short because the summary tests wait
// for the save tasks to run out.
constexpr std::chrono::milliseconds summaryDelay{60};
// One path serves all days; the day a summary belongs to travels in the body as "id".
const QString summaryPath = u"v1/schedule/summary"_s;

// The whole day plan in a real, active window on a signed-in model, so tests click and type and
// then check widgets, edit state and requests against each other.
struct Screen : orvtest::ServiceFixture
{
    Screen() : orvtest::ServiceFixture(orvtest::quickTiming())
    {
        LocalService::Account *alice = service.findAccount(account);
        alice->tasks = {QJsonObject{{"id", "d1"}, {"day", "2026-04-01"}, {"title", "写周报"}, {"done", false},
                                    {"version", 1}, {"scope", "daily"}}};
        // Two days with different texts, so that a change of day shows in the summary field.
        alice->summaries = {QJsonObject{{"id", "2026-04-01"}, {"text", "原来的总结"}, {"version", 1}},
                            QJsonObject{{"id", "2026-04-02"}, {"text", "明天的总结"}, {"version", 1}}};
        signIn();
        state = std::make_unique<MainScreenState>(model.get());
        state->navigation()->setDay(QDateTime(QDate(2026, 4, 1), QTime(9, 30)));
        // Comes before the widgets are built, so that the short delay is already in force when the
        // editors start to use the editing object.
        DayPlanEditing::of(state->context(), {summaryDelay});
        home = std::make_unique<OrvHomeSchedule>(state->context());
        conflicts = new OrvSummaryConflictHost(state->context(), home.get());
        editors = home->findChild<OrvDayPlanEditors *>();
        home->resize(1100, 900);
        home->show();
        home->activateWindow();
        // Many tests ask for hasFocus(), which stays false in a window that is not active.
        requireActive(QTest::qWaitForWindowActive(home.get(), orvtest::patienceMs));
    }

    // Waits for the three kinds of saving the day plan does, then for the model, and only then
    // takes the widgets down, while the state they show still exists.
    ~Screen()
    {
        waitUntil([this] { return state->summary()->summarySaveTasks().isEmpty()
                                  && !state->dayPlanEdit()->drainingInline()
                                  && state->dayPlanEdit()->pendingTaskTitles().isEmpty(); });
        waitUntil([this] { return !model->busy(); });
        home.reset();
    }

    // Ends the whole run. A failed QVERIFY in the constructor would only return from it, and the
    // test would go on to time out at each focus check.
    static void requireActive(bool ok)
    {
        if (!ok)
            qFatal("the day plan window did not become active");
    }

    OrvPlanCard *card(PlanScope scope) const { return home->card(scope); }
    OrvSummarySection *summary() const { return editors->summarySection(); }
    // Lets what the screen put off to the next turn run, before a check that something did not happen.
    void settle() { QVERIFY(orvtest::letQueuedCallsRun()); }

    // Declared before home because members are destroyed in reverse order: the widgets have to go
    // before the state they refer to.
    std::unique_ptr<MainScreenState> state;
    std::unique_ptr<OrvHomeSchedule> home;
    OrvSummaryConflictHost *conflicts = nullptr;
    OrvDayPlanEditors *editors = nullptr;
};

// The box round the dark, opaque pixels (drawn text) of `widget` within `area`.
QRect inkIn(QWidget *widget, const QRect &area)
{
    // grab() draws the widget together with its children, so an editor placed inside a row is
    // measured by the same call as the title the row paints itself.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts as a null rectangle, and uniting that with a pixel gives the pixel. If nothing dark
    // is found it stays invalid, which callers check before they compare edges.
    QRect ink;
    // The area is cut to the image, so callers may pass one that reaches past the widget, such as
    // a band starting a few pixels left of the title.
    for (int y = qMax(0, area.top()); y <= qMin(image.height() - 1, area.bottom()); ++y) {
        for (int x = qMax(0, area.left()); x <= qMin(image.width() - 1, area.right()); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Keeps the dark core of the glyphs: a gray of 100 counts, while 150, as on a light
            // background or a softened edge, does not.
            if (pixel.alpha() > 128 && qGray(pixel.rgb()) < 110)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Types text the way an input method commits it (QTest types Latin-1 only).
void type(QWidget *widget, const QString &text)
{
    // The event is delivered synchronously, so the state can be checked on the next line.
    // Committed text goes in at the cursor and replaces a selection, which is how a title is
    // overwritten after selectAll().
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// Each test, and each data row, builds its own Screen and so starts from the same seeded account.
// Visible changes are mostly polled, because widgets may follow the state a turn later.
class TestDayPlanEditorViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inlineFieldQueuesAndClosesOnFocusLoss();
    void dateTileCommitsTheOpenField();
    void titleEditedInPlace();
    void titleEditingStartsOnACompletedClick();
    void titleCaretGoesWhereTheClickFell_data();
    void titleCaretGoesWhereTheClickFell();
    void editorsTextLiesWhereTheTitlesDoes();
    void summaryFieldWritesTheSelectedDay();
    void summaryReturnAndLimit();
    void summaryConflictAlert();
    void summaryFieldShowsEveryLine_data();
    void summaryFieldShowsEveryLine();
};

void TestDayPlanEditorViews::inlineFieldQueuesAndClosesOnFocusLoss()
{
    Screen s;
    OrvPlanCard *daily = s.card(PlanScope::daily);
    QTest::mouseClick(daily->addButton(), Qt::LeftButton);
    DayPlanField *field = s.editors->inlineField(PlanScope::daily);
    QTRY_VERIFY_WITH_TIMEOUT(field->isVisible() && field->hasFocus(), orvtest::patienceMs);
    QCOMPARE(field->placeholderText(), u"输入事项"_s);
    // The focus key is made of the scope and the day, which is how the state tells one card's
    // field from another's.
    QCOMPARE(s.state->dayPlanEdit()->focusedInline(), std::optional<QString>(u"daily:2026-04-01"_s));

    type(field, u"买牛奶"_s);
    QCOMPARE(s.state->dayPlanEdit()->inlineText(), u"买牛奶"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Return queues the text and empties the field but leaves the focus in it, ready for another
    // entry.
    QCOMPARE(field->text(), QString());
    QVERIFY(field->hasFocus());
    QVERIFY(waitUntil([&] { return s.state->dayPlanEdit()->inlineQueue().isEmpty(); }));
    // The cards follow the model a turn later.
    QTRY_COMPARE_WITH_TIMEOUT(daily->itemRows().size(), 2, orvtest::patienceMs);
    QCOMPARE(daily->itemRows().last()->titleText(), u"买牛奶"_s);

    // Leaving the field commits what it holds and closes it.
    type(field, u"做晚饭"_s);
    // Losing the focus commits during this very call, so the state is checked without waiting;
    // only the widgets are polled.
    field->clearFocus();
    QCOMPARE(s.state->dayPlanEdit()->inlineTarget(), std::nullopt);
    // One entry, since 买牛奶 was uploaded and left the queue before 做晚饭 was typed.
    QCOMPARE(s.state->dayPlanEdit()->inlineQueue().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!field->isVisible(), orvtest::patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(daily->fieldRow() == nullptr, orvtest::patienceMs);
}

void TestDayPlanEditorViews::dateTileCommitsTheOpenField()
{
    Screen s;
    QTest::mouseClick(s.card(PlanScope::daily)->addButton(), Qt::LeftButton);
    DayPlanField *field = s.editors->inlineField(PlanScope::daily);
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), orvtest::patienceMs);
    type(field, u"今天的事"_s);

    OrvDateTile *next = s.editors->dateStrip()->tileFor(QDate(2026, 4, 2));
    // The click has to fall inside the tile's frame, so its centre is passed instead of relying on
    // the middle of the widget.
    QTest::mouseClick(next, Qt::LeftButton, {}, OrvDateTile::frameRect().center());
    QCOMPARE(s.state->navigation()->selectedDate(), QDate(2026, 4, 2));
    QCOMPARE(s.state->dayPlanEdit()->inlineTarget(), std::nullopt);
    QVERIFY(waitUntil([&] { return s.state->dayPlanEdit()->inlineQueue().isEmpty(); }));
    // The click could commit the text twice, once through the lost focus and once through the
    // change of day. A single POST shows that it is queued once.
    QCOMPARE(countRequests(s.service, "POST", u"v1/tasks"_s), 1);
    QJsonObject sent;
    for (const LocalService::Request &request : requestsTo(s.service, u"v1/tasks"_s)) {
        if (request.method == "POST")
            sent = request.json();
    }
    QCOMPARE(sent.value(u"title"_s).toString(), u"今天的事"_s);
    // The entry stays with the day it was typed under, although 2 April was already selected when
    // the queue was worked off.
    QCOMPARE(sent.value(u"day"_s).toString(), u"2026-04-01"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!field->isVisible(), orvtest::patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!field->hasFocus(), orvtest::patienceMs);
}

void TestDayPlanEditorViews::titleEditedInPlace()
{
    Screen s;
    OrvTaskRow *row = s.card(PlanScope::daily)->rowFor(u"d1"_s);
    QVERIFY(row);
    QCOMPARE(row->titleHint(), u"编辑事项"_s);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->titleRect().center());
    // The title editor exists only while a title is being edited, so the pointer is tested before
    // its focus.
    QTRY_VERIFY_WITH_TIMEOUT(s.editors->titleEditor() && s.editors->titleEditor()->hasFocus(), orvtest::patienceMs);
    DayPlanField *editor = s.editors->titleEditor();
    // The row and the editors must name the same widget: the editor sits in the row whose title it
    // replaces.
    QCOMPARE(row->titleEditor(), editor);
    QCOMPARE(editor->text(), u"写周报"_s);
    QCOMPARE(editor->placeholderText(), u"编辑事项"_s);

    editor->selectAll();
    type(editor, u"写月报"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // The state closes the editing at once; the widget goes later, so its absence is polled.
    QCOMPARE(s.state->dayPlanEdit()->editingExistingTask(), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!s.editors->titleEditor(), orvtest::patienceMs);
    QVERIFY(waitUntil([&] { return s.state->dayPlanEdit()->pendingTaskTitles().isEmpty(); }));
    // The row is looked up again by id instead of reusing the earlier pointer, since the cards may
    // have been updated from the model by now.
    QTRY_COMPARE_WITH_TIMEOUT(s.card(PlanScope::daily)->rowFor(u"d1"_s)->titleText(), u"写月报"_s, orvtest::patienceMs);
    QCOMPARE(countRequests(s.service, "PATCH", u"v1/tasks/d1"_s), 1);
}

// The editing starts when the button is released over the title, not on the press; a press
// released elsewhere starts nothing.
void TestDayPlanEditorViews::titleEditingStartsOnACompletedClick()
{
    Screen s;
    OrvTaskRow *row = s.card(PlanScope::daily)->rowFor(u"d1"_s);
    const QPoint title = row->titleRect().center();
    QTest::mousePress(row, Qt::LeftButton, {}, title);
    // Lets deferred calls run first. Without this, an editing wrongly started by the press but put
    // off to the next turn would go unnoticed.
    s.settle();
    QCOMPARE(s.state->dayPlanEdit()->editingExistingTask(), std::nullopt);
    // The point lies 30 pixels below the row, so the press ends outside the title and the click is
    // not completed.
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() + 30));
    s.settle();
    QCOMPARE(s.state->dayPlanEdit()->editingExistingTask(), std::nullopt);

    QTest::mousePress(row, Qt::LeftButton, {}, title);
    QTest::mouseRelease(row, Qt::LeftButton, {}, title);
    QTRY_VERIFY_WITH_TIMEOUT(s.state->dayPlanEdit()->editingExistingTask(), orvtest::patienceMs);
    QCOMPARE(s.state->dayPlanEdit()->editingExistingTask()->id, u"d1"_s);
}

void TestDayPlanEditorViews::titleCaretGoesWhereTheClickFell_data()
{
    // "before" is the text left of the character that is clicked, and "typed" is the title after
    // an X goes in at the caret. With "Bur" and the left half, the click hits the s and gives
    // BurXst1.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("rightHalf");
    QTest::addColumn<QString>("typed");

    // Clicks on a character's left half put the caret before it, on its right half after it.
    QTest::newRow("last character") << u"Burst"_s << true << u"Burst1X"_s;
    QTest::newRow("first character") << QString() << false << u"XBurst1"_s;
    QTest::newRow("inside") << u"Bur"_s << false << u"BurXst1"_s;
    QTest::newRow("after the text") << u"Burst1"_s << true << u"Burst1X"_s;
}

// A click on a title opens its editor with the caret where the click fell.
void TestDayPlanEditorViews::titleCaretGoesWhereTheClickFell()
{
    QFETCH(QString, before);
    QFETCH(bool, rightHalf);
    QFETCH(QString, typed);
    Screen s;
    // A Latin title, because keyClicks() below can type only such text. It is changed at the
    // service and reloaded, and the row is fetched once it shows the new title.
    s.service.findAccount(s.account)->tasks[0].insert(u"title"_s, u"Burst1"_s);
    QVERIFY(orvtest::await(s.model->refresh()));
    QTRY_COMPARE_WITH_TIMEOUT(s.card(PlanScope::daily)->rowFor(u"d1"_s)->titleText(), u"Burst1"_s,
                              orvtest::patienceMs);
    OrvTaskRow *row = s.card(PlanScope::daily)->rowFor(u"d1"_s);

    // The character after `before`, by the title font's own measures.
    const QFontMetrics metrics(OrvTaskRow::titleFont());
    const QString title = u"Burst1"_s;
    const int left = metrics.horizontalAdvance(before);
    // When "before" is the whole title there is no next character, so a width of 8 is assumed and
    // the click lands 7 pixels past the end of the text.
    const int character = before.size() < title.size() ? metrics.horizontalAdvance(title.at(before.size())) : 8;
    // One pixel inside either edge of the character. For one that starts 40 pixels in and is 10
    // wide, the left half gives 41 and the right half 49.
    const int x = row->titleRect().left() + left + (rightHalf ? character - 1 : 1);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(x, row->titleRect().top() + metrics.height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(s.editors->titleEditor() && s.editors->titleEditor()->hasFocus(), orvtest::patienceMs);
    DayPlanField *editor = s.editors->titleEditor();
    // The editor must open without a selection, or the X would replace text instead of being
    // inserted.
    QCOMPARE(editor->selectedText(), QString());

    QTest::keyClicks(editor, u"X"_s);
    QCOMPARE(editor->text(), typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return s.state->dayPlanEdit()->pendingTaskTitles().isEmpty(); }));
    // Checks the title as the service got it, so the caret position is confirmed in the saved text
    // as well as in the field.
    QCOMPARE(requestsTo(s.service, u"v1/tasks/d1"_s).constLast().json().value(u"title"_s).toString(), typed);
}

// The title editor shows its text on the line of the title it replaces, and the inline field's
// text starts where the items' titles start.
void TestDayPlanEditorViews::editorsTextLiesWhereTheTitlesDoes()
{
    Screen s;
    OrvPlanCard *daily = s.card(PlanScope::daily);
    OrvTaskRow *row = daily->rowFor(u"d1"_s);
    const QRect titleArea = row->titleRect();
    // Up to the end of the title's text, short of where an editor's cursor stands.
    const int advance = QFontMetrics(OrvTaskRow::titleFont()).horizontalAdvance(row->titleText());
    // Starts 4 pixels left of the title so that text shifted to the left is still caught. As the
    // width is the text's advance, the band ends 4 pixels before the text does, clear of a cursor
    // placed at its end.
    const QRect textArea(titleArea.left() - 4, 0, advance, row->height());
    // Measured before the click, while the row still paints the title itself; both editors are
    // compared with this box.
    const QRect painted = inkIn(row, textArea);
    QVERIFY(painted.isValid());

    QTest::mouseClick(row, Qt::LeftButton, {}, titleArea.center());
    QTRY_VERIFY_WITH_TIMEOUT(s.editors->titleEditor() && s.editors->titleEditor()->isVisible(), orvtest::patienceMs);
    DayPlanField *editor = s.editors->titleEditor();
    // A selection's background could count as ink, and a cursor at the start would move the left
    // edge. Both are taken out of the measured band before the row is drawn again.
    editor->deselect();
    editor->setCursorPosition(int(editor->text().size()));
    const QRect edited = inkIn(row, textArea);
    QVERIFY(edited.isValid());
    // One pixel of difference is allowed at each edge, since two widgets may place the same glyphs
    // slightly apart.
    QVERIFY2(std::abs(edited.top() - painted.top()) <= 1 && std::abs(edited.bottom() - painted.bottom()) <= 1,
             qPrintable(u"editor text %1..%2, title %3..%4"_s.arg(edited.top()).arg(edited.bottom())
                            .arg(painted.top()).arg(painted.bottom())));
    QVERIFY2(std::abs(edited.left() - painted.left()) <= 1,
             qPrintable(u"editor text at x %1, title at %2"_s.arg(edited.left()).arg(painted.left())));
    // The title is unchanged, so Return closes the editor without a save, and the row is free
    // before the inline field opens.
    QTest::keyClick(editor, Qt::Key_Return);
    s.settle();

    // The inline field, holding the same text, in the field row below.
    QTest::mouseClick(daily->addButton(), Qt::LeftButton);
    DayPlanField *field = s.editors->inlineField(PlanScope::daily);
    QTRY_VERIFY_WITH_TIMEOUT(field->isVisible() && field->hasFocus(), orvtest::patienceMs);
    type(field, row->titleText());
    // The card has no field row until it has been laid out for the open field, so the row must
    // exist before it is drawn.
    QTRY_VERIFY_WITH_TIMEOUT(daily->fieldRow(), orvtest::patienceMs);
    // The same horizontal band as for the title, but over this row's own height. Only the left
    // edges are compared, because this text stands on a line of its own.
    const QRect fieldInk = inkIn(daily->fieldRow(), QRect(titleArea.left() - 4, 0, advance, daily->fieldRow()->height()));
    QVERIFY(fieldInk.isValid());
    QVERIFY2(std::abs(fieldInk.left() - painted.left()) <= 1,
             qPrintable(u"field text at x %1, titles at %2"_s.arg(fieldInk.left()).arg(painted.left())));
}

void TestDayPlanEditorViews::summaryFieldWritesTheSelectedDay()
{
    Screen s;
    OrvSummarySection *section = s.summary();
    QCOMPARE(section->field()->toPlainText(), u"原来的总结"_s);
    QCOMPARE(section->field()->placeholderText(), u"输入今日总结…"_s);
    QVERIFY(!section->retryButton()->isVisible());

    // The text is committed at the cursor, so it has to stand at the end for the addition to
    // follow the loaded summary.
    section->field()->moveCursor(QTextCursor::End);
    type(section->field(), u"，很好"_s);
    // Drafts are kept by day and not in the field, which is what lets the field move on to another
    // day before this one is saved.
    QCOMPARE(s.state->summary()->summaryDrafts().value(u"2026-04-01"_s).text, u"原来的总结，很好"_s);

    // The next day shows its own text; loading it writes no draft.
    s.state->navigation()->setDay(QDateTime(QDate(2026, 4, 2), QTime(0, 0)));
    // The field changes together with the day, so no wait is needed.
    QCOMPARE(section->field()->toPlainText(), u"明天的总结"_s);
    // Loading changes the field's text just as typing does. If it were taken for typing, 2 April
    // would get a draft and a second save would be sent.
    QVERIFY(!s.state->summary()->summaryDrafts().contains(u"2026-04-02"_s));
    QVERIFY(waitUntil([&] { return s.state->summary()->summarySaveTasks().isEmpty(); }));
    const QList<LocalService::Request> sent = requestsTo(s.service, summaryPath);
    QCOMPARE(sent.size(), 1);
    // The save ran after the change of day and still names 1 April, the day the text was typed
    // for.
    QCOMPARE(sent.first().json().value(u"id"_s).toString(), u"2026-04-01"_s);
    QCOMPARE(sent.first().json().value(u"text"_s).toString(), u"原来的总结，很好"_s);
    // The finished save of 1 April must not put its text into the field, which now shows another
    // day.
    QCOMPARE(section->field()->toPlainText(), u"明天的总结"_s);
}

void TestDayPlanEditorViews::summaryReturnAndLimit()
{
    Screen s;
    QPlainTextEdit *field = s.summary()->field();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    // A plain Return adds no line to the summary; only Shift with Return does.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->toPlainText(), u"原来的总结"_s);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(field->toPlainText(), u"原来的总结\n"_s);

    // The block grows with its text, and the card with it.
    OrvSummarySection *section = s.summary();
    OrvPlanCard *daily = s.card(PlanScope::daily);
    const int sectionHeight = section->height();
    const int cardHeight = daily->height();
    // The layout gives the section exactly the height it asks for at its width, the base for the
    // comparisons after the text grows.
    QCOMPARE(sectionHeight, section->heightForWidth(section->width()));
    field->insertPlainText(u"一\n二\n三\n四\n五\n"_s);
    QTRY_VERIFY_WITH_TIMEOUT(section->height() > sectionHeight, orvtest::patienceMs);
    QCOMPARE(section->height(), section->heightForWidth(section->width()));
    // The card grows by the same amount as the section: if the section goes from 100 to 180
    // pixels, the card gains 80, so its other parts keep their heights.
    QTRY_COMPARE_WITH_TIMEOUT(daily->height(), cardHeight + section->height() - sectionHeight, orvtest::patienceMs);
    // Goes back to a text of 6 characters, line break included, so the insertion of 3000 below
    // makes 3006 and passes the limit.
    field->setPlainText(u"原来的总结\n"_s);

    // A paste over the limit is undone and reported.
    field->insertPlainText(QString(3000, u'字'));
    QCOMPARE(s.model->message(), std::optional<QString>(u"总结最多 3000 字。"_s));
    // The insertion is taken back as a whole, not cut down to what would still fit, and the draft
    // must match the field again.
    QCOMPARE(field->toPlainText(), u"原来的总结\n"_s);
    QCOMPARE(s.state->summary()->summaryDrafts().value(u"2026-04-01"_s).text, u"原来的总结\n"_s);
}

void TestDayPlanEditorViews::summaryConflictAlert()
{
    Screen s;
    // The service moves on to version 2 while the model still holds version 1, so the first save
    // goes out with an old version and is refused.
    s.service.findAccount(s.account)->summaries[0] =
        QJsonObject{{"id", "2026-04-01"}, {"text", "另一台设备"}, {"version", 2}};
    OrvSummarySection *section = s.summary();
    section->field()->setPlainText(u"我的总结"_s);
    // The list of save tasks empties after a refused save too, so this waits for the attempt to
    // end, not for it to succeed.
    QVERIFY(waitUntil([&] { return s.state->summary()->summarySaveTasks().isEmpty(); }));
    // The 409 reloaded the other device's summary; the field keeps the draft.
    QTRY_VERIFY_WITH_TIMEOUT(section->retryButton()->isVisible(), orvtest::patienceMs);
    QCOMPARE(section->field()->toPlainText(), u"我的总结"_s);
    QCOMPARE(section->retryButton()->text(), u"重试保存"_s);

    // With a newer summary on the service, the retry button does not save at once but raises the
    // question first.
    QTest::mouseClick(section->retryButton(), Qt::LeftButton);
    NativeAlert *alert = s.conflicts->alert();
    QVERIFY(alert);
    QTRY_VERIFY_WITH_TIMEOUT(alert->isVisible(), orvtest::patienceMs);
    QCOMPARE(alert->title(), u"覆盖另一台设备上的总结？"_s);
    QCOMPARE(alert->message(), u"这一天的总结已在另一台设备上更新。取消会保留你尚未保存的内容。"_s);
    // Return alone keeps the draft: "取消" is the default, as before a destructive action.
    QCOMPARE(alert->cancelButton()->text(), u"取消"_s);
    QCOMPARE(alert->defaultButton(), alert->cancelButton());
    alert->findChild<QPushButton *>(u"summaryConflictUseMine"_s)->click();
    // Answering clears the conflict at once, before the overwriting save has been sent or
    // answered.
    QCOMPARE(s.state->summary()->summaryConflictDay(), std::nullopt);
    QVERIFY(waitUntil([&] { return s.state->summary()->summarySaveTasks().isEmpty(); }));
    const QJsonObject last = requestsTo(s.service, summaryPath).last().json();
    // The overwrite names version 2, taken from the reloaded summary. Sending version 1 again
    // would be refused like the first attempt.
    QCOMPARE(last.value(u"version"_s).toInteger(), 2);
    QCOMPARE(last.value(u"text"_s).toString(), u"我的总结"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!section->retryButton()->isVisible(), orvtest::patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!s.conflicts->alert(), orvtest::patienceMs);
}

// The rows and the test defined further down still take part, since the class above already
// declares them as slots.
QTEST_MAIN(TestDayPlanEditorViews)
#include "tst_day_plan_editor_views.moc"

void TestDayPlanEditorViews::summaryFieldShowsEveryLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    // Commas and full stops may not start a line, so lines break earlier than the text's width
    // alone says; Latin text wraps at words.
    const QString chinese = u"今天完成了周报，和团队讨论了下季度的计划。"_s;
    const QString latin = u"Finished the weekly report and planned the next quarter with the team. "_s;
    const QString mixed = u"上午和 Alice 开会，review 了 Q3 roadmap；下午写 2026 年的 OKR。"_s;
    // Repeats the piece until it is long enough and cuts it to the exact length. The Chinese piece
    // has 21 characters, so for 300 it is added 15 times, giving 315, and the last 15 are cut off.
    auto paragraph = [](const QString &piece, int length) {
        QString text;
        while (text.size() < length)
            text += piece;
        return text.left(length);
    };
    // The section's width in the smallest window, a middle one and the default window.
    for (int width : {428, 760, 1108}) {
        // Three widths, two lengths and three kinds of text make 18 rows; the loop below adds 9
        // more.
        for (int length : {300, 750}) {
            QTest::addRow("Chinese %d at %d", length, width) << paragraph(chinese, length) << width;
            QTest::addRow("Latin %d at %d", length, width) << paragraph(latin, length) << width;
            QTest::addRow("mixed %d at %d", length, width) << paragraph(mixed, length) << width;
        }
    }
    // Steps one character at a time, because a single character more can start a new line, and a
    // height that is wrong only there would slip past the round lengths.
    for (int length = 298; length <= 306; ++length)
        QTest::addRow("Chinese %d at 1108", length) << paragraph(chinese, length) << 1108;
}

// The field grows with the layout it draws: its last line always lies inside it.
void TestDayPlanEditorViews::summaryFieldShowsEveryLine()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    Screen s;
    // A section of its own, outside the cards, so that its width can be set freely. It shares the
    // screen's state and is declared after it, so it goes first.
    OrvSummarySection section(s.state->context());
    section.field()->setPlainText(text);
    // Sized the way a layout would do it, with the height the section names for this width. The
    // checks below show whether that height was enough.
    section.resize(width, section.heightForWidth(width));
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section, orvtest::patienceMs));

    QPlainTextEdit *field = section.field();
    QCOMPARE(section.height(), section.heightForWidth(width));
    // The field must not have scrolled: cursorRect() is relative to the viewport, so a scrolled
    // text could bring its last line into view and hide a field that is too short.
    QCOMPARE(field->verticalScrollBar()->value(), 0);
    QTextCursor end(field->document());
    end.movePosition(QTextCursor::End);
    // The bottom of the last line plus the margin the document leaves under its text.
    const int bottom = field->cursorRect(end).bottom() + int(field->document()->documentMargin());
    // bottom() is the last row of pixels covered, so in a viewport 100 pixels high 99 still fits
    // and 100 does not.
    QVERIFY2(bottom < field->viewport()->height(),
             qPrintable(u"%1 of %2"_s.arg(bottom).arg(field->viewport()->height())));
    // A scroll bar with no range confirms it from the other side: the field itself finds nothing
    // left to scroll to.
    QCOMPARE(field->verticalScrollBar()->maximum(), 0);
}
