#pragma once

// A small alert of the schedule settings: a title, a message and its buttons, every text plain.
// The cancelling button is the default and answers Escape; a destructive button is drawn in red
// and never becomes the default. Closing it by any means emits finished().
//
// Object names: "settingsAlert", "alertTitle", "alertMessage", "alertConfirmButton",
// "alertCancelButton".

#include <QDialog>
#include <QString>

class QPushButton;

class NativeSettingsAlert : public QDialog
{
    Q_OBJECT
public:
    // With a `destructiveText` the alert has that button (it accepts) and the cancel button;
    // without, only the cancel button.
    NativeSettingsAlert(const QString &title, const QString &message, const QString &destructiveText,
                        const QString &cancelText, QWidget *parent);

    QString title() const;
    QString message() const;
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
};
