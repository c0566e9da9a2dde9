#pragma once

// The "更多" popover of the schedule header: an anchored frameless window of our own under the
// header's button (not a Qt::Popup: its routes open alerts, sheets, file and colour dialogs,
// which would close a popup). It is shown while desktopMoreOpen is true and holds, chosen afresh
// whenever the route changes:
// - with schedulePanel set, the settings panel (NativeSchedulePanelSheet), 492 by 456;
// - else with managingInformation, the account settings (NativeAccountSettings), 492 by 548;
// - else the menu, 198 wide: "截图", "纪念日", "日程设置", "信息管理", "导入旧版备份…", the switch
//   "显示桌面挂件", a divider and "退出账号".
// It closes (desktopMoreOpen false, which also brings the next opening back to the menu) on a
// click elsewhere in its main window while no dialog is open, on a click in another window of
// the app (the desktop widget) or the application losing activation (a click on the desktop or
// in another application) while none of its own dialogs is open, on Escape, when the main window
// hides, when the panel or the account settings ask to close, and when the profile goes.
//
// "截图" and "退出账号" close the popover first, then run their work as a task of their own.
// Signing out goes through the model's logOut(), which holds the model's gate itself (so it is
// refused silently while another operation runs); when no profile is left afterwards, the
// day-plan drafts go and the day plan comes to the front.
//
// Keyboard: the popover takes the keyboard when it opens, on the menu's first item (the panel's
// first control, the account settings' first field after a route); Up and Down (Home, End) move
// through the items and the switch, as Tab does, Space or Return activates. The focus ring shows
// when the keyboard opened the popover or moves in it. Escape, while no drop-down or menu of the
// popover is open and no text field is being edited (the first Escape ends that editing), closes
// it and gives the keyboard back to "更多"; so does the end of what a row
// started: the panel or the account settings closing, the picture's save dialog or the backup's
// file dialog and preview closing. Assistive technology reads the menu as a popup menu named
// "更多" whose entries are menu items named by their titles (the switch checkable).
//
// Object names: "morePopover", "moreMenu", "moreItem:<title>", "desktopWidgetSwitch",
// "moreSchedulePanel", "moreAccountSettings".

#include "main/state/main_screen_context.h"
#include "model/guarded_task.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class NativeInteractivePlainButtonStyle;
class QKeyEvent;

class OrvMorePopover final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int menuWidth = 198;
    static constexpr QSize panelSize{492, 456};
    static constexpr QSize accountSize{492, 548};
    // The gap between the anchor's bottom and the popover.
    static constexpr int anchorGap = 6;

    // Hangs from `anchor` (the header's "更多" button), in the anchor's window.
    OrvMorePopover(const MainScreenContext &context, QWidget *anchor);
    ~OrvMorePopover() override;

    // The content shown now: the menu, the settings panel or the account settings.
    QWidget *content() const { return m_content; }
    // A menu row by its title; null when the menu is not shown.
    QAbstractButton *menuItem(const QString &title) const;

    // The sign-out of "退出账号". It is a task of the screen's state, which outlives the popover
    // (closed before the sign-out starts).
    orv::GuardedTask<> signOut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static orv::GuardedTask<> signOutOf(MainScreenState *screen, MainScreenContext context);
    void stateChanged();
    // True when the content was made afresh.
    bool rebuildContent();
    QWidget *buildMenu();
    NativeInteractivePlainButtonStyle *menuItem(const QString &title, QWidget *parent);
    void place();
    void close();
    // Closes the popover and gives the keyboard back to "更多".
    void closeReturningFocus();
    void returnFocus();
    // The keyboard goes to the content's first item, control or field.
    void focusContent();
    // The keys of the menu; true when used.
    bool menuKey(QKeyEvent *event);
    void backupImportChanged();
    // The popover itself, or a window opened from it (a dialog, a list's popup).
    bool ownedWindow(const QWidget *window) const;
    // A window opened from the popover is on screen.
    bool hasOpenDialog() const;

    const MainScreenContext m_context;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_content;
    // The route the content was built for: 0 menu, 1 calendars panel, 2 anniversaries panel, 3 account.
    int m_route = -1;
    bool m_wasOpen = false;
    // The keyboard opened the popover or was used in it last: the focus shows its ring.
    bool m_keyboard = false;
    // A picture or a backup import that a row started is under way; its end returns the focus.
    bool m_capturing = false;
    bool m_importing = false;
    bool m_importShown = false;
};

// The "显示桌面挂件" switch: a small capsule with a knob, on when checked. The capsule lies a few
// pixels inside the widget, so that the focus ring round the widget never touches the track.
class OrvMoreSwitch final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QSize trackSize{26, 15};
    static constexpr int ringGap = 2;

    explicit OrvMoreSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

    // The track's colour, on or off, on the palette's window colour.
    static QColor trackColor(bool on, const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
};
