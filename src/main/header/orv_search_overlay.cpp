/*
 * Keeps the results panel in step with the search state of the main screen. Signals either mark
 * the content stale or merely queue a refresh, and that one refresh decides whether to match
 * again, clamps the keyboard row and places the overlay. Being moved, resized or shown then writes
 * the panel's rectangle back to the search state. The overlay never shows or hides itself here; a
 * refresh while no search is running leaves the old content in place.
 */
#include "main/header/orv_search_overlay.h"

#include "main/header/native_schedule_search.h"
#include "main/header/schedule_search.h"
#include "main/state/item_action_state.h"
#include "main/state/screen_navigation.h"
#include "main/state/search_state.h"
#include "model/orv_model.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

OrvSearchOverlay::OrvSearchOverlay(const MainScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("searchOverlay"));
    setFocusPolicy(Qt::NoFocus);
    // The panel's callbacks hold their own copy of the context, because the constructor's
    // reference parameter may be gone by the time a result is chosen.
    const MainScreenContext captured = context;
    m_panel = new NativeScheduleSearch(
        {}, {}, ScheduleSearch::maxWidth,
        [captured](const QString &day, const QString &taskID) { OrvSearchOverlay::openSearchDay(captured, day, taskID); },
        [captured] { captured.clearDesktopSearch(); }, QString(), this);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.14));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);

    // For changes the refresh cannot detect by comparison. The query and the width are compared
    // there, so the search and navigation signals only schedule.
    auto stale = [this] {
        m_stale = true;
        scheduleRefresh();
    };
    connect(m_context.model, &OrvModel::tasksChanged, this, stale);
    connect(m_context.model, &OrvModel::summariesChanged, this, stale);
    connect(m_context.itemActions, &StateGroup::changed, this, stale);
    connect(m_context.search, &StateGroup::changed, this, &OrvSearchOverlay::scheduleRefresh);
    connect(m_context.search, &SearchState::openResultRequested, this, [this] {
        // Text typed in the same turn may still be waiting for its refresh. Running it first makes
        // the cursor point into the results of the current query, not the previous one.
        refreshNow();
        if (m_context.search->searching() && !m_context.navigation->showCalendar())
            m_panel->choose(m_context.search->desktopResultCursor());
    });
    connect(m_context.navigation, &ScreenNavigation::showCalendarChanged, this, &OrvSearchOverlay::scheduleRefresh);
    if (parent)
        parent->installEventFilter(this);
    refresh();
}

void OrvSearchOverlay::openSearchDay(const MainScreenContext &context, const QString &key, const QString &taskID)
{
    // The search ends even when the key is not a date; in that case the day and the face in front
    // stay as they are.
    context.clearDesktopSearch();
    if (const std::optional<QDate> day = ScheduleSearch::resultDay(key)) {
        context.navigation->setDay(day->startOfDay());
        context.navigation->setShowCalendar(false);
        // Announced last, so that listeners find the day and the day plan already selected.
        Q_EMIT context.search->resultOpened(taskID);
    }
}

void OrvSearchOverlay::scheduleRefresh()
{
    m_refresh.schedule();
}

void OrvSearchOverlay::refreshNow()
{
    if (m_refresh.pending())
        refresh();
}

void OrvSearchOverlay::refresh()
{
    // Cleared at the start, so a direct call also settles a queued refresh, and the cursor write
    // below can still queue a new one.
    m_refresh.clear();
    const SearchState &search = *m_context.search;
    // Nothing to match while no results can show; the next search starts afresh.
    if (!search.searching() || m_context.navigation->showCalendar()) {
        m_stale = true;
        return;
    }
    const qreal contentWidth = parentWidget() ? parentWidget()->width() : width();
    const ScheduleSearch::Placement place = ScheduleSearch::placement(contentWidth);
    // By the formula in the header, a content width of 20 gives min(20 − 24, 460) = −4, which
    // becomes 0 here.
    const int panelWidth = std::max(0, qRound(place.width));
    // Moving the cursor also lands in this refresh; these tests keep it from matching all tasks
    // again.
    if (m_stale || search.desktopSearch() != m_lastQuery || m_panel->width() != panelWidth) {
        m_stale = false;
        m_lastQuery = search.desktopSearch();
        QList<OrvTask> tasks = m_context.model->tasks();
        const QSet<QString> &deleting = m_context.itemActions->pendingTaskDeletions();
        if (!deleting.isEmpty())
            tasks.removeIf([&deleting](const OrvTask &task) { return deleting.contains(task.id); });
        m_panel->setContent(std::move(tasks), m_context.model->summaries(), panelWidth, m_lastQuery);
    }
    // The keyboard's row stays within the results.
    const int cursor = std::min(search.desktopResultCursor(), m_panel->resultCount() - 1);
    // With 3 results a cursor of 5 becomes 2; with none it becomes −1, no row. The state is
    // written back only when it differs, so that a settled cursor does not set off another change.
    m_panel->setCurrentRow(cursor);
    if (cursor != search.desktopResultCursor())
        m_context.search->setDesktopResultCursor(cursor);
    setGeometry(qRound(place.leading), ScheduleSearch::topOffset, m_panel->width(), m_panel->height());
}

void OrvSearchOverlay::storeFrame()
{
    // A hidden overlay or an ended search must not overwrite the stored frame.
    if (isVisible() && m_context.search->searching())
        m_context.search->setDesktopResultsFrame(QRect(m_panel->mapTo(window(), QPoint(0, 0)), m_panel->size()));
}

bool OrvSearchOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        scheduleRefresh();
    return QWidget::eventFilter(watched, event);
}

void OrvSearchOverlay::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    storeFrame();
}

void OrvSearchOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    storeFrame();
}

void OrvSearchOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Placement comes before the frame is stored. The explicit store is needed because setting an
    // unchanged geometry sends no move or resize event.
    refresh();
    storeFrame();
}
