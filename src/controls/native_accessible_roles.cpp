#include "controls/native_accessible_roles.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>

namespace NativeAccessibleRoles {

namespace {

const char *const roleProperty = "nativeAccessibleRole";

class HeadingAccessible final : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::Heading) {}

    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            return static_cast<QLabel *>(widget())->text();
        return text;
    }
};

// A tab is selected rather than checked; pressing it selects it, as Qt's own tab bar offers. Its
// face and text are drawn by child widgets, which it does not list: a tab is read as one element.
class PageTabAccessible final : public QAccessibleWidget
{
public:
    explicit PageTabAccessible(QAbstractButton *tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            return button()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

enum class Role { heading = 1, pageTab, pageTabList };

QAccessibleInterface *markedAccessible(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant marked = object->property(roleProperty);
    if (!marked.isValid())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    switch (Role(marked.toInt())) {
    case Role::heading:
        if (auto *label = qobject_cast<QLabel *>(widget))
            return new HeadingAccessible(label);
        break;
    case Role::pageTab:
        if (auto *tab = qobject_cast<QAbstractButton *>(widget))
            return new PageTabAccessible(tab);
        break;
    case Role::pageTabList:
        return new QAccessibleWidget(widget, QAccessible::PageTabList);
    }
    return nullptr;
}

void mark(QWidget *widget, Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(markedAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(roleProperty, int(role));
    // Qt made the widget's interface already if a change was announced while it was being built
    // (a label's text, a button's name): the next question makes it anew, with the role.
    static const QHash<Role, QAccessible::Role> accessibleRoles{{Role::heading, QAccessible::Heading},
                                                                 {Role::pageTab, QAccessible::PageTab},
                                                                 {Role::pageTabList, QAccessible::PageTabList}};
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && made->role() != accessibleRoles.value(role))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void markHeading(QLabel *label)
{
    mark(label, Role::heading);
}

void markPageTab(QAbstractButton *tab)
{
    mark(tab, Role::pageTab);
    QObject::connect(tab, &QAbstractButton::toggled, tab, [tab] {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(tab, changed);
        QAccessible::updateAccessibility(&event);
    });
}

void markPageTabList(QWidget *list)
{
    mark(list, Role::pageTabList);
}

} // namespace NativeAccessibleRoles

NativeListItemAccessible::NativeListItemAccessible(QWidget *row, std::function<void()> focus)
    : QAccessibleWidget(row, QAccessible::ListItem), m_focus(std::move(focus))
{
}

QAccessible::State NativeListItemAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    return state;
}

QStringList NativeListItemAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (!names.contains(setFocusAction()) && widget()->isEnabled())
        names << setFocusAction();
    return names;
}

void NativeListItemAccessible::doAction(const QString &name)
{
    if (name == setFocusAction()) {
        if (widget()->isEnabled() && m_focus)
            m_focus();
        return;
    }
    QAccessibleWidget::doAction(name);
}
