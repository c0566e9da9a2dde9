/*
 * Keeps a line edit in step with text and focus held outside it. Typing and Return go out through
 * the binding, changes of the state come back through sync(), and Qt's focus events write the key
 * that sync() reads. While the binding gives no key, typing and Return are ignored.
 */
#include "main/day_plan_field.h"

#include "app/native_mac_text_focus_delegate.h"
#include "app/orv_root.h"
#include "main/day_plan_edit_state.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

DayPlanField::DayPlanField(DayPlanEditState *state, Binding binding, QWidget *parent)
    : QLineEdit(parent), m_state(state), m_binding(std::move(binding))
{
    setFont(OrvRoot::taskTextFont());
    setFrame(false);
    // textEdited reports only the user's typing, so the setText() in sync() does not echo back
    // into the binding.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_binding.focusKey())
            m_binding.setText(text);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_binding.focusKey())
            m_binding.submit();
    });
    connect(state, &StateGroup::changed, this, &DayPlanField::sync);
    sync();
}

void DayPlanField::sync()
{
    const std::optional<QString> key = m_binding.focusKey();
    if (!key) {
        if (hasFocus())
            NativeMacTextFocusDelegate::endEditing(this);
        return;
    }
    const QString text = m_binding.text();
    // Writing the text moves the cursor, so it is written only when different and the cursor is
    // put back, capped to the new length: position 5 in a text cut to 3 becomes 3.
    if (text != this->text()) {
        const int cursor = cursorPosition();
        setText(text);
        setCursorPosition(qMin(cursor, int(text.size())));
    }
    if (m_state->focusedInline() == key && !hasFocus() && isVisible())
        setFocus(Qt::OtherFocusReason);
}

void DayPlanField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (const std::optional<QString> key = m_binding.focusKey())
        m_state->setFocusedInline(key);
}

void DayPlanField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    const std::optional<QString> key = m_binding.focusKey();
    // A key already taken over by another field is left alone.
    if (key && m_state->focusedInline() == key)
        m_state->setFocusedInline(std::nullopt);
}

void DayPlanField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // Once shown, the open field takes the focus after this turn.
    QPointer<DayPlanField> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (const std::optional<QString> key = self->m_binding.focusKey()) {
            self->m_state->setFocusedInline(key);
            self->sync();
        }
    });
}
