#pragma once

// The month picker (OrvRoot::desktopMonthPicker) under the schedule header's title: a year row
// (previous year, the years 1900 to 2100, next year), a divider and the twelve months in four
// rows of three. The year controls change only the picker's year; choosing a month moves the face
// in front there and closes the picker. The month the header displays is highlighted while the
// picker shows its year; a displayed year outside 1900 to 2100 leaves the year list without a
// selection.
//
// A Qt::Popup window: a click outside closes it (anchorPressed() when the click lands on the
// title it hangs from, so that the click does not open it again).
//
// Keyboard: opening puts the keyboard on the month shown; the arrows walk the grid of months
// (Home and End to its first and last), Return and Space choose the month, Tab goes round the
// year controls and the months; Escape closes the year list when it is open, else the picker.
// Every stop shows the shared focus ring, in a colour that stands out on the picker's own
// background.

#include "main/state/main_screen_context.h"

#include <QFrame>
#include <QList>

class QComboBox;
class QKeyEvent;
class NativeInteractivePlainButtonStyle;
class QPushButton;

class OrvMonthPicker final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int fixedWidth = 236;

    // `currentYear` and `currentMonth`: what the header displays.
    OrvMonthPicker(const MainScreenContext &context, int currentYear, int currentMonth, QWidget *anchor);

    // The displayed month may move while the picker is open (the calendar scrolls).
    void setCurrent(int currentYear, int currentMonth);

    // Shows the picker under its anchor, centred on it.
    void popUp();

    QComboBox *yearMenu() const { return m_yearMenu; }
    QPushButton *monthCell(int month) const { return m_cells.value(month - 1); }

Q_SIGNALS:
    // A press outside the picker landed on its anchor.
    void anchorPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    bool moveBetweenMonths(int month, const QKeyEvent *event);

    const MainScreenContext m_context;
    QWidget *const m_anchor;
    int m_currentYear;
    int m_currentMonth;
    NativeInteractivePlainButtonStyle *m_previousYear = nullptr;
    NativeInteractivePlainButtonStyle *m_nextYear = nullptr;
    QComboBox *m_yearMenu = nullptr;
    QList<QPushButton *> m_cells;
    bool m_keyboard = false; // opened from the keyboard, or walked with it since
    bool m_escapeClosedList = false; // the Escape being handled closed the year list
};
