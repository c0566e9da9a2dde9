/*
 * Builds the calendar's accessible tree on demand: a factory turns the list's viewport into a list
 * interface, which makes a button for a day the first time that day is asked for and remembers its
 * id by date. Child counts and indexes come from the view's visible cells at each call, so they
 * shift as the list scrolls, while the date identifies a button. A button stores no text, position
 * or state; its closures ask the view whenever they are called. A focus announcement goes through
 * the same list interface and so uses the same buttons.
 */
#include "main/calendar/month_calendar_accessibility.h"

#include "controls/native_painted_part_accessible.h"
#include "main/calendar/orv_month_calendar_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QSet>

namespace {

// One day of the list: a button named by its date whose press selects the day, as a click does.
NativePaintedPartAccessible::Part dayPart(OrvMonthCalendarView *calendar, QDate date)
{
    // The closures below can be called after the view is gone; the guarded pointer then turns null
    // and they give empty answers instead of touching a dead view.
    QPointer<OrvMonthCalendarView> view = calendar;
    NativePaintedPartAccessible::Part part;
    part.role = QAccessible::Button;
    part.name = [date] { return OrvMonthCalendarView::accessibleLabel(date); };
    part.value = [view, date] { return view ? view->accessibleValue(date) : QString(); };
    // Assistive technology reads a button's name and description, not its value.
    part.description = [view, date] {
        if (!view)
            return QString();
        // Then the items' titles, whole where the lines cut them.
        const QString lunar = view->lunarCaption(date);
        const QString count = view->accessibleValue(date);
        const QString items = view->accessibleItems(date);
        // The separators appear only with the part they introduce: without a lunar caption the
        // count stands alone, and without items the text ends before the colon.
        const QString day = lunar.isEmpty() ? count : count + QStringLiteral("，") + lunar;
        return items.isEmpty() ? day : day + QStringLiteral("：") + items;
    };
    part.rect = [view, date] {
        if (!view)
            return QRect();
        // The cell is looked up by date at each call because scrolling moves a day to another row.
        // A day off screen has an empty rectangle; fractional edges are rounded outward, so 10.4
        // to 20.2 covers 10 to 21.
        for (const auto &cell : view->visibleCells()) {
            if (cell.date == date)
                return view->cellRect(cell.row, cell.column).toAlignedRect();
        }
        return QRect();
    };
    part.press = [view, date] {
        if (view)
            Q_EMIT view->daySelected(date);
    };
    part.state = [view, date](QAccessible::State &state) {
        state.selectable = true;
        state.focusable = true;
        if (!view)
            return;
        state.selected = view->selectedDay() == date;
        state.invisible = !view->isListVisible();
        state.focused = view->hasFocus() && view->focusedDay() == date;
    };
    return part;
}

class CalendarListAccessible final : public QAccessibleWidget
{
public:
    CalendarListAccessible(QWidget *viewport, OrvMonthCalendarView *view)
        : QAccessibleWidget(viewport, QAccessible::List), m_view(view)
    {
    }

    ~CalendarListAccessible() override
    {
        // QAccessible holds the registered buttons by id, so they have to be deleted explicitly or
        // they would outlive the list.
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
            // The lookup makes no button: a day not asked for yet gives id 0, which matches no
            // registered interface.
            if (m_cells.value(cells[i].date) == QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child)))
                return i;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!m_view)
            return nullptr;
        // Qt passes screen coordinates, while cellAt works in those of the viewport.
        const QPoint local = m_view->viewport()->mapFromGlobal(QPoint(x, y));
        const auto cell = m_view->cellAt(local);
        return cell ? cellInterface(cell->date) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        if (!m_view || !m_view->hasFocus() || !m_view->focusedDay().isValid())
            return nullptr;
        // The focused day may be scrolled out of view; it still gets a button, though it then has
        // no index among the children.
        return cellInterface(m_view->focusedDay());
    }

    // The interface of a day shown. Days that left the screen since are dropped first, so that
    // the list keeps one interface per day shown (and the one with the keyboard), however far
    // it is moved while assistive technology reads it.
    QAccessibleInterface *cellInterface(QDate date) const
    {
        const auto found = m_cells.constFind(date);
        if (found != m_cells.constEnd())
            return QAccessible::accessibleInterface(*found);
        // Dropping runs only when a new button is needed, and before its insertion, so the new one
        // survives even if its day is off screen. Buttons of days still shown keep their ids.
        dropDaysOffScreen();
        const QAccessible::Id id = NativePaintedPartAccessible::register_(m_view->viewport(), dayPart(m_view, date));
        m_cells.insert(date, id);
        return QAccessible::accessibleInterface(id);
    }

private:
    void dropDaysOffScreen() const
    {
        QSet<QDate> kept{m_view->focusedDay()};
        for (const auto &cell : m_view->visibleCells())
            kept.insert(cell.date);
        // Erasing already returns the next position, so only a kept entry advances the iterator.
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            if (kept.contains(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_cells.erase(it);
        }
    }

    QPointer<OrvMonthCalendarView> m_view;
    // Mutable because the const queries of the interface create and drop buttons.
    mutable QHash<QDate, QAccessible::Id> m_cells;
};

QAccessibleInterface *calendarFactory(const QString &, QObject *object)
{
    // Qt offers objects of every kind to the factory, and null leaves an object to other
    // factories. The name alone is not enough: the parent must be a calendar view whose viewport
    // is this widget.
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
    // The interface is made here if none exists yet; one of another type cannot supply day
    // buttons, so nothing is announced.
    auto *list = dynamic_cast<CalendarListAccessible *>(QAccessible::queryAccessibleInterface(view->viewport()));
    if (!list)
        return;
    QAccessibleEvent event(list->cellInterface(view->focusedDay()), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}
