#pragma once

// The schedule header (OrvRoot::scheduleHeader): the bar across the top of each face of the main
// screen. Over the day plan (calendar false): month arrows around the title, the search field,
// and "今日", "月历", "同步" (Ctrl+S) and "更多", with the sync chip centred over the bar and Ctrl+F
// to focus the search. Over the calendar (calendar true): the title, then "首页", "今日" and
// "展开"/"收起". The title names the displayed month and opens the month picker under it.
//
// The header keeps no state: it renders from the screen's state groups through one coalesced
// refresh per turn, and acts through ScheduleHeaderActions, SearchState and HomeSync. The search
// field mirrors desktopSearch (one setter that also updates searching) and desktopSearchFocused,
// and writes desktopSearchFrame (window coordinates) as it moves. Escape in the field, or the
// "ORVDidEscapeInput" notification while it is focused, ends the search; Down and Up move the
// keyboard through the results while the field keeps the focus, Return opens the result it is
// on. The two headers share the month-picker flag; only the header of the face in front
// presents the picker.

#include "controls/coalesced_refresh.h"
#include "main/header/orv_month_picker.h"
#include "main/header/schedule_header_symbols.h"
#include "main/state/main_screen_context.h"

#include <QPointer>
#include <QWidget>

class NativeInteractivePlainButtonStyle;
class OrvSyncChip;
class QLineEdit;
class QHBoxLayout;
class QKeyEvent;
class QShortcut;

class OrvScheduleHeader final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxContentWidth = 1306;
    static constexpr int sideInset = 24;
    static constexpr int minimumBarHeight = 55;
    static constexpr int calendarTitleSize = 24;

    OrvScheduleHeader(const MainScreenContext &context, bool calendar, QWidget *parent = nullptr);
    ~OrvScheduleHeader() override;

    bool isCalendarHeader() const { return m_calendar; }

    // Parts, also found by object name: "monthTitleButton", "previousMonthButton",
    // "nextMonthButton", "scheduleSearchField", "homeButton", "todayButton", "expandButton",
    // "calendarButton", "syncButton", "moreButton", "syncChip". Absent parts are null.
    NativeInteractivePlainButtonStyle *titleButton() const { return m_title; }
    QLineEdit *searchField() const { return m_search; }
    OrvSyncChip *syncChip() const { return m_chip; }
    OrvMonthPicker *monthPicker() const { return m_picker; }

    // Runs the pending coalesced refresh now (tests).
    void refreshNow();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildHome(QHBoxLayout *row);
    void buildCalendar(QHBoxLayout *row);
    NativeInteractivePlainButtonStyle *toolbarButton(const QString &caption, const QString &name);
    NativeInteractivePlainButtonStyle *iconButton(ScheduleHeaderSymbols::Symbol symbol, const QString &accessibleName, const QString &name);
    void applySymbols();
    void applyFieldStyle();
    void scheduleRefresh();
    void refresh();
    void refreshSearchField();
    void refreshPicker();
    void storeSearchFrame();
    void placeChip();
    void fitRow(int contentWidth);
    void escapeInput();
    // Down, Up and Return in the search field move through and open the results.
    bool searchKey(QKeyEvent *event);

    const MainScreenContext m_context;
    const bool m_calendar;
    QWidget *m_content = nullptr;
    NativeInteractivePlainButtonStyle *m_title = nullptr;
    NativeInteractivePlainButtonStyle *m_previousMonth = nullptr;
    NativeInteractivePlainButtonStyle *m_nextMonth = nullptr;
    NativeInteractivePlainButtonStyle *m_expand = nullptr;
    NativeInteractivePlainButtonStyle *m_sync = nullptr;
    NativeInteractivePlainButtonStyle *m_more = nullptr;
    QLineEdit *m_search = nullptr;
    OrvSyncChip *m_chip = nullptr;
    QPointer<OrvMonthPicker> m_picker;
    QObject *m_pickerFiltered = nullptr; // the picker this header's event filter watches
    bool m_closingPicker = false;
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};
};
