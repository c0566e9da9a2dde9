#pragma once

// The app's one alert: a title, a message and its buttons, every text plain (a title or a name
// that looks like markup shows as typed); a long title or message wraps and can always be read
// whole (see NativeAlertMessage). The settings panel, the main screen's confirmations, the account
// deletion and the daily summary's overwrite question use it. The buttons are the cancelling one,
// then the confirming one: reached by Tab, and read by assistive technology, in that order; each
// shows the app's focus ring. Escape presses the cancelling button. A destructive button is drawn
// in red and never becomes the default; a plain confirming button is the default unless the
// cancelling one is asked for. Return presses the button with the keyboard focus (Qt's
// auto-default), else the default, which has the focus when the alert opens. An alert before an
// action the user may regret can show the warning sign, which screen readers pass over (the title
// says it). The window reads as an alert named by its title. Window-modal, deleted when closed;
// closing it by any means emits finished(), the confirming button accepts.
//
// Object names (a caller may rename the alert and its buttons): "alert", "alertTitle",
// "alertMessage", "alertIcon", "alertConfirmButton", "alertCancelButton".

#include <QDialog>
#include <QString>

class NativeAlertMessage;
class QPushButton;

class NativeAlert : public QDialog
{
    Q_OBJECT
public:
    // The role of the confirming button.
    enum class ConfirmRole { destructive, plain };

    struct Options
    {
        // The cancelling button is the default, and has the keyboard when the alert opens, also
        // before a plain confirming button: Return alone then never runs the action.
        bool cancelIsDefault = false;
        // The warning sign before the texts.
        bool warningIcon = false;
    };

    // With a `destructiveText` the alert has that button (it accepts) and the cancel button;
    // without, only the cancel button.
    NativeAlert(const QString &title, const QString &message, const QString &destructiveText,
                const QString &cancelText, QWidget *parent);
    // With a confirming button of the given role (none when `confirmText` is empty).
    NativeAlert(const QString &title, const QString &message, const QString &confirmText, ConfirmRole role,
                const QString &cancelText, QWidget *parent);
    NativeAlert(const QString &title, const QString &message, const QString &confirmText, ConfirmRole role,
                const QString &cancelText, Options options, QWidget *parent);

    QString title() const;
    QString message() const;
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    ConfirmRole confirmRole() const { return m_role; }
    // The button Return presses while no button has the keyboard.
    QPushButton *defaultButton() const;
    // The button Escape presses.
    QPushButton *escapeButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    NativeAlertMessage *m_message = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    ConfirmRole m_role = ConfirmRole::destructive;
};
