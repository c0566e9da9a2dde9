/*
 * Keeps a line edit in step with text held in the screen's state. Typing and Return go out through
 * the binding, and each change of the state comes back through sync(), which also handles the
 * focus key and closing.
 */
#include "main/day_plan/day_plan_field.h"

#include "controls/native_text_field_length.h"
#include "controls/native_text_focus_filter.h"
#include "controls/schedule_metrics.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/main_screen_focus.h"

#include <QPointer>
#include <QTimer>

DayPlanField::DayPlanField(DayPlanEditState *state, MainScreenFocus *focus, Binding binding, QWidget *parent)
    : QLineEdit(parent), m_state(state), m_focus(focus), m_binding(std::move(binding))
{
    NativeTextFieldLength::takeWholeText(this);
    setFont(ScheduleMetrics::taskTextFont());
    setFrame(false);
    // textEdited fires for user edits but not for setText(), so the text that sync() writes is not
    // sent back to the state.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (isOpen())
            m_binding.setText(text);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (isOpen())
            m_binding.submit();
    });
    connect(state, &StateGroup::changed, this, &DayPlanField::sync);
    // This first sync calls the binding during construction, so its functions must already work by
    // then.
    sync();
}

void DayPlanField::sync()
{
    const QString key = focusKey();
    // The key is registered only when it differs from the last one, since sync() runs on every
    // change of the state.
    if (m_focus && key != m_registeredKey) {
        m_registeredKey = key;
        m_focus->registerDayPlanField(this, key);
    }
    if (!isOpen()) {
        if (hasFocus())
            NativeTextFocusFilter::endEditing(this);
        return;
    }
    const QString text = m_binding.text();
    // setText() moves the cursor to the end, so equal text is left alone. For new text the old
    // position is restored within its length: cursor 5 with "abc" becomes 3.
    if (text != this->text()) {
        const int cursor = cursorPosition();
        setText(text);
        setCursorPosition(qMin(cursor, int(text.size())));
    }
}

void DayPlanField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    sync();
    // Once shown, the open field takes the focus after this turn.
    QPointer<DayPlanField> self = this;
    // The field may close before the timer fires, so it is checked again; the focus is requested
    // through the state, not taken directly.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isOpen())
            self->m_state->setFocusedInline(self->focusKey());
    });
}
