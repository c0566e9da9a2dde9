#include "main/calendar/month_calendar_accessibility.h"

#include "main/calendar/orv_month_calendar_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

class CellAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CellAccessible(OrvMonthCalendarView *view, QDate date) : m_view(view), m_date(date) {}

    bool isValid() const override { return m_view; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view->viewport()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_view)
            return {};
        switch (t) {
        case QAccessible::Name:
            return OrvMonthCalendarView::accessibleLabel(m_date);
        case QAccessible::Value:
            return m_view->accessibleValue(m_date);
        case QAccessible::Description: {
            // Assistive technology reads a button's name and description, not its value.
            // Then the items' titles, whole where the lines cut them.
            const QString lunar = m_view->lunarCaption(m_date);
            const QString count = m_view->accessibleValue(m_date);
            const QString items = m_view->accessibleItems(m_date);
            const QString day = lunar.isEmpty() ? count : count + QStringLiteral("，") + lunar;
            return items.isEmpty() ? day : day + QStringLiteral("：") + items;
        }
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_view)
            return {};
        for (const auto &cell : m_view->visibleCells()) {
            if (cell.date == m_date) {
                const QRect local = m_view->cellRect(cell.row, cell.column).toAlignedRect();
                return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
            }
        }
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    // Pressing the cell does what a click does.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (m_view && name == pressAction())
            Q_EMIT m_view->daySelected(m_date);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.selected = m_view && m_view->selectedDay() == m_date;
        state.invisible = !m_view || !m_view->isListVisible();
        state.focusable = true;
        state.focused = m_view && m_view->hasFocus() && m_view->focusedDay() == m_date;
        return state;
    }

private:
    QPointer<OrvMonthCalendarView> m_view;
    QDate m_date;
};

class CalendarListAccessible final : public QAccessibleWidget
{
public:
    CalendarListAccessible(QWidget *viewport, OrvMonthCalendarView *view)
        : QAccessibleWidget(viewport, QAccessible::List), m_view(view)
    {
    }

    ~CalendarListAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return m_view ? int(m_view->visibleCells().size()) : 0; }

    QAccessibleInterface *child(int index) const override
    {
        if (!m_view)
            return nullptr;
        const auto cells = m_view->visibleCells();
        if (index < 0 || index >= cells.size())
            return nullptr;
        return cellInterface(cells[index].date);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!m_view || !child)
            return -1;
        const auto cells = m_view->visibleCells();
        for (int i = 0; i < cells.size(); ++i) {
            if (m_cells.value(cells[i].date) == QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child)))
                return i;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!m_view)
            return nullptr;
        const QPoint local = m_view->viewport()->mapFromGlobal(QPoint(x, y));
        const auto cell = m_view->cellAt(local);
        return cell ? cellInterface(cell->date) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        if (!m_view || !m_view->hasFocus() || !m_view->focusedDay().isValid())
            return nullptr;
        return cellInterface(m_view->focusedDay());
    }

    QAccessibleInterface *cellInterface(QDate date) const
    {
        const auto found = m_cells.constFind(date);
        if (found != m_cells.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *cell = new CellAccessible(m_view, date);
        m_cells.insert(date, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

private:
    QPointer<OrvMonthCalendarView> m_view;
    mutable QHash<QDate, QAccessible::Id> m_cells;
};

QAccessibleInterface *calendarFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || widget->objectName() != QLatin1String("monthCalendarDays"))
        return nullptr;
    auto *view = qobject_cast<OrvMonthCalendarView *>(widget->parentWidget());
    if (!view || view->viewport() != widget)
        return nullptr;
    return new CalendarListAccessible(widget, view);
}

} // namespace

void installMonthCalendarAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(calendarFactory);
}

void announceMonthCalendarFocus(OrvMonthCalendarView *view)
{
    if (!QAccessible::isActive() || !view->focusedDay().isValid())
        return;
    auto *list = dynamic_cast<CalendarListAccessible *>(QAccessible::queryAccessibleInterface(view->viewport()));
    if (!list)
        return;
    QAccessibleEvent event(list->cellInterface(view->focusedDay()), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}
