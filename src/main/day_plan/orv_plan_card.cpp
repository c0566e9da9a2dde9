#include "main/day_plan/orv_plan_card.h"

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h" // completes the type behind the button's inline accessor
#include "controls/schedule_metrics.h"
#include "main/day_plan/orv_queued_task_row.h"
#include "main/day_plan/orv_task_row_style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace Style = OrvTaskRowStyle;

namespace {

constexpr int plusSize = 17;
constexpr int emptyPadding = 6;
constexpr int titleSpacing = 9;
// Rows this far outside the area in view are already shown, so scrolling never uncovers a gap.
constexpr int visibleMargin = 600;

QPixmap plusGlyph(const QColor &color, qreal ratio)
{
    const qreal scale = qMax<qreal>(ratio, 2);
    QPixmap pixmap(QSize(plusSize, plusSize) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = 2.5;
    const qreal mid = plusSize / 2.0;
    painter.drawLine(QPointF(mid, inset), QPointF(mid, plusSize - inset));
    painter.drawLine(QPointF(inset, mid), QPointF(plusSize - inset, mid));
    return pixmap;
}

QColor quaternary(const QWidget *widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.1f);
    return color;
}

int slotHeight(const QWidget *widget, int width)
{
    if (!widget)
        return 0;
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

OrvPlanCard::OrvPlanCard(PlanScope scope, QWidget *parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(u"planCard_"_s + scope.rawValue());
    installAccessibleFactory();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_addButton = new NativeInteractivePlainButtonStyle(this);
    m_addButton->setObjectName(u"planCardAddButton"_s);
    m_addButton->setAccessibleName(u"添加"_s + title());
    m_addButton->setIconSize(QSize(plusSize, plusSize));
    m_addButton->setFixedSize(addButtonSize);
    m_addButton->setIcon(QIcon(plusGlyph(palette().color(QPalette::WindowText), devicePixelRatioF())));
    connect(m_addButton, &QAbstractButton::clicked, this, &OrvPlanCard::addRequested);

    m_emptyLabel = new QLabel(u"暂无事项"_s, this);
    m_emptyLabel->setObjectName(u"planCardEmptyLabel"_s);
    m_emptyLabel->setTextFormat(Qt::PlainText);
    m_emptyLabel->setFont(Style::subheadlineFont());
    QPalette palette = m_emptyLabel->palette();
    palette.setColor(QPalette::WindowText, Style::secondaryColor(this));
    m_emptyLabel->setPalette(palette);
}

OrvPlanCard::~OrvPlanCard() = default;

QString OrvPlanCard::dayCaption() const
{
    if (m_scope.value() != PlanScope::daily || !m_day.isValid())
        return {};
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China)
        .toString(m_day, u"yyyy年M月d日"_s);
}

bool OrvPlanCard::hasContent() const
{
    return !m_items.isEmpty() || !m_queuedRows.isEmpty() || m_fieldOpen;
}

QList<OrvTask> OrvPlanCard::items() const
{
    QList<OrvTask> list;
    list.reserve(m_items.size());
    for (const auto &item : m_items)
        list.append(item->task);
    return list;
}

QList<OrvTaskRow *> OrvPlanCard::itemRows() const
{
    QList<OrvTaskRow *> rows;
    for (const auto &item : m_items) {
        if (item->row)
            rows.append(item->row);
    }
    return rows;
}

OrvTaskRow *OrvPlanCard::rowFor(const QString &taskID) const
{
    const auto found = m_itemsByKey.constFind(taskID);
    return found == m_itemsByKey.cend() ? nullptr : (*found)->row;
}

OrvTaskRow *OrvPlanCard::ensureRow(const QString &taskID)
{
    const auto found = m_itemsByKey.constFind(taskID);
    if (found == m_itemsByKey.cend())
        return nullptr;
    return shownRow(**found);
}

OrvTaskRow *OrvPlanCard::shownRow(Item &item)
{
    OrvTaskRow *row = item.row ? item.row : makeRow(item);
    if (row->isHidden())
        row->show();
    return row;
}

// The colours of one update's rows, read from the environment once rather than per row: a month
// card may hold thousands of rows, and a category's colour is parsed from its text.
struct OrvPlanCard::Tints
{
    explicit Tints(const Environment &environment)
        : repeat(Style::repeatNumberTint(environment.preferences, environment.dark))
    {
        OrvTask probe;
        probe.legacyReminderID = QString();
        anniversary = Style::tint(probe, environment.calendars, environment.preferences, environment.accent);
        accent = environment.accent;
        for (const NativeCalendar &calendar : environment.calendars) {
            if (!byCalendar.contains(calendar.id)) // the first of a repeated id wins, as in Style::tint
                byCalendar.insert(calendar.id, calendar.tint());
        }
    }

    QColor of(const OrvTask &task) const
    {
        if (Style::isAnniversary(task))
            return anniversary;
        if (task.calendarID)
            return byCalendar.value(*task.calendarID, accent);
        return accent;
    }

    QColor repeat;
    QColor anniversary;
    QColor accent;
    QHash<QString, QColor> byCalendar;
};

OrvTaskRow::Look OrvPlanCard::lookFor(const OrvTask &task, const Environment &environment, const Tints &tints) const
{
    OrvTaskRow::Look look;
    look.tint = tints.of(task);
    look.repeatTint = tints.repeat;
    look.dark = environment.dark;
    look.menuEnabled = !environment.busy;
    if (!environment.pendingTitles.isEmpty()) {
        if (const auto found = environment.pendingTitles.constFind(task.id); found != environment.pendingTitles.cend())
            look.pendingTitle = *found;
    }
    return look;
}

OrvTaskRow *OrvPlanCard::makeRow(Item &item)
{
    auto *row = new OrvTaskRow(this);
    wireRow(row);
    connect(row, &OrvTaskRow::completionRequested, this, [this, row] { Q_EMIT completionRequested(row->task()); });
    connect(row, &OrvTaskRow::titleClicked, this,
            [this, row](int position) { Q_EMIT titleClicked(row->task(), position); });
    connect(row, &OrvTaskRow::settingsRequested, this,
            [this, row](const QPoint &position) { Q_EMIT settingsRequested(row->task(), position); });
    row->setTask(item.task, item.number, item.look);
    // Placed before it is hidden, or hiding would measure it for a default size; hidden
    // explicitly, so that showing the card does not show it (applyVisibleArea does).
    row->setGeometry(horizontalPadding, item.top, qMax(0, width() - 2 * horizontalPadding), item.height);
    row->hide();
    item.row = row;
    return row;
}

void OrvPlanCard::retire(QWidget *row)
{
    // A title editor placed in the row belongs to its owner; it survives the row.
    if (auto *taskRow = qobject_cast<OrvTaskRow *>(row); taskRow && taskRow->titleEditor()) {
        QWidget *editor = taskRow->titleEditor();
        taskRow->setTitleEditor(nullptr);
        editor->setParent(this);
        editor->hide();
    }
    if (m_inlineField && m_inlineField->parent() == row) {
        m_inlineField->setParent(this);
        m_inlineField->hide();
    }
    row->hide();
    row->deleteLater();
}

void OrvPlanCard::setContent(const Content &content, const Environment &environment)
{
    const bool captionChanged = m_scope.value() == PlanScope::daily && content.day != m_day;
    m_day = content.day;

    // Items, reused by id with their rows.
    const Tints tints(environment);
    QHash<QString, std::shared_ptr<Item>> spare;
    spare.swap(m_itemsByKey);
    m_itemsByKey.reserve(content.items.size());
    QList<std::shared_ptr<Item>> items;
    items.reserve(content.items.size());
    QHash<QString, int> repeats;
    int number = 0;
    for (const OrvTask &task : content.items) {
        QString key = task.id;
        if (m_itemsByKey.contains(key))
            key += u'\u0001' + QString::number(++repeats[task.id]);
        std::shared_ptr<Item> item = spare.take(key);
        if (!item) {
            item = std::make_shared<Item>();
            item->key = key;
        }
        item->task = task;
        item->number = ++number;
        item->look = lookFor(task, environment, tints);
        item->title.set(item->look.pendingTitle.value_or(task.title), OrvTaskRow::titleFont());
        if (item->row)
            item->row->setTask(task, item->number, item->look);
        m_itemsByKey.insert(key, item);
        items.append(std::move(item));
    }
    QList<QWidget *> retired;
    for (const auto &item : std::as_const(spare)) {
        if (item->row)
            retired << item->row;
    }
    m_items = std::move(items);

    // Queued rows, reused by entry id.
    QHash<QUuid, OrvQueuedTaskRow *> spareQueued;
    spareQueued.swap(m_queuedByID);
    QList<OrvQueuedTaskRow *> queued;
    for (const QueuedEntry &entry : content.queued) {
        OrvQueuedTaskRow *row = spareQueued.take(entry.id);
        if (!row) {
            row = new OrvQueuedTaskRow(this);
            wireRow(row);
            const QUuid id = entry.id;
            connect(row, &OrvQueuedTaskRow::retryRequested, this, [this, id] { Q_EMIT retryRequested(id); });
            row->show();
        }
        row->setEntry(entry.text, entry.failed, ++number);
        m_queuedByID.insert(entry.id, row);
        queued.append(row);
    }
    for (OrvQueuedTaskRow *row : std::as_const(spareQueued))
        retired << row;
    m_queuedRows = std::move(queued);

    // The field row.
    const bool fieldWasOpen = m_fieldOpen;
    m_fieldOpen = content.fieldOpen;
    if (m_fieldOpen) {
        if (!m_fieldRow) {
            m_fieldRow = new OrvQueuedTaskRow(this);
            m_fieldRow->setObjectName(u"inlineFieldRow"_s);
            m_fieldRow->show();
        }
        m_fieldRow->setField(m_inlineField, ++number);
    } else if (m_fieldRow) {
        retire(m_fieldRow);
        m_fieldRow = nullptr;
    }

    m_emptyLabel->setVisible(!hasContent());
    // Row heights may have moved with any update; the placing pass is cheap when nothing moved.
    const int oldWidth = m_cachedWidth;
    const int oldHeight = m_cachedHeight;
    m_cachedWidth = -1;
    relayout();
    if (oldWidth != width() || heightForWidth(width()) != oldHeight)
        updateGeometry();
    if (captionChanged)
        update();

    // The keyboard stays on its item, or moves to the neighbour of one that went.
    QWidget *const current = m_currentRow.data();
    const bool currentRetired = current && retired.contains(current);
    const bool heldKeyboard = currentRetired && window()->focusWidget() == current;
    if (currentRetired)
        m_currentRow = nullptr;
    restoreCurrent(heldKeyboard);
    for (QWidget *row : std::as_const(retired))
        retire(row);
    // A "重试" that came or went changes the card's stops (a gone one's pointer is null here).
    const QList<QWidget *> retries = retryButtons();
    bool retriesChanged = retries.size() != m_shownRetries.size();
    for (qsizetype i = 0; !retriesChanged && i < retries.size(); ++i)
        retriesChanged = m_shownRetries.at(i) != retries.at(i);
    m_shownRetries = QList<QPointer<QWidget>>(retries.cbegin(), retries.cend());
    if (fieldWasOpen != m_fieldOpen || retriesChanged)
        Q_EMIT tabStopsChanged();
}

void OrvPlanCard::setFillsPairedHeight(bool fills)
{
    if (fills == m_fillsPairedHeight)
        return;
    m_fillsPairedHeight = fills;
    relayout();
}

void OrvPlanCard::adoptPart(QPointer<QWidget> &slot, QWidget *part)
{
    if (m_scope.value() != PlanScope::daily || part == slot)
        return;
    slot = part;
    if (part) {
        part->setParent(this);
        part->show();
    }
    m_cachedWidth = -1;
    updateGeometry();
    relayout();
}

void OrvPlanCard::setDateStrip(QWidget *strip)
{
    adoptPart(m_dateStrip, strip);
}

void OrvPlanCard::setSummarySection(QWidget *summary)
{
    adoptPart(m_summary, summary);
}

void OrvPlanCard::setInlineField(QWidget *field)
{
    if (field == m_inlineField)
        return;
    if (m_inlineField)
        m_inlineField->removeEventFilter(this);
    m_inlineField = field;
    if (field)
        field->installEventFilter(this);
    if (m_fieldRow)
        m_fieldRow->setField(field, m_fieldRow->number());
    m_cachedWidth = -1;
    updateGeometry();
    relayout();
}

int OrvPlanCard::titleRowHeight() const
{
    static const int text = QFontMetrics(ScheduleMetrics::planTitleFont()).height();
    return qMax(text, addButtonSize.height());
}

int OrvPlanCard::layoutFor(int width, bool place) const
{
    const int inner = qMax(0, width - 2 * horizontalPadding);
    const bool daily = m_scope.value() == PlanScope::daily;
    auto put = [place](QWidget *widget, int x, int y, int w, int h) {
        if (place && widget && widget->geometry() != QRect(x, y, w, h))
            widget->setGeometry(x, y, w, h);
    };
    if (place)
        m_dividers.clear();
    auto divider = [&](int &y) {
        if (place)
            m_dividers.append(y);
        y += 1;
    };

    int y = topPadding;
    if (daily && m_dateStrip) {
        const int h = slotHeight(m_dateStrip, inner);
        put(m_dateStrip, horizontalPadding, y, inner, h);
        y += h + stackSpacing;
    }

    const int titleHeight = titleRowHeight();
    if (place) {
        m_titleTop = y;
        put(m_addButton, horizontalPadding + inner - addButtonSize.width(),
            y + (titleHeight - addButtonSize.height()) / 2, addButtonSize.width(), addButtonSize.height());
    }
    y += titleHeight + stackSpacing;

    const bool content = hasContent();
    if (content) {
        divider(y);
        auto placeRow = [&](QWidget *row) {
            const int h = row->heightForWidth(inner);
            put(row, horizontalPadding, y, inner, h);
            y += h;
        };
        // A divider between rows, none before the first.
        bool first = true;
        auto separate = [&] {
            if (!first)
                divider(y);
            first = false;
        };
        auto next = [&](QWidget *row) {
            separate();
            placeRow(row);
        };
        for (const auto &item : m_items) {
            separate();
            const int h = OrvTaskRow::heightFor(item->title, item->number, inner);
            if (place) {
                item->top = y;
                item->height = h;
                if (item->row)
                    put(item->row, horizontalPadding, y, inner, h);
            }
            y += h;
        }
        for (OrvQueuedTaskRow *row : m_queuedRows)
            next(row);
        if (m_fieldRow)
            next(m_fieldRow);
        divider(y);
    } else {
        if (!daily)
            divider(y);
        y += emptyPadding;
        const int h = m_emptyLabel->sizeHint().height();
        put(m_emptyLabel, horizontalPadding, y, inner, h);
        y += h + emptyPadding;
    }

    if (daily) {
        if (!content) {
            y += stackSpacing;
            divider(y);
        }
        if (m_summary) {
            y += stackSpacing;
            const int h = slotHeight(m_summary, inner);
            put(m_summary, horizontalPadding, y, inner, h);
            y += h;
        }
    }

    y += (content && !daily) ? 0 : bottomPadding;
    if (!daily)
        y = qMax(y, minimumPlanHeight);
    return y;
}

int OrvPlanCard::heightForWidth(int width) const
{
    if (width != m_cachedWidth) {
        m_cachedHeight = layoutFor(width, false);
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

QSize OrvPlanCard::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 360;
    return {width, heightForWidth(width)};
}

QSize OrvPlanCard::minimumSizeHint() const
{
    return {2 * horizontalPadding + 120, 0};
}

void OrvPlanCard::relayout()
{
    // Until the card is given its size, rows would be measured for a width it never has.
    if (!testAttribute(Qt::WA_Resized) || width() <= 0)
        return;
    const QList<int> dividers = m_dividers;
    const int titleTop = m_titleTop;
    const int needed = layoutFor(width(), true);
    m_placedWidth = width();
    m_cachedWidth = width();
    m_cachedHeight = needed;
    // The card paints its title and dividers; rows and labels repaint themselves.
    if (dividers != m_dividers || titleTop != m_titleTop)
        update();
    applyVisibleArea();
}

void OrvPlanCard::setVisibleAreaSource(std::function<QRect()> source)
{
    m_visibleAreaSource = std::move(source);
    updateVisibleRows();
}

void OrvPlanCard::updateVisibleRows()
{
    if (m_placedWidth != width())
        relayout(); // places, then applies the area
    else
        applyVisibleArea();
}

void OrvPlanCard::applyVisibleArea()
{
    if (!testAttribute(Qt::WA_Resized))
        return;
    const std::optional<QRect> area = m_visibleAreaSource ? std::optional<QRect>(m_visibleAreaSource()) : std::nullopt;
    const int top = area ? area->top() - visibleMargin : 0;
    const int bottom = area ? area->bottom() + visibleMargin : 0;
    // Rows in view are made at once; those of the margin around it wait until the card has
    // painted, so that a card's first frame does not wait for rows it does not show.
    bool marginWaits = false;
    for (const auto &item : std::as_const(m_items)) {
        const bool near = !area || (item->top + item->height > top && item->top <= bottom);
        OrvTaskRow *row = item->row;
        if (!near && (!row || row->titleEditor() || row == m_currentRow || row->isHidden()))
            continue;
        if (!row) {
            const bool inView = !area || (item->top + item->height > area->top() && item->top <= area->bottom());
            if (!inView && !m_makingMargin) {
                marginWaits = true;
                continue;
            }
            row = makeRow(*item);
        }
        if (near == row->isHidden())
            row->setVisible(near);
    }
    m_marginWaits = marginWaits;
}

void OrvPlanCard::makeMarginRowsAfterPaint()
{
    // Armed from a paint, so that the rows come after the frame that did not need them.
    if (!m_marginWaits || m_marginQueued)
        return;
    m_marginQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_marginQueued = false;
        m_makingMargin = true;
        applyVisibleArea();
        m_makingMargin = false;
    });
}

void OrvPlanCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void OrvPlanCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        m_addButton->setIcon(QIcon(plusGlyph(palette().color(QPalette::WindowText), devicePixelRatioF())));
        QPalette palette = m_emptyLabel->palette();
        palette.setColor(QPalette::WindowText, Style::secondaryColor(this));
        m_emptyLabel->setPalette(palette);
    }
    QWidget::changeEvent(event);
}

QRect OrvPlanCard::titleRect() const
{
    return QRect(horizontalPadding, m_titleTop, QFontMetrics(ScheduleMetrics::planTitleFont()).horizontalAdvance(title()),
                 titleRowHeight());
}

QRect OrvPlanCard::captionRect() const
{
    const int inner = qMax(0, width() - 2 * horizontalPadding);
    const int left = titleRect().right() + 1 + titleSpacing;
    return QRect(left, m_titleTop, qMax(0, inner - (left - horizontalPadding) - addButtonSize.width()),
                 titleRowHeight());
}

void OrvPlanCard::paintOutline(QPainter &painter, const QRectF &outline, const QRect &exposed) const
{
    // Stroking the rounded outline of a long card costs as much as its whole height: the straight
    // edges are filled as the one-pixel bands that a one-pixel pen on the half-pixel outline
    // covers, and the corners stroked only where they are painted.
    const QColor color = quaternary(this);
    const qreal radius = cornerRadius;
    // Whole-pixel bands cut to the painted part. Qt hands a fill of more than about a hundred
    // rows to its thread pool, which costs far more than a one-pixel edge: the side edges are
    // filled in short pieces.
    constexpr int piece = 64;
    const int top = std::max(int(std::ceil(outline.top() + radius)), exposed.top());
    const int bottom = std::min(int(std::floor(outline.bottom() - radius)), exposed.bottom() + 1); // exclusive
    for (const int x : {int(outline.left()), int(outline.right())}) {
        for (int y = top; y < bottom; y += piece)
            painter.fillRect(QRect(x, y, 1, std::min(piece, bottom - y)), color);
    }
    const int left = int(std::ceil(outline.left() + radius));
    const int right = int(std::floor(outline.right() - radius)); // exclusive
    for (const int y : {int(outline.top()), int(outline.bottom())}) {
        if (const QRect band = QRect(left, y, right - left, 1) & exposed; !band.isEmpty())
            painter.fillRect(band, color);
    }

    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    const QSizeF corner(2 * radius, 2 * radius);
    const struct
    {
        QPointF topLeft;
        int startDegrees;
    } corners[] = {{outline.topLeft(), 90},
                   {QPointF(outline.right() - corner.width(), outline.top()), 0},
                   {QPointF(outline.left(), outline.bottom() - corner.height()), 180},
                   {QPointF(outline.right() - corner.width(), outline.bottom() - corner.height()), 270}};
    for (const auto &[topLeft, startDegrees] : corners) {
        const QRectF box(topLeft, corner);
        if (box.toAlignedRect().adjusted(-1, -1, 1, 1).intersects(exposed))
            painter.drawArc(box, startDegrees * 16, 90 * 16);
    }
}

void OrvPlanCard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The card: the background style in a rounded rectangle, stroked inside its edge. A long card
    // is drawn only over the part being painted (and a corner's height beyond it, so that a cut
    // edge never shows): the whole outline of thousands of rows would be filled and stroked for
    // nothing.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRect exposed = event->rect();
    const qreal beyond = cornerRadius + 2;
    QRectF fill = outline;
    fill.setTop(std::max(fill.top(), exposed.top() - beyond));
    fill.setBottom(std::min(fill.bottom(), exposed.bottom() + 1 + beyond));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(fill, cornerRadius, cornerRadius);
    paintOutline(painter, outline, exposed);

    // The title row: the title, the day caption on the daily card; the add button is a child.
    const int inner = qMax(0, width() - 2 * horizontalPadding);
    painter.setFont(ScheduleMetrics::planTitleFont());
    painter.setPen(Style::primaryColor(this));
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, title());
    if (const QString caption = dayCaption(); !caption.isEmpty()) {
        painter.setFont(Style::captionFont());
        painter.setPen(Style::secondaryColor(this));
        painter.drawText(captionRect(), Qt::AlignLeft | Qt::AlignVCenter, caption);
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor line = Style::dividerColor(this);
    for (int y : std::as_const(m_dividers))
        painter.fillRect(QRect(horizontalPadding, y, inner, 1), line);
    makeMarginRowsAfterPaint();
}
