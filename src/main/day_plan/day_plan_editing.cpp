/*
 * Creates the day plan's editors once per screen and connects them to the screen's operations. The
 * instance is found again as a direct child of the screen's state, so no separate pointer to it is
 * kept.
 */
#include "main/day_plan/day_plan_editing.h"

#include "main/day_plan/inline_entry.h"
#include "main/day_plan/title_editing.h"
#include "main/state/main_screen_operations.h"
#include "main/state/main_screen_state.h"

DayPlanEditing *DayPlanEditing::of(const MainScreenContext &context)
{
    return of(context, Options());
}

// The options count only for the call that creates the object; when one exists already, they are
// ignored.
DayPlanEditing *DayPlanEditing::of(const MainScreenContext &context, Options options)
{
    if (auto *existing = context.screen->findChild<DayPlanEditing *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new DayPlanEditing(context, options);
}

DayPlanEditing::DayPlanEditing(const MainScreenContext &context, Options options)
    : QObject(context.screen)
    , m_inline(new InlineEntry(context, this))
    , m_titles(new TitleEditing(context, this))
    , m_summary(new DailySummaryEditor(context, options.summarySaveDelay, options.summarySleep, this))
{
    // Going through the operations lets the editors reach each other without a direct link:
    // InlineEntry::openInline(), for example, commits an open title edit this way.
    MainScreenOperations *operations = context.operations;
    operations->commitInline = [entry = m_inline](bool leaveOpen) { entry->commitInline(leaveOpen); };
    operations->commitExistingTask = [titles = m_titles] { titles->commitExistingTask(); };
    operations->drainInline = [entry = m_inline] { entry->drainInline(); };
}
