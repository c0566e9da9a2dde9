#pragma once

// A small alert: a title, a message and its buttons, every text plain (a title or a name that
// looks like markup shows as typed); a long message wraps and can always be read whole (see
// NativeAlertMessage). The settings panel and the main screen's confirmations use it. The
// cancelling button answers Escape; a destructive button is drawn in red and never becomes the
// default, a plain confirming button is the default. Return presses the button with the keyboard
// focus (Qt's auto-default), else the default, which has the focus when the alert opens; the
// buttons are read by assistive technology in the order shown (cancel first). Closing it by any
// means emits finished(); the confirming button accepts.
//
// Object names: "settingsAlert", "alertTitle", "alertMessage", "alertConfirmButton",
// "alertCancelButton".

#include <QDialog>
#include <QString>

class NativeAlertMessage;
class QPushButton;

class NativeSettingsAlert : public QDialog
{
    Q_OBJECT
public:
    // The role of the confirming button.
    enum class ConfirmRole { destructive, plain };

    // With a `destructiveText` the alert has that button (it accepts) and the cancel button;
    // without, only the cancel button.
    NativeSettingsAlert(const QString &title, const QString &message, const QString &destructiveText,
                        const QString &cancelText, QWidget *parent);
    // With a confirming button of the given role (none when `confirmText` is empty).
    NativeSettingsAlert(const QString &title, const QString &message, const QString &confirmText,
                        ConfirmRole role, const QString &cancelText, QWidget *parent);

    QString title() const;
    QString message() const;
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    ConfirmRole confirmRole() const { return m_role; }

private:
    NativeAlertMessage *m_message = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    ConfirmRole m_role = ConfirmRole::destructive;
};
