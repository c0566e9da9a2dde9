#pragma once

// The date strip at the top of the daily card: one tile per day of the selected day's month
// (day number over weekday name), the selected tile filled, today's ringed, and a round badge
// with the count of the day's daily rows left to do (or of all of them once all are done).
// Clicking a tile selects its day. The strip keeps the selected tile centred: sliding over
// 0.28 s within a month, jumping when the month changes. Its scroll bars are hidden; horizontal
// wheel deltas and Shift+wheel scroll it, while a plain vertical wheel goes on to the page.
//
// Keyboard: the strip is one Tab stop (the tiles take no focus). Entering it centres the selected
// tile, which shows the focus ring while the strip has the focus; Left and Right select the day
// before or after, across months too.

#include "controls/coalesced_refresh.h"
#include "main/day_plan/date_strip_days.h"
#include "main/state/main_screen_context.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <chrono>

class OrvDateTile;
class QHBoxLayout;
class QPropertyAnimation;

class OrvDateStrip final : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds slideDuration{280};
    static constexpr int tileSpacing = 8;
    static constexpr int trailingPadding = 2;

    explicit OrvDateStrip(const MainScreenContext &context, QWidget *parent = nullptr);
    ~OrvDateStrip() override;

    const QList<OrvDateTile *> &tiles() const { return m_tiles; }
    OrvDateTile *tileFor(QDate date) const;
    // The tile that shows the keyboard's place (the selected one while the strip has the focus).
    OrvDateTile *focusedTile() const;
    // The scroll position that centres the tile of `date` (clamped).
    int centredPosition(QDate date) const;
    bool isSliding() const;

    // Runs the pending coalesced refresh now (tests).
    void refreshNow();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void centre(QDate date, bool animated);
    // Marks the selected tile while the strip has the keyboard, and tells assistive technology.
    void showFocus();

    MainScreenContext m_context;
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<OrvDateTile *> m_tiles;
    QPropertyAnimation *m_slide;
    QDate m_shownDay;
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};
};
