#pragma once

// The warning that asks before an action the user may regret (deleting the account, overwriting
// what another device saved): a title, a message, "取消" and the action's button, every text
// plain. "取消" is the default and has the keyboard when the alert opens, and it answers Escape,
// so that Return alone never runs the action: Return presses the action's button only once the
// keyboard was moved there, as on any focused button. The buttons show the app's focus ring and
// are reached by Tab, and read by assistive technology, in the order shown. Window-modal, opened
// with open(), deleted when closed.

#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;

namespace NativeWarningAlert {

struct Texts
{
    QString title;
    QString message;
    QString action;
};

// Object names of the alert and its two buttons.
struct Names
{
    QString alert;
    QString cancel;
    QString action;
};

// How the action's button is drawn: in red for an action that destroys.
enum class Action { destructive, plain };

struct Alert
{
    QMessageBox *alert = nullptr;
    QPushButton *action = nullptr;
};

// The alert, not yet open.
Alert make(const Texts &texts, const Names &names, Action action, QWidget *parent);

} // namespace NativeWarningAlert
