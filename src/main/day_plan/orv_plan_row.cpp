/*
 * Gives plan rows their shared keyboard and accessibility behaviour. Key presses and keyboard
 * context menus become a PlanRowKey signal, which the card acts on, as the row does not know its
 * neighbours. Focus events keep a flag that tells keyboard focus from other focus, and report each
 * arrival so that the card can make the row current. The accessible interface at the end presents
 * painted parts and child widgets as one list and hands focus requests back to takeKeyboard().
 */
#include "main/day_plan/orv_plan_row.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_contrast.h"
#include "controls/native_pointer_feedback.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace {
// Declared early because the constructor installs it, while its body needs the accessible class
// defined further down.
QAccessibleInterface *planRowAccessible(const QString &className, QObject *object);
} // namespace

OrvPlanRow::OrvPlanRow(QWidget *parent) : QWidget(parent)
{
    // A row is no Tab stop until its card makes it the current one (a widget's default).
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(planRowAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void OrvPlanRow::setCurrent(bool current)
{
    // TabFocus leaves out clicks. A row with NoFocus can still receive setFocus(), which is how a
    // row that is not current gets the keyboard.
    setFocusPolicy(current ? Qt::TabFocus : Qt::NoFocus);
}

void OrvPlanRow::takeKeyboard()
{
    // Set before setFocus(), because focusInEvent() reads the flag during that call. If the row
    // already has focus no event comes, hence the explicit update().
    m_keyboardFocus = true;
    setFocus(Qt::OtherFocusReason);
    update();
}

void OrvPlanRow::keyPressEvent(QKeyEvent *event)
{
    const std::optional<PlanRowKey> key = planRowKey(event);
    if (!key) {
        // The base class ignores the key, so it travels on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The Menu key may also arrive as a context-menu event: one menu for both.
    if (*key == PlanRowKey::menu && QApplication::activePopupWidget())
        return;
    Q_EMIT keyRequested(*key);
}

void OrvPlanRow::contextMenuEvent(QContextMenuEvent *event)
{
    // Menus asked for by pointer are passed on; this row answers the keyboard kind only.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    if (!QApplication::activePopupWidget())
        Q_EMIT keyRequested(PlanRowKey::menu);
}

void OrvPlanRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The previous flag is passed in because focusOutEvent() keeps it while a popup or another
    // window has the keyboard.
    m_keyboardFocus = planRowFocusFromKeyboard(event->reason(), m_keyboardFocus);
    update();
    Q_EMIT focused();
}

void OrvPlanRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A popup (the row's menu) or another window takes the keyboard for a while; it comes back.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = false;
    update();
}

void OrvPlanRow::paintFocusRing(QPainter &painter) const
{
    if (!showsFocusRing())
        return;
    // The ring is drawn inside the row, since painting outside the widget's rectangle is clipped.
    const double inset = NativePointerFeedback::focusRingWidth + 1;
    NativePointerFeedback::paintFocusRing(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                          NativePointerFeedback::defaultRadius,
                                          NativeContrast::accent(palette()));
}

namespace {

// A row: a list item named by its text, its painted parts in reading order, then its widgets.
// Assistive technology may give the keyboard to any row; that row then becomes the current one.
class PlanRowAccessible final : public NativeListItemAccessible
{
public:
    explicit PlanRowAccessible(OrvPlanRow *row) : NativeListItemAccessible(row, [row] { row->takeKeyboard(); })
    {
        // Parts are registered once, so their number stays fixed for the life of this interface.
        for (OrvPlanRow::AccessiblePart &part : row->accessibleParts())
            m_parts.append(NativePaintedPartAccessible::register_(row, std::move(part)));
    }

    ~PlanRowAccessible() override
    {
        for (QAccessible::Id part : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(part);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<OrvPlanRow *>(widget())->accessibleRowName();
        return NativeListItemAccessible::text(kind);
    }

    int childCount() const override { return int(m_parts.size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index >= 0 && index < m_parts.size())
            return QAccessible::accessibleInterface(m_parts.at(index));
        // Painted parts take the first indexes: with 3 parts, child 3 is the first child widget.
        return QAccessibleWidget::child(index - int(m_parts.size()));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int index = int(m_parts.indexOf(QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child))));
        if (index >= 0)
            return index;
        const int widgetIndex = QAccessibleWidget::indexOfChild(child);
        // A miss must stay -1; with 3 parts, adding the offset would give 2 and name the last
        // part.
        return widgetIndex < 0 ? -1 : widgetIndex + int(m_parts.size());
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Parts are tested first, as the base class finds child widgets only.
        for (QAccessible::Id id : m_parts) {
            QAccessibleInterface *part = QAccessible::accessibleInterface(id);
            if (part && part->rect().contains(x, y))
                return part;
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    QList<QAccessible::Id> m_parts;
};

QAccessibleInterface *planRowAccessible(const QString &className, QObject *object)
{
    // Qt also tries the names of base classes, so derived rows get this interface too.
    if (className == QLatin1String("OrvPlanRow"))
        return new PlanRowAccessible(static_cast<OrvPlanRow *>(object));
    return nullptr;
}

} // namespace
