#include "main/day_plan/orv_day_plan_editors.h"

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_text_focus_filter.h"
#include "main/day_plan/day_plan_editing.h"
#include "main/day_plan/day_plan_field.h"
#include "main/day_plan/inline_entry.h"
#include "main/day_plan/orv_date_strip.h"
#include "main/day_plan/orv_home_schedule.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_summary_section.h"
#include "main/day_plan/orv_task_row.h"
#include "main/day_plan/title_editing.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/screen_navigation.h"
#include "model/orv_model.h"

#include "controls/native_notification_center.h"

#include <QApplication>
#include <QChildEvent>

using namespace Qt::StringLiterals;

OrvDayPlanEditors::OrvDayPlanEditors(const MainScreenContext &context, OrvHomeSchedule *home)
    : QObject(home)
    , m_context(context)
    , m_home(home)
    , m_editing(DayPlanEditing::of(context))
    , m_strip(new OrvDateStrip(context))
    , m_summary(new OrvSummarySection(context))
{
    setObjectName(u"dayPlanEditors"_s);
    for (PlanScope scope : PlanScope::allCases()) {
        DayPlanField *field = makeInlineField(scope);
        m_inlineFields.insert(int(scope.value()), field);
        // The card holds its field, hidden, while no entry row shows it, as it does once a row
        // gives it back: a field never opened goes with its card.
        field->setParent(home->card(scope));
        field->hide();
        home->card(scope)->setInlineField(field);
        // Rows made later (as they come near the view) get their hint when first shown.
        home->card(scope)->installEventFilter(this);
    }
    OrvPlanCard *daily = home->card(PlanScope::daily);
    daily->setDateStrip(m_strip);
    daily->setSummarySection(m_summary);

    connect(home, &OrvHomeSchedule::inlineRequested, this, [this](PlanScope scope, const QString &periodKey) {
        m_editing->inlineEntry()->openInline(InlineTarget{scope, periodKey});
    });
    connect(home, &OrvHomeSchedule::titleClicked, this, [this](PlanScope, const OrvTask &task, int position) {
        m_keyboardEdit.reset();
        m_clickedCaret = std::pair(task.id, position);
        m_editing->titleEditing()->beginEdit(task);
    });
    connect(home, &OrvHomeSchedule::titleEditRequested, this, [this](PlanScope scope, const OrvTask &task) {
        m_editing->titleEditing()->beginEdit(task);
        const std::optional<OrvTask> &editing = m_context.dayPlanEdit->editingExistingTask();
        if (editing && editing->id == task.id)
            m_keyboardEdit = std::pair(scope, task.id);
    });
    // Escape in an add line ends it (its text is queued as any end of editing does) and the
    // keyboard goes to the card's "+", once the app has ended the editing.
    connect(NativeNotificationCenter::defaultCenter(), &NativeNotificationCenter::didEscapeInput, this, [this] {
        for (PlanScope scope : PlanScope::allCases()) {
            if (DayPlanField *field = inlineField(scope); field && field->hasFocus()) {
                QPointer<QWidget> add = m_home->card(scope)->addButton();
                QMetaObject::invokeMethod(
                    this,
                    [add] {
                        if (add && add->isVisible())
                            add->setFocus(Qt::OtherFocusReason);
                    },
                    Qt::QueuedConnection);
            }
        }
    });
    connect(home, &OrvHomeSchedule::retryRequested, this,
            [this](const QUuid &entryID) { m_editing->inlineEntry()->retry(entryID); });

    // After the cards' own refresh (connected first) the editor goes into its row again.
    connect(context.dayPlanEdit, &StateGroup::changed, this, [this] { m_sync.schedule(); });
    connect(context.navigation, &StateGroup::changed, this, [this] { m_sync.schedule(); });
    connect(context.model, &OrvModel::tasksChanged, this, [this] { m_sync.schedule(); });
    sync();
}

DayPlanField *OrvDayPlanEditors::inlineField(PlanScope scope) const
{
    return m_inlineFields.value(int(scope.value()));
}

DayPlanField *OrvDayPlanEditors::makeInlineField(PlanScope scope)
{
    const MainScreenContext context = m_context;
    DayPlanEditState *state = context.dayPlanEdit;
    InlineEntry *entry = m_editing->inlineEntry();
    DayPlanField::Binding binding;
    binding.focusKey = [context, scope] { return InlineTarget{scope, context.period(scope)}.focusKey(); };
    binding.open = [context, scope] {
        return context.dayPlanEdit->inlineTarget() == InlineTarget{scope, context.period(scope)};
    };
    binding.text = [state] { return state->inlineText(); };
    binding.setText = [state](const QString &text) { state->setInlineText(text); };
    binding.submit = [entry] { entry->commitInline(true); };
    auto *field = new DayPlanField(state, context.focus, std::move(binding));
    field->setObjectName(u"inlineField-"_s + scope.rawValue());
    field->setPlaceholderText(u"输入事项"_s);
    field->setAccessibleName(u"输入事项"_s);
    return field;
}

void OrvDayPlanEditors::sync()
{
    m_sync.clear();
    // The inline fields' keys follow the selected day's periods.
    for (DayPlanField *field : std::as_const(m_inlineFields))
        field->sync();
    placeTitleEditor();
    for (PlanScope scope : PlanScope::allCases()) {
        for (OrvTaskRow *row : m_home->card(scope)->itemRows())
            describeTitle(row);
    }
}

void OrvDayPlanEditors::describeTitle(OrvTaskRow *row) const
{
    if (!row->isGenerated())
        row->setTitleHint(m_editing->titleEditing()->titleHint(row->task().id));
}

bool OrvDayPlanEditors::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildPolished) {
        if (auto *row = qobject_cast<OrvTaskRow *>(static_cast<QChildEvent *>(event)->child()))
            describeTitle(row);
    }
    return QObject::eventFilter(watched, event);
}

void OrvDayPlanEditors::returnKeyboardToRow()
{
    if (!m_keyboardEdit)
        return;
    const auto [scope, id] = *m_keyboardEdit;
    m_keyboardEdit.reset();
    m_home->card(scope)->focusItem(id);
}

int OrvDayPlanEditors::clickedCaret(const QString &id, const OrvTask &task)
{
    const QString text = m_context.dayPlanEdit->existingTitle();
    const std::optional<std::pair<QString, int>> clicked = std::exchange(m_clickedCaret, std::nullopt);
    if (!clicked || clicked->first != id || clicked->second < 0 || text != task.title)
        return int(text.size());
    return std::min(clicked->second, int(text.size()));
}

void OrvDayPlanEditors::placeTitleEditor()
{
    DayPlanEditState *state = m_context.dayPlanEdit;
    const std::optional<OrvTask> &editing = state->editingExistingTask();
    // The item's row, made if the card has not made it yet (it is out of view).
    OrvTaskRow *row = editing ? m_home->card(editing->scope)->ensureRow(editing->id) : nullptr;
    const QString id = editing ? editing->id : QString();
    if (m_titleEditor && (!row || m_titleEditor->property("taskID").toString() != id)) {
        DayPlanField *old = m_titleEditor;
        m_titleEditor = nullptr;
        const bool hadKeyboard = old->hasFocus() || QApplication::focusWidget() == NativeTextFocusFilter::focusSink(old);
        if (old->hasFocus())
            NativeTextFocusFilter::endEditing(old);
        if (auto *holder = qobject_cast<OrvTaskRow *>(old->parentWidget()); holder && holder->titleEditor() == old)
            holder->setTitleEditor(nullptr);
        old->hide();
        old->deleteLater();
        if (hadKeyboard)
            returnKeyboardToRow();
    }
    if (m_keyboardEdit && m_keyboardEdit->second != id)
        m_keyboardEdit.reset();
    if (!row)
        return;
    if (!m_titleEditor) {
        DayPlanField::Binding binding;
        binding.focusKey = [id] { return titleEditorFocusKey(id); };
        binding.open = [state, id] {
            const std::optional<OrvTask> &current = state->editingExistingTask();
            return current && current->id == id;
        };
        binding.text = [state] { return state->existingTitle(); };
        binding.setText = [state](const QString &text) { state->setExistingTitle(text); };
        TitleEditing *titles = m_editing->titleEditing();
        binding.submit = [titles] { titles->commitExistingTask(); };
        m_titleEditor = new DayPlanField(state, m_context.focus, std::move(binding));
        m_titleEditor->setObjectName(u"titleEditor"_s);
        m_titleEditor->setPlaceholderText(u"编辑事项"_s);
        m_titleEditor->setAccessibleName(u"编辑事项"_s);
        m_titleEditor->setProperty("taskID", id);
        // As Tab into a field selects its text, a rename begun from the keyboard starts with the
        // whole title selected, so that typing replaces it; one begun by a click has its caret
        // where the click fell (at the end when the edit brings back other text than was shown).
        if (m_keyboardEdit && m_keyboardEdit->second == id)
            m_titleEditor->selectAll();
        else
            m_titleEditor->setCursorPosition(clickedCaret(id, *editing));
    }
    if (row->titleEditor() != m_titleEditor)
        row->setTitleEditor(m_titleEditor);
}
