#pragma once

// Accessibility of the month calendar's painted cells: the list's viewport reports the visible
// cells as its children, each a button named by its date (year, month, day and weekday in
// Chinese) whose value is "N 项" with all of the day's items and whose description tells the same
// count and the lunar caption ("9 项，十九"), selected when it is the selected day, focused when
// the keyboard is on it. Item lines are not reported. The list keeps an element only for the days
// on screen and the day with the keyboard: those of days scrolled away are dropped.

class OrvMonthCalendarView;

// Installs the factory once per process; the calendar view calls it when it is made.
void installMonthCalendarAccessibility();

// Tells assistive technology that the keyboard is on the view's focused day.
void announceMonthCalendarFocus(OrvMonthCalendarView *view);
