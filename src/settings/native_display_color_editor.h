#pragma once

// The small editor of one display colour of the schedule preferences (the numbers of repeating
// items, the anniversaries): a hex colour field under the caller's title. It saves through the
// caller's action, with the text exactly as typed, and asks to be closed when the save succeeds
// or the user cancels; it shows no message of its own.

#include "model/guarded_task.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class NativeHexColorField;
class NativeMacCompactEditor;

class NativeDisplayColorEditor : public QWidget
{
    Q_OBJECT
public:
    // Stores the colour text; true when stored.
    using Save = std::function<QCoro::Task<bool>(QString hex)>;

    NativeDisplayColorEditor(const QString &title, const QString &hex, Save save, QWidget *parent = nullptr);

    QString hex() const;
    bool saving() const { return m_saving; }
    // Not while saving; otherwise exactly when the text is a colour.
    bool canSave() const;

    // Saves once; asks to be closed when the action returns true.
    orv::GuardedTask<> submit();

    NativeHexColorField *field() const { return m_field; }
    NativeMacCompactEditor *editor() const { return m_editor; }

Q_SIGNALS:
    // The host closes the editor (saved, or cancelled).
    void dismissRequested();

private:
    void refresh();

    Save m_save;
    bool m_saving = false;
    NativeHexColorField *m_field = nullptr;
    NativeMacCompactEditor *m_editor = nullptr;
};
