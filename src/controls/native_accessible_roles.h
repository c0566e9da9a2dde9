#pragma once

// Roles that Qt's own accessible interfaces cannot give a widget of ours: a label that is a
// heading, a button that is a page tab, a radio button or a menu item (Qt reads a checkable push
// button as a check box), a window or a popup menu that Qt would read as a plain filler. Marking a
// widget before assistive technology first asks for it gives it the role (marking it again with
// another role replaces its interface); its name stays its accessible name (a label's or a
// button's text when it has none).
//
// Every marked button is read through one interface (NativeButtonAccessible): one element with a
// press action that clicks it, whose check tells its state the way its role does.

#include <QAccessibleWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace NativeAccessibleRoles {

// How a marked button reads.
struct ButtonRole
{
    QAccessible::Role role = QAccessible::Button;
    // A checkable button's check: "selected" for a role that is chosen among others (a page tab, a
    // day of a strip), "checked" otherwise (a radio button, a switch in a menu).
    bool checkMeansSelected = false;
    // Where the keyboard's place is drawn by the button itself, rather than by its focus: whether
    // the keyboard is on it now. Unset: its own focus tells.
    std::function<bool()> focused;
};

// The label reads as a heading.
void markHeading(QLabel *label);
// The button reads as one page tab: selected while it is checked, selected by pressing it.
void markPageTab(QAbstractButton *tab);
// The widget reads as the list that holds page tabs.
void markPageTabList(QWidget *list);
// The button reads as one radio button of a group, checked while it is.
void markRadioButton(QAbstractButton *button);
// The button reads as a menu item; a checkable one tells whether it is checked.
void markMenuItem(QAbstractButton *item);
// The button reads as `role` says.
void markButton(QAbstractButton *button, ButtonRole role);
// Whether the button was marked as a radio button: one choice among several.
bool isMarkedRadioButton(const QWidget *button);
// Whether the widget was marked with a role here (which then holds over a plain frame's reading).
bool isMarked(const QWidget *widget);
// The window reads as a window, or as a popup menu.
void markWindow(QWidget *window);
void markPopupMenu(QWidget *menu);
// The button reads as a switch: a check box (Qt 6.4 has no switch role), checked while it is on,
// toggled by its action.
void markSwitch(QAbstractButton *button);
// The widget reads as an alert: a message that a screen reader speaks as it shows.
void markAlert(QWidget *message);

} // namespace NativeAccessibleRoles

// The one interface of a marked button (see NativeAccessibleRoles): its role, its name (its text
// when it has no accessible name), its check as checked or selected, and the press action.
class NativeButtonAccessible final : public QAccessibleWidget
{
public:
    NativeButtonAccessible(QAbstractButton *button, NativeAccessibleRoles::ButtonRole role);

    // Read as one element: its face and text may be drawn by child widgets.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &name) override;

private:
    QAbstractButton *button() const;

    NativeAccessibleRoles::ButtonRole m_role;
};

// The interface of one row of a list whose rows are one Tab stop (only the current row takes
// Tab, as in Qt's item views): a list item that assistive technology may still give the keyboard
// to, whichever row it is; `focus` gives it (and makes the row the current one).
class NativeListItemAccessible : public QAccessibleWidget
{
public:
    NativeListItemAccessible(QWidget *row, std::function<void()> focus);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &name) override;

private:
    std::function<void()> m_focus;
};
