#pragma once

// Vertical geometry of the month calendar's week list. Every row is a 1-pixel divider followed by
// the week's cells; collapsed, the cells are 230 tall, and while the calendar expands a row grows
// by its growth (from the busiest day of the week) times the shared expansion progress. Positions
// come from prefix sums of the growths, so a progress change moves every row without a relayout
// and a position lookup is a binary search over about 160 rows.

#include <QList>
#include <QtGlobal>

class MonthCalendarGeometry
{
public:
    static constexpr qreal dividerHeight = 1;
    // Height of one item line plus the spacing above it, and the rest of a cell (paddings, day
    // number, lunar caption) in the row height formula.
    static constexpr int itemStride = 25;
    static constexpr int cellAllowance = 79;
    static constexpr int minimumRowHeight = 230;

    // Height of a row's cells when collapsed: enough for `compactLimit` items, at least 230.
    static qreal collapsedHeight(int compactLimit);
    // How much a row whose busiest day has `maxItems` items grows when fully expanded, beyond
    // the collapsed height of `compactLimit` items; never negative.
    static qreal growth(int maxItems, int compactLimit);

    MonthCalendarGeometry() = default;
    // Rows with the growth of each, in list order.
    MonthCalendarGeometry(qreal collapsedHeight, QList<qreal> growths);

    int rowCount() const { return int(m_growthPrefix.size()) - 1; }
    qreal progress() const { return m_progress; }
    // 0 collapsed, 1 fully expanded; values outside are clamped.
    void setProgress(qreal progress);
    void setGrowths(QList<qreal> growths);

    // The top of a row's divider, from the top of the list.
    qreal rowTop(int row) const;
    // Divider and cells.
    qreal rowHeight(int row) const;
    // The cells only: collapsed height plus growth times progress.
    qreal cellsHeight(int row) const;
    qreal growthOf(int row) const;
    qreal contentHeight() const;
    // The row under a position of the list (the last row below the end, the first above the
    // start); -1 without rows.
    int rowAt(qreal y) const;

private:
    qreal m_collapsed = minimumRowHeight;
    QList<qreal> m_growthPrefix{0};
    qreal m_progress = 0;
};
