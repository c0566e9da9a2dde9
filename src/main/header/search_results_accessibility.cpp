/*
 * Gives assistive technology a tree for the results list, whose rows have no widgets of their own.
 * Qt asks the installed factory for an interface, the factory answers only for the list inside a
 * NativeScheduleSearch, and ResultsAccessible then creates one painted part per row when it is
 * asked for. The parts hold no text: their callbacks read the list's model and its panel at the
 * moment of the call, so a part stays usable while the results change beneath it.
 */
#include "main/header/search_results_accessibility.h"

#include "controls/native_painted_part_accessible.h"
#include "main/header/native_schedule_search.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QListView>

namespace {

NativeScheduleSearch *panelOf(const QListView *list)
{
    return list ? qobject_cast<NativeScheduleSearch *>(list->parentWidget()) : nullptr;
}

// The results list, whose rows are painted parts of it.
class ResultsAccessible final : public QAccessibleWidget
{
public:
    explicit ResultsAccessible(QListView *list) : QAccessibleWidget(list, QAccessible::List) {}

    ~ResultsAccessible() override
    {
        // The row interfaces were registered from here, so they are removed together with the
        // list's own interface.
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const NativeScheduleSearch *panel = panelOf(list());
        return panel ? panel->resultCount() : 0;
    }

    QAccessibleInterface *child(int index) const override
    {
        // The bound is the current result count, so a row kept from a longer result is refused
        // while the list is shorter.
        if (index < 0 || index >= childCount())
            return nullptr;
        const auto found = m_rows.constFind(index);
        if (found != m_rows.constEnd())
            return QAccessible::accessibleInterface(*found);
        // Each row is registered once and its id is kept by row number. Registering again on each
        // request would give the same row a new identity every time.
        const QAccessible::Id id = NativePaintedPartAccessible::register_(list(), row(index));
        m_rows.insert(index, id);
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QAccessible::Id id = child ? QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child)) : 0;
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            // A row that is still registered but lies past the current results counts as no child,
            // in agreement with child().
            if (it.value() == id)
                return it.key() < childCount() ? it.key() : -1;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The position arrives in screen coordinates, while indexAt expects those of the viewport.
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    QListView *list() const { return static_cast<QListView *>(widget()); }

    // Row `index` read as the eye reads it: its title, its kind and period as its caption, and a
    // press that opens it as a click does.
    NativePaintedPartAccessible::Part row(int index) const
    {
        QListView *view = list();
        // Checked again in every callback, because a client may still hold row 7 after a new query
        // has left 3 results.
        const auto shown = [view, index] {
            const NativeScheduleSearch *panel = panelOf(view);
            return panel && index < panel->resultCount();
        };
        const auto data = [view, index, shown](int role) {
            return shown() ? view->model()->index(index, 0).data(role).toString() : QString();
        };
        const auto place = [view, index, shown] {
            // In the list's coordinates: the rows are placed in its viewport.
            return shown() ? view->visualRect(view->model()->index(index, 0)).translated(view->viewport()->pos())
                           : QRect();
        };
        NativePaintedPartAccessible::Part part;
        part.role = QAccessible::ListItem;
        part.name = [data] { return data(Qt::AccessibleTextRole); };
        part.description = [data] { return data(Qt::AccessibleDescriptionRole); };
        part.rect = place;
        part.press = [view, index, shown] {
            if (shown())
                panelOf(view)->choose(index);
        };
        part.state = [view, index, shown, place](QAccessible::State &state) {
            if (!shown())
                return;
            state.selectable = true;
            state.selected = panelOf(view)->currentRow() == index;
            // Both rectangles are in the list's coordinates, so a row scrolled fully out of the
            // viewport is reported as offscreen.
            state.offscreen = !view->viewport()->geometry().intersects(place());
        };
        return part;
    }

    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface *resultsFactory(const QString &, QObject *object)
{
    auto *list = qobject_cast<QListView *>(object);
    // A null answer leaves the object to Qt's other factories, so other list views keep their
    // usual interface.
    if (!list || list->objectName() != QLatin1String("searchResultsList") || !panelOf(list))
        return nullptr;
    return new ResultsAccessible(list);
}

} // namespace

void installSearchResultsAccessibility()
{
    // The static initialiser runs once, so later calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(resultsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
