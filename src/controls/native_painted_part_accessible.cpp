/*
 * Answers accessibility queries for a painted part by calling the functions its owner widget
 * supplied, so texts, place and state are read afresh each time. Once the owner is gone, the
 * guarded pointer is null and these queries come back empty or invisible.
 */
#include "controls/native_painted_part_accessible.h"

QAccessible::Id NativePaintedPartAccessible::register_(QWidget *owner, Part part)
{
    return QAccessible::registerAccessibleInterface(new NativePaintedPartAccessible(owner, std::move(part)));
}

NativePaintedPartAccessible::NativePaintedPartAccessible(QWidget *owner, Part part)
    : m_owner(owner), m_part(std::move(part))
{
}

QWindow *NativePaintedPartAccessible::window() const
{
    return m_owner ? m_owner->window()->windowHandle() : nullptr;
}

QAccessibleInterface *NativePaintedPartAccessible::parent() const
{
    return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
}

QString NativePaintedPartAccessible::text(QAccessible::Text kind) const
{
    if (!m_owner)
        return {};
    const std::function<QString()> *source = nullptr;
    switch (kind) {
    case QAccessible::Name:
        source = &m_part.name;
        break;
    case QAccessible::Description:
        source = &m_part.description;
        break;
    case QAccessible::Value:
        source = &m_part.value;
        break;
    default:
        return {};
    }
    return *source ? (*source)() : QString();
}

QRect NativePaintedPartAccessible::rect() const
{
    if (!m_owner || !m_part.rect)
        return {};
    const QRect local = m_part.rect();
    if (local.isEmpty())
        return {};
    // Only the corner is mapped: a part at (10, 5) in an owner whose corner is at (100, 200) on
    // screen lands at (110, 205), size unchanged.
    return QRect(m_owner->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State NativePaintedPartAccessible::state() const
{
    QAccessible::State state;
    if (!m_owner || !m_owner->isVisible()) {
        state.invisible = true;
        return state;
    }
    if (!isEnabled())
        state.disabled = true;
    // Runs last, so the part sees the disabled flag already set and can add to it or change it.
    if (m_part.state)
        m_part.state(state);
    return state;
}

void *NativePaintedPartAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // A part without a press function offers no action interface; a disabled one still does, but
    // lists no actions.
    if (type == QAccessible::ActionInterface && m_part.press)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QStringList NativePaintedPartAccessible::actionNames() const
{
    if (!m_part.press || !m_owner || !isEnabled())
        return {};
    return {pressAction()};
}

void NativePaintedPartAccessible::doAction(const QString &name)
{
    // Checked again here, since the part may have been disabled after a client read the action
    // names.
    if (name == pressAction() && m_part.press && m_owner && isEnabled())
        m_part.press();
}

bool NativePaintedPartAccessible::isEnabled() const
{
    return !m_part.enabled || m_part.enabled();
}
