#include "main/day_plan/orv_date_strip.h"

#include "controls/native_accessible_tree.h"
#include "main/day_plan/orv_date_tile.h"
#include "main/main_screen_view.h"
#include "main/state/item_action_state.h"
#include "main/state/screen_navigation.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

OrvDateStrip::OrvDateStrip(const MainScreenContext &context, QWidget *parent)
    : QScrollArea(parent), m_context(context), m_row(new QWidget), m_layout(new QHBoxLayout(m_row))
{
    setObjectName(u"dateStrip"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // One Tab stop for all tiles; a click on a tile leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(u"选择日期"_s);
    // The strip holds the keyboard for its selected tile, which says it has it.
    NativeAccessibleTree::markFocusHeldByPart(this, [this] { return focusedTile() != nullptr; });
    // A day chosen in the calendar brings the keyboard here.
    MainScreenView::markFaceEntry(this);
    viewport()->setAutoFillBackground(false);
    m_row->setObjectName(u"dateStripRow"_s);
    // Each tile carries 2 beyond its frame for its badge: the frames stand 8 apart and the last
    // one's 2 are the row's trailing padding.
    m_layout->setContentsMargins(0, 0, trailingPadding - OrvDateTile::badgeOffset.x(), 0);
    m_layout->setSpacing(tileSpacing - OrvDateTile::badgeOffset.x());
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(m_row);
    // The tiles stand on the card itself (setWidget turned the row's fill on).
    m_row->setAutoFillBackground(false);
    m_row->installEventFilter(this);

    m_slide = new QPropertyAnimation(horizontalScrollBar(), "value", this);
    m_slide->setDuration(int(slideDuration.count()));
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);

    OrvModel *model = context.model;
    for (auto signal : {&OrvModel::tasksChanged, &OrvModel::anniversariesChanged,
                        &OrvModel::anniversaryOccurrencesChanged})
        connect(model, signal, this, &OrvDateStrip::scheduleRefresh);
    connect(context.navigation, &StateGroup::changed, this, &OrvDateStrip::scheduleRefresh);
    connect(context.itemActions, &ItemActionState::pendingTaskDeletionsChanged, this, &OrvDateStrip::scheduleRefresh);
    connect(NativeAppearance::instance(), &NativeAppearance::colorSchemeChanged, m_row, qOverload<>(&QWidget::update));
    refresh();
}

OrvDateStrip::~OrvDateStrip() = default;

QSize OrvDateStrip::sizeHint() const
{
    return QSize(320, OrvDateTile::frameSize.height() + OrvDateTile::topPadding);
}

QSize OrvDateStrip::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

OrvDateTile *OrvDateStrip::tileFor(QDate date) const
{
    for (OrvDateTile *tile : m_tiles) {
        if (tile->day().date == date)
            return tile;
    }
    return nullptr;
}

bool OrvDateStrip::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

void OrvDateStrip::scheduleRefresh()
{
    m_refresh.schedule();
}

void OrvDateStrip::refreshNow()
{
    refresh();
}

void OrvDateStrip::refresh()
{
    m_refresh.clear();
    const QDate selected = m_context.navigation->selectedDate();
    const MainScreenContext context = m_context;
    const QList<DateStripDay> days = DateStripDays::month(selected, m_context.navigation->today(),
                                                          [&context](QDate day) { return context.cachedCalendarDay(day); });
    const bool sameMonth = !m_tiles.isEmpty() && !days.isEmpty() && m_tiles.first()->day().date == days.first().date
        && m_tiles.size() == days.size();
    if (!sameMonth) {
        for (OrvDateTile *tile : std::as_const(m_tiles))
            delete tile;
        m_tiles.clear();
        for (const DateStripDay &day : days) {
            auto *tile = new OrvDateTile(m_row);
            const QDate date = day.date;
            connect(tile, &QAbstractButton::clicked, this, [this, date] {
                m_context.navigation->setDay(QDateTime(date, QTime(0, 0)));
                // A tile stays checked only while its day is selected.
                scheduleRefresh();
            });
            m_layout->addWidget(tile);
            // Shown now rather than on the layout's next turn, so that the row is laid out with
            // them before the strip centres the selected one.
            tile->show();
            m_tiles.append(tile);
        }
    }
    for (qsizetype i = 0; i < days.size(); ++i)
        m_tiles.at(i)->setDay(days.at(i));
    m_row->adjustSize();
    showFocus();

    const QDate old = m_shownDay;
    m_shownDay = selected;
    if (old.isValid() && old != selected)
        centre(selected, sameMonth && old.year() == selected.year() && old.month() == selected.month());
    else if (!old.isValid() && isVisible())
        centre(selected, false);
}

int OrvDateStrip::centredPosition(QDate date) const
{
    const OrvDateTile *tile = tileFor(date);
    if (!tile)
        return horizontalScrollBar()->value();
    const int frameCentre = tile->x() + OrvDateTile::frameSize.width() / 2;
    const int target = frameCentre - viewport()->width() / 2;
    return qBound(0, target, qMax(0, m_row->width() - viewport()->width()));
}

void OrvDateStrip::centre(QDate date, bool animated)
{
    m_slide->stop();
    m_row->adjustSize();
    const int target = centredPosition(date);
    if (!animated || horizontalScrollBar()->maximum() <= 0) {
        horizontalScrollBar()->setValue(target);
        return;
    }
    m_slide->setStartValue(horizontalScrollBar()->value());
    m_slide->setEndValue(target);
    m_slide->start();
}

void OrvDateStrip::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Once laid out, the selected tile stands centred.
    QTimer::singleShot(0, this, [this] { centre(m_shownDay, false); });
}

void OrvDateStrip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (!isSliding())
        horizontalScrollBar()->setValue(centredPosition(m_shownDay));
}

bool OrvDateStrip::eventFilter(QObject *watched, QEvent *event)
{
    // The row settles its width after the strip has centred (new tiles, a late layout pass):
    // the selected tile stays in the middle.
    const bool handled = QScrollArea::eventFilter(watched, event); // the scroll range first
    if (watched == m_row && event->type() == QEvent::Resize && !isSliding())
        horizontalScrollBar()->setValue(centredPosition(m_shownDay));
    return handled;
}

void OrvDateStrip::wheelEvent(QWheelEvent *event)
{
    QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    int horizontal = delta.x();
    if (horizontal == 0 && (event->modifiers() & Qt::ShiftModifier))
        horizontal = delta.y();
    if (horizontal == 0) {
        // A plain vertical wheel scrolls the page.
        event->ignore();
        return;
    }
    m_slide->stop();
    QScrollBar *bar = horizontalScrollBar();
    const int step = event->pixelDelta().isNull() ? horizontal * bar->singleStep() * 3 / 120 : horizontal;
    bar->setValue(bar->value() - step);
    event->accept();
}

void OrvDateStrip::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || (event->modifiers() & ~Qt::KeypadModifier)) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    // As a click on the neighbouring tile: the day at its start.
    m_context.navigation->setDay(QDateTime(m_context.navigation->selectedDate().addDays(step), QTime(0, 0)));
    event->accept();
}

void OrvDateStrip::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // Whatever the wheel did meanwhile, the keyboard arrives at the selected day (the window
    // coming back to the front moves nothing).
    const Qt::FocusReason reason = event->reason();
    if (!isSliding() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        centre(m_shownDay, false);
    showFocus();
}

void OrvDateStrip::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    showFocus();
}

void OrvDateStrip::showFocus()
{
    OrvDateTile *focused = nullptr;
    for (OrvDateTile *tile : std::as_const(m_tiles)) {
        const bool shown = hasFocus() && tile->day().selected;
        if (shown && !tile->isFocusRingShown())
            focused = tile;
        tile->setFocusRingShown(shown);
    }
    if (focused && QAccessible::isActive()) {
        QAccessibleEvent announce(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&announce);
        // The strip no longer claims the focus its tile now holds.
        QAccessible::State changed;
        changed.focused = true;
        QAccessibleStateChangeEvent strip(this, changed);
        QAccessible::updateAccessibility(&strip);
    }
}

OrvDateTile *OrvDateStrip::focusedTile() const
{
    for (OrvDateTile *tile : m_tiles) {
        if (tile->isFocusRingShown())
            return tile;
    }
    return nullptr;
}
