/*
 * Gives widgets accessible roles through marks that are read back later. The mark... functions
 * leave a child object on the widget and drop any interface Qt holds for it. When Qt next asks,
 * the factory finds that child and builds the interface it calls for, and a widget without one
 * falls through to Qt's own reading. Button interfaces carry their own copy of the button's role,
 * so a change of mark has to replace the interface too. The list item interface stands apart: it
 * uses no mark and gets its focus callback from whoever constructs it.
 */
#include "controls/native_accessible_roles.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>

#include <optional>

namespace {

const QString markName = QStringLiteral("nativeAccessibleMark");

// What a widget was marked as; a child object, so that it goes with the widget.
class AccessibleMark final : public QObject
{
public:
    AccessibleMark(QWidget *widget, QAccessible::Role role, std::optional<NativeAccessibleRoles::ButtonRole> button)
        : QObject(widget), role(role), button(std::move(button))
    {
        setObjectName(markName);
    }

    // For a marked button this equals the role inside `button`, as markButton() passes both.
    QAccessible::Role role;
    // Empty for headings, windows and containers; when set, it decides which interface the factory
    // builds, ahead of `role`.
    std::optional<NativeAccessibleRoles::ButtonRole> button;
};

// The class declares no Q_OBJECT, so the lookup tells a mark by its name alone: no other direct
// child of a marked widget may use that name. Children further down are not searched, so a marked
// part never makes its container look marked.
AccessibleMark *markOf(const QObject *object)
{
    return object->findChild<AccessibleMark *>(markName, Qt::FindDirectChildrenOnly);
}

class HeadingAccessible final : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::Heading) {}

    // QAccessibleWidget knows nothing of a label's text, so the name falls back to it here. The
    // other kinds stay as the base gives them, even when empty.
    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            return static_cast<QLabel *>(widget())->text();
        return text;
    }
};

// Returning null hands the question on to the other factories and to Qt. The class name is
// ignored: a mark holds for whatever subclass the widget is.
QAccessibleInterface *markedAccessible(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const AccessibleMark *mark = markOf(object);
    if (!mark)
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (mark->button) {
        // The interface gets a copy of the button's role, so it does not depend on the mark
        // staying alive.
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            return new NativeButtonAccessible(button, *mark->button);
        return nullptr;
    }
    if (mark->role == QAccessible::Heading) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            return new HeadingAccessible(label);
        return nullptr;
    }
    return new QAccessibleWidget(widget, mark->role);
}

void mark(QWidget *widget, QAccessible::Role role, std::optional<NativeAccessibleRoles::ButtonRole> button = {})
{
    // The factory is installed once, by the first mark of the process; later calls skip it.
    static const bool installed = [] {
        QAccessible::installFactory(markedAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    AccessibleMark *previous = markOf(widget);
    // Only plain marks can count as unchanged: a button's role may hold a `focused` callback, and
    // callbacks cannot be compared. Marking a heading twice stops here the second time, while
    // marking a page tab twice builds its mark anew.
    const bool same = previous && previous->role == role && !button && !previous->button;
    if (same)
        return;
    // The old mark goes first, since markOf() returns the first match and would go on finding it.
    // `previous` may be null here.
    delete previous;
    new AccessibleMark(widget, role, std::move(button));
    // Qt made the widget's interface already if a change was announced while it was being built
    // (a label's text, a button's name), or it was marked otherwise before: the next question
    // makes it anew, as marked now.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

namespace NativeAccessibleRoles {

void markHeading(QLabel *label)
{
    mark(label, QAccessible::Heading);
}

void markButton(QAbstractButton *button, ButtonRole role)
{
    // Read before `role` is moved from on the next line.
    const bool selects = role.checkMeansSelected;
    mark(button, role.role, std::move(role));
    // The property keeps a second marking from connecting again, which would announce each toggle
    // twice.
    if (selects && !button->property("nativeAnnouncesSelection").toBool()) {
        button->setProperty("nativeAnnouncesSelection", true);
        QObject::connect(button, &QAbstractButton::toggled, button, [button] {
            QAccessible::State changed;
            // The flag names which state changed, not its new value, so it is true when the button
            // is unchecked as well; the value itself comes from state().
            changed.selected = true;
            QAccessibleStateChangeEvent event(button, changed);
            QAccessible::updateAccessibility(&event);
        });
    }
}

void markPageTab(QAbstractButton *tab)
{
    ButtonRole role;
    role.role = QAccessible::PageTab;
    role.checkMeansSelected = true;
    markButton(tab, std::move(role));
}

void markPageTabList(QWidget *list)
{
    mark(list, QAccessible::PageTabList);
}

void markRadioButton(QAbstractButton *button)
{
    ButtonRole role;
    role.role = QAccessible::RadioButton;
    markButton(button, std::move(role));
}

void markMenuItem(QAbstractButton *item)
{
    ButtonRole role;
    role.role = QAccessible::MenuItem;
    markButton(item, std::move(role));
}

// Null and unmarked widgets answer false; a radio button that was never marked counts as unmarked.
bool isMarkedRadioButton(const QWidget *button)
{
    const AccessibleMark *mark = button ? markOf(button) : nullptr;
    return mark && mark->role == QAccessible::RadioButton;
}

bool isMarked(const QWidget *widget)
{
    return widget && markOf(widget);
}

void markWindow(QWidget *window)
{
    mark(window, QAccessible::Window);
}

void markPopupMenu(QWidget *menu)
{
    mark(menu, QAccessible::PopupMenu);
}

void markSwitch(QAbstractButton *button)
{
    ButtonRole role;
    role.role = QAccessible::CheckBox;
    markButton(button, std::move(role));
}

void markAlert(QWidget *message)
{
    mark(message, QAccessible::AlertMessage);
}

} // namespace NativeAccessibleRoles

NativeButtonAccessible::NativeButtonAccessible(QAbstractButton *button, NativeAccessibleRoles::ButtonRole role)
    : QAccessibleWidget(button, role.role), m_role(std::move(role))
{
}

QAbstractButton *NativeButtonAccessible::button() const
{
    return static_cast<QAbstractButton *>(widget());
}

QString NativeButtonAccessible::text(QAccessible::Text kind) const
{
    const QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && text.isEmpty())
        return button()->text();
    return text;
}

QAccessible::State NativeButtonAccessible::state() const
{
    // A checked page tab comes out selectable and selected with `checked` left unset; a checked
    // switch comes out checkable and checked. A button that is not checkable gets neither pair.
    QAccessible::State state = QAccessibleWidget::state();
    if (button()->isCheckable()) {
        if (m_role.checkMeansSelected) {
            state.selectable = true;
            state.selected = button()->isChecked();
        } else {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
    }
    // The callback is asked on every call and its answer replaces the button's real focus, in both
    // directions.
    if (m_role.focused) {
        state.focusable = true;
        state.focused = m_role.focused();
    }
    return state;
}

QStringList NativeButtonAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (!button()->isEnabled())
        return names;
    // A switch toggles; a button, a tab and a radio button are pressed.
    const bool toggles = button()->isCheckable() && !m_role.checkMeansSelected && m_role.role != QAccessible::RadioButton;
    // Put ahead of the base's actions. A checkable menu item offers toggle, while a page tab
    // (selected) and a radio button (excluded by role) offer press.
    names.prepend(toggles ? toggleAction() : pressAction());
    return names;
}

void NativeButtonAccessible::doAction(const QString &name)
{
    // Both names click, whichever one actionNames() offered. On a disabled button the request ends
    // here and does not reach the base.
    if (name == pressAction() || name == toggleAction()) {
        if (button()->isEnabled())
            button()->click();
        return;
    }
    QAccessibleWidget::doAction(name);
}

NativeListItemAccessible::NativeListItemAccessible(QWidget *row, std::function<void()> focus)
    : QAccessibleWidget(row, QAccessible::ListItem), m_focus(std::move(focus))
{
}

QAccessible::State NativeListItemAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Claimed for every row, including one whose focus policy refuses the keyboard at the moment.
    state.focusable = true;
    return state;
}

QStringList NativeListItemAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    // The base already lists this action for an enabled row that accepts focus, so it is added
    // only where absent.
    if (!names.contains(setFocusAction()) && widget()->isEnabled())
        names << setFocusAction();
    return names;
}

void NativeListItemAccessible::doAction(const QString &name)
{
    // Handled here so that focus moves through the callback and not by the base's own way. A
    // disabled row or an empty callback does nothing.
    if (name == setFocusAction()) {
        if (widget()->isEnabled() && m_focus)
            m_focus();
        return;
    }
    QAccessibleWidget::doAction(name);
}
