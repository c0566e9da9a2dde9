#pragma once

// The base of the main screen's state groups: small objects that hold a few fields of the
// screen's view state, owned by the root view for its whole life. Each group announces every real
// change of any of its fields with changed() (views connect it to one coalesced refresh); a
// group whose fields drive a rule of the screen also has a signal of its own for that field,
// emitted just before changed().

#include <QObject>

#include <utility>

namespace mainscreen {

// Assigns and tells whether the value moved.
template <typename T, typename U>
bool assign(T &field, U &&value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace mainscreen

class StateGroup : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // Any field of the group changed.
    void changed();

protected:
    // Assigns the field and emits changed() when the value moved; true when it did.
    template <typename T, typename U>
    bool set(T &field, U &&value)
    {
        if (!mainscreen::assign(field, std::forward<U>(value)))
            return false;
        Q_EMIT changed();
        return true;
    }
};
