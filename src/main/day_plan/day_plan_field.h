#pragma once

// A single-line text field of the day plan bound to the screen's state: the inline add field of a
// card and the in-place title editor of an item. The binding tells the field its focus key, whether
// it is open, the text it shows, where typing goes and what Return does. The field registers its
// key with the screen's focus binding (MainScreenFocus), which keeps focusedInline and the keyboard
// focus in step; once shown while open, it asks for the focus after this turn. A field that closes
// while it still holds the focus hands it to the window's focus sink.

#include <QLineEdit>

#include <functional>

class DayPlanEditState;
class MainScreenFocus;

class DayPlanField final : public QLineEdit
{
    Q_OBJECT
public:
    struct Binding
    {
        std::function<QString()> focusKey;
        std::function<bool()> open;
        std::function<QString()> text;
        std::function<void(const QString &)> setText;
        std::function<void()> submit;
    };

    DayPlanField(DayPlanEditState *state, MainScreenFocus *focus, Binding binding, QWidget *parent = nullptr);

    QString focusKey() const { return m_binding.focusKey(); }
    bool isOpen() const { return m_binding.open(); }

    // Takes the text and the key from the state.
    void sync();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DayPlanEditState *const m_state;
    MainScreenFocus *const m_focus;
    const Binding m_binding;
    QString m_registeredKey;
};
