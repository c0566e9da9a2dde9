#pragma once

// What the controls of an item row do on the day plan: the completion mark toggles the item
// between done and not done (for a row generated from an anniversary, the stored state of that
// occurrence), and the settings menu's three actions save the item's settings or ask for the
// delete and stop-repeat confirmations.
//
// A toggle runs at most once per item at a time (pendingCompletions guards it); further clicks
// on the same mark while it runs do nothing. A click made on a row that no longer matches the
// model (toggled elsewhere, occurrence deleted or changed) is dropped silently. Outcomes reach
// the user through the model's message line; the rows change when the model's lists change.
//
// A TaskCompletion is a value made for one click: its coroutines outlive it, so they are static
// and keep what they need in their own frames. A toggle is a task of the screen's
// ItemActionState, whose pending completions it keeps; a settings save touches only the model
// after its waits.

#include "main/state/main_screen_context.h"
#include "model/guarded_task.h"
#include "model/orv_records.h"

#include <QPointer>

#include <optional>

class NativeTaskSettingsMenu;

class TaskCompletion
{
public:
    explicit TaskCompletion(MainScreenContext context) : m_context(context) {}

    // Flips the item; `anniversary` is the row's generated flag.
    orv::GuardedTask<> toggleTaskCompletion(OrvTask task, bool anniversary) const;

    // The menu's save action: picture visibility for an anniversary occurrence; visibility,
    // category and rule of an ordinary item, with the header month's key.
    QCoro::Task<> saveSettings(OrvTask task, bool hidden, std::optional<QString> calendarID,
                               std::optional<NativeRepeatRule> rule) const;
    // The menu's delete and stop actions: they only open the confirmations.
    void requestDelete(const OrvTask &task) const;
    void requestStop(const OrvTask &task) const;

    // The row's settings menu wired to the actions above.
    NativeTaskSettingsMenu settingsMenu(const OrvTask &task) const;

private:
    static orv::GuardedTask<> toggle(ItemActionState *actions, QPointer<OrvModel> model, OrvTask task,
                                     bool anniversary);
    static QCoro::Task<> save(QPointer<OrvModel> model, QString month, OrvTask task, bool hidden,
                              std::optional<QString> calendarID, std::optional<NativeRepeatRule> rule);

    MainScreenContext m_context;
};
