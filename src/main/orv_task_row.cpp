#include "main/orv_task_row.h"

#include "app/native_pointer_feedback.h"
#include "main/orv_task_row_style.h"
#include "platform/native_appearance.h"
#include "settings/native_task_settings_menu.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;
namespace Style = OrvTaskRowStyle;

namespace {

QFont titleFont(bool done)
{
    QFont font = Style::taskTextFont();
    font.setStrikeOut(done);
    return font;
}

} // namespace

OrvTaskRow::OrvTaskRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"taskRow"_s);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFont(Style::subheadlineFont());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_title.set(QString(), titleFont(false));
}

OrvTaskRow::~OrvTaskRow() = default;

void OrvTaskRow::setTask(const OrvTask &task, int number, const Look &look)
{
    const bool textChanged = task.title != m_task.title || task.done != m_task.done
        || look.pendingTitle != m_look.pendingTitle;
    if (task == m_task && number == m_number && look == m_look)
        return;
    const bool columnChanged = Style::numberColumnWidth(number) != Style::numberColumnWidth(m_number);
    m_task = task;
    m_number = number;
    m_look = look;
    m_title.set(titleText(), titleFont(m_task.done));
    if (textChanged || columnChanged) {
        updateGeometry();
        placeTitleEditor();
    }
    setAccessibleName(titleText());
    update();
}

bool OrvTaskRow::isAnniversary() const
{
    return Style::isAnniversary(m_task);
}

bool OrvTaskRow::isRecurring() const
{
    return Style::isRecurring(m_task);
}

QString OrvTaskRow::titleText() const
{
    return m_look.pendingTitle.value_or(m_task.title);
}

QString OrvTaskRow::completionAccessibleText() const
{
    return m_task.done ? u"标记未完成"_s : u"标记完成"_s;
}

QString OrvTaskRow::numberAccessibleText() const
{
    return Style::numberAccessibleText(m_number, isRecurring());
}

QColor OrvTaskRow::numberColor() const
{
    return Style::numberColor(isAnniversary() ? std::optional<QColor>(m_look.tint) : std::nullopt, isRecurring(),
                              m_look.repeatTint, Style::secondaryColor(this));
}

int OrvTaskRow::titleLeft() const
{
    return Style::markColumnWidth + Style::spacing + Style::numberColumnWidth(m_number) + Style::spacing;
}

int OrvTaskRow::titleWidthFor(int width) const
{
    return qMax(1, width - titleLeft() - Style::spacing - Style::menuColumnWidth);
}

int OrvTaskRow::heightForWidth(int width) const
{
    return qMax(Style::minimumHeight, m_title.height(titleWidthFor(width)) + 2 * Style::verticalPadding);
}

QSize OrvTaskRow::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QRectF OrvTaskRow::markFrame() const
{
    const qreal centre = Style::firstLineCentre(Style::verticalPadding);
    return QRectF(0, centre - Style::markFrame.height() / 2, Style::markColumnWidth, Style::markFrame.height());
}

QRectF OrvTaskRow::menuFrame() const
{
    const qreal centre = Style::firstLineCentre(Style::verticalPadding);
    const QSizeF size = NativeTaskSettingsMenu::buttonSize;
    return QRectF(width() - size.width(), centre - size.height() / 2, size.width(), size.height());
}

QRect OrvTaskRow::titleRect() const
{
    const int left = titleLeft();
    return QRect(left, Style::verticalPadding, titleWidthFor(width()),
                 qMax(0, height() - 2 * Style::verticalPadding));
}

void OrvTaskRow::setTitleEditor(QWidget *editor)
{
    if (m_titleEditor == editor)
        return;
    if (m_titleEditor && m_titleEditor->parent() == this)
        m_titleEditor->hide();
    m_titleEditor = editor;
    if (editor) {
        editor->setParent(this);
        placeTitleEditor();
        editor->show();
    }
    update();
}

void OrvTaskRow::placeTitleEditor()
{
    if (m_titleEditor)
        m_titleEditor->setGeometry(titleRect());
}

OrvTaskRow::Part OrvTaskRow::partAt(const QPointF &position) const
{
    const QRectF bounds = rect();
    if (markFrame().intersected(bounds).contains(position))
        return Part::mark;
    if (menuFrame().intersected(bounds).contains(position))
        return Part::menu;
    return Part::none;
}

bool OrvTaskRow::isTitleAt(const QPointF &position) const
{
    return !isGenerated() && !(m_titleEditor && m_titleEditor->isVisible()) && titleRect().contains(position.toPoint());
}

void OrvTaskRow::setHovered(Part part)
{
    if (part == m_hovered)
        return;
    m_hovered = part;
    update();
}

void OrvTaskRow::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(partAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void OrvTaskRow::leaveEvent(QEvent *event)
{
    setHovered(Part::none);
    QWidget::leaveEvent(event);
}

void OrvTaskRow::mousePressEvent(QMouseEvent *event)
{
    Part part = event->button() == Qt::LeftButton ? partAt(event->position()) : Part::none;
    if (part == Part::none && event->button() == Qt::LeftButton && isTitleAt(event->position()))
        part = Part::title;
    if (part == Part::none || (part == Part::menu && !m_look.menuEnabled)) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = part;
    update();
    event->accept();
}

void OrvTaskRow::mouseReleaseEvent(QMouseEvent *event)
{
    const Part pressed = m_pressed;
    m_pressed = Part::none;
    if (pressed == Part::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    update();
    event->accept();
    if (pressed == Part::title) {
        if (isTitleAt(event->position()))
            Q_EMIT titleClicked();
        return;
    }
    if (partAt(event->position()) != pressed)
        return;
    if (pressed == Part::mark) {
        Q_EMIT completionRequested();
    } else if (m_look.menuEnabled) {
        const QRectF frame = menuFrame();
        Q_EMIT settingsRequested(mapToGlobal(QPoint(int(frame.left()), int(frame.bottom()))));
    }
}

void OrvTaskRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTitleEditor();
}

void OrvTaskRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void OrvTaskRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool reduceMotion = NativeAppearance::reduceMotion();
    auto highlight = [&](Part part, const QRectF &frame, bool enabled) {
        const NativePointerFeedbackState state = NativePointerFeedback::stateFor(
            enabled && isEnabled(), m_pressed == part, m_hovered == part, false, reduceMotion);
        if (state.opacity <= 0)
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(NativePointerFeedback::highlightColor(state.opacity));
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), NativePointerFeedback::defaultRadius,
                                NativePointerFeedback::defaultRadius);
        painter.restore();
    };

    const qreal lineCentre = Style::firstLineCentre(Style::verticalPadding);
    const QRectF mark = markFrame();
    highlight(Part::mark, mark, true);
    Style::paintCompletionMark(&painter, mark, m_look.tint, m_task.done, m_look.dark);

    const QRectF numberColumn(Style::markColumnWidth + Style::spacing, 0, Style::numberColumnWidth(m_number),
                              height());
    Style::paintNumber(&painter, numberColumn, lineCentre, Style::numberText(m_number), numberColor());

    if (!m_titleEditor || !m_titleEditor->isVisible()) {
        painter.setPen(m_task.done ? Style::secondaryColor(this) : Style::primaryColor(this));
        m_title.layout(titleWidthFor(width())).draw(&painter, QPointF(titleLeft(), Style::verticalPadding));
    }

    const QRectF menu = menuFrame();
    highlight(Part::menu, menu, m_look.menuEnabled);
    QColor dots = Style::primaryColor(this);
    if (!m_look.menuEnabled)
        dots.setAlphaF(0.3f);
    NativeTaskSettingsMenu::paintButton(&painter, menu, dots);
}
