#pragma once

// The daily summaries being written: what the summary field of a day shows, the local draft
// every accepted keystroke makes, the delayed save of each day (one running save per day, one
// request only after the text stayed unchanged for a whole pause, the next based on the version
// the previous one produced), "重试保存", and the overwrite question when the stored summary
// changed elsewhere since the draft was begun. A draft is removed only once its exact text was
// saved. The state lives in SummaryState; this object holds the rules and lives as long as the
// screen's state.

#include "main/state/main_screen_context.h"
#include "main/state/main_screen_types.h"
#include "model/guarded_task.h"
#include "model/orv_records.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>

class DailySummaryEditor final : public QObject
{
    Q_OBJECT
public:
    // The pause after the last change before a save goes out.
    static constexpr std::chrono::milliseconds saveDelay{650};
    // A summary over TextLimits::dailySummary.
    static QString overLimitMessage();

    DailySummaryEditor(const MainScreenContext &context, std::chrono::milliseconds delay, QObject *parent = nullptr);

    // The stored summary of a day, and of the selected day.
    std::optional<NativeSummary> storedSummary(const QString &dayKey) const;
    std::optional<NativeSummary> currentSummary() const;

    // What the field of the day shows: its draft, else its stored text, else nothing.
    QString text(const QString &dayKey) const;
    // A change typed into the field of the day; false (with the message) when it is over the
    // limit and was not taken.
    bool write(const QString &dayKey, const QString &text);
    // Starts the day's save unless one runs (Return in the field, the overwrite answer).
    void scheduleSummarySave(const QString &dayKey);
    // "重试保存" is offered: a draft without a running save.
    bool offersRetry(const QString &dayKey) const;
    // "重试保存": saves again, or asks first when the stored summary moved on since the draft.
    void retry(const QString &dayKey);
    // The overwrite question's "使用我的内容": rebases the draft on the stored version and saves.
    void overwrite(const QString &dayKey);

private:
    qint64 storedVersion(const QString &dayKey) const;
    orv::GuardedTask<> saveLoop(QString dayKey, std::stop_source task);
    void endSave(const QString &dayKey, const std::stop_source &task);

    MainScreenContext m_context;
    const std::chrono::milliseconds m_delay;
};
