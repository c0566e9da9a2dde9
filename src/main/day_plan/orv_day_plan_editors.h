#pragma once

// The day plan's editors placed into its cards: an inline add field in each card's field row
// (shown while that card's field is open), the in-place title editor in the row of the item
// being edited, the date strip at the top of the daily card and the summary block at its end.
// It acts on the cards' add, retry and title clicks through the inline entry and the title
// editing, and tells every editable title row its hint. A child of the day plan; made with it.
//
// A title edit ends the same way however it began: Return, Escape and a click elsewhere all
// commit what was typed. One begun from the keyboard (Return or F2 on the row) gives the keyboard
// back to the row when it ends. Escape in an add line gives the keyboard to its card's "+".

#include "controls/coalesced_refresh.h"
#include "main/day_plan/day_plan_field.h"
#include "main/state/main_screen_context.h"
#include "model/orv_records.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>
#include <utility>

class DayPlanEditing;
class OrvDateStrip;
class OrvHomeSchedule;
class OrvSummarySection;
class OrvTaskRow;

class OrvDayPlanEditors final : public QObject
{
    Q_OBJECT
public:
    OrvDayPlanEditors(const MainScreenContext &context, OrvHomeSchedule *home);

    DayPlanField *inlineField(PlanScope scope) const;
    DayPlanField *titleEditor() const { return m_titleEditor; }
    OrvDateStrip *dateStrip() const { return m_strip; }
    OrvSummarySection *summarySection() const { return m_summary; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void describeTitle(OrvTaskRow *row) const;
    DayPlanField *makeInlineField(PlanScope scope);
    void sync();
    void placeTitleEditor();
    // The keyboard goes back to the row of the edit begun from the keyboard that just ended.
    void returnKeyboardToRow();
    // Where the caret of the new title editor of item `id` starts: where the click on its title
    // fell, or the end.
    int clickedCaret(const QString &id, const OrvTask &task);

    MainScreenContext m_context;
    OrvHomeSchedule *m_home;
    DayPlanEditing *m_editing;
    QHash<int, DayPlanField *> m_inlineFields;
    QPointer<DayPlanField> m_titleEditor;
    OrvDateStrip *m_strip;
    OrvSummarySection *m_summary;
    CoalescedRefresh m_sync{this, [this] { sync(); }};
    // The item whose title edit the keyboard began, and its card.
    std::optional<std::pair<PlanScope, QString>> m_keyboardEdit;
    // The item whose title was just clicked, and where in its text.
    std::optional<std::pair<QString, int>> m_clickedCaret;
};
