#include "main/day_plan/orv_date_tile.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_contrast.h"
#include "controls/native_date_tile_hover_surface.h"
#include "controls/native_pointer_feedback.h"
#include "controls/schedule_metrics.h"
#include "main/day_plan/orv_task_row_style.h"
#include "platform/native_appearance.h"

#include <QPainter>

using namespace Qt::StringLiterals;

OrvDateTile::OrvDateTile(QWidget *parent) : NativeInteractivePlainButtonStyle(Form::dateTile, parent)
{
    setCheckable(true);
    // Assistive technology reads a button named by its day that tells the day's count ("无事项",
    // "3 项，全部完成", "1 项未完成"), selected while its day is, and pressed to select its day as a
    // click does; the keyboard is on it while the strip draws its ring.
    NativeAccessibleRoles::ButtonRole role;
    role.checkMeansSelected = true;
    role.focused = [this] { return m_focusRing; };
    NativeAccessibleRoles::markButton(this, std::move(role));
    setFocusPolicy(Qt::NoFocus);
    // The hover highlight is part of the tile's own painting.
    connect(pointerFeedback(), &NativePointerFeedback::changed, this, qOverload<>(&QWidget::update));
}

QRect OrvDateTile::badgeRect() const
{
    if (!m_day.hasBadge())
        return {};
    const int diameter = DateStripDays::badgeDiameter(DateStripDays::badgeNumber(m_day.total, m_day.remaining));
    const QRect frame = frameRect();
    return QRect(frame.right() + 1 + badgeOffset.x() - diameter, frame.top() + badgeOffset.y(), diameter, diameter);
}

QSize OrvDateTile::sizeHint() const
{
    return QSize(frameSize.width() + badgeOffset.x(), frameSize.height() + topPadding);
}

void OrvDateTile::setDay(const DateStripDay &day)
{
    // A click on the selected day's tile unchecks it; its day stays selected.
    setChecked(day.selected);
    if (day == m_day && !objectName().isEmpty())
        return;
    m_day = day;
    setObjectName(u"dateTile-"_s + day.date.toString(Qt::ISODate));
    setAccessibleName(QString::number(day.dayNumber()) + u"日 "_s + day.weekdayName());
    setAccessibleDescription(day.accessibleValue());
    update();
}

void OrvDateTile::setFocusRingShown(bool shown)
{
    if (shown == m_focusRing)
        return;
    m_focusRing = shown;
    update();
}

void OrvDateTile::paintEvent(QPaintEvent *)
{
    // One widget draws the whole tile: a strip makes a month of them on every build of the day
    // plan. From the bottom: the selected fill and focus ring, the hover highlight, the day number
    // and weekday (with the ring of an unselected day), the badge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = NativeAppearance::isDark();
    const QRectF frame(frameRect());
    if (m_day.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? Qt::white : Qt::black);
        painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
        if (m_focusRing) {
            const qreal width = NativePointerFeedback::focusRingWidth;
            NativePointerFeedback::paintFocusRing(painter, frame.adjusted(width, width, -width, -width),
                                                  cornerRadius - width, NativeContrast::accent(palette()));
        }
    }
    NativeDateTileHoverSurface::paint(&painter, frame, pointerFeedback() ? pointerFeedback()->opacity() : 0);
    paintLabel(painter, frame, dark);
    if (const QRect badge = badgeRect(); !badge.isEmpty())
        paintBadge(painter, badge, dark);
}

void OrvDateTile::paintLabel(QPainter &painter, const QRectF &frame, bool dark)
{
    static const QFont numberFont = ScheduleMetrics::systemFont(15, QFont::DemiBold);
    static const QFont weekdayFont = ScheduleMetrics::systemFont(10, QFont::Medium);
    static const QFontMetrics numberMetrics(numberFont);
    static const QFontMetrics weekdayMetrics(weekdayFont);
    const QRect box = frame.toRect();
    const QColor selectedText = dark ? Qt::black : Qt::white;
    const int total = numberMetrics.height() + 1 + weekdayMetrics.height();
    const int top = box.top() + (box.height() - total) / 2;
    painter.setFont(numberFont);
    painter.setPen(m_day.selected ? selectedText : OrvTaskRowStyle::primaryColor(this));
    painter.drawText(QRect(box.left(), top, box.width(), numberMetrics.height()), Qt::AlignCenter,
                     QString::number(m_day.dayNumber()));
    painter.setFont(weekdayFont);
    painter.setPen(m_day.selected ? selectedText : OrvTaskRowStyle::secondaryColor(this));
    painter.drawText(QRect(box.left(), top + numberMetrics.height() + 1, box.width(), weekdayMetrics.height()),
                     Qt::AlignCenter, m_day.weekdayName());

    if (m_day.selected)
        return;
    QColor ring;
    qreal line = 1;
    if (m_day.today) {
        ring = dark ? Qt::white : Qt::black;
        line = 1.5;
    } else {
        ring = OrvTaskRowStyle::secondaryColor(this);
        ring.setAlphaF(ring.alphaF() * 0.23f);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, line));
    const qreal inset = line / 2;
    painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
}

void OrvDateTile::paintBadge(QPainter &painter, const QRect &badge, bool dark)
{
    const int number = DateStripDays::badgeNumber(m_day.total, m_day.remaining);
    const QRectF circle(badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DateStripDays::badgeFill(m_day.remaining));
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(DateStripDays::badgeBorder(dark), 1));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

    QFont font = ScheduleMetrics::systemFont(DateStripDays::badgeFontSize(number), QFont::Bold);
    const QString text = QString::number(number);
    // Shrinks to at most 0.65 of its size to fit on one line.
    const int room = badge.width() - 2;
    const int full = font.pixelSize();
    for (int size = full; size > 0 && size >= int(full * 0.65); --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            break;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}
