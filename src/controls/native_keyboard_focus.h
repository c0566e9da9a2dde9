#pragma once

// Where the keyboard goes when a part of a window opens or closes: the first Tab stop or text
// field of the part, and handing the focus to a widget whose window is not the active one yet.
//
// A window that becomes active gives the focus to its last focus widget for no reason of the
// keyboard, so a focus ring would not show and a field would not select its text; give() therefore
// makes the target that widget (the activation brings the keyboard straight to it), waits for the
// activation and then gives the target the reason asked.

#include <Qt>

#include <functional>

class QLayout;
class QWidget;

namespace NativeKeyboardFocus {

// The first widget inside `root` (not `root` itself) that Tab reaches now: in the window's focus
// chain, visible, enabled and taking Tab focus. Null when there is none.
QWidget *firstStop(QWidget *root);

// The first editable text field inside `root` that Tab reaches now; else firstStop(root).
QWidget *firstField(QWidget *root);

// A text widget the user types into (an editable line edit, text edit or editable combo box).
bool isTextField(const QWidget *widget);

// Gives `target` the keyboard focus for `reason`, as Tab would: a line edit selects its text.
// When its window is not the active one, the window is activated first and the focus follows the
// activation (the latest request of a window wins). Nothing happens to a hidden target.
void give(QWidget *target, Qt::FocusReason reason = Qt::OtherFocusReason);
// The same for the widget `target` names when the focus is handed over: what `window` shows may
// be rebuilt while it waits for the activation (null: nothing happens).
void give(QWidget *window, const std::function<QWidget *()> &target, Qt::FocusReason reason = Qt::OtherFocusReason);

// Asks the window system to give `window` the keyboard, every time: QWidget::activateWindow() asks
// nothing while Qt counts the window active through a window of its own that still has the
// keyboard (a popup or dialog closing over it), and the window manager may then leave the keyboard
// on no window at all once that one goes.
void requestActivation(QWidget *window);

// Makes the window that has the window system's keyboard the application's active window, when the
// application missed its activation: it ignores activations while a popup of its own is open (a
// file dialog's completer, say), and has no active window once the popup has gone, so keys go
// nowhere and asking the window system again changes nothing (the window has its keyboard).
void followSystemFocus();

// Makes Tab and assistive technology go through the widgets of `layout` in the order it shows
// them, as a platform's button order may differ from the order they were made in.
void followLayoutOrder(QLayout *layout);

} // namespace NativeKeyboardFocus
