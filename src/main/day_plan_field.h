#pragma once

// A single-line text field of the day plan bound to the screen's state: the inline add field of a
// card and the in-place title editor of an item. The binding tells the field its focus key while
// it is open, the text it shows, where typing goes and what Return does. The field keeps Qt's
// focus and the state's focus key (focusedInline) in step: it takes the focus when the key
// names it, writes its key when the user focuses it, and clears the key when the user moves the
// focus elsewhere, which commits it. Switching to another application or opening a popup menu
// leaves the key alone, so those commit nothing. When the field closes while focused, the focus
// goes to the window's focus sink, not to the next field of the window.

#include <QLineEdit>

#include <functional>
#include <optional>

class DayPlanEditState;

class DayPlanField final : public QLineEdit
{
    Q_OBJECT
public:
    struct Binding
    {
        // The field's focus key while it is open; none while closed.
        std::function<std::optional<QString>()> focusKey;
        std::function<QString()> text;
        std::function<void(const QString &)> setText;
        std::function<void()> submit;
    };

    DayPlanField(DayPlanEditState *state, Binding binding, QWidget *parent = nullptr);

    std::optional<QString> focusKey() const { return m_binding.focusKey(); }

    // Takes the text and the focus from the state.
    void sync();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    DayPlanEditState *const m_state;
    const Binding m_binding;
};
