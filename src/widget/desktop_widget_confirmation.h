#pragma once

// A small confirmation of the desktop widget: a title, a message shown exactly as given (item
// titles are outside text, never markup), a destructive button that accepts and a cancel button
// that rejects. Object names: "confirmationTitle", "confirmationMessage", "destructiveButton",
// "cancelButton".

#include <QDialog>

class DesktopWidgetConfirmation final : public QDialog
{
    Q_OBJECT
public:
    DesktopWidgetConfirmation(const QString &title, const QString &message, const QString &destructive,
                              const QString &cancel, QWidget *parent = nullptr);
};
