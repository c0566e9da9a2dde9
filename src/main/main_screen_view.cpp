/*
 * Stacks the day plan and the month calendar in a single grid cell and keeps the visible one in
 * step with the shared screen state. Signals from navigation, search and calendar loading end in
 * updateFaces, which reads the state afresh and sets the visibility of both layers and the
 * overlay, so it can be called at any time. The calendar layer comes and goes with the loaded
 * flag, and code that uses it has to allow for null. An event filter on the application watches
 * clicks across the window to end a search.
 */
#include "main/main_screen_view.h"

#include "main/state/main_screen_slots.h"
#include "main/state/main_screen_state.h"
#include "platform/native_appearance.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A layer keeps its geometry while hidden, so that it is laid out before it comes to the front.
void keepSizedWhenHidden(QWidget *layer)
{
    QSizePolicy policy = layer->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    layer->setSizePolicy(policy);
}

constexpr char faceEntryProperty[] = "mainScreenFaceEntry";

QWidget *faceEntry(QWidget *face)
{
    // The search covers all descendants, not just direct children. Visibility is judged relative
    // to the face, so an entry inside a hidden part of the face is passed over.
    const QList<QWidget *> widgets = face->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->property(faceEntryProperty).toBool() && widget->isVisibleTo(face))
            return widget;
    }
    return nullptr;
}

void paintScreenBackground(QWidget *widget)
{
    // The colour is stored in the widget's palette and does not follow the scheme by itself, so
    // this has to run again after each scheme change.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, MainScreenView::screenBackground());
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

MainScreenView::MainScreenView(const MainScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("mainScreen"));

    // The results are not kept here; the view is passed as the parent.
    for (const MainScreenSlots::HostFactory &controller : m_context.screenSlots->controllers)
        MainScreenSlots::make(controller, m_context, this);

    m_layers = new QGridLayout(this);
    m_layers->setContentsMargins(0, 0, 0, 0);
    m_layers->setSpacing(0);

    m_homeLayer = new QWidget(this);
    m_homeLayer->setObjectName(QStringLiteral("homeLayer"));
    keepSizedWhenHidden(m_homeLayer);
    auto *home = new QVBoxLayout(m_homeLayer);
    home->setContentsMargins(0, 0, 0, 0);
    home->setSpacing(0);
    home->addWidget(MainScreenSlots::make(m_context.screenSlots->homeSchedule, m_context, m_homeLayer,
                                          QStringLiteral("homeScheduleSlot")));
    m_layers->addWidget(m_homeLayer, 0, 0);

    m_searchOverlay = MainScreenSlots::make(m_context.screenSlots->searchOverlay, m_context, this,
                                            QStringLiteral("searchOverlaySlot"));
    // The overlay is not in the grid, so no layout places it and its corner is set by hand.
    m_searchOverlay->move(0, 0);

    for (const MainScreenSlots::HostFactory *host :
         {&m_context.screenSlots->backupImportHost, &m_context.screenSlots->confirmationHost,
          &m_context.screenSlots->summaryConflictHost})
        MainScreenSlots::make(*host, m_context, this);

    connect(m_context.calendarNav, &CalendarNavState::desktopCalendarLoadedChanged, this,
            &MainScreenView::calendarLoadedChanged);
    connect(m_context.navigation, &ScreenNavigation::showCalendarChanged, this, &MainScreenView::updateFaces);
    connect(m_context.search, &StateGroup::changed, this, &MainScreenView::updateFaces);
    connect(NativeAppearance::instance(), &NativeAppearance::colorSchemeChanged, this, [this] {
        // The calendar layer needs its stored palette colour replaced, while the view reads its
        // background colour in paintEvent and needs only a repaint.
        if (m_calendarLayer)
            paintScreenBackground(m_calendarLayer);
        update();
    });

    // The signal reports only later changes, so a calendar that was loaded before this view
    // existed is built here.
    if (m_context.calendarNav->desktopCalendarLoaded())
        buildCalendarLayer();
    updateFaces();

    // The filter sits on the application because a click on any child widget has to be seen, not
    // only those that reach this view. Qt drops it when the view is destroyed.
    qApp->installEventFilter(this);
}

MainScreenView::~MainScreenView() = default;

QColor MainScreenView::screenBackground()
{
    const qreal white = NativeAppearance::isDark() ? 0.075 : 0.96;
    return QColor::fromRgbF(white, white, white);
}

void MainScreenView::buildCalendarLayer()
{
    if (m_calendarLayer)
        return;
    auto *layer = new QWidget(this);
    layer->setObjectName(QStringLiteral("calendarLayer"));
    keepSizedWhenHidden(layer);
    paintScreenBackground(layer);
    auto *column = new QVBoxLayout(layer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_context.screenSlots->makeScheduleHeader(m_context, true, layer));
    // The stretch of 1 gives the calendar the height that the header leaves over.
    column->addWidget(MainScreenSlots::make(m_context.screenSlots->monthCalendar, m_context, layer,
                                            QStringLiteral("monthCalendarSlot")),
                      1);
    m_layers->addWidget(layer, 0, 0);
    layer->raise(); // above the day plan
    // Raising the new layer put it above the overlay as well, so the overlay is raised again to
    // stay on top.
    m_searchOverlay->raise();
    m_calendarLayer = layer;
    // Laid out at once: the calendar measures its rows before it comes to the front.
    layer->setVisible(m_context.navigation->showCalendar());
    // Activating the grid here applies the geometry now instead of on a later pass of the event
    // loop.
    m_layers->activate();
}

void MainScreenView::discardCalendarLayer()
{
    if (!m_calendarLayer)
        return;
    QWidget *layer = m_calendarLayer;
    // Cleared before the deferred deletion, so updateFaces and a new buildCalendarLayer no longer
    // see the old layer while it waits to be deleted.
    m_calendarLayer = nullptr;
    layer->hide();
    m_layers->removeWidget(layer);
    // Its widgets may be on the stack of the signal that got here.
    layer->deleteLater();
}

void MainScreenView::calendarLoadedChanged(bool loaded)
{
    if (loaded)
        buildCalendarLayer();
    else
        discardCalendarLayer();
    updateFaces();
}

void MainScreenView::markFaceEntry(QWidget *widget)
{
    widget->setProperty(faceEntryProperty, true);
}

void MainScreenView::updateFaces()
{
    const bool calendar = m_context.navigation->showCalendar();
    // Front is null when the calendar is asked for before its layer exists. The day plan is still
    // hidden then, and the view's own background shows.
    QWidget *front = calendar ? m_calendarLayer.data() : m_homeLayer;
    QWidget *back = calendar ? m_homeLayer : m_calendarLayer.data();
    QWidget *focused = QApplication::focusWidget();
    // The front face shows before the other hides, so that the focus can move across at once.
    if (front)
        front->setVisible(true);
    // The focus moves only if it is inside the layer about to hide. Focus elsewhere, such as in a
    // dialog, is left alone. This has to come before the hide below, since Qt moves the focus away
    // from a widget that is being hidden.
    if (front && back && back->isVisible() && focused && back->isAncestorOf(focused)) {
        if (QWidget *entry = faceEntry(front))
            entry->setFocus(Qt::OtherFocusReason);
    }
    if (back)
        back->setVisible(false);
    const bool overlay = m_context.search->searching() && !calendar;
    if (overlay)
        m_searchOverlay->raise();
    m_searchOverlay->setVisible(overlay);
}

bool MainScreenView::eventFilter(QObject *watched, QEvent *event)
{
    // An application filter sees events for windows and other objects too, so the type is checked
    // before the cast to QWidget.
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QWidget *target = static_cast<QWidget *>(watched);
        // The global position is mapped to the window, because globalTap compares it with frames
        // stored in window coordinates.
        if (mouse->button() == Qt::LeftButton && isVisible() && target->window() == window())
            globalTap(window()->mapFromGlobal(mouse->globalPosition().toPoint()));
    }
    return false; // the click goes on to its target
}

void MainScreenView::globalTap(const QPoint &windowPosition)
{
    SearchState &search = *m_context.search;
    // Without a focused field or a running search there is nothing to end, so ordinary clicks stop
    // here.
    if (!search.desktopSearchFocused() && !search.searching())
        return;
    if (search.desktopSearchFrame().contains(windowPosition) || search.desktopResultsFrame().contains(windowPosition))
        return;
    search.clearDesktopSearch();
}

void MainScreenView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), screenBackground());
}

void MainScreenView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Paired with hideEvent, so the loader is switched off again whenever the view is hidden.
    m_context.screen->setMonthLoaderActive(true);
}

void MainScreenView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_context.screen->setMonthLoaderActive(false);
}
