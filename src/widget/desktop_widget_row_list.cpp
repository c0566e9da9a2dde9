#include "widget/desktop_widget_row_list.h"

#include "widget/desktop_widget_row.h"

#include <QEvent>

#include <algorithm>

namespace {

// Rows this far outside the area in view are made in the turn after it, so that scrolling by a
// wheel's step or a key never uncovers a row still to be made.
constexpr int visibleMargin = 400;

int slotHeight(const QWidget *widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

DesktopWidgetRowList::DesktopWidgetRowList(Delegate delegate, QWidget *parent)
    : QWidget(parent), m_delegate(std::move(delegate))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<DesktopWidgetRow *> DesktopWidgetRowList::setItems(const QList<OrvTask> &items)
{
    QHash<QString, Item> previous;
    previous.reserve(m_items.size());
    for (Item &item : m_items)
        previous.insert(item.task.id, std::move(item));
    m_items.clear();
    m_items.reserve(items.size());
    m_indexByID.clear();
    m_indexByID.reserve(items.size());
    for (const OrvTask &task : items) {
        if (m_indexByID.contains(task.id))
            continue;
        Item item = previous.take(task.id);
        if (!(item.task == task)) {
            item.measures = {};
            item.task = task;
            if (item.row)
                item.row->setTask(task);
        }
        m_indexByID.insert(task.id, int(m_items.size()));
        m_items.append(std::move(item));
    }
    QList<DesktopWidgetRow *> gone;
    for (const Item &item : std::as_const(previous)) {
        if (item.row)
            gone.append(item.row);
    }
    m_cachedWidth = -1;
    place();
    return gone;
}

void DesktopWidgetRowList::setFields(const QList<QWidget *> &fields)
{
    QList<QPointer<QWidget>> kept;
    for (QWidget *field : fields) {
        if (field->parentWidget() != this)
            field->setParent(this);
        field->show();
        kept.append(field);
    }
    if (kept == m_fields)
        return;
    m_fields = kept;
    m_cachedWidth = -1;
    place();
}

void DesktopWidgetRowList::remeasure()
{
    for (Item &item : m_items)
        item.measures = {};
    m_cachedWidth = -1;
    place();
}

DesktopWidgetRow *DesktopWidgetRowList::row(const QString &id) const
{
    const int index = indexOf(id);
    return index < 0 ? nullptr : m_items.at(index).row.data();
}

DesktopWidgetRow *DesktopWidgetRowList::rowAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    Item &item = m_items[index];
    if (item.row)
        return item.row;
    DesktopWidgetRow *row = make(item);
    m_cachedWidth = -1;
    place();
    m_made = false;
    Q_EMIT rowsMade();
    return row;
}

QList<QWidget *> DesktopWidgetRowList::shownWidgets() const
{
    QList<QWidget *> shown;
    for (const Item &item : std::as_const(m_items)) {
        if (item.row)
            shown.append(item.row);
    }
    for (const QPointer<QWidget> &field : m_fields) {
        if (field)
            shown.append(field);
    }
    return shown;
}

void DesktopWidgetRowList::setVisibleAreaSource(std::function<QRect()> source)
{
    m_visibleArea = std::move(source);
    applyVisibleArea();
}

void DesktopWidgetRowList::updateVisibleRows()
{
    applyVisibleArea();
}

int DesktopWidgetRowList::itemHeight(const Item &item, int width) const
{
    if (item.row)
        return slotHeight(item.row, width);
    auto &measures = const_cast<Item &>(item).measures;
    if (measures[0].width == width)
        return measures[0].height;
    if (measures[1].width != width)
        measures[1] = {width, m_delegate.measure(item.task, width)};
    std::swap(measures[0], measures[1]);
    return measures[0].height;
}

int DesktopWidgetRowList::heightForWidth(int width) const
{
    if (width == m_cachedWidth)
        return m_cachedHeight;
    int height = 0;
    int shown = 0;
    for (const Item &item : std::as_const(m_items)) {
        height += itemHeight(item, width);
        ++shown;
    }
    for (const QPointer<QWidget> &field : m_fields) {
        if (field) {
            height += slotHeight(field, width);
            ++shown;
        }
    }
    m_cachedWidth = width;
    m_cachedHeight = height + spacing * std::max(0, shown - 1);
    return m_cachedHeight;
}

QSize DesktopWidgetRowList::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 300;
    return {width, heightForWidth(width)};
}

QSize DesktopWidgetRowList::minimumSizeHint() const
{
    return {0, 0};
}

bool DesktopWidgetRowList::place()
{
    // Until the list is given its width, rows would be measured for a width it never has.
    if (!testAttribute(Qt::WA_Resized))
        return false;
    const int width = this->width();
    int y = 0;
    auto put = [&y, width](QWidget *widget, int height) {
        const QRect target(0, y, width, height);
        if (widget->geometry() != target)
            widget->setGeometry(target);
        y += height + spacing;
    };
    for (Item &item : m_items) {
        item.top = y;
        item.height = itemHeight(item, width);
        if (item.row)
            put(item.row, item.height);
        else
            y += item.height + spacing;
    }
    for (const QPointer<QWidget> &field : std::as_const(m_fields)) {
        if (field)
            put(field, slotHeight(field, width));
    }
    const int height = std::max(0, y - spacing);
    m_cachedWidth = width;
    m_cachedHeight = height;
    if (height == m_placedHeight)
        return false;
    m_placedHeight = height;
    updateGeometry();
    return true;
}

DesktopWidgetRow *DesktopWidgetRowList::make(Item &item)
{
    DesktopWidgetRow *row = m_delegate.make(item.task);
    if (row->parentWidget() != this)
        row->setParent(this);
    item.row = row;
    // Shown where place() puts it, so that its layout is first done at the width it keeps: its
    // title is laid out once, not also at a new widget's default width.
    row->setGeometry(0, item.top, width(), item.height);
    row->show();
    m_made = true;
    return row;
}

bool DesktopWidgetRowList::makeNearRows(bool margin)
{
    const QRect area = m_visibleArea();
    const int reach = margin ? visibleMargin : 0;
    bool made = false;
    for (Item &item : m_items) {
        if (item.top > area.bottom() + visibleMargin)
            break;
        if (item.row || item.top + item.height <= area.top() - visibleMargin)
            continue;
        if (item.top + item.height > area.top() - reach && item.top <= area.bottom() + reach) {
            make(item);
            made = true;
        } else {
            m_marginWaits = true;
        }
    }
    return made;
}

DesktopWidgetRowList::Ahead DesktopWidgetRowList::makeRowsAhead(const QDeadlineTimer &deadline)
{
    if (!m_visibleArea || !testAttribute(Qt::WA_Resized) || !isVisible())
        return {};
    const QRect area = m_visibleArea();
    const int reach = aheadPages * std::max(1, area.height());
    // The first item that reaches into the area in view or lies below it (tops grow down the list).
    const auto below = std::partition_point(m_items.begin(), m_items.end(), [&area](const Item &item) {
        return item.top + item.height <= area.top();
    });
    const qsizetype first = below - m_items.begin();
    bool made = false;
    bool left = false;
    const auto makeAt = [&](qsizetype index) {
        Item &item = m_items[index];
        if (item.row)
            return true;
        if (deadline.hasExpired()) {
            left = true;
            return false;
        }
        make(item);
        made = true;
        return true;
    };
    for (qsizetype index = first; index < m_items.size() && m_items.at(index).top <= area.bottom() + reach; ++index) {
        if (!makeAt(index))
            break;
    }
    for (qsizetype index = first - 1; !left && index >= 0; --index) {
        const Item &item = m_items.at(index);
        if (item.top + item.height < area.top() - reach || !makeAt(index))
            break;
    }
    if (made) {
        // A row made may differ from its measure (an editor open in it): place again.
        m_cachedWidth = -1;
        place();
        m_made = false;
    }
    return {made, left};
}

int DesktopWidgetRowList::distanceFromVisibleArea() const
{
    if (!m_visibleArea)
        return 0;
    const QRect area = m_visibleArea();
    if (area.bottom() < 0)
        return -area.bottom();
    return std::max(0, area.top() - height());
}

void DesktopWidgetRowList::applyVisibleArea(bool margin)
{
    if (!m_visibleArea || !testAttribute(Qt::WA_Resized) || !isVisible())
        return;
    // Rows in view at once; those of the margin in a turn of their own, after this one has shown
    // what is in view.
    if (margin)
        m_margin.clear();
    m_marginWaits = false;
    for (int pass = 0; pass < 3 && makeNearRows(margin); ++pass) {
        // A row made may differ from its measure (an editor open in it): place again.
        m_cachedWidth = -1;
        place();
    }
    if (m_marginWaits)
        m_margin.schedule();
    if (std::exchange(m_made, false))
        Q_EMIT rowsMade();
}

bool DesktopWidgetRowList::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A row or an editor line asks for another height (a new title, an editor opened in a row).
        m_cachedWidth = -1;
        place();
        applyVisibleArea();
    } else if (event->type() == QEvent::Show) {
        m_margin.schedule();
    }
    return QWidget::event(event);
}

void DesktopWidgetRowList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_cachedWidth = -1;
    place();
    applyVisibleArea();
}

void DesktopWidgetRowList::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The sections above it changed: what is in view may have, too (once the layout settles).
    m_margin.schedule();
}
