/*
 * Derives row positions and heights from one collapsed height and a running sum of growths.
 * Setting growths rebuilds the sums, while progress only scales them when a position is asked for.
 */
#include "main/calendar/month_calendar_geometry.h"

#include <algorithm>

qreal MonthCalendarGeometry::collapsedHeight(int compactLimit)
{
    // Six items need 6 * 25 + 79 = 229 and get the minimum 230; seven need 254.
    return std::max(compactLimit * itemStride + cellAllowance, minimumRowHeight);
}

qreal MonthCalendarGeometry::growth(int maxItems, int compactLimit)
{
    const qreal expanded = std::max(maxItems * itemStride + cellAllowance, minimumRowHeight);
    return std::max<qreal>(expanded - collapsedHeight(compactLimit), 0);
}

MonthCalendarGeometry::MonthCalendarGeometry(qreal collapsedHeight, QList<qreal> growths)
    : m_collapsed(collapsedHeight)
{
    setGrowths(std::move(growths));
}

void MonthCalendarGeometry::setProgress(qreal progress)
{
    m_progress = std::clamp<qreal>(progress, 0, 1);
}

void MonthCalendarGeometry::setGrowths(QList<qreal> growths)
{
    m_growthPrefix.clear();
    m_growthPrefix.reserve(growths.size() + 1);
    qreal sum = 0;
    m_growthPrefix.append(0);
    for (qreal growth : growths) {
        // Growths 0, 99 and 25 give sums 0, 0, 99, 124. Counting negatives as 0 keeps row tops
        // ascending, which the search in rowAt relies on.
        sum += std::max<qreal>(growth, 0);
        m_growthPrefix.append(sum);
    }
}

qreal MonthCalendarGeometry::rowTop(int row) const
{
    // The row count itself is allowed: its top is the end of the list, used as the content height.
    row = std::clamp(row, 0, rowCount());
    return row * (dividerHeight + m_collapsed) + m_progress * m_growthPrefix[row];
}

qreal MonthCalendarGeometry::growthOf(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return m_growthPrefix[row + 1] - m_growthPrefix[row];
}

qreal MonthCalendarGeometry::cellsHeight(int row) const
{
    return m_collapsed + m_progress * growthOf(row);
}

qreal MonthCalendarGeometry::rowHeight(int row) const
{
    return dividerHeight + cellsHeight(row);
}

qreal MonthCalendarGeometry::contentHeight() const
{
    return rowTop(rowCount());
}

int MonthCalendarGeometry::rowAt(qreal y) const
{
    const int count = rowCount();
    if (count == 0)
        return -1;
    // The last row whose top is at or above y.
    int low = 0;
    int high = count - 1;
    while (low < high) {
        // Rounds up so that low = mid always advances; with low 3 and high 4, rounding down would
        // loop forever.
        const int mid = (low + high + 1) / 2;
        if (rowTop(mid) <= y)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}
