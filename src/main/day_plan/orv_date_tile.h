#pragma once

// One tile of the date strip: a date-tile button (pointer feedback of radius 10 with the lift on
// hover) 42 by 48 under a top padding of 6, drawn in one widget: the filled or ringed frame with
// the hover highlight and the day number and weekday name over it, and the count badge at its top
// trailing corner, which reaches 2 beyond the frame (the strip leaves room for it). Assistive
// technology hears the day's count as the tile's description and the selected day as selected. The
// tile takes no focus of its own: the strip is the Tab stop and marks its selected tile.

#include "main/day_plan/date_strip_days.h"

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"

class QPainter;

class OrvDateTile final : public NativeInteractivePlainButtonStyle
{
    Q_OBJECT
public:
    static constexpr QSize frameSize{42, 48};
    static constexpr int topPadding = 6;
    static constexpr int cornerRadius = 10;
    // How far the badge sits beyond the frame's top trailing corner.
    static constexpr QPoint badgeOffset{2, -4};

    explicit OrvDateTile(QWidget *parent = nullptr);

    void setDay(const DateStripDay &day);
    const DateStripDay &day() const { return m_day; }
    // The frame within the tile.
    static QRect frameRect() { return QRect(QPoint(0, topPadding), frameSize); }
    // Where the count badge is drawn; empty when the day has none.
    QRect badgeRect() const;

    // The strip has the keyboard and this is its selected tile: the focus ring is drawn just inside
    // the frame (the strip leaves no room round a tile).
    void setFocusRingShown(bool shown);
    bool isFocusRingShown() const { return m_focusRing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintLabel(QPainter &painter, const QRectF &frame, bool dark);
    void paintBadge(QPainter &painter, const QRect &badge, bool dark);

    DateStripDay m_day;
    bool m_focusRing = false;
};
