#pragma once

// The accessible interface of a part that a widget paints itself instead of holding a child
// widget for it (a day of a painted calendar, the title or a button of a painted row):
// assistive technology reads it as an element of its own, a child of its owner widget's
// interface, with a role, a name, a description and a value, its place on screen, its state and,
// where it has one, a press action that does what a click does.
//
// Such an interface belongs to no QObject, so Qt drops it only when asked: whoever registers it
// (register_()) keeps its id and drops it with QAccessible::deleteAccessibleInterface, at the
// latest when the owner's own interface goes; never with delete, since Qt may have handed it
// out. Until then it asks its owner nothing once the owner has gone (it is then no longer valid).

#include <QAccessible>
#include <QPointer>
#include <QWidget>

#include <functional>

class NativePaintedPartAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    struct Part
    {
        QAccessible::Role role = QAccessible::StaticText;
        std::function<QString()> name;
        std::function<QString()> description; // may be empty
        std::function<QRect()> rect;          // in the owner's coordinates
        std::function<void()> press;          // empty: the part takes no action
        std::function<bool()> enabled;        // empty: always
        std::function<QString()> value;       // may be empty
        // What the part adds to its state (selected, focused, ...); empty: nothing.
        std::function<void(QAccessible::State &)> state;
    };

    // Registers an interface for `part`, painted by `owner`; returns its id.
    static QAccessible::Id register_(QWidget *owner, Part part);

    bool isValid() const override { return m_owner; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return m_part.role; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    NativePaintedPartAccessible(QWidget *owner, Part part);
    bool isEnabled() const;

    QPointer<QWidget> m_owner;
    Part m_part;
};
