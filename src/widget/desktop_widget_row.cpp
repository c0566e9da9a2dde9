/*
 * Turns keyboard, double-click and context menu input on a task's row into signals and callbacks,
 * leaving the task itself unchanged. Keys become an Action sent through actionRequested, while the
 * menu keys and context menu events meet in requestMenu. The title starts editing through its edit
 * callback, called by a double click or by assistive technology. Both constructors make sure that
 * the accessibility factory is installed.
 */
#include "widget/desktop_widget_row.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_pointer_feedback.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

const QString DesktopWidgetRowTitle::editActionName = u"编辑"_s;

namespace {

class RowTitleAccessible final : public QAccessibleWidget
{
public:
    explicit RowTitleAccessible(DesktopWidgetRowTitle *title) : QAccessibleWidget(title, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return title()->text();
        // The base class would fall back to the tool tip here.
        if (kind == QAccessible::Description)
            return {};
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return {DesktopWidgetRowTitle::editActionName};
    }

    void doAction(const QString &name) override
    {
        // The callback may be unset, and then the action does nothing.
        if (name == DesktopWidgetRowTitle::editActionName && title()->edit)
            title()->edit();
    }

private:
    DesktopWidgetRowTitle *title() const { return static_cast<DesktopWidgetRowTitle *>(widget()); }
};

// Qt calls this with the object's class name and then with those of its base classes, until a
// factory returns an interface. The names are matched as text, so renaming a class or moving it
// into a namespace would silently drop its interface. Null leaves the object to Qt's other
// factories.
QAccessibleInterface *rowAccessible(const QString &className, QObject *object)
{
    // Assistive technology may give the keyboard to any row, whichever is its section's Tab stop.
    if (className == QLatin1String("DesktopWidgetRow")) {
        auto *row = static_cast<DesktopWidgetRow *>(object);
        // setFocus does not consult the focus policy, so it also works on a row that has
        // Qt::NoFocus.
        return new NativeListItemAccessible(row, [row] { row->setFocus(Qt::OtherFocusReason); });
    }
    if (className == QLatin1String("DesktopWidgetRowTitle"))
        return new RowTitleAccessible(static_cast<DesktopWidgetRowTitle *>(object));
    return nullptr;
}

void installRowAccessibility()
{
    // The initialiser of a local static runs once, so later rows and titles add no further
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

// Under the start of the title (after the completion toggle), as item views place it.
QPoint keyboardMenuPosition(const QWidget *row)
{
    return row->mapToGlobal(QPoint(29, row->height()));
}

} // namespace

DesktopWidgetRow::DesktopWidgetRow(const OrvTask &task, QWidget *parent) : QWidget(parent)
{
    installRowAccessibility();
    setObjectName(u"row:"_s + task.id);
    // A new row stays out of the Tab order until setCurrent(true) is called.
    setFocusPolicy(Qt::NoFocus);
    // Its buttons highlight under the pointer themselves; the row shows only where the keyboard is.
    auto *feedback = new NativePointerFeedback(this);
    feedback->setHighlightsHover(false);
    feedback->setDrawsFocusRing(true);
    setTask(task);
}

void DesktopWidgetRow::setTask(const OrvTask &task)
{
    m_task = task;
    m_filled = false;
    setAccessibleName(task.title);
    setAccessibleDescription(task.done ? u"已完成"_s : u"未完成"_s);
}

// Changes only whether Tab stops here: a row that has the focus keeps it when it stops being
// current.
void DesktopWidgetRow::setCurrent(bool current)
{
    setFocusPolicy(current ? Qt::TabFocus : Qt::NoFocus);
}

void DesktopWidgetRow::keyPressEvent(QKeyEvent *event)
{
    // Enter on the keypad carries KeypadModifier and would otherwise fail the comparison with
    // NoModifier below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    std::optional<Action> action;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
            action = Action::previous;
            break;
        case Qt::Key_Down:
            action = Action::next;
            break;
        case Qt::Key_Home:
            action = Action::first;
            break;
        case Qt::Key_End:
            action = Action::last;
            break;
        case Qt::Key_Space:
            action = Action::toggle;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            action = Action::rename;
            break;
        case Qt::Key_Menu:
            event->accept();
            requestMenu(keyboardMenuPosition(this), true);
            return;
        case Qt::Key_Delete:
            action = Action::remove;
            break;
        default:
            break;
        }
    } else if (modifiers == Qt::ShiftModifier && event->key() == Qt::Key_F10) {
        event->accept();
        requestMenu(keyboardMenuPosition(this), true);
        return;
    }
    if (!action) {
        // Keys without an action, including combinations such as Ctrl+Up, go to the base class,
        // which lets them travel on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    Q_EMIT actionRequested(*action);
}

void DesktopWidgetRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    Q_EMIT focused();
}

void DesktopWidgetRow::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    const bool byKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    requestMenu(byKeyboard ? keyboardMenuPosition(this) : event->globalPos(), byKeyboard);
}

void DesktopWidgetRow::requestMenu(const QPoint &globalPosition, bool byKeyboard)
{
    // One press of the Menu key can arrive both as a key event and as a context menu event. While
    // a popup is open, the second request is dropped.
    if (QApplication::activePopupWidget())
        return;
    Q_EMIT menuRequested(globalPosition, byKeyboard);
}

DesktopWidgetRowTitle::DesktopWidgetRowTitle(QWidget *parent) : NativeFittedLabel(QString(), Fit::wrap, parent)
{
    installRowAccessibility();
}

void DesktopWidgetRowTitle::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Without a callback, or with another button, the label handles the double click as usual.
    if (event->button() == Qt::LeftButton && edit) {
        edit();
        return;
    }
    NativeFittedLabel::mouseDoubleClickEvent(event);
}

void DesktopWidgetRowTitle::contextMenuEvent(QContextMenuEvent *event)
{
    // An ignored context menu event goes on to the parent widget. When that is a DesktopWidgetRow,
    // its contextMenuEvent makes the request, so a right click on the title opens the row's menu.
    event->ignore();
}
