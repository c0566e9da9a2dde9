#pragma once

// The inline add fields of the plan cards and their save queue: at most one field is open on the
// screen; Return queues its trimmed text as a new item of the card's plan and period, and one
// uploader sends the queued items to the service one after another, in queue order, keeping a
// failed one (with its text) for a retry. The state lives in DayPlanEditState; this object holds
// the rules. It is made once per screen and lives as long as the screen's state.
//
// A commit forced by a change of the selected day or by showing the month calendar closes the
// field even when its text is over the limit: the text stays in inlineText for the next field
// opened, so that no field is left open on a period the screen no longer shows.

#include "main/state/main_screen_context.h"
#include "main/state/main_screen_types.h"
#include "model/guarded_task.h"

#include <QObject>
#include <QUuid>

class InlineEntry final : public QObject
{
    Q_OBJECT
public:
    // A title over TextLimits::taskTitle.
    static QString overLimitMessage();

    explicit InlineEntry(const MainScreenContext &context, QObject *parent = nullptr);

    // The "添加" button of a card.
    void openInline(const InlineTarget &target);
    // Commits the open field: Return (leaveOpen true) or the field losing its place (false).
    void commitInline(bool leaveOpen);
    // Starts the uploader unless it runs.
    void drainInline();
    // "重试" of a failed entry.
    void retry(const QUuid &entryID);

private:
    void focusSoon(const InlineTarget &target);
    void closeAfterForcedCommit();
    orv::GuardedTask<> drain();

    MainScreenContext m_context;
};
