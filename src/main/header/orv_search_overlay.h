#pragma once

// The search results overlay of the main screen: while searching on the day plan, the results
// panel (NativeScheduleSearch) floats just below the header's search field, inside the main
// window (not a popup), so the field keeps the keyboard. For a content width W the panel is
// min(W − inset, 460) wide at min(max(W − 460, 0), inset + 194) from the left and 53 from the top,
// where inset = max((W − 1306) / 2 + 24, 24) is the left edge of the header content.
//
// Candidates: the model's tasks without those being deleted, and its summaries. The panel is
// rebuilt once per turn when the search text, the model's tasks or summaries, the pending
// deletions or the width change; its frame goes to desktopResultsFrame (window coordinates).
// Choosing a result opens its day (openSearchDay). The panel's current row follows the search's
// result cursor (kept within the results), and Return on it in the field opens it.

#include "controls/coalesced_refresh.h"
#include "main/state/main_screen_context.h"

#include <QWidget>

class NativeScheduleSearch;
class QGraphicsDropShadowEffect;

class OrvSearchOverlay final : public QWidget
{
    Q_OBJECT
public:
    // `parent` is the main screen content; the overlay follows its width.
    OrvSearchOverlay(const MainScreenContext &context, QWidget *parent);

    // Ends the search, then selects the key's day on the day plan (when the key is a date) and
    // announces the opened result (SearchState::resultOpened), for the day plan to put the
    // keyboard on it.
    static void openSearchDay(const MainScreenContext &context, const QString &key, const QString &taskID = {});

    NativeScheduleSearch *panel() const { return m_panel; }
    // Runs the pending coalesced rebuild now (tests).
    void refreshNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void storeFrame();

    const MainScreenContext m_context;
    NativeScheduleSearch *m_panel = nullptr;
    QString m_lastQuery;
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};
    bool m_stale = true;
};
