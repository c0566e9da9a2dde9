/*
 * Places a single item as a centred column and reports sizes that match that placement. Both
 * heightForWidth and setGeometry go through columnWidth and columnHeight, so the height promised
 * for a width is the height used there; change them together.
 */
#include "account/auth_column_layout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

AuthColumnLayout::AuthColumnLayout(int maxColumnWidth, QWidget *parent)
    : QLayout(parent), m_maxColumnWidth(maxColumnWidth)
{
}

AuthColumnLayout::~AuthColumnLayout()
{
    // The layout owns its item until takeAt hands it out.
    delete m_column;
}

int AuthColumnLayout::columnWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // A layout narrower than its margins gives 0, not a negative width.
    return std::clamp(width - margins.left() - margins.right(), 0, m_maxColumnWidth);
}

void AuthColumnLayout::addItem(QLayoutItem *item)
{
    // One column only: a second one replaces the first.
    delete m_column;
    m_column = item;
}

QLayoutItem *AuthColumnLayout::itemAt(int index) const
{
    return index == 0 ? m_column : nullptr;
}

QLayoutItem *AuthColumnLayout::takeAt(int index)
{
    if (index != 0)
        return nullptr;
    // Ownership passes to the caller; clearing the pointer keeps the destructor from deleting the
    // item too.
    return std::exchange(m_column, nullptr);
}

int AuthColumnLayout::count() const
{
    return m_column ? 1 : 0;
}

Qt::Orientations AuthColumnLayout::expandingDirections() const
{
    // The page fills the scroll area's width; the column sits at its top.
    return Qt::Horizontal;
}

int AuthColumnLayout::columnHeight(int width) const
{
    if (!m_column || m_column->isEmpty())
        return 0;
    const int height = m_column->hasHeightForWidth() ? m_column->heightForWidth(width) : m_column->sizeHint().height();
    // A wrapped height below the item's minimum is raised to that minimum.
    return std::max(height, m_column->minimumSize().height());
}

int AuthColumnLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return margins.top() + columnHeight(columnWidth(width)) + margins.bottom();
}

QSize AuthColumnLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = margins.left() + m_maxColumnWidth + margins.right();
    return {width, heightForWidth(width)};
}

QSize AuthColumnLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    const QSize column = m_column && !m_column->isEmpty() ? m_column->minimumSize() : QSize(0, 0);
    return {margins.left() + column.width() + margins.right(), margins.top() + column.height() + margins.bottom()};
}

void AuthColumnLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (!m_column)
        return;
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int width = columnWidth(rect.width());
    // Spare width is split evenly: an area of 500 with a column of 360 puts it 70 from the left
    // edge.
    m_column->setGeometry(QRect(area.left() + (area.width() - width) / 2, area.top(), width, columnHeight(width)));
}
