/*
 * Raises the editor's flag, awaits the save, then dismisses on success and lowers the flag if the
 * editor still exists.
 */
#include "settings/native_editor_save.h"

#include <QPointer>
#include <QWidget>

orv::GuardedTask<> NativeEditorSave::run(QWidget *editor, bool &saving, Steps steps)
{
    saving = true;
    steps.refresh();
    const bool saved = co_await steps.save();
    // Dismissing may delete the editor at once.
    const QPointer<QWidget> kept(editor);
    if (saved)
        steps.dismiss();
    if (!kept)
        co_return;
    saving = false;
    steps.refresh();
}
