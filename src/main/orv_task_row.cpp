/*
 * Draws one task row and turns presses on it into signals. setTask stores the task, its number and
 * its look, and the row paints the completion mark, number, wrapped title and menu button from
 * these itself; a title editor is the one widget placed on top. The same frame functions serve
 * painting, hit testing and the accessible parts, so the three agree on where things are. Mouse
 * clicks and accessible actions both end in pressCompletion or pressSettings, which emit a signal
 * and leave the stored task alone; a change becomes visible when setTask is called again.
 */
#include "main/orv_task_row.h"

#include "app/native_pointer_feedback.h"
#include "main/orv_task_row_style.h"
#include "platform/native_appearance.h"
#include "settings/native_task_settings_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using namespace Qt::StringLiterals;
namespace Style = OrvTaskRowStyle;

// Both fonts are built once, on first use, and returned by reference for the rest of the run, so
// rows share them and a later change of the task text font is not picked up here.
const QFont &OrvTaskRow::titleFont(bool done)
{
    static const QFont plain = Style::taskTextFont();
    static const QFont struck = [] {
        QFont font = Style::taskTextFont();
        font.setStrikeOut(true);
        return font;
    }();
    return done ? struck : plain;
}

namespace {

// One painted part of a row as assistive technology sees it.
class RowPartAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The order is the reading order, and TaskRowAccessible walks it by integer from mark to menu,
    // so those two must stay first and last.
    enum Part { mark, number, title, menu };

    // The row is held through a QPointer: a client may still ask about a part after the row is
    // destroyed, and then isValid turns false and the other calls return empty values.
    RowPartAccessible(OrvTaskRow *row, Part part) : m_row(row), m_part(part) {}

    bool isValid() const override { return m_row; }
    // A painted part has no QObject behind it, which is why the parts are registered and deleted
    // by hand in TaskRowAccessible.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_row ? m_row->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_row.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (!m_row || kind != QAccessible::Name)
            return {};
        switch (m_part) {
        case mark:
            return m_row->completionAccessibleText();
        case number:
            return m_row->numberAccessibleText();
        case title:
            return m_row->titleText();
        case menu:
            return NativeTaskSettingsMenu::accessibleName;
        }
        return {};
    }

    // Uses the frames the row paints and hit-tests with, moved to screen coordinates as
    // QAccessible expects. The number cell spans the full row height, while the mark and menu
    // frames are rounded outwards to whole pixels.
    QRect rect() const override
    {
        if (!m_row)
            return {};
        QRect local;
        switch (m_part) {
        case mark:
            local = m_row->markFrame().toAlignedRect();
            break;
        case number:
            local = QRect(Style::markColumnWidth + Style::spacing, 0, Style::numberColumnWidth(m_row->number()),
                          m_row->height());
            break;
        case title:
            local = m_row->titleRect();
            break;
        case menu:
            local = m_row->menuFrame().toAlignedRect();
            break;
        }
        return QRect(m_row->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override
    {
        return m_part == mark || m_part == menu ? QAccessible::Button : QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_row || !m_row->isVisible())
            state.invisible = true;
        if (m_part == menu && m_row && !m_row->look().menuEnabled)
            state.disabled = true;
        return state;
    }

    // The action interface is offered for the two pressable parts alone; number and title are
    // static text. This is what lets doAction treat anything but the mark as the menu.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && (m_part == mark || m_part == menu))
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // Takes the same path as a mouse click, so a disabled menu is still refused inside
    // pressSettings.
    void doAction(const QString &name) override
    {
        if (!m_row || name != pressAction())
            return;
        if (m_part == mark)
            m_row->pressCompletion();
        else
            m_row->pressSettings();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<OrvTaskRow> m_row;
    Part m_part;
};

// The row as assistive technology sees it: its four parts, in reading order.
class TaskRowAccessible final : public QAccessibleWidget
{
public:
    // Registering hands each part to Qt's accessibility cache, which gives it an id; the list here
    // keeps plain pointers for lookup.
    explicit TaskRowAccessible(OrvTaskRow *row) : QAccessibleWidget(row, QAccessible::Grouping)
    {
        for (int part = RowPartAccessible::mark; part <= RowPartAccessible::menu; ++part) {
            auto *interface = new RowPartAccessible(row, RowPartAccessible::Part(part));
            QAccessible::registerAccessibleInterface(interface);
            m_parts.append(interface);
        }
    }

    // Without a QObject whose destruction would clear them, the parts would stay in the cache
    // after the row is gone, so they are removed by id.
    ~TaskRowAccessible() override
    {
        for (QAccessibleInterface *part : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(part));
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<OrvTaskRow *>(widget())->titleText();
        return QAccessibleWidget::text(kind);
    }

    // Children are numbered with the four painted parts first, then the child widgets. With a
    // title editor as the one child widget the count is 5, and index 4 becomes index 0 for the
    // base class.
    int childCount() const override { return int(m_parts.size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index >= 0 && index < m_parts.size())
            return m_parts.at(index);
        return QAccessibleWidget::child(index - int(m_parts.size()));
    }
    // Not found must stay -1: shifting it like a real index would give -1 + 4 = 3, which is the
    // menu part.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int index = int(m_parts.indexOf(const_cast<QAccessibleInterface *>(child)));
        if (index >= 0)
            return index;
        const int widgetIndex = QAccessibleWidget::indexOfChild(child);
        return widgetIndex < 0 ? -1 : widgetIndex + int(m_parts.size());
    }
    // The base class knows child widgets alone, so the painted parts are tested first, in screen
    // coordinates.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (QAccessibleInterface *part : m_parts) {
            if (part->rect().contains(x, y))
                return part;
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    QList<QAccessibleInterface *> m_parts;
};

// Qt offers class names to each installed factory; returning null for other names leaves those
// objects to the remaining factories. The exact name match is what makes the cast valid.
QAccessibleInterface *taskRowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("OrvTaskRow"))
        return new TaskRowAccessible(static_cast<OrvTaskRow *>(object));
    return nullptr;
}

} // namespace

// Mouse tracking is needed for hover feedback, since otherwise moves arrive only while a button is
// down. The height-for-width flag makes layouts ask for a height that fits the wrapped title. The
// accessibility factory is installed once, when the first row is created.
OrvTaskRow::OrvTaskRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"taskRow"_s);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_title.set(QString(), titleFont(false));
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(taskRowAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

OrvTaskRow::~OrvTaskRow() = default;

// Does nothing when task, number and look are all unchanged, so callers may pass the same values
// repeatedly. Otherwise it always repaints, but asks for a new layout only if the title or its
// column changed.
void OrvTaskRow::setTask(const OrvTask &task, int number, const Look &look)
{
    // Compared before the members are overwritten below; the done state counts because it switches
    // the title font.
    const bool textChanged = task.title != m_task.title || task.done != m_task.done
        || look.pendingTitle != m_look.pendingTitle;
    if (task == m_task && number == m_number && look == m_look)
        return;
    // Going from 99 to 100 widens the number column from 18 to 28, leaving the title 10 pixels
    // less and perhaps one more line; going from 5 to 6 changes nothing but the paint.
    const bool columnChanged = Style::numberColumnWidth(number) != Style::numberColumnWidth(m_number);
    m_task = task;
    m_number = number;
    m_look = look;
    // Must follow the assignments, because titleText reads the new task and look.
    m_title.set(titleText(), titleFont(m_task.done));
    if (textChanged || columnChanged) {
        updateGeometry();
        placeTitleEditor();
    }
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

// A pending title wins over the stored one as soon as it is present, even when it is empty.
QString OrvTaskRow::titleText() const
{
    return m_look.pendingTitle.value_or(m_task.title);
}

// Names what a press will do, not the current state: a finished task reads as "mark not done".
QString OrvTaskRow::completionAccessibleText() const
{
    return m_task.done ? u"标记未完成"_s : u"标记完成"_s;
}

QString OrvTaskRow::numberAccessibleText() const
{
    return Style::numberAccessibleText(m_number, isRecurring());
}

// The tint is passed on for anniversaries alone. For other tasks the calendar colour shows in the
// mark, while the number takes the repeat or the secondary colour.
QColor OrvTaskRow::numberColor() const
{
    return Style::numberColor(isAnniversary() ? std::optional<QColor>(m_look.tint) : std::nullopt, isRecurring(),
                              m_look.repeatTint, Style::secondaryColor(this));
}

int OrvTaskRow::titleLeft(int number)
{
    return Style::markColumnWidth + Style::spacing + Style::numberColumnWidth(number) + Style::spacing;
}

// Never below 1, so a row narrower than its fixed columns still gives the text layout a usable
// width.
int OrvTaskRow::titleWidthFor(int number, int width)
{
    return qMax(1, width - titleLeft(number) - Style::spacing - Style::menuColumnWidth);
}

// Static and free of row state, so a height can be worked out from a text, a number and a width
// without a row.
int OrvTaskRow::heightFor(const Style::WrappedText &text, int number, int width)
{
    return qMax(Style::minimumHeight, text.height(titleWidthFor(number, width)) + 2 * Style::verticalPadding);
}

int OrvTaskRow::heightForWidth(int width) const
{
    return heightFor(m_title, m_number, width);
}

// A row without a width yet is measured at 400; at 0 the title would be wrapped to one pixel and
// the hint would be absurdly tall.
QSize OrvTaskRow::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

// Centred on the first title line rather than on the row, so the mark stays beside that line when
// the title wraps. menuFrame follows the same rule.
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

// The height is held at 0 or more, as the row can briefly be shorter than its two paddings.
QRect OrvTaskRow::titleRect() const
{
    const int left = titleLeft(m_number);
    return QRect(left, Style::verticalPadding, titleWidthFor(m_number, width()),
                 qMax(0, height() - 2 * Style::verticalPadding));
}

// Takes the editor as a child, or clears it when given null, after which the title is painted
// again. The previous editor is hidden, not deleted, and only while it is still a child of this
// row; one that has moved elsewhere is left as it is.
void OrvTaskRow::setTitleEditor(QWidget *editor)
{
    if (m_titleEditor == editor)
        return;
    if (m_titleEditor && m_titleEditor->parent() == this)
        m_titleEditor->hide();
    m_titleEditor = editor;
    if (editor) {
        // setParent hides a widget, so show is needed; placing it first keeps it from appearing at
        // its old position.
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

// Frames are cut to the row because, during a press, positions outside the widget arrive too. The
// mark is tested first and wins if a very narrow row makes the frames overlap.
OrvTaskRow::Part OrvTaskRow::partAt(const QPointF &position) const
{
    const QRectF bounds = rect();
    if (markFrame().intersected(bounds).contains(position))
        return Part::mark;
    if (menuFrame().intersected(bounds).contains(position))
        return Part::menu;
    return Part::none;
}

// Moves arrive in quick succession, so a repaint is asked for only when the part under the pointer
// changes.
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

// A press off both buttons, with another mouse button, or on a disabled menu goes to the base
// class, which ignores it so the parent can handle it.
void OrvTaskRow::mousePressEvent(QMouseEvent *event)
{
    const Part part = event->button() == Qt::LeftButton ? partAt(event->position()) : Part::none;
    if (part == Part::none || (part == Part::menu && !m_look.menuEnabled)) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = part;
    update();
    event->accept();
}

// A click counts when it ends on the part where it began: pressing the mark and releasing over the
// menu does nothing. The pressed state is cleared before the signal goes out, so whatever the
// receiver does finds the row at rest.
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
    if (partAt(event->position()) != pressed)
        return;
    if (pressed == Part::mark)
        pressCompletion();
    else
        pressSettings();
}

void OrvTaskRow::pressCompletion()
{
    Q_EMIT completionRequested();
}

// The enabled check is repeated here because accessible actions arrive without passing through
// mousePressEvent. The signal carries the global position of the button's lower left corner.
void OrvTaskRow::pressSettings()
{
    if (!m_look.menuEnabled)
        return;
    const QRectF frame = menuFrame();
    Q_EMIT settingsRequested(mapToGlobal(QPoint(int(frame.left()), int(frame.bottom()))));
}

void OrvTaskRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTitleEditor();
}

// Colours are read from the palette at paint time, so a repaint is enough when it changes.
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
    // Paints the hover or press feedback beneath a part and is therefore called before the part
    // itself. Painter state is saved so that the brush and missing pen do not leak into later
    // drawing.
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

    // A visible editor occupies titleRect, so the title beneath is left out to avoid showing
    // twice.
    if (!m_titleEditor || !m_titleEditor->isVisible()) {
        painter.setPen(m_task.done ? Style::secondaryColor(this) : Style::primaryColor(this));
        // Uses the width heightFor measured with, so the lines break as they did when the height
        // was computed, and the cached layout can be reused.
        m_title.layout(titleWidthFor(m_number, width())).draw(&painter, QPointF(titleLeft(m_number), Style::verticalPadding));
    }

    const QRectF menu = menuFrame();
    highlight(Part::menu, menu, m_look.menuEnabled);
    QColor dots = Style::primaryColor(this);
    if (!m_look.menuEnabled)
        dots.setAlphaF(0.3f);
    NativeTaskSettingsMenu::paintButton(&painter, menu, dots);
}
