#pragma once

// One row of the settings panel's anniversary list: the colour dot, the name with the years
// elapsed, the date as entered, the next date and the days left. Each of its two lines sits in
// one row while it fits the width and stacks its two texts otherwise; a name too long for the
// row then wraps, so that the row is never wider than the list. A click (or Return, or Space) asks to edit the anniversary, the context menu's "删除" to
// delete it. As on a plan row, the Menu key and Shift+F10 open the menu and Delete asks to delete.
//
// Object names: "anniversaryTitle", "anniversaryDateLabel", "anniversaryNextDate",
// "anniversaryDaysLeft".

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"
#include "settings/native_upcoming_anniversaries.h"

#include <QColor>
#include <QFont>

class QMenu;

class NativeUpcomingAnniversaryRow : public NativeInteractivePlainButtonStyle
{
    Q_OBJECT
public:
    NativeUpcomingAnniversaryRow(const NativeUpcomingAnniversaries::UpcomingAnniversary &entry, const QColor &dot,
                                 const QFont &titleFont, const QFont &detailFont, QWidget *parent = nullptr);

    const NativeUpcomingAnniversaries::UpcomingAnniversary &entry() const { return m_entry; }
    QColor dotColor() const { return m_dot; }

    // The context menu ("删除"); it deletes itself when it closes.
    QMenu *makeContextMenu();

Q_SIGNALS:
    void editRequested(const NativeAnniversary &anniversary);
    void deleteRequested(const NativeAnniversary &anniversary);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPoint keyboardMenuPosition() const;

    NativeUpcomingAnniversaries::UpcomingAnniversary m_entry;
    QColor m_dot;
};
