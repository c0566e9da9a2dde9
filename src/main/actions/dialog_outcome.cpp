/*
 * Funnels a dialog's finishing and its destruction into one signal that a coroutine awaits;
 * chooseFile() builds on open() and turns the result into a path.
 */
#include "main/actions/dialog_outcome.h"

#include <QCoroSignal>
#include <QFileDialog>

#include <memory>

DialogOutcome::DialogOutcome(QDialog *dialog)
{
    connect(dialog, &QDialog::finished, this, &DialogOutcome::done);
    connect(dialog, &QObject::destroyed, this, [this] { Q_EMIT done(QDialog::Rejected); });
}

QCoro::Task<int> DialogOutcome::open(QDialog *dialog)
{
    // The coroutine frame owns the outcome, so its connections end with the wait.
    const std::unique_ptr<DialogOutcome> outcome(new DialogOutcome(dialog));
    dialog->open();
    const int result = co_await qCoro(outcome.get(), &DialogOutcome::done);
    co_return result;
}

QCoro::Task<std::optional<QString>> DialogOutcome::chooseFile(QFileDialog *dialog)
{
    // Null after the wait if the dialog was destroyed, when there is nothing to read or delete.
    QPointer<QFileDialog> guard = dialog;
    const int result = co_await open(dialog);
    if (!guard)
        co_return std::nullopt;
    const QString file = guard->selectedFiles().value(0);
    guard->deleteLater();
    if (result != QDialog::Accepted || file.isEmpty())
        co_return std::nullopt;
    co_return file;
}
