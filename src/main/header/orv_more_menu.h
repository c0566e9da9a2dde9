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
// Object names: "morePopover", "moreMenu", "moreItem:<title>", "desktopWidgetSwitch",
// "moreSchedulePanel", "moreAccountSettings".

#include "main/state/main_screen_context.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class NativeInteractivePlainButtonStyle;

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

    // The sign-out of "退出账号".
    QCoro::Task<> signOut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stateChanged();
    void rebuildContent();
    QWidget *buildMenu();
    NativeInteractivePlainButtonStyle *menuItem(const QString &title, QWidget *parent);
    void place();
    void close();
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
};

// The "显示桌面挂件" switch: a small capsule with a knob, on when checked.
class OrvMoreSwitch final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit OrvMoreSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
