#include "settings/native_editor_save.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<> NativeEditorSave::run(QWidget *editor, bool &saving, Steps steps)
{
    QPointer<QWidget> self(editor);
    saving = true;
    steps.refresh();
    const bool saved = co_await steps.save();
    if (!self)
        co_return;
    if (saved)
        steps.dismiss();
    if (!self)
        co_return;
    saving = false;
    steps.refresh();
}
