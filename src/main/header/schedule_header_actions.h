#pragma once

// What the schedule header does, without widgets. One per main screen (of()), shared by the two
// headers (one over each face): the title and the month it names, the month arrows, the title's
// month picker (opened and closed only by the header of the face in front), the month the picker
// jumps to, the home "今日", and the rule that every closing of the "更多" popover brings it back
// to its menu.
//
// The parts that own the calendar's navigation and the "更多" popover plug in through the hooks
// below (set by their controllers, which are made before any widget of the screen); a hook left
// empty falls back to what the screen's state can do alone (see each hook).

#include "main/state/main_screen_context.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class ScheduleHeaderActions final : public QObject
{
    Q_OBJECT
public:
    // Years the month picker offers.
    static constexpr int firstYear = 1900;
    static constexpr int lastYear = 2100;
    // Shown when the displayed month has no year or month.
    static constexpr int fallbackYear = 2026;

    // Made as a child of the screen's header state; of() then finds it.
    explicit ScheduleHeaderActions(const MainScreenContext &context);

    // The screen's header actions, made on first use.
    static ScheduleHeaderActions *of(const MainScreenContext &context);

    // MARK: Hooks

    // "月历": opens the month calendar. Empty: the search ends, the picker closes and the
    // calendar layer is built and put in front.
    std::function<void()> openDesktopCalendar;
    // The calendar's "今日". Empty: nothing.
    std::function<void()> jumpToDesktopToday;
    // "展开"/"收起". Empty: calendarExpanded flips.
    std::function<void()> toggleCalendarExpansion;
    // Moves the calendar to the month of `date`. Empty: nothing.
    std::function<void(QDate date, bool animated, bool focusDay)> goToCalendarMonth;
    // The "更多" popover: made once per home header with the button it hangs from; it shows
    // itself while desktopMoreOpen is true. Empty: the button only toggles desktopMoreOpen.
    std::function<QObject *(const MainScreenContext &context, QWidget *anchor)> morePopover;

    // MARK: Title and arrows

    // The month a header shows (its 1st): the calendar's header month, else the selected day's.
    QDate displayedMonth(bool calendar) const;
    // "2026年5月" (plain integers).
    static QString title(QDate month);
    // The year and month of a displayed month, 2026 and 1 when missing.
    static int yearOf(QDate month) { return month.isValid() ? month.year() : fallbackYear; }
    static int monthOf(QDate month) { return month.isValid() ? month.month() : 1; }
    // The 1st of the month `offset` months from the selected day's month becomes the selected
    // day (at the start of the day).
    void stepMonth(int offset);
    // The home "今日": the selected day becomes now.
    void selectToday();

    // MARK: Month picker

    // The title tapped: the picker shows the displayed year, then opens or closes.
    void tapTitle(bool calendar);
    // The picker is presented by this header: it is open and this header's face is in front.
    bool isPickerPresented(bool calendar) const;
    // The picker closed itself (a click outside): only the header in front may close it.
    void pickerDismissed(bool calendar);
    // A month cell chosen: jump there, then close the picker.
    void chooseMonth(int year, int month);
    // The face in front goes to the month: the calendar scrolls there (animated, no focused
    // day); the day plan selects its 1st unless the selected day is already in it.
    void jumpToMonth(int year, int month);

    static bool canGoToPreviousYear(int pickerYear) { return !(pickerYear < firstYear + 1); }
    static bool canGoToNextYear(int pickerYear) { return !(pickerYear > lastYear - 1); }
    // The index of a year in the picker's list, -1 outside it (no selection is shown).
    static int yearIndex(int year) { return year >= firstYear && year <= lastYear ? year - firstYear : -1; }
    // A month cell is highlighted when the picker shows the displayed year and it is its month.
    static bool isSelectedMonth(int pickerYear, int currentYear, int currentMonth, int month)
    {
        return pickerYear == currentYear && month == currentMonth;
    }

    // MARK: Toolbar

    void openCalendar();
    void jumpToToday();
    void toggleExpansion();
    void toggleMore();

private:
    void headerChanged();

    const MainScreenContext m_context;
    bool m_moreWasOpen = false;
};
