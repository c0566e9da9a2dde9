#pragma once

// The editors of the day plan as one object per screen: the inline entry with its save queue,
// the in-place title editing and the daily summaries. Made on first use as a child of the
// screen's state (so it lives exactly as long as that state, across sign-out and sign-in), it
// registers commitInline, commitExistingTask and drainInline as the screen's operations.

#include "main/day_plan/daily_summary_editor.h"
#include "main/state/main_screen_context.h"

#include <QObject>

#include <chrono>

class InlineEntry;
class TitleEditing;

class DayPlanEditing final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        std::chrono::milliseconds summarySaveDelay{DailySummaryEditor::saveDelay};
        DailySummaryEditor::Sleep summarySleep; // empty: a timer
    };

    // The screen's editors, made with `options` if they do not exist yet.
    static DayPlanEditing *of(const MainScreenContext &context);
    static DayPlanEditing *of(const MainScreenContext &context, Options options);

    InlineEntry *inlineEntry() const { return m_inline; }
    TitleEditing *titleEditing() const { return m_titles; }
    DailySummaryEditor *summary() const { return m_summary; }

private:
    DayPlanEditing(const MainScreenContext &context, Options options);

    InlineEntry *m_inline;
    TitleEditing *m_titles;
    DailySummaryEditor *m_summary;
};
