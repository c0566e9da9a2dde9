#include "main/day_plan/orv_date_tile.h"

#include "controls/native_date_tile_hover_surface.h"
#include "controls/native_pointer_feedback.h"
#include "main/day_plan/orv_task_row_style.h"
#include "platform/native_appearance.h"

#include <QAccessibleWidget>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

QFont pixelFont(int size, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// The frame's content: the hover surface under the number, the weekday and the ring.
class TileFace final : public QWidget
{
public:
    explicit TileFace(OrvDateTile *tile) : QWidget(tile), m_tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        new NativeDateTileHoverSurface(this);
        m_label = new QWidget(this);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->installEventFilter(this);
    }

    void resizeEvent(QResizeEvent *) override { m_label->setGeometry(rect()); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint) {
            paintLabel();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!m_tile->day().selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(NativeAppearance::isDark() ? Qt::white : Qt::black);
        painter.drawRoundedRect(QRectF(rect()), OrvDateTile::cornerRadius, OrvDateTile::cornerRadius);
        if (m_tile->isFocusRingShown()) {
            const qreal width = NativePointerFeedback::focusRingWidth;
            NativePointerFeedback::paintFocusRing(painter, QRectF(rect()).adjusted(width, width, -width, -width),
                                                  OrvDateTile::cornerRadius - width,
                                                  m_tile->palette().color(QPalette::Highlight));
        }
    }

    void refresh() { m_label->update(); update(); }

private:
    void paintLabel()
    {
        const DateStripDay &day = m_tile->day();
        const bool dark = NativeAppearance::isDark();
        QPainter painter(m_label);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor selectedText = dark ? Qt::black : Qt::white;
        const QFont numberFont = pixelFont(15, QFont::DemiBold);
        const QFont weekdayFont = pixelFont(10, QFont::Medium);
        const QFontMetrics numberMetrics(numberFont);
        const QFontMetrics weekdayMetrics(weekdayFont);
        const int total = numberMetrics.height() + 1 + weekdayMetrics.height();
        const int top = (height() - total) / 2;
        painter.setFont(numberFont);
        painter.setPen(day.selected ? selectedText : OrvTaskRowStyle::primaryColor(this));
        painter.drawText(QRect(0, top, width(), numberMetrics.height()), Qt::AlignCenter,
                         QString::number(day.dayNumber()));
        painter.setFont(weekdayFont);
        painter.setPen(day.selected ? selectedText : OrvTaskRowStyle::secondaryColor(this));
        painter.drawText(QRect(0, top + numberMetrics.height() + 1, width(), weekdayMetrics.height()),
                         Qt::AlignCenter, day.weekdayName());

        if (day.selected)
            return;
        QColor ring;
        qreal line = 1;
        if (day.today) {
            ring = dark ? Qt::white : Qt::black;
            line = 1.5;
        } else {
            ring = OrvTaskRowStyle::secondaryColor(this);
            ring.setAlphaF(ring.alphaF() * 0.23f);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, line));
        const qreal inset = line / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                OrvDateTile::cornerRadius - inset, OrvDateTile::cornerRadius - inset);
    }

    OrvDateTile *m_tile;
    QWidget *m_label;
};

// The count badge.
class TileBadge final : public QWidget
{
public:
    explicit TileBadge(OrvDateTile *tile) : QWidget(tile), m_tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void paintEvent(QPaintEvent *) override
    {
        const DateStripDay &day = m_tile->day();
        const int number = DateStripDays::badgeNumber(day.total, day.remaining);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(DateStripDays::badgeFill(day.remaining));
        painter.drawEllipse(circle);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(DateStripDays::badgeBorder(NativeAppearance::isDark()), 1));
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

        QFont font = pixelFont(DateStripDays::badgeFontSize(number), QFont::Bold);
        const QString text = QString::number(number);
        // Shrinks to at most 0.65 of its size to fit on one line.
        const int room = width() - 2;
        const int full = font.pixelSize();
        for (int size = full; size > 0 && size >= int(full * 0.65); --size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).horizontalAdvance(text) <= room)
                break;
        }
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text);
    }

private:
    OrvDateTile *m_tile;
};

// The tile as assistive technology sees it: a button named by its day, whose value tells the
// day's count ("无事项", "3 项，全部完成", "1 项未完成"), selected while its day is.
class DateTileAccessible final : public QAccessibleWidget
{
public:
    explicit DateTileAccessible(OrvDateTile *tile) : QAccessibleWidget(tile, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<OrvDateTile *>(widget())->day().accessibleValue();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto *tile = static_cast<OrvDateTile *>(widget());
        state.selectable = true;
        state.selected = tile->day().selected;
        state.focused = tile->isFocusRingShown();
        return state;
    }
};

QAccessibleInterface *dateTileAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("OrvDateTile"))
        return new DateTileAccessible(static_cast<OrvDateTile *>(object));
    return nullptr;
}

} // namespace

OrvDateTile::OrvDateTile(QWidget *parent)
    : NativeInteractivePlainButtonStyle(Form::dateTile, parent), m_face(new TileFace(this)), m_badge(new TileBadge(this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(dateTileAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    m_face->setGeometry(frameRect());
    m_badge->hide();
}

QSize OrvDateTile::sizeHint() const
{
    return QSize(frameSize.width() + badgeOffset.x(), frameSize.height() + topPadding);
}

void OrvDateTile::setDay(const DateStripDay &day)
{
    if (day == m_day && !objectName().isEmpty())
        return;
    m_day = day;
    setObjectName(u"dateTile-"_s + day.date.toString(Qt::ISODate));
    setChecked(day.selected);
    setAccessibleName(QString::number(day.dayNumber()) + u"日 "_s + day.weekdayName());
    const int number = DateStripDays::badgeNumber(day.total, day.remaining);
    const int diameter = DateStripDays::badgeDiameter(number);
    const QRect frame = frameRect();
    m_badge->setGeometry(frame.right() + 1 + badgeOffset.x() - diameter, frame.top() + badgeOffset.y(), diameter,
                         diameter);
    m_badge->setVisible(day.hasBadge());
    m_badge->raise();
    static_cast<TileFace *>(m_face)->refresh();
    m_badge->update();
}

void OrvDateTile::setFocusRingShown(bool shown)
{
    if (shown == m_focusRing)
        return;
    m_focusRing = shown;
    static_cast<TileFace *>(m_face)->refresh();
}

void OrvDateTile::paintEvent(QPaintEvent *)
{
    // The parts draw the tile.
}
