#include "main/header/search_results_accessibility.h"

#include "main/header/native_schedule_search.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QListView>
#include <QPointer>

namespace {

NativeScheduleSearch *panelOf(QListView *list)
{
    return list ? qobject_cast<NativeScheduleSearch *>(list->parentWidget()) : nullptr;
}

class ResultAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ResultAccessible(QListView *list, int row) : m_list(list), m_row(row) {}

    bool isValid() const override { return panel() && m_row < panel()->resultCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name:
            return index().data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description:
            return index().data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_list->visualRect(index());
        return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = panel()->currentRow() == m_row;
        state.offscreen = !m_list->viewport()->rect().intersects(m_list->visualRect(index()));
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    // Pressing a result opens it, as a click does.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            panel()->choose(m_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    NativeScheduleSearch *panel() const { return panelOf(m_list); }
    QModelIndex index() const { return m_list->model()->index(m_row, 0); }

    QPointer<QListView> m_list;
    int m_row;
};

class ResultsAccessible final : public QAccessibleWidget
{
public:
    explicit ResultsAccessible(QListView *list) : QAccessibleWidget(list, QAccessible::List) {}

    ~ResultsAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        NativeScheduleSearch *panel = panelOf(list());
        return panel ? panel->resultCount() : 0;
    }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const auto found = m_rows.constFind(index);
        if (found != m_rows.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *row = new ResultAccessible(list(), index);
        m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QAccessible::Id id = child ? QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child)) : 0;
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            if (it.value() == id)
                return it.key() < childCount() ? it.key() : -1;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    QListView *list() const { return static_cast<QListView *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface *resultsFactory(const QString &, QObject *object)
{
    auto *list = qobject_cast<QListView *>(object);
    if (!list || list->objectName() != QLatin1String("searchResultsList") || !panelOf(list))
        return nullptr;
    return new ResultsAccessible(list);
}

} // namespace

void installSearchResultsAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(resultsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
