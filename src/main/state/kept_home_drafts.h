#pragma once

// The day plan's unsaved work of one account, kept in memory (never on disk) while that account's
// session has been refused by the service: the save queue with its waiting and failed entries,
// the open inline field's text, the titles not yet saved and the summary drafts. MainScreenState
// takes it when the profile goes for that reason and puts it back when the same account signs in
// again in this run (as its profile still describes it: the same login and masked phone, and no
// new registration); another account signing in, a chosen sign-out, the account's deletion and
// the app's end drop it.

#include "main/state/main_screen_types.h"
#include "model/orv_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct KeptHomeDrafts
{
    // The account the work was typed under.
    OrvAccountIdentity owner;
    // The inline field that was open, and its text (kept only when it holds more than blanks).
    std::optional<InlineTarget> inlineTarget;
    QString inlineText;
    // Every entry of the save queue, each with its failed flag as it was.
    QList<InlineSave> inlineQueue;
    // Titles not saved (task id → title): failed ones, ones whose save had not ended, and the
    // changed text of a title editor that was open. Each comes back as an unsaved edit.
    QHash<QString, QString> failedTaskTitles;
    // Unsaved daily summaries (day key → draft); each comes back with "重试保存".
    QHash<QString, SummaryDraft> summaryDrafts;

    bool isEmpty() const
    {
        return inlineText.trimmed().isEmpty() && inlineQueue.isEmpty() && failedTaskTitles.isEmpty()
               && summaryDrafts.isEmpty();
    }
};
