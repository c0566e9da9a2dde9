#pragma once

// In-place editing of item titles on the plan cards: a click on a title opens an editor with
// the title (or with the unsaved edit kept for that item), and leaving the editor, Return or
// opening another editor commits it. A changed title shows at once (pendingTaskTitles) while it
// is saved in the background with the model's current copy of the item, unless the item's
// title changed elsewhere since the edit began; an edit that could not be saved is kept in
// failedTaskTitles and offered again on the next click. The state lives in DayPlanEditState;
// this object holds the rules and lives as long as the screen's state.

#include "main/state/main_screen_context.h"
#include "model/guarded_task.h"
#include "model/orv_records.h"

#include <QObject>

class TitleEditing final : public QObject
{
    Q_OBJECT
public:
    static QString conflictMessage();

    explicit TitleEditing(const MainScreenContext &context, QObject *parent = nullptr);

    // A click on the title of an editable item.
    void beginEdit(const OrvTask &task);
    // Commits the open editor; nothing when none is open.
    void commitExistingTask();

    // The row's hint for an editable title.
    QString titleHint(const QString &taskID) const;

private:
    orv::GuardedTask<> save(OrvTask edited, QString title, QString account);
    void focusSoon(const QString &taskID);

    MainScreenContext m_context;
};
