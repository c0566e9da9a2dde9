/*
 * Turns key presses into row actions and judges whether an arriving focus came from the keyboard;
 * neither function keeps state, so the caller passes in the previous answer.
 */
#include "main/day_plan/plan_row_keys.h"

#include <QKeyEvent>

std::optional<PlanRowKey> planRowKey(const QKeyEvent *event)
{
    // Qt flags numeric keypad keys with a modifier; dropping it lets keypad Enter act like Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Must precede the modifier check below, which would reject Shift.
    if (modifiers == Qt::ShiftModifier && event->key() == Qt::Key_F10)
        return PlanRowKey::menu;
    if (modifiers != Qt::NoModifier)
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_Up:
        return PlanRowKey::previous;
    case Qt::Key_Down:
        return PlanRowKey::next;
    case Qt::Key_Home:
        return PlanRowKey::first;
    case Qt::Key_End:
        return PlanRowKey::last;
    case Qt::Key_Space:
        return PlanRowKey::toggle;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        return PlanRowKey::activate;
    case Qt::Key_Menu:
        return PlanRowKey::menu;
    case Qt::Key_Delete:
        return PlanRowKey::remove;
    default:
        return std::nullopt;
    }
}

bool planRowFocusFromKeyboard(Qt::FocusReason reason, bool before)
{
    switch (reason) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        // These reasons return an earlier focus, so the previous answer stands.
        return before;
    case Qt::MouseFocusReason:
        return false;
    default:
        return true;
    }
}
