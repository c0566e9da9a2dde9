#pragma once

// The signed-in content of the main window (OrvRoot::tasks): the day plan and the month calendar
// as two layers of one full-size stack, the screen background behind them, the search results
// overlay over them, and the hosts of the screen's alerts and sheets. It renders from the
// screen's state (MainScreenContext) and fills its places from MainScreenSlots.
//
// - Layers: the day plan layer (slot homeSchedule) is made with the view; the calendar layer
//   (the header in calendar mode over slot monthCalendar, on the screen background) is made when
//   desktopCalendarLoaded becomes true and destroyed when it becomes false (sign-out). The face in
//   front follows showCalendar at once, without animation; the other is hidden (so it takes no
//   clicks and is out of the accessibility tree) but keeps its state, and the layout keeps sizing
//   it, so its geometry is right before it is shown (a layout inside a hidden layer runs when it
//   is shown; a part that measures its children earlier activates its own layout first).
// - Controllers (slot controllers) are made first, then the layers, the overlay and the hosts.
// - Global click: a left click released anywhere in this view's window, while the header search
//   field has the focus or searching is true, ends the search (clearDesktopSearch) unless it lands
//   inside desktopSearchFrame or desktopResultsFrame (window coordinates: the header and the
//   overlay store their frames mapped to window()). The click always goes on to its target.
// - Search overlay (slot searchOverlay): kept raised at the top-leading corner, shown only while
//   searching on the day plan; it sizes itself.
// - Month loader: runs while the view is shown (MainScreenState::setMonthLoaderActive).
// - Keyboard across faces: when the face that holds the focus goes behind (a day chosen in the
//   calendar, "月历", "首页"), the focus moves to the entry of the face in front (markFaceEntry:
//   the calendar's days, the day plan's date strip) instead of wherever Qt's Tab chain leads.

#include "main/state/main_screen_context.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QGridLayout;

class MainScreenView final : public QWidget
{
    Q_OBJECT
public:
    MainScreenView(const MainScreenContext &context, QWidget *parent = nullptr);
    ~MainScreenView() override;

    // The opaque grey behind the screen's layers, scroll area and headers: white level 0.075 in
    // the dark scheme, 0.96 in the light one.
    static QColor screenBackground();

    const MainScreenContext &context() const { return m_context; }

    // Makes `widget` the place where the keyboard lands when its face comes to the front while
    // the other face had the focus.
    static void markFaceEntry(QWidget *widget);

    // The layers and the overlay ("homeLayer", "calendarLayer", the overlay's own name); the
    // calendar layer is null until it is first built.
    QWidget *homeLayer() const { return m_homeLayer; }
    QWidget *calendarLayer() const { return m_calendarLayer; }
    QWidget *searchOverlay() const { return m_searchOverlay; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildCalendarLayer();
    void discardCalendarLayer();
    void calendarLoadedChanged(bool loaded);
    // Brings the face and the overlay in line with the state.
    void updateFaces();
    void globalTap(const QPoint &windowPosition);

    const MainScreenContext m_context;
    QGridLayout *m_layers = nullptr;
    QWidget *m_homeLayer = nullptr;
    QPointer<QWidget> m_calendarLayer;
    QWidget *m_searchOverlay = nullptr;
};
