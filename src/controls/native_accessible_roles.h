#pragma once

// Roles that Qt's own accessible interfaces cannot give a widget of ours: a label that is a
// heading, and a row of checkable buttons that switch between pages (the sign-in modes), which
// Qt would read as check boxes. Marking a widget before assistive technology first asks for it
// gives it the role; its name stays its accessible name (a label's text when it has none).

#include <QAccessibleWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace NativeAccessibleRoles {

// The label reads as a heading.
void markHeading(QLabel *label);
// The button reads as one page tab: selected while it is checked, selected by pressing it.
void markPageTab(QAbstractButton *tab);
// The widget reads as the list that holds page tabs.
void markPageTabList(QWidget *list);

} // namespace NativeAccessibleRoles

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
