#pragma once

// Waits for a dialog's answer without blocking the event loop. The wait ends when the dialog
// finishes or when it is destroyed unanswered (its parent went, say), which counts as a
// rejection, so a caller that holds a "dialog open" flag always gets to clear it.

#include <QDialog>
#include <QString>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <optional>

class QFileDialog;

class DialogOutcome final : public QObject
{
    Q_OBJECT
public:
    // Opens the dialog (open(): window-modal when it has a parent) and returns its result code.
    static QCoro::Task<int> open(QDialog *dialog);
    // Opens a file dialog and returns the file chosen, none when cancelled; the dialog is deleted
    // afterwards.
    static QCoro::Task<std::optional<QString>> chooseFile(QFileDialog *dialog);

Q_SIGNALS:
    void done(int result);

private:
    explicit DialogOutcome(QDialog *dialog);
};
