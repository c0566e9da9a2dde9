#pragma once

// The day plan: the home layer of the main screen. Under its schedule header (made by the
// header's part) a vertical scroll area holds the month and week plan cards, side by side in two
// equal columns of one height when the layer is at least 740 wide and stacked otherwise, and
// then the daily card.
//
// The cards list the task index's items of their plan and period (the daily card the day
// cache's rows of the selected day), leaving out items being deleted, followed by the entries of
// the save queue and the inline field of their period. The view repaints from the model and the
// screen state through one coalesced refresh per turn of the event loop, however many signals
// arrive in it.
//
// The marks and menus of the rows act through TaskCompletion. The add buttons and the retry of a
// queued entry are announced as signals for the inline entry to act on; the inline field, the date
// strip and the summary are placed into the cards by their own parts (card()).
//
// Keyboard: a row's Space toggles its item as the mark does, the Menu key opens its settings menu
// at the row, Delete asks for the same confirmation as the menu, and Return or F2 asks for the
// title editing (titleEditRequested). Tab follows the screen: the header, then the cards left to
// right and top to bottom (each: its add button, its rows as one stop, its open field), the
// daily card's date strip before its title, its summary at its end. The scroll area takes no Tab
// stop; it brings the focused row into view. A search result opened from the header puts the
// keyboard on its item's row, as the card's current row (on the day's summary for a summary).

#include "controls/coalesced_refresh.h"
#include "main/state/main_screen_context.h"
#include "model/orv_records.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class OrvPlanCard;
class QScrollArea;

class OrvHomeSchedule final : public QWidget
{
    Q_OBJECT
public:
    // From this width of the layer on, the month and week cards stand side by side.
    static constexpr int pairingWidth = 740;
    static constexpr int stackSpacing = 16;
    static constexpr int verticalPadding = 23;

    explicit OrvHomeSchedule(const MainScreenContext &context, QWidget *parent = nullptr);
    ~OrvHomeSchedule() override;

    OrvPlanCard *card(PlanScope scope) const;
    QWidget *header() const { return m_header; }
    QScrollArea *scrollArea() const { return m_scroll; }
    bool isPaired() const { return m_paired; }

    // Runs the pending coalesced refresh now (tests and benchmarks).
    void refreshNow();
    // How many refreshes ran (tests).
    int refreshCount() const { return m_refreshes; }

Q_SIGNALS:
    // The add button of a card: open the inline field for the card's scope and period key.
    void inlineRequested(PlanScope scope, const QString &periodKey);
    // "重试" of a failed queue entry.
    void retryRequested(const QUuid &entryID);
    // A click on an item's title at `position` in its text (-1: not by a click): the in-place
    // title editing may begin (the row's title editor goes into card(scope)->ensureRow(id)).
    void titleClicked(PlanScope scope, const OrvTask &task, int position);
    // Return or F2 on an item's row: the title editing begins from the keyboard.
    void titleEditRequested(PlanScope scope, const OrvTask &task);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void relayout();
    // Tells each card which part of it the viewport shows.
    void updateVisibleAreas();
    void applyBackground();
    void wire(OrvPlanCard *card);
    // Tab follows the screen, whatever order the widgets were made in.
    void fixTabOrder();
    // The keyboard goes to the opened search result, once the cards show its day.
    void focusOpenedResult();

    MainScreenContext m_context;
    QWidget *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    OrvPlanCard *m_month = nullptr;
    OrvPlanCard *m_week = nullptr;
    OrvPlanCard *m_daily = nullptr;
    bool m_paired = false;
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};
    int m_refreshes = 0;
    // Once per turn: the three cards' first contents each change their stops.
    CoalescedRefresh m_tabOrder{this, [this] { fixTabOrder(); }};
    // The search result waiting for the keyboard: an item's id, empty for a summary.
    std::optional<QString> m_openedResult;
};
