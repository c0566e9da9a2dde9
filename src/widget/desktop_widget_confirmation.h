#pragma once

// A small confirmation of the desktop widget: a title, a message shown exactly as given (item
// titles are outside text, never markup) that wraps and can always be read whole (see
// NativeAlertMessage), a destructive button that accepts and a cancel button that rejects.
// Object names: "confirmationTitle", "confirmationMessage", "destructiveButton",
// "cancelButton".

#include <QDialog>

class NativeAlertMessage;

class DesktopWidgetConfirmation final : public QDialog
{
    Q_OBJECT
public:
    // The width of the message; the confirmation is as wide as it with its margins.
    static constexpr int messageWidth = 280;

    DesktopWidgetConfirmation(const QString &title, const QString &message, const QString &destructive,
                              const QString &cancel, QWidget *parent = nullptr);

    QString message() const;
    // Asks about something else: the message changes and the confirmation fits it.
    void setMessage(const QString &message);

    void setVisible(bool visible) override;

Q_SIGNALS:
    // The confirmation is about to hide (answered or closed), its window still holding the keyboard.
    void aboutToHide();

private:
    NativeAlertMessage *m_message = nullptr;
};
