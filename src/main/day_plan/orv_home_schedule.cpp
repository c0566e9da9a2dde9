/*
 * Fills the month, week and daily cards from the model and the screen state and places them by
 * hand inside one scroll area. Change signals lead to scheduleRefresh(); refresh() then builds
 * each card's content, passes it on with setContent() and ends in relayout(), which sets the
 * geometry. Scrolling takes a shorter path that only lets the cards update their visible rows.
 * Actions on rows come back through wire(), to TaskCompletion or out as signals. Placing and
 * focusing need a visible layer, so showEvent() catches up on both.
 */
#include "main/day_plan/orv_home_schedule.h"

#include "controls/native_contrast.h"
#include "controls/schedule_metrics.h"
#include "main/day_plan/orv_day_plan_editors.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_summary_section.h"
#include "main/day_plan/orv_task_row.h"
#include "main/day_plan/task_completion.h"
#include "main/main_screen_view.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/item_action_state.h"
#include "main/state/main_screen_slots.h"
#include "main/state/screen_navigation.h"
#include "main/state/search_state.h"
#include "model/orv_model.h"
#include "model/startup_trace.h"
#include "platform/native_appearance.h"
#include "settings/native_task_settings_menu.h"

#include <QEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The side insets are part of this cap; relayout() takes them off again, which leaves the cards at
// most scheduleMaxWidth.
constexpr int contentMaxWidth = ScheduleMetrics::scheduleMaxWidth + 2 * ScheduleMetrics::scheduleSideInset;

} // namespace

OrvHomeSchedule::OrvHomeSchedule(const MainScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(u"homeSchedule"_s);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without slots an empty widget stands in, so the layout and fixTabOrder() have a header to
    // work with either way.
    if (context.screenSlots)
        m_header = context.screenSlots->makeScheduleHeader(context, false, this);
    else {
        m_header = new QWidget(this);
        m_header->setObjectName(u"homeScheduleHeaderSlot"_s);
    }
    layout->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"homeScheduleScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout() sizes the content itself, to the viewport's width and the height the cards add up
    // to; a resizable scroll area would override that size.
    m_scroll->setWidgetResizable(false);
    // Scrolling has no focus of its own to show, so it is no Tab stop: the keyboard scrolls by
    // moving between controls. A click on the empty area still takes the focus from a field.
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    // What assistive technology names when such a click gives it the focus.
    m_scroll->setAccessibleName(u"日程"_s);
    m_content = new QWidget;
    m_content->setObjectName(u"homeScheduleContent"_s);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &OrvHomeSchedule::updateVisibleAreas);
    layout->addWidget(m_scroll, 1);

    m_month = new OrvPlanCard(PlanScope::month, m_content);
    m_week = new OrvPlanCard(PlanScope::week, m_content);
    m_daily = new OrvPlanCard(PlanScope::daily, m_content);
    for (OrvPlanCard *card : {m_month, m_week, m_daily}) {
        wire(card);
        // The part of the card the scroll area shows; rows far from it wait for their widgets.
        card->setVisibleAreaSource([this, card] {
            // The viewport's rectangle in the card's own coordinates. Scrolled to 500 with a
            // viewport 600 high, a card at y 300 gets a top of 200 and sees its rows from 200 to
            // 799.
            return QRect(QPoint(0, m_scroll->verticalScrollBar()->value()), m_scroll->viewport()->size())
                .translated(-card->pos());
        });
    }

    // Every source of the cards asks for one refresh in the next turn.
    OrvModel *model = context.model;
    // The braced list has one member pointer type, so a signal with other parameters needs a
    // connect of its own.
    for (auto signal : {&OrvModel::tasksChanged, &OrvModel::calendarsChanged, &OrvModel::preferencesChanged,
                        &OrvModel::anniversariesChanged, &OrvModel::anniversaryOccurrencesChanged,
                        &OrvModel::busyChanged})
        connect(model, signal, this, &OrvHomeSchedule::scheduleRefresh);
    for (StateGroup *group : std::initializer_list<StateGroup *>{context.navigation, context.dayPlanEdit,
                                                                  context.itemActions}) {
        if (group)
            connect(group, &StateGroup::changed, this, &OrvHomeSchedule::scheduleRefresh);
    }
    connect(NativeAppearance::instance(), &NativeAppearance::colorSchemeChanged, this, [this] {
        applyBackground();
        scheduleRefresh();
    });
    if (context.search) {
        // Only remembered here, because the cards may still show another day; refresh() moves the
        // focus. A newer result replaces one that still waits.
        connect(context.search, &SearchState::resultOpened, this, [this](const QString &taskID) {
            m_openedResult = taskID;
            scheduleRefresh();
        });
    }

    applyBackground();
    // Run directly, so the cards have their contents before the editors are made. Nothing is
    // placed yet, as the layer is not visible.
    refresh();

    // The inline fields, title editor, date strip and summary go into the cards.
    new OrvDayPlanEditors(context, this);
    // Putting a date strip or summary into a card does not emit tabStopsChanged, so the order is
    // asked for here.
    m_tabOrder.schedule();
}

OrvHomeSchedule::~OrvHomeSchedule() = default;

OrvPlanCard *OrvHomeSchedule::card(PlanScope scope) const
{
    switch (scope.value()) {
    case PlanScope::month:
        return m_month;
    case PlanScope::week:
        return m_week;
    case PlanScope::daily:
        break;
    }
    return m_daily;
}

void OrvHomeSchedule::wire(OrvPlanCard *card)
{
    const PlanScope scope = card->scope();
    // The period key is read when the button is pressed, not when the card is wired.
    connect(card, &OrvPlanCard::addRequested, this,
            [this, scope] { Q_EMIT inlineRequested(scope, m_context.period(scope)); });
    connect(card, &OrvPlanCard::retryRequested, this, &OrvHomeSchedule::retryRequested);
    connect(card, &OrvPlanCard::titleClicked, this,
            [this, scope](const OrvTask &task, int position) { Q_EMIT titleClicked(scope, task, position); });
    connect(card, &OrvPlanCard::completionRequested, this, [this](const OrvTask &task) {
        TaskCompletion(m_context).toggleTaskCompletion(task, task.isGeneratedAnniversary());
    });
    connect(card, &OrvPlanCard::settingsRequested, this, [this](const OrvTask &task, const QPoint &position) {
        // Asked again at the request, since a row keeps the menu state of the last refresh and the
        // model may have become busy since.
        if (m_context.model->busy())
            return;
        QMenu *menu = TaskCompletion(m_context).settingsMenu(task).popup(position, this);
        menu->setObjectName(u"taskSettingsMenu"_s);
    });
    connect(card, &OrvPlanCard::rowKeyRequested, this, [this, card, scope](const OrvTask &task, PlanRowKey key) {
        switch (key) {
        case PlanRowKey::toggle:
            TaskCompletion(m_context).toggleTaskCompletion(task, task.isGeneratedAnniversary());
            break;
        case PlanRowKey::activate:
            // Return does nothing on a generated anniversary, while Space still reaches the toggle
            // above.
            if (!task.isGeneratedAnniversary())
                Q_EMIT titleEditRequested(scope, task);
            break;
        case PlanRowKey::menu:
            // At the row's own settings button, as a click on it opens it.
            if (OrvTaskRow *row = card->rowFor(task.id))
                row->pressSettings();
            break;
        case PlanRowKey::remove:
            // As the menu's "删除事项", which is disabled while the model is busy.
            if (!m_context.model->busy())
                TaskCompletion(m_context).requestDelete(task);
            break;
        default:
            break;
        }
    });
    // Keeps 8 pixels free above or below the row. The scrolling this causes also makes the cards
    // show the rows around it.
    connect(card, &OrvPlanCard::currentRowChanged, this, [this](QWidget *row) { m_scroll->ensureWidgetVisible(row, 0, 8); });
    connect(card, &OrvPlanCard::tabStopsChanged, this, [this] { m_tabOrder.schedule(); });
}

void OrvHomeSchedule::fixTabOrder()
{
    QList<QWidget *> stops;
    if (auto *more = m_header->findChild<QWidget *>(u"moreButton"_s))
        stops << more;
    // One sequence suits both arrangements: the month card is left of the week card when paired
    // and above it when stacked.
    for (OrvPlanCard *card : {m_month, m_week, m_daily}) {
        if (card->dateStrip())
            stops << card->dateStrip();
        stops << card->tabStops();
        if (QWidget *summary = card->summarySection()) {
            // Direct children only, in the order of the child list rather than by their position
            // on screen.
            for (QWidget *child : summary->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (child->focusPolicy() & Qt::TabFocus)
                    stops << child;
            }
        }
    }
    // Linked front to back: setTabOrder() moves its second widget behind the first, so linking B
    // to C before A to B would pull B away from C.
    for (qsizetype i = 0; i + 1 < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i), stops.at(i + 1));
}

// The palette change made here schedules a refresh through changeEvent(); refresh() never calls
// back into this method, so the two cannot loop.
void OrvHomeSchedule::applyBackground()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, MainScreenView::screenBackground());
    setPalette(palette);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(palette);
    m_content->setAutoFillBackground(true);
    m_content->setPalette(palette);
}

void OrvHomeSchedule::scheduleRefresh()
{
    m_refresh.schedule();
}

void OrvHomeSchedule::refreshNow()
{
    refresh();
}

void OrvHomeSchedule::refresh()
{
    // Cleared before the work, so that a request arriving while the cards are filled is not wiped
    // out with the one being served.
    m_refresh.clear();
    ++m_refreshes;
    const OrvModel *model = m_context.model;
    // Gives the reference below something to bind to when there is no item action state.
    const QSet<QString> empty;
    const QSet<QString> &deleting = m_context.itemActions ? m_context.itemActions->pendingTaskDeletions() : empty;
    const QDateTime day = m_context.navigation ? m_context.navigation->day() : QDateTime::currentDateTime();

    OrvPlanCard::Environment environment;
    environment.calendars = model->calendars();
    environment.preferences = model->preferences();
    environment.accent = NativeContrast::accent(palette());
    environment.dark = NativeAppearance::isDark();
    environment.busy = model->busy();
    if (m_context.dayPlanEdit)
        environment.pendingTitles = m_context.dayPlanEdit->pendingTaskTitles();

    for (OrvPlanCard *card : {m_month, m_week, m_daily}) {
        const PlanScope scope = card->scope();
        const QString key = m_context.period(scope);
        OrvPlanCard::Content content;
        content.day = day.toLocalTime().date();
        // The daily rows are taken from the day cache as they come; the removal of pending
        // deletions below works on the month and week lists.
        if (scope.value() == PlanScope::daily) {
            content.items = m_context.cachedCalendarDay(day).items;
        } else {
            content.items = m_context.planTasks(scope, key);
            if (!deleting.isEmpty())
                content.items.removeIf([&deleting](const OrvTask &task) { return deleting.contains(task.id); });
        }
        if (m_context.dayPlanEdit) {
            // Scope and key must both match: an entry queued for one week stays in the queue but
            // is not listed while the card shows another week.
            const InlineTarget target{scope, key};
            for (const InlineSave &entry : m_context.dayPlanEdit->inlineQueue()) {
                if (entry.target == target)
                    content.queued.append({entry.id, entry.text, entry.failed});
            }
            content.fieldOpen = m_context.dayPlanEdit->inlineTarget() == target;
        }
        card->setContent(content, environment);
    }
    // setContent() arranges rows within the card's present size; the new card heights take effect
    // only here.
    relayout();
    // After the placing, so the row is focused where it ends up. In a hidden layer the result
    // keeps waiting, and showEvent() schedules another refresh.
    if (m_openedResult && isVisible())
        focusOpenedResult();
    if (model->profile())
        StartupTrace::step("cards built");
}

void OrvHomeSchedule::focusOpenedResult()
{
    // Needs a waiting result, which the caller checks. It is emptied first, so a result found in
    // no card is dropped and cannot take the focus at a later refresh.
    const QString id = *std::exchange(m_openedResult, std::nullopt);
    if (id.isEmpty()) {
        if (auto *summary = qobject_cast<OrvSummarySection *>(m_daily->summarySection()))
            summary->field()->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (OrvPlanCard *card : {m_month, m_week, m_daily}) {
        const QList<OrvTask> items = card->items();
        // Searches the items, not the row widgets, because an item far from the view may have no
        // widget yet. The first card holding the id wins.
        if (std::any_of(items.cbegin(), items.cend(), [&id](const OrvTask &task) { return task.id == id; })) {
            card->focusItem(id);
            return;
        }
    }
}

void OrvHomeSchedule::relayout()
{
    // A hidden layer is placed when it shows: its viewport's width is known only then.
    if (!isVisible())
        return;
    const int viewportWidth = m_scroll->viewport()->width();
    const int contentWidth = qMin(viewportWidth, contentMaxWidth);
    const int inner = qMax(0, contentWidth - 2 * ScheduleMetrics::scheduleSideInset);
    // Centres the column: a content width of 800 in a viewport of 1000 leaves 100 on each side,
    // and the inset comes on top.
    const int left = (viewportWidth - contentWidth) / 2 + ScheduleMetrics::scheduleSideInset;
    // The pairing follows the width of the whole layer.
    m_paired = width() >= pairingWidth;

    int y = verticalPadding;
    if (m_paired) {
        // An inner width of 716 gives two columns of 350; an odd pixel stays unused at the right.
        const int column = qMax(0, (inner - stackSpacing) / 2);
        m_month->setFillsPairedHeight(true);
        m_week->setFillsPairedHeight(true);
        // The taller card sets the height of both. With 300 and 420 both get 420, and the daily
        // card starts at 23 + 420 + 16 = 459.
        const int height = qMax(m_month->heightForWidth(column), m_week->heightForWidth(column));
        m_month->setGeometry(left, y, column, height);
        m_week->setGeometry(left + column + stackSpacing, y, column, height);
        y += height + stackSpacing;
    } else {
        for (OrvPlanCard *card : {m_month, m_week}) {
            card->setFillsPairedHeight(false);
            const int height = card->heightForWidth(inner);
            card->setGeometry(left, y, inner, height);
            y += height + stackSpacing;
        }
    }
    const int dailyHeight = m_daily->heightForWidth(inner);
    m_daily->setGeometry(left, y, inner, dailyHeight);
    y += dailyHeight + verticalPadding;

    // As wide as the viewport, not just the cards, so there is nothing to scroll sideways.
    const QSize size(viewportWidth, y);
    // A new height can show or hide the scroll bar, which resizes the viewport and enters this
    // method again through eventFilter().
    if (m_content->size() != size)
        m_content->resize(size);
    // Cards may have moved without any scrolling, so the bar's signal alone would not be enough.
    updateVisibleAreas();
}

void OrvHomeSchedule::updateVisibleAreas()
{
    for (OrvPlanCard *card : {m_month, m_week, m_daily})
        card->updateVisibleRows();
}

void OrvHomeSchedule::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    if (m_openedResult)
        scheduleRefresh();
}

void OrvHomeSchedule::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The pairing depends on the layer's own width, not the viewport's.
    relayout();
}

bool OrvHomeSchedule::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport can change width alone, when the scroll bar comes or goes. The content has no
    // layout, so a card's updateGeometry() arrives as a LayoutRequest that has to be answered
    // here.
    if ((watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        || (watched == m_content && event->type() == QEvent::LayoutRequest))
        relayout();
    return QWidget::eventFilter(watched, event);
}

void OrvHomeSchedule::changeEvent(QEvent *event)
{
    // The accent handed to the cards is derived from the palette, so their rows need new colours.
    if (event->type() == QEvent::PaletteChange)
        scheduleRefresh();
    QWidget::changeEvent(event);
}
