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
    setFocusPolicy(current ? Qt::TabFocus : Qt::NoFocus);
}

void OrvPlanRow::takeKeyboard()
{
    m_keyboardFocus = true;
    setFocus(Qt::OtherFocusReason);
    update();
}

void OrvPlanRow::keyPressEvent(QKeyEvent *event)
{
    const std::optional<PlanRowKey> key = planRowKey(event);
    if (!key) {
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
    const double inset = NativePointerFeedback::focusRingWidth + 1;
    NativePointerFeedback::paintFocusRing(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                          NativePointerFeedback::defaultRadius,
                                          NativeContrast::accent(palette()));
}

namespace {

class PlanRowPartAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    PlanRowPartAccessible(QWidget *row, OrvPlanRow::AccessiblePart part) : m_row(row), m_part(std::move(part)) {}

    bool isValid() const override { return m_row; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_row ? m_row->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_row.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (!m_row)
            return {};
        if (kind == QAccessible::Name && m_part.name)
            return m_part.name();
        if (kind == QAccessible::Description && m_part.description)
            return m_part.description();
        return {};
    }

    QRect rect() const override
    {
        if (!m_row || !m_part.rect)
            return {};
        const QRect local = m_part.rect();
        return QRect(m_row->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override { return m_part.role; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_row || !m_row->isVisible())
            state.invisible = true;
        if (m_part.enabled && !m_part.enabled())
            state.disabled = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && m_part.press)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (m_row && name == pressAction() && (!m_part.enabled || m_part.enabled()))
            m_part.press();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QWidget> m_row;
    OrvPlanRow::AccessiblePart m_part;
};

// A row: a list item named by its text, its painted parts in reading order, then its widgets.
// Assistive technology may give the keyboard to any row; that row then becomes the current one.
class PlanRowAccessible final : public NativeListItemAccessible
{
public:
    explicit PlanRowAccessible(OrvPlanRow *row) : NativeListItemAccessible(row, [row] { row->takeKeyboard(); })
    {
        for (OrvPlanRow::AccessiblePart &part : row->accessibleParts()) {
            m_parts.append(OrvPlanRow::registerPartAccessible(row, std::move(part)));
        }
    }

    ~PlanRowAccessible() override
    {
        for (QAccessibleInterface *part : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(part));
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
            return m_parts.at(index);
        return QAccessibleWidget::child(index - int(m_parts.size()));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int index = int(m_parts.indexOf(const_cast<QAccessibleInterface *>(child)));
        if (index >= 0)
            return index;
        const int widgetIndex = QAccessibleWidget::indexOfChild(child);
        return widgetIndex < 0 ? -1 : widgetIndex + int(m_parts.size());
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (QAccessibleInterface *part : m_parts) {
            if (part->rect().contains(x, y))
                return part;
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    QList<QAccessibleInterface *> m_parts;
};

} // namespace

QAccessibleInterface *OrvPlanRow::registerPartAccessible(QWidget *owner, AccessiblePart part)
{
    auto *interface = new PlanRowPartAccessible(owner, std::move(part));
    QAccessible::registerAccessibleInterface(interface);
    return interface;
}

namespace {

QAccessibleInterface *planRowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("OrvPlanRow"))
        return new PlanRowAccessible(static_cast<OrvPlanRow *>(object));
    return nullptr;
}

} // namespace
